/*
 * Builds a pack archive in memory, writes it to disk and reads it back for listing or extraction.
 * Building runs from source names and bytes through name normalization and optional Huffman coding
 * into volumes; each file placed in a volume yields a file id, so the index can only be made after
 * the last volume. Names must already be in code page 932 when building starts, because
 * normalization walks them as one- and two-byte characters. The layout constants are shared by the
 * building and the listing code, so a change to one side's layout must be made on the other too.
 */
#include "pack/PackWriter.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <queue>

#include "DeviceLayer/Huffman.h"
#include "DeviceLayer/PackArchive.h"
#include "DeviceLayer/ProcessLocks.h"
#include "common/ByteWriter.h"
#include "common/ToolFiles.h"
#include "platform/base/ByteReader.h"
#include "platform/base/TextConvert.h"

namespace pack {
namespace {

constexpr char kMagic[8] = {'D', 'U', '_', 'Z', 'U', 'D', 'U', 0};
// A 16-byte header and 65536 buckets of two 32-bit numbers come first, which puts the entries at
// 524304.
constexpr uint32_t kEntryTableOffset = 16 + 65536 * 8;
// The 260-byte name field followed by the 32-bit file id.
constexpr uint32_t kIndexEntrySize = 264;
constexpr uint32_t kNameField = 260;
constexpr uint32_t kVolumeHeaderSize = 20;
// The 272-byte name field and four 32-bit numbers: stored size, decoded size, flag and data
// offset.
constexpr uint32_t kVolumeEntrySize = 288;
constexpr uint32_t kVolumeNameField = 272;

// Packs bit strings into bytes, most significant bit first. The vector belongs to the caller and
// must outlive the writer; the last partial byte reaches it only through Flush.
class BitWriter {
public:
    explicit BitWriter(std::vector<uint8_t>* out) : out_(out) {}
    void Put(uint64_t value, uint32_t count) {
        while (count > 0) {
            const uint32_t take = std::min<uint32_t>(count, 32);
            count -= take;
            // At most 7 bits are pending here, so adding 32 leaves 39 live bits, well inside the
            // accumulator. Bits already written are not cleared: they drift upward and the cast to
            // a byte drops them.
            acc_ = acc_ << take | ((value >> count) & ((uint64_t{1} << take) - 1));
            bits_ += take;
            while (bits_ >= 8) {
                bits_ -= 8;
                out_->push_back(static_cast<uint8_t>(acc_ >> bits_));
            }
        }
    }
    void Flush() {
        // Pads the last byte with zero bits on the low side; when the output already ends on a
        // byte boundary nothing is added.
        if (bits_ > 0) out_->push_back(static_cast<uint8_t>(acc_ << (8 - bits_)));
        bits_ = 0;
    }

private:
    std::vector<uint8_t>* out_;
    uint64_t acc_ = 0;
    uint32_t bits_ = 0;
};

// Children are indices into the node vector, not pointers, so they stay valid while the vector
// grows.
struct Node {
    uint64_t weight;
    int left;
    int right;
    int symbol;  // -1 for an inner node
};

// Emits the tree in pre-order, a 1 bit for an inner node and a 0 bit plus 8 symbol bits for a
// leaf, and fills the code tables on the same walk. Left adds a 0 to the code and right a 1. A
// code must fit 64 bits, which holds in practice: a Huffman tree that deep needs over ten trillion
// input bytes.
void WriteTree(const std::vector<Node>& nodes, int node, BitWriter* bits, uint64_t code,
               uint32_t length, uint64_t* codes, uint32_t* lengths) {
    const Node& n = nodes[node];
    if (n.symbol >= 0) {
        bits->Put(0, 1);
        bits->Put(static_cast<uint64_t>(n.symbol), 8);
        codes[n.symbol] = code;
        lengths[n.symbol] = length;
        return;
    }
    bits->Put(1, 1);
    WriteTree(nodes, n.left, bits, code << 1, length + 1, codes, lengths);
    WriteTree(nodes, n.right, bits, code << 1 | 1, length + 1, codes, lengths);
}

// Gets the size by seeking to the end, then reads in one call. After a short read the buffer keeps
// its full size, so callers must go by the result and not by the data.
bool ReadWholeFile(const std::filesystem::path& path, std::vector<uint8_t>* data) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    if (size < 0) return false;
    in.seekg(0);
    data->resize(static_cast<size_t>(size));
    in.read(reinterpret_cast<char*>(data->data()), size);
    return static_cast<bool>(in) || size == 0;
}

}  // namespace

