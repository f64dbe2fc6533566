/*
 * Finds quoted includes that climb from a lower floor of a source tree to a higher one. A file's
 * floor comes from the first folder of its path relative to the root. Each include is resolved on
 * disk, written in the same relative form and given its floor by the same function, so the check
 * is a comparison of two numbers. The exception reader is separate: the scan reports listed pairs
 * too, and the caller must match them.
 */
#include "layers/IncludeDirection.h"

#include <algorithm>
#include <fstream>
#include <sstream>

namespace layers {

namespace {

// The floors from the bottom up, by their folder under src/.
constexpr const char* kFloors[] = {"platform", "DeviceLayer", "SystemLayer", "Game",
                                   "ApplicationLayer"};
// A floor's number is its index above, platform 0 up to ApplicationLayer 4, so reordering the
// names changes which includes count as upward.
constexpr int kFloorCount = static_cast<int>(std::size(kFloors));
// Files directly in src/ (Main.cpp) stand above every floor.
constexpr int kTopFloor = kFloorCount;

bool IsSourceFile(const std::filesystem::path& path) {
    const std::string ext = path.extension().string();
    return ext == ".h" || ext == ".cpp" || ext == ".inl";
}

// The quoted name of an include directive, or empty for any other line.
std::string QuotedInclude(const std::string& line) {
    size_t at = line.find_first_not_of(" \t");
    if (at == std::string::npos || line[at] != '#') return {};
    at = line.find_first_not_of(" \t", at + 1);
    // Blanks may stand on both sides of the hash: in '  #  include "a/B.h"' the hash is at 2, the
    // word at 5, and the quote is sought from 12.
    if (at == std::string::npos || line.compare(at, 7, "include") != 0) return {};
    const size_t open = line.find('"', at + 7);
    if (open == std::string::npos) return {};
    const size_t close = line.find('"', open + 1);
    if (close == std::string::npos) return {};
    return line.substr(open + 1, close - open - 1);
}

std::string Generic(const std::filesystem::path& path) {
    return path.lexically_normal().generic_string();
}

}  // namespace

int FloorOf(const std::string& path) {
    const size_t slash = path.find('/');
    if (slash == std::string::npos) return kTopFloor;
    const std::string head = path.substr(0, slash);
    for (int i = 0; i < kFloorCount; ++i) {
        if (head == kFloors[i]) return i;
    }
    return -1;
}

const char* FloorName(int floor) {
    if (floor >= 0 && floor < kFloorCount) return kFloors[floor];
    return floor == kTopFloor ? "src" : "outside";
}

std::string UpwardInclude::Describe() const {
    std::ostringstream out;
    out << file << ':' << line << ": includes " << included << " (floor "
        << FloorName(FloorOf(included)) << " above " << FloorName(FloorOf(file)) << ')';
    return out.str();
}

std::vector<UpwardInclude> FindUpwardIncludes(const std::filesystem::path& root) {
    std::vector<UpwardInclude> found;
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        if (entry.is_regular_file() && IsSourceFile(entry.path())) files.push_back(entry.path());
    }
    // Directory iteration has no fixed order; sorting keeps the report the same from run to run.
    std::sort(files.begin(), files.end());
    for (const auto& path : files) {
        const std::string file = Generic(std::filesystem::relative(path, root));
        const int own = FloorOf(file);
        if (own < 0) continue;
        std::ifstream in(path);
        std::string text;
        for (int number = 1; std::getline(in, text); ++number) {
            const std::string name = QuotedInclude(text);
            if (name.empty()) continue;
            std::string included;
            // The compiler looks beside the including file first, then at the root.
            if (std::filesystem::exists(path.parent_path() / name)) {
                included = Generic(std::filesystem::relative(path.parent_path() / name, root));
            } else if (std::filesystem::exists(root / name)) {
                included = Generic(name);
            } else {
                continue;
            }
            const int floor = FloorOf(included);
            // An include outside the floors has -1 and so never exceeds the file's own floor, and
            // an equal floor passes too. Game (3) including ApplicationLayer (4) is reported.
            if (floor > own) found.push_back({file, number, included});
        }
    }
    return found;
}

bool ReadExceptions(const std::filesystem::path& list, std::set<Exception>& out,
                    std::string& error) {
    std::ifstream in(list);
    if (!in) {
        error = "cannot read " + list.string();
        return false;
    }
    std::string text;
    for (int number = 1; std::getline(in, text); ++number) {
        const size_t hash = text.find('#');
        if (hash != std::string::npos) text.resize(hash);
        std::istringstream words(text);
        std::string file, included, extra;
        // A blank line, or one holding only a comment, yields no first word and is skipped.
        if (!(words >> file)) continue;
        if (!(words >> included) || (words >> extra)) {
            error = list.string() + ':' + std::to_string(number) + ": expected two paths";
            return false;
        }
        // Paths are kept as written, so they must be spelled as the scan reports them. Pairs read
        // before a bad line stay in out.
        out.insert({file, included});
    }
    return true;
}

}  // namespace layers
