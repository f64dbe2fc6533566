// The one-way rule of src/: a file includes only headers of its own floor or of the
// floors below it. The floors, from the bottom, are the folders of src/ named in
// kFloors; files directly in src/ (the executable's own) stand on top of them all.
// The check reads every quoted include of the tree and reports each one that points
// up, by file and line, unless the list of known exceptions names it.
#pragma once

#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace layers {

// One include that points at a floor above the including file's own.
struct UpwardInclude {
    std::string file;      // path relative to the tree's root, '/'-separated
    int line = 0;          // 1-based
    std::string included;  // path relative to the tree's root
    std::string Describe() const;  // "file:line: includes <included> (floor A above B)"
};

// The floor of a path relative to the tree's root; -1 for one outside every floor
// (generated headers, files of other trees).
int FloorOf(const std::string& path);
const char* FloorName(int floor);

// Every upward include below root (the src/ folder). An include names a path from
// the including file's own folder or, failing that, from root (the include root of
// every layer); one that resolves to neither is not the tree's and is skipped.
std::vector<UpwardInclude> FindUpwardIncludes(const std::filesystem::path& root);

// A known exception: an including file and the header it may include although that
// header is on a floor above. Read from a list of "file included" lines ('#' starts
// a comment); false when the list cannot be read or a line is not two paths.
using Exception = std::pair<std::string, std::string>;
bool ReadExceptions(const std::filesystem::path& list, std::set<Exception>& out,
                    std::string& error);

}  // namespace layers