std::vector<uint8_t> HuffmanEncode(const uint8_t* data, size_t size) {
    uint64_t counts[256] = {};
    for (size_t i = 0; i < size; ++i)
        ++counts[data[i]];
    std::vector<Node> nodes;
    // Leaves are created in symbol order and only for bytes that occur, so unused symbols cost
    // nothing in the tree.
    for (int s = 0; s < 256; ++s)
        if (counts[s] > 0) nodes.push_back({counts[s], -1, -1, s});

    std::vector<uint8_t> out;
    BitWriter bits(&out);
    // Empty input has to be caught here, since the queue below would have no top to take.
    if (nodes.size() <= 1) {
        // One leaf: every byte is that symbol and no code bits follow.
        bits.Put(0, 1);
        // The input "AAAA" gives the bits 0 01000001, stored as 0x20 0x80. The number of repeats
        // is not in the stream, so a reader needs the decoded length from elsewhere, such as the
        // block table.
        bits.Put(nodes.empty() ? 0 : static_cast<uint64_t>(nodes[0].symbol), 8);
        bits.Flush();
        return out;
    }
    // Ties are broken by creation order, so the same input always codes the same.
    using Item = std::pair<uint64_t, int>;
    std::priority_queue<Item, std::vector<Item>, std::greater<Item>> queue;
    for (int i = 0; i < static_cast<int>(nodes.size()); ++i)
        queue.push({nodes[i].weight, i});
    while (queue.size() > 1) {
        // The lighter of the two becomes the left child. For "AAB", B (1) goes left with code 0
        // and A (2) right with code 1; tree and codes take 22 bits and come out as 0x90 0x88 0x38.
        const Item a = queue.top();
        queue.pop();
        const Item b = queue.top();
        queue.pop();
        nodes.push_back({a.first + b.first, a.second, b.second, -1});
        queue.push({a.first + b.first, static_cast<int>(nodes.size()) - 1});
    }
    uint64_t codes[256] = {};
    uint32_t lengths[256] = {};
    WriteTree(nodes, queue.top().second, &bits, 0, 0, codes, lengths);
    for (size_t i = 0; i < size; ++i)
        bits.Put(codes[data[i]], lengths[data[i]]);
    bits.Flush();
    return out;
}

std::vector<uint8_t> HuffmanEncodeDivided(const uint8_t* data, size_t size, uint32_t blockSize) {
    if (blockSize == 0) blockSize = 0x20000;
    // Rounds up: 300000 bytes in blocks of 131072 make 3 blocks, the last of 37856 bytes, with the
    // data starting at 16 + 3 * 12 = 52. Empty input gives no blocks and just the 16-byte header.
    const uint32_t count = static_cast<uint32_t>((size + blockSize - 1) / blockSize);
    const uint32_t dataOffset = 16 + count * 12;
    ByteWriter out;
    // The table is reserved now and patched block by block, because coded sizes are known only
    // after coding.
    out.u32(0).u32(count).u32(blockSize).u32(dataOffset).fill(size_t{count} * 12);
    for (uint32_t b = 0; b < count; ++b) {
        const size_t from = static_cast<size_t>(b) * blockSize;
        const size_t length = std::min<size_t>(blockSize, size - from);
        const std::vector<uint8_t> coded = HuffmanEncode(data + from, length);
        const size_t entry = 16 + size_t{b} * 12;
        out.patchU32(entry, static_cast<uint32_t>(length));
        out.patchU32(entry + 4, static_cast<uint32_t>(coded.size()));
        // Must be patched before the block is appended: the current size is then still the block's
        // start, counted from the end of the table.
        out.patchU32(entry + 8, static_cast<uint32_t>(out.size() - dataOffset));
        out.raw(coded);
    }
    return out.take();
}

