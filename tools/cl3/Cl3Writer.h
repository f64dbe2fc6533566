// Writer of CL3 containers, and the listing and extraction that read one back
// through the engine's own container reader: the fixture maker for tests that
// upload containers, and the demo's container builder.
//
// Manifest of a container, one statement a line ("#" starts a comment):
//   version <n>                    the header's version (3 by default; 4 links layout
//                                  textures by name)
//   order L|B                      byte order (L by default)
//   file <name> <host path>        an embedded file; the path is relative to the
//                                  manifest's folder
//   link <file> <target> <slot>    file's link: the object of target fills its slot;
//                                  file and target by index or by name, slot may be
//                                  negative
// Layout written: header, section table (FILE_COLLECTION, FILE_LINK), the entries
// and each file's data at 16-byte steps, then the link table.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace cl3 {

struct Link {
    uint32_t target;
    int32_t slot;
};

struct File {
    std::string name;
    std::vector<uint8_t> data;
    std::vector<Link> links;
};

struct Container {
    uint32_t version = 3;
    bool bigEndian = false;
    std::vector<File> files;
};

bool ParseManifest(std::string_view text, const std::string& folder, Container* container,
                   std::string* error);
// The container's image; false when a name does not fit its 512-byte field or a
// link names a file that does not exist.
bool BuildContainer(const Container& container, std::vector<uint8_t>* image, std::string* error);
// Sections, files and links of an image; false when the reader refuses it.
bool ListContainer(const std::vector<uint8_t>& image, std::string* text, std::string* error);
// One embedded file by name or index.
bool ExtractFile(const std::vector<uint8_t>& image, const std::string& file,
                 std::vector<uint8_t>* data, std::string* error);

}  // namespace cl3
