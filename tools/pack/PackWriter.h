// Writer of pack archives: an index "<base>.cpk" and volumes "<base>NNNNN.pac",
// with the byte-oriented Huffman code for the index and for files where coding
// pays. The fixture maker for tests that read archives, and for the demo data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pack {

// One coded stream: the tree in pre-order, then the codes, most significant bit first.
std::vector<uint8_t> HuffmanEncode(const uint8_t* data, size_t size);
// A divided stream: header, block table, then one coded stream per block of
// blockSize decoded bytes (the last may be shorter).
std::vector<uint8_t> HuffmanEncodeDivided(const uint8_t* data, size_t size, uint32_t blockSize);

enum class Coding {
    Auto,  // Huffman when the coded form is smaller, else raw
    Raw,
    Huffman,
};

struct Source {
    std::string name;  // path inside the archive, "/" or "\" separators
    std::vector<uint8_t> data;
    Coding coding = Coding::Auto;  // Auto: follow PackOptions::coding
};

struct Options {
    uint32_t blockSize = 0x20000;  // decoded bytes per block of a coded file
    uint32_t indexBlockSize = 0x40000;
    uint64_t maxVolumeSize = 0x7FFFFFFF;  // every byte of a volume lies below 2 GiB
    uint32_t maxFilesPerVolume = 0x10000;
    Coding coding = Coding::Auto;
};

// The files of an archive, in memory.
struct Image {
    std::vector<uint8_t> index;                 // the ".cpk" file
    std::vector<std::vector<uint8_t>> volumes;  // volume n is "<base>%05d.pac"
};

// The stored form of a name: no leading separators or "./", ASCII capitals
// lowered, every run of separators one backslash. Empty when the name is empty
// or does not fit the index's 260-byte field.
std::string NormalizeEntryName(std::string_view name);
// The bucket of a stored name (CRC-16/XMODEM).
uint16_t EntryNameHash(std::string_view normalized);

struct IndexEntry {
    std::string name;  // stored form
    uint32_t fileId;   // volume << 16 | record
};
// The decoded index: magic, bucket table, entries grouped by bucket.
std::vector<uint8_t> BuildUnpackedIndex(const std::vector<IndexEntry>& entries);
// The ".cpk" file for a decoded index.
std::vector<uint8_t> EncodeIndexFile(const std::vector<uint8_t>& unpacked, uint32_t blockSize);

bool BuildPack(const std::vector<Source>& sources, const Options& options, Image* image,
               std::string* error);
// Writes "<base>.cpk" and the volumes, each through a temporary file renamed into place.
bool WritePack(const std::string& basePath, const Image& image, std::string* error);
// Every regular file below folder, named by its path relative to it, in name order.
bool CollectFolder(const std::string& folder, std::vector<Source>* sources, std::string* error);

struct Listing {
    std::string name;
    uint32_t fileId;
    uint32_t storedSize;
    uint32_t decodedSize;
    uint32_t flag;
};
// A name from the host (an entry name or a path) as the archive and the game's
// reader take it, in code page 932: valid UTF-8 is converted; bytes that are not
// UTF-8 but are valid code page 932 (files copied with their original byte names)
// are kept; false for anything else, and for UTF-8 that the code page cannot hold.
bool HostNameToCp932(const std::string& host, std::string* cp932);
// Converts every source's name with HostNameToCp932; on failure the error names
// the first name refused.
bool SourceNamesToCp932(std::vector<Source>* sources, std::string* error);
// A stored name for people to read: UTF-8, or the bytes as they are when they are
// not code page 932.
std::string Cp932ToUtf8(const std::string& cp932);

// Reads the index and the volume records of an archive on disk.
bool ListPack(const std::string& basePath, std::vector<Listing>* entries, std::string* error);
// Reads one file through the engine's pack reader.
bool ExtractEntry(const std::string& basePath, const std::string& name, std::vector<uint8_t>* data,
                  std::string* error);

}  // namespace pack