// Turns "./Data//IMG.PNG" into "data\img.png". Only leading "./" parts are dropped; "a/./b"
// becomes "a\.\b", and a leading ".." stays.
std::string NormalizeEntryName(std::string_view name) {
    size_t at = 0;
    for (;;) {
        if (at < name.size() && (name[at] == '/' || name[at] == '\\')) {
            ++at;
        } else if (at + 1 < name.size() && name[at] == '.' &&
                   (name[at + 1] == '/' || name[at + 1] == '\\')) {
            at += 2;
        } else {
            break;
        }
    }
    std::string out;
    // Whether the last byte written is a separator: the trail byte of a
    // double-byte character may have the value of a backslash without being one.
    bool afterSeparator = false;
    while (at < name.size()) {
        const auto c = static_cast<unsigned char>(name[at]);
        // The pair is copied untouched, so a trail byte such as 0x41 is not lowered into a
        // different character. A lead byte at the very end has no partner and is handled as a
        // single byte.
        if (IsCp932LeadByte(c) && at + 1 < name.size()) {
            out += name[at];
            out += name[at + 1];
            at += 2;
            afterSeparator = false;
        } else if (c == '/' || c == '\\') {
            if (!afterSeparator) out += '\\';
            afterSeparator = true;
            ++at;
        } else {
            out += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
            ++at;
            afterSeparator = false;
        }
    }
    // The longest name accepted is 259 bytes, which leaves one byte of the field for a terminating
    // zero. An embedded zero is refused because it would end the name early.
    if (out.empty() || out.size() >= kNameField || out.find('\0') != std::string::npos) return {};
    return out;
}

// Works bit by bit from the top with a start value of 0, so an empty name hashes to 0 and "a" to
// 0x7C87. The name must be in its normalized form, or the same file would land in another bucket.
uint16_t EntryNameHash(std::string_view normalized) {
    uint16_t crc = 0;
    for (const char ch : normalized) {
        // The cast to an unsigned byte stops bytes from 0x80 up from being sign-extended into the
        // sum.
        crc ^= static_cast<uint16_t>(static_cast<uint8_t>(ch) << 8);
        for (int bit = 0; bit < 8; ++bit)
            crc = static_cast<uint16_t>((crc & 0x8000) ? (crc << 1) ^ 0x1021 : crc << 1);
    }
    return crc;
}

// Sorts positions rather than entries, so the caller's list stays as it is. Hashes 7, 3, 7 give
// the order 1, 0, 2: bucket 3 gets first 0 and count 1, bucket 7 first 1 and count 2.
std::vector<uint8_t> BuildUnpackedIndex(const std::vector<IndexEntry>& entries) {
    std::vector<size_t> order(entries.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::vector<uint16_t> hashes(entries.size());
    for (size_t i = 0; i < entries.size(); ++i)
        hashes[i] = EntryNameHash(entries[i].name);
    // The stable sort keeps entries with equal hashes in the caller's order, which makes the index
    // reproducible.
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return hashes[a] < hashes[b]; });

    // Entries of one bucket are contiguous: the bucket names its first and its count.
    std::vector<uint32_t> first(65536, 0);
    std::vector<uint32_t> count(65536, 0);
    for (size_t slot = 0; slot < order.size(); ++slot) {
        const uint16_t hash = hashes[order[slot]];
        if (count[hash]++ == 0) first[hash] = static_cast<uint32_t>(slot);
    }
    ByteWriter index;
    index.raw(kMagic, sizeof(kMagic)).fill(8);
    // Every bucket is written, the unused ones as 0 and 0, so a reader can go straight to a hash's
    // pair.
    for (size_t bucket = 0; bucket < first.size(); ++bucket)
        index.u32(first[bucket]).u32(count[bucket]);
    // Here the variable holds a position in entries, not a place in the table as in the loop
    // above.
    for (size_t slot : order) {
        const IndexEntry& entry = entries[slot];
        index.fixedString(std::string_view(entry.name).substr(0, kNameField - 1), kNameField)
            .u32(entry.fileId);
    }
    return index.take();
}

