/*
 * Turns a text manifest and the files it names into a CL3 container image, and lists or unpacks
 * such images. ParseManifest fills a Container with file bytes and links by index; BuildContainer
 * lays it out as header, section table, file collection and links, in either byte order. Offsets
 * not yet known go in as 0 and are patched once the data has its place. ListContainer and
 * ExtractFile work on a converted copy, so the caller's image stays unchanged. Failures return
 * false, with a reason if the caller passed an error string.
 */
#include "cl3/Cl3Writer.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "SystemLayer/highend/loader/Cl3Container.h"
#include "common/ByteWriter.h"
#include "common/ToolFiles.h"

namespace cl3 {
namespace {

constexpr size_t kDataAlignment = 16;

bool Fail(std::string* error, const std::string& message) {
    if (error != nullptr) *error = message;
    return false;
}

// Cuts the line at the first '#', then splits on white space. There is no quoting, so a name or
// path in a manifest can hold neither a space nor a '#'.
std::vector<std::string> Words(const std::string& line) {
    std::vector<std::string> words;
    std::istringstream in(line.substr(0, line.find('#')));
    for (std::string word; in >> word;) words.push_back(word);
    return words;
}

// A file named by its index or its name.
bool FileIndex(const Container& container, const std::string& word, uint32_t* index) {
    char* end = nullptr;
    const unsigned long number = std::strtoul(word.c_str(), &end, 10);
    // A word that is a whole number is taken as an index, even if some file has that name: with
    // two files, "7" fails here and the names are not searched. The index is only meaningful when
    // the answer is true.
    if (!word.empty() && *end == '\0') {
        *index = static_cast<uint32_t>(number);
        return number < container.files.size();
    }
    // Of several files with the same name, the first one wins.
    for (size_t i = 0; i < container.files.size(); ++i)
        if (container.files[i].name == word) {
            *index = static_cast<uint32_t>(i);
            return true;
        }
    return false;
}

// Numbers in the container's order.
class Words32 {
public:
    Words32(ByteWriter& out, bool big) : out_(out), big_(big) {}
    void Put(uint32_t value) {
        if (big_) {
            out_.u32be(value);
        } else {
            out_.u32(value);
        }
    }
    // Overwrites a word put earlier, in the same byte order as Put, so a patched field matches its
    // neighbours.
    void Patch(size_t at, uint32_t value) {
        if (big_) {
            out_.patchU32be(at, value);
        } else {
            out_.patchU32(at, value);
        }
    }

private:
    ByteWriter& out_;
    bool big_;
};

// The image copied and brought to little-endian, or a reason.
bool OpenCopy(const std::vector<uint8_t>& image, std::vector<uint8_t>* copy, std::string* error) {
    *copy = image;
    // The conversion rewrites the buffer in place, which is why it runs on the copy and not on the
    // caller's image.
    if (!Cl3ByteOrder(copy->data(), copy->size())) return Fail(error, "not a container, or a damaged one");
    return true;
}

}  // namespace

bool ParseManifest(std::string_view text, const std::string& folder, Container* container,
                   std::string* error) {
    *container = Container{};
    std::istringstream lines{std::string(text)};
    std::string line;
    struct PendingLink {
        std::string file, target;
        int32_t slot;
        int line;
    };
    // Links wait here until the whole manifest is read, so a link may name a file whose line comes
    // later. Each keeps its line number for the error message.
    std::vector<PendingLink> links;
    for (int number = 1; std::getline(lines, line); ++number) {
        const std::vector<std::string> words = Words(line);
        const std::string where = "line " + std::to_string(number) + ": ";
        if (words.empty()) continue;
        if (words[0] == "version" && words.size() == 2) {
            container->version = static_cast<uint32_t>(std::strtoul(words[1].c_str(), nullptr, 0));
        } else if (words[0] == "order" && words.size() == 2 && (words[1] == "L" || words[1] == "B")) {
            container->bigEndian = words[1] == "B";
        } else if (words[0] == "file" && words.size() == 3) {
            File file;
            file.name = words[1];
            // A relative path is taken from the manifest's folder, not from the current directory.
            // words[2] has at least one character, since Words yields no empty words.
            const std::string path = words[2][0] == '/' ? words[2] : folder + "/" + words[2];
            if (!ReadWholeFile(path, &file.data)) return Fail(error, where + "cannot read " + path);
            container->files.push_back(std::move(file));
        } else if (words[0] == "link" && words.size() == 4) {
            links.push_back({words[1], words[2],
                             static_cast<int32_t>(std::strtol(words[3].c_str(), nullptr, 0)), number});
        } else {
            return Fail(error, where + "cannot read \"" + line + "\"");
        }
    }
    for (const PendingLink& link : links) {
        uint32_t file = 0, target = 0;
        if (!FileIndex(*container, link.file, &file) || !FileIndex(*container, link.target, &target))
            return Fail(error, "line " + std::to_string(link.line) + ": no such file");
        container->files[file].links.push_back({target, link.slot});
    }
    return true;
}

bool BuildContainer(const Container& container, std::vector<uint8_t>* image, std::string* error) {
    const uint32_t files = static_cast<uint32_t>(container.files.size());
    uint32_t linkTotal = 0;
    for (const File& file : container.files) {
        // A name as long as the field is refused too, which leaves room for the terminating zero
        // that the readers need when they use the name as a C string.
        if (file.name.size() >= kCl3FileNameSize) return Fail(error, "name too long: " + file.name);
        for (const Link& link : file.links)
            if (link.target >= files) return Fail(error, "link to no file in " + file.name);
        linkTotal += static_cast<uint32_t>(file.links.size());
    }
    ByteWriter out;
    Words32 word(out, container.bigEndian);
    // The tag, the order letter and five words after the first zero word make 3 + 1 + 4 + 5 * 4 =
    // 28 bytes, so the alignment below puts the section table at 32.
    out.raw("CL3", 3).u8(container.bigEndian ? 'B' : 'L').u32(0);
    word.Put(0);
    word.Put(2);  // sections
    const size_t tableAt = out.size();
    word.Put(0);  // section table, patched
    word.Put(container.version);
    word.Put(0);
    out.align(kDataAlignment);
    const size_t table = out.size();
    word.Patch(tableAt, static_cast<uint32_t>(table));
    // Count, size and data offset stay 0 until both sections are laid out. The order of the names
    // here must match that of the sections array below, which patches them by position.
    for (const char* name : {kCl3FileCollection, kCl3FileLink}) {
        out.fixedString(name, kCl3SectionNameSize);
        word.Put(0);
        word.Put(0);
        word.Put(0);
        out.fill(kCl3SectionSize - kCl3SectionNameSize - 12);
    }

    // FILE_COLLECTION: the entries, then each file's data.
    const size_t collection = out.size();
    std::vector<size_t> entryAt(files);
    uint32_t firstLink = 0;
    for (uint32_t i = 0; i < files; ++i) {
        const File& file = container.files[i];
        entryAt[i] = out.size();
        out.fixedString(file.name, kCl3FileNameSize);
        word.Put(i);
        word.Put(0);  // data offset, patched
        word.Put(static_cast<uint32_t>(file.data.size()));
        // Index of the file's first link in the link section, a running sum: files with 2, 0 and 3
        // links get 0, 2 and 2. It holds because the links are written in the same file order
        // further down.
        word.Put(firstLink);
        word.Put(static_cast<uint32_t>(file.links.size()));
        // The link count is the last field written, so its offset plus 4 is what the entry has
        // used so far; the rest is filled up to the full entry size.
        out.fill(kCl3FileEntrySize - kCl3FileLinkCount - 4);
        firstLink += static_cast<uint32_t>(file.links.size());
    }
    for (uint32_t i = 0; i < files; ++i) {
        out.align(kDataAlignment);
        // A file's data offset counts from the start of the collection, while the section offsets
        // patched at the end count from the start of the image.
        word.Patch(entryAt[i] + kCl3FileDataOffset, static_cast<uint32_t>(out.size() - collection));
        out.raw(container.files[i].data);
    }
    // Taken before the alignment, so the padding ahead of the links is not part of the
    // collection's size.
    const size_t collectionEnd = out.size();
    out.align(kDataAlignment);

    // FILE_LINK.
    const size_t links = out.size();
    for (uint32_t i = 0; i < files; ++i)
        for (const Link& link : container.files[i].links) {
            word.Put(i);
            word.Put(link.target);
            // A negative slot is stored as its 32-bit pattern: -1 becomes 0xFFFFFFFF, and
            // ListContainer casts it back to print -1.
            word.Put(static_cast<uint32_t>(link.slot));
            out.fill(kCl3LinkSize - 12);
        }
    const struct {
        uint32_t count;
        size_t bytes, at;
    } sections[] = {{files, collectionEnd - collection, collection},
                    {linkTotal, size_t{linkTotal} * kCl3LinkSize, links}};
    for (size_t s = 0; s < 2; ++s) {
        const size_t at = table + s * kCl3SectionSize;
        word.Patch(at + kCl3SectionCount, sections[s].count);
        word.Patch(at + kCl3SectionBytes, static_cast<uint32_t>(sections[s].bytes));
        word.Patch(at + kCl3SectionData, static_cast<uint32_t>(sections[s].at));
    }
    // The offsets and data sizes narrowed to 32 bits above cannot exceed the image's size, so this
    // one test covers them. It comes before the caller's image is assigned, which a refused build
    // leaves untouched.
    if (out.size() > UINT32_MAX) return Fail(error, "container too large");
    *image = out.take();
    return true;
}

bool ListContainer(const std::vector<uint8_t>& image, std::string* text, std::string* error) {
    std::vector<uint8_t> copy;
    if (!OpenCopy(image, &copy, error)) return false;
    const uint8_t* data = copy.data();
    std::ostringstream out;
    char line[640];
    // The order letter below is read from the caller's image, because the copy's words are already
    // converted; the other numbers come from the copy.
    const uint32_t sections = Cl3Word(data, kCl3HeaderSectionCount);
    std::snprintf(line, sizeof line, "container: order %c, version %u, %u sections\n",
                  image[kCl3HeaderByteOrder] == 'L' ? 'L' : 'B', Cl3Word(data, kCl3HeaderVersion),
                  sections);
    out << line;
    const uint8_t* table = data + Cl3Word(data, kCl3HeaderSectionTable);
    for (uint32_t s = 0; s < sections; ++s) {
        const uint8_t* section = table + s * kCl3SectionSize;
        std::snprintf(line, sizeof line, "section %s: %u entries, %u bytes at %u\n",
                      reinterpret_cast<const char*>(section), Cl3Word(section, kCl3SectionCount),
                      Cl3Word(section, kCl3SectionBytes), Cl3Word(section, kCl3SectionData));
        out << line;
    }
    uint32_t files = 0;
    const uint8_t* collection = Cl3FindSection(copy.data(), copy.size(), kCl3FileCollection, &files, nullptr);
    // An image without a file collection still lists its header and sections and counts as a
    // success.
    for (uint32_t i = 0; collection != nullptr && i < files; ++i) {
        const uint8_t* entry = Cl3GetFileEntry(collection, i);
        std::snprintf(line, sizeof line, "file %u \"%s\": %u bytes at %u, %u links from %u\n", i,
                      reinterpret_cast<const char*>(entry), Cl3GetFileSize(collection, i),
                      Cl3Word(entry, kCl3FileDataOffset), Cl3Word(entry, kCl3FileLinkCount),
                      Cl3Word(entry, kCl3FileFirstLink));
        out << line;
        // Runs until Cl3GetLink has no further link for this file, not up to the count printed
        // above.
        for (uint32_t n = 0;; ++n) {
            const uint8_t* link = Cl3GetLink(copy.data(), copy.size(), i, n);
            if (link == nullptr) break;
            std::snprintf(line, sizeof line, "link %u.%u: target %u, slot %d\n", i, n,
                          Cl3Word(link, kCl3LinkTarget),
                          static_cast<int32_t>(Cl3Word(link, kCl3LinkSlot)));
            out << line;
        }
    }
    *text = out.str();
    return true;
}

bool ExtractFile(const std::vector<uint8_t>& image, const std::string& file,
                 std::vector<uint8_t>* data, std::string* error) {
    std::vector<uint8_t> copy;
    if (!OpenCopy(image, &copy, error)) return false;
    uint32_t files = 0;
    const uint8_t* collection = Cl3FindSection(copy.data(), copy.size(), kCl3FileCollection, &files, nullptr);
    for (uint32_t i = 0; collection != nullptr && i < files; ++i) {
        const char* name = reinterpret_cast<const char*>(Cl3GetFileEntry(collection, i));
        // Matches a name or the plain decimal index, whichever file comes first: if file 0 is
        // named "1", the word "1" extracts file 0. Unlike in a manifest, "01" does not stand for
        // index 1, since the texts are compared.
        if (file != name && file != std::to_string(i)) continue;
        const uint8_t* bytes = Cl3GetFileData(collection, i);
        data->assign(bytes, bytes + Cl3GetFileSize(collection, i));
        return true;
    }
    return Fail(error, "no file " + file);
}

}  // namespace cl3