// The index is coded whether or not that saves space. The 16-byte header carries both sizes, the
// coded one first. Even without entries the decoded index has 524304 bytes, which makes three
// blocks at 0x40000 each.
std::vector<uint8_t> EncodeIndexFile(const std::vector<uint8_t>& unpacked, uint32_t blockSize) {
    const std::vector<uint8_t> coded =
        HuffmanEncodeDivided(unpacked.data(), unpacked.size(), blockSize);
    ByteWriter file;
    file.u32(0)
        .u32(static_cast<uint32_t>(coded.size()))
        .u32(static_cast<uint32_t>(unpacked.size()));
    file.u32(0).raw(coded);
    return file.take();
}

// Works in two passes: the first checks and codes each source, the second deals the results out to
// volumes in source order. On failure the image may already hold some volumes and must not be
// used.
bool BuildPack(const std::vector<Source>& sources, const Options& options, Image* image,
               std::string* error) {
    struct Stored {
        std::string name;
        std::vector<uint8_t> bytes;  // empty when raw: the source's data is stored
        uint32_t decodedSize;
        uint32_t flag;
        // Index into sources; raw entries read their bytes through it, which spares a copy of the
        // data.
        size_t source;
    };
    std::vector<Stored> stored;
    std::map<std::string, size_t> seen;
    for (size_t i = 0; i < sources.size(); ++i) {
        const Source& source = sources[i];
        const std::string name = NormalizeEntryName(source.name);
        if (name.empty()) {
            *error = "bad entry name: " + source.name;
            return false;
        }
        // Compares normalized names, so "A/b" and "a\b" count as duplicates.
        if (!seen.emplace(name, i).second) {
            *error = "duplicate entry name: " + source.name;
            return false;
        }
        if (source.data.size() > 0x7FFFFFFF) {
            *error = "file too large: " + source.name;
            return false;
        }
        const Coding coding = source.coding == Coding::Auto ? options.coding : source.coding;
        Stored entry{name, {}, static_cast<uint32_t>(source.data.size()), 0, i};
        // An empty file stays raw even when Huffman is demanded.
        if (coding != Coding::Raw && !source.data.empty()) {
            std::vector<uint8_t> coded =
                HuffmanEncodeDivided(source.data.data(), source.data.size(), options.blockSize);
            // Auto takes the coded form only when strictly smaller, with the block table counted
            // in. Ten equal bytes code to 28 + 2 = 30 and stay raw; a thousand equal bytes also
            // code to 30 and are coded.
            if (coding == Coding::Huffman || coded.size() < source.data.size()) {
                entry.bytes = std::move(coded);
                entry.flag = 1;
            }
        }
        stored.push_back(std::move(entry));
    }

    image->volumes.clear();
    std::vector<IndexEntry> indexEntries;
    size_t next = 0;
    // The second condition gives an archive without files one volume with no records.
    while (next < stored.size() || image->volumes.empty()) {
        // Take as many files as fit in this volume.
        uint64_t dataSize = 0;
        size_t end = next;
        while (end < stored.size() && end - next < options.maxFilesPerVolume) {
            const Stored& entry = stored[end];
            const uint64_t size =
                entry.flag == 1 ? entry.bytes.size() : sources[entry.source].data.size();
            // The record table grows with each file, so the candidate's own record is counted
            // before its data.
            const uint64_t headers =
                kVolumeHeaderSize + (end - next + 1) * uint64_t{kVolumeEntrySize};
            // This test has to come before the next one: a file that overflows a partly filled
            // volume is tried again alone, and only then is it an error. With a limit of 1000, two
            // 400-byte files need 20 + 576 + 800 = 1396 bytes and go to separate volumes.
            if (end > next && headers + dataSize + size > options.maxVolumeSize) break;
            if (headers + dataSize + size > options.maxVolumeSize) {
                *error = "file does not fit a volume: " + sources[entry.source].name;
                return false;
            }
            dataSize += size;
            ++end;
        }
        const uint32_t volume = static_cast<uint32_t>(image->volumes.size());
        // The volume number has only the upper 16 bits of the file id.
        if (volume > 0xFFFF) {
            *error = "too many volumes";
            return false;
        }
        const uint32_t count = static_cast<uint32_t>(end - next);
        ByteWriter out;
        // Puts the record count at byte 12, where ListPack reads it.
        out.fill(12).u32(count).fill(4);
        uint64_t offset = 0;
        for (uint32_t r = 0; r < count; ++r) {
            const Stored& entry = stored[next + r];
            const size_t bytes =
                entry.flag == 1 ? entry.bytes.size() : sources[entry.source].data.size();
            out.fixedString(std::string_view(entry.name).substr(0, kVolumeNameField - 1),
                            kVolumeNameField);
            out.u32(static_cast<uint32_t>(bytes)).u32(entry.decodedSize).u32(entry.flag);
            // Offsets count from the end of the record table, not from the start of the volume.
            out.u32(static_cast<uint32_t>(offset));
            offset += bytes;
            // Record 5 of volume 2 gets the id 0x00020005. The record number must stay below
            // 0x10000 or it would spill into the volume's bits.
            indexEntries.push_back({entry.name, volume << 16 | r});
        }
        // The data must follow in the same order as the records, since the offsets above were
        // summed in that order.
        for (uint32_t r = 0; r < count; ++r) {
            const Stored& entry = stored[next + r];
            out.raw(entry.flag == 1 ? entry.bytes : sources[entry.source].data);
        }
        image->volumes.push_back(out.take());
        next = end;
        if (stored.empty()) break;
    }
    image->index = EncodeIndexFile(BuildUnpackedIndex(indexEntries), options.indexBlockSize);
    return true;
}

// Stops at the first file that cannot be written; files written before it stay in place.
bool WritePack(const std::string& basePath, const Image& image, std::string* error) {
    if (!WriteFileReplacing(basePath + ".cpk", image.index, error)) return false;
    for (size_t v = 0; v < image.volumes.size(); ++v) {
        char suffix[16];
        std::snprintf(suffix, sizeof(suffix), "%05u.pac", static_cast<unsigned>(v));
        if (!WriteFileReplacing(basePath + suffix, image.volumes[v], error)) return false;
    }
    return true;
}

// Appends to sources without clearing it. The error-code overloads report file system trouble
// through the result instead of throwing.
bool CollectFolder(const std::string& folder, std::vector<Source>* sources, std::string* error) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) {
        *error = "not a folder: " + folder;
        return false;
    }
    std::vector<fs::path> files;
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file(ec)) files.push_back(it->path());
    if (ec) {
        *error = "cannot walk " + folder + ": " + ec.message();
        return false;
    }
    // Directory order is unspecified; sorting makes the same folder give the same file ids each
    // time.
    std::sort(files.begin(), files.end());
    for (const fs::path& path : files) {
        Source source;
        source.name = fs::relative(path, folder, ec).generic_string();
        if (ec || !ReadWholeFile(path, &source.data)) {
            *error = "cannot read " + path.string();
            return false;
        }
        sources->push_back(std::move(source));
    }
    return true;
}

// UTF-8 is tried first, since its bytes could often pass for code page 932 as well. The wide
// buffer suffices because no UTF-8 text needs more UTF-16 units than it has bytes.
bool HostNameToCp932(const std::string& host, std::string* cp932) {
    std::u16string wide(host.size() + 1, u'\0');
    const size_t wideBytes = wide.size() * sizeof(char16_t);
    if (Utf8ToUtf16(wide.data(), wideBytes, host.c_str(), host.size() + 1)) {
        std::string out(host.size() * 2 + 1, '\0');
        // Valid UTF-8 that does not fit the code page ends here; falling through could accept its
        // bytes as other characters.
        if (!Utf16ToSjisExact(out.data(), out.size(), wide.data(), wideBytes)) return false;
        cp932->assign(out.c_str());
        return true;
    }
    // This conversion only tests the bytes; its wide result is not used.
    if (!SjisToUtf16(wide.data(), wideBytes, host.c_str(), host.size() + 1)) return false;
    *cp932 = host;
    return true;
}

// Renames in place, so after a failure the sources before the refused one are already converted.
bool SourceNamesToCp932(std::vector<Source>* sources, std::string* error) {
    for (Source& source : *sources) {
        std::string name;
        if (!HostNameToCp932(source.name, &name)) {
            *error = "the name \"" + source.name +
                     "\" is neither UTF-8 that code page 932 can hold nor code page 932";
            return false;
        }
        source.name = name;
    }
    return true;
}

std::string Cp932ToUtf8(const std::string& cp932) {
    std::u16string wide(cp932.size() + 1, u'\0');
    const size_t wideBytes = wide.size() * sizeof(char16_t);
    if (!SjisToUtf16(wide.data(), wideBytes, cp932.c_str(), cp932.size() + 1)) return cp932;
    // One UTF-16 unit takes at most three UTF-8 bytes; the single byte 0xB1, a half-width
    // katakana, grows to exactly three.
    std::string out(cp932.size() * 3 + 1, '\0');
    if (!Utf16ToUtf8(out.data(), out.size(), wide.data(), wideBytes)) return cp932;
    return out.c_str();
}

bool ListPack(const std::string& basePath, std::vector<Listing>* entries, std::string* error) {
    // The index is decoded by the game's own reader, with all its checks.
    std::vector<uint8_t> file;
    std::vector<uint8_t> index;
    if (!ReadWholeFile(basePath + ".cpk", &file)) {
        *error = "cannot read " + basePath + ".cpk";
        return false;
    }
    if (!PackDecodeIndex(file.data(), file.size(), &index)) {
        *error = "damaged index";
        return false;
    }
    // A decoded index of 524832 bytes leaves 528 past the bucket table, which is 2 entries.
    const uint64_t count = (index.size() - kEntryTableOffset) / kIndexEntrySize;
    ByteReader table =
        ByteReader(index.data(), index.size()).table(kEntryTableOffset, count, kIndexEntrySize);
    // Keeps each volume's bytes after the first use: entries come in hash order and jump between
    // volumes, and each file would otherwise be read again and again.
    std::map<uint32_t, std::vector<uint8_t>> volumes;
    for (uint64_t i = 0; i < count; ++i) {
        Listing listing{};
        listing.name = std::string(table.fixedString(kNameField));
        listing.fileId = table.u32();
        const uint32_t volume = listing.fileId >> 16;
        auto found = volumes.find(volume);
        if (found == volumes.end()) {
            char suffix[16];
            std::snprintf(suffix, sizeof(suffix), "%05u.pac", volume);
            std::vector<uint8_t> bytes;
            // An unreadable volume is kept as an empty buffer, so the failure shows up at the
            // record check below with the entry's name.
            if (!ReadWholeFile(basePath + suffix, &bytes)) bytes.clear();
            found = volumes.emplace(volume, std::move(bytes)).first;
        }
        ByteReader reader(found->second.data(), found->second.size());
        const uint32_t records = reader.u32At(12);
        const uint32_t record = listing.fileId & 0xFFFF;
        // Skips the name and takes the three numbers after it; for record 2 they start at 20 + 576
        // + 272 = 868. The data offset that follows is not needed.
        ByteReader fields = reader.sub(
            kVolumeHeaderSize + uint64_t{record} * kVolumeEntrySize + kVolumeNameField, 12);
        listing.storedSize = fields.u32();
        listing.decodedSize = fields.u32();
        listing.flag = fields.u32();
        if (!fields.ok() || record >= records) {
            *error = "missing or damaged volume record for " + listing.name;
            return false;
        }
        entries->push_back(std::move(listing));
    }
    // Puts names in order in place of the index's hash order.
    std::sort(entries->begin(), entries->end(),
              [](const Listing& a, const Listing& b) { return a.name < b.name; });
    return true;
}

// The name goes to the reader as given, without NormalizeEntryName, and the base path has no
// extension.
bool ExtractEntry(const std::string& basePath, const std::string& name, std::vector<uint8_t>* data,
                  std::string* error) {
    InitializeProcessLocks();
    CPackArchiveHandle archive;
    if (!archive.Open(basePath.c_str())) {
        *error = "cannot open the index of " + basePath;
        return false;
    }
    uint32_t file = 0;
    uint32_t size = 0;
    if (!archive.OpenFile(name.c_str(), &file) || !archive.GetFileSize(file, &size)) {
        *error = "no such entry: " + name;
        return false;
    }
    data->assign(size, 0);
    uint32_t read = 0;
    // A short read counts as a failure. The file is closed before the result is looked at, so both
    // outcomes release it.
    const bool ok = archive.ReadFile(file, data->data(), size, &read) && read == size;
    archive.CloseFile(file);
    if (!ok) *error = "cannot read entry: " + name;
    return ok;
}

}  // namespace pack
