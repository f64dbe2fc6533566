/*
 * Reads files out of a packed archive made of one compressed index and numbered volume files.
 * Opening decodes and checks the index; a path is then normalized, hashed to a bucket and matched
 * by name, which yields an id naming a volume and a record in it. Each open file has its own
 * descriptor, position and cached block, and reads either copy stored bytes or decode Huffman
 * blocks. CPackArchive guards its state with a recursive lock, and CPackArchiveHandle wraps it
 * under the process-wide file lock so that the archive can be replaced while others use the
 * handle. The sizes and offsets read from disk are checked against the file before data is fetched
 * with them.
 */
#include "DeviceLayer/PackArchive.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <string_view>
#include <utility>

#include "DeviceLayer/HostPath.h"
#include "DeviceLayer/Huffman.h"
#include "DeviceLayer/ProcessLocks.h"
#include "platform/base/ByteReader.h"
#include "platform/base/TextConvert.h"

namespace {

// Volume files are positioned with a signed 32-bit distance: every byte of a
// volume lies below 2 GiB, so a file may end exactly there.
constexpr uint64_t kVolumeLimit = 0x80000000;

// Sizes buffer to size bytes; false when the memory is not there.
bool TryResize(std::vector<uint8_t>* buffer, uint64_t size) {
    // Sizes come from file contents, so a failed allocation is turned into an ordinary read
    // failure here instead of an exception that leaves the archive code.
    try {
        buffer->resize(static_cast<size_t>(size));
    } catch (const std::bad_alloc&) {
        return false;
    } catch (const std::length_error&) {
        return false;
    }
    return true;
}

// Reads exactly size bytes or fails: pread may return fewer bytes than asked, so the loop
// continues where it stopped, retries after a signal and treats the end of the file as failure.
// The descriptor's own file offset is neither used nor moved.
bool ReadAt(int fd, void* destination, uint64_t size, uint64_t offset) {
    auto* out = static_cast<uint8_t*>(destination);
    while (size > 0) {
        const ssize_t got = ::pread(fd, out, size, static_cast<off_t>(offset));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        out += got;
        size -= static_cast<uint64_t>(got);
        offset += static_cast<uint64_t>(got);
    }
    return true;
}

bool FileSize(int fd, uint64_t* size) {
    struct stat info;
    // Directories, pipes and devices are refused, because their st_size does not bound what can be
    // read and the range checks build on it.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) return false;
    *size = static_cast<uint64_t>(info.st_size);
    return true;
}

// Closes the descriptor on every early return. Release hands it over to a longer-lived owner and
// leaves -1, for which the destructor does nothing.
class FileCloser {
public:
    explicit FileCloser(int fd) : fd_(fd) {}
    ~FileCloser() {
        if (fd_ >= 0) ::close(fd_);
    }
    int Release() { return std::exchange(fd_, -1); }

private:
    int fd_;
};

}  // namespace

// Brings a path to the form in which the index is searched: lower case with single backslashes, so
// "Data//BGM/A.bin" becomes "data\bgm\a.bin". Returns false when the result and its zero byte do
// not fit in size bytes; out is then not terminated and must not be used.
bool NormalizePackPath(const char* path, char* out, size_t size) {
    size_t length = 0;
    auto put = [&](char c) {
        // Keeps one byte free for the terminator: with size 4 at most three characters are
        // accepted.
        if (length + 1 >= size) return false;
        out[length++] = c;
        return true;
    };
    const auto* p = reinterpret_cast<const unsigned char*>(path);
    while (*p != 0) {
        // Double-byte characters are copied whole, since the second byte of a CP932 character can
        // have the value of a backslash or a capital letter and must not be folded. A lead byte
        // right before the terminator is handled as a single byte, so the loop cannot step over
        // the end.
        if (IsCp932LeadByte(*p) && p[1] != 0) {
            if (!put(static_cast<char>(p[0])) || !put(static_cast<char>(p[1]))) return false;
            // A pair of equal separators becomes one, but the scan moves past the pair, so three
            // slashes in a row still give two backslashes.
            p += 2;
        } else if ((p[0] == '/' && p[1] == '/') || (p[0] == '\\' && p[1] == '\\')) {
            if (!put('\\')) return false;
            p += 2;
        } else if (*p == '/') {
            if (!put('\\')) return false;
            ++p;
        } else {
            if (!put(static_cast<char>(std::tolower(*p)))) return false;
            ++p;
        }
    }
    if (size == 0) return false;
    out[length] = 0;
    return true;
}

// A CRC-16 with polynomial 0x1021, start value 0 and the high bit first. The single byte 0x01 is
// placed at 0x0100, reaches 0x8000 after seven shifts, and the eighth gives 0x1021. The result
// picks the bucket in FindFile, so any change here makes the names in existing archives
// unfindable.
uint16_t PackPathHash(const char* bytes, size_t length) {
    uint16_t crc = 0;
    for (size_t i = 0; i < length; ++i) {
        crc ^= static_cast<uint16_t>(static_cast<unsigned char>(bytes[i]) << 8);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x8000) ? static_cast<uint16_t>(crc << 1 ^ 0x1021) : crc << 1;
    }
    return crc;
}

namespace {

// The blocks of a coded index, each checked before anything is decoded: every
// block but the last decodes to the block size and the last to the rest; a block
// with a real code holds at least one bit a byte; a one-leaf block, which costs no
// bits at all, cannot carry the magic and past the bucket table covers at most one
// entry (names end in a zero byte, so longer runs of one byte are not an index).
// With that the decoded size is bounded by what the file holds.
bool CheckIndexBlocks(ByteReader coded, uint32_t unpackedSize,
                      std::vector<HuffmanBlockEntry>* out) {
    // The reader is a by-value copy, so moving it here leaves the caller's position alone.
    coded.skip(4);
    const uint32_t blockCount = coded.u32();
    const uint32_t blockSize = coded.u32();
    const uint32_t dataOffset = coded.u32();
    ByteReader table = coded.table(kHuffmanDivideHeaderSize, blockCount, kHuffmanBlockEntrySize);
    // The min keeps the length from wrapping below zero when the data offset lies beyond the coded
    // bytes.
    ByteReader data =
        coded.sub(dataOffset, coded.size() - std::min<size_t>(dataOffset, coded.size()));
    // The count must be the unpacked size divided by the block size, rounded up: 100000 bytes in
    // blocks of 65536 make 2. The sum is done in 64 bits so that sizes near 4 GiB do not wrap.
    if (!coded.ok() || blockSize == 0 ||
        blockCount != (uint64_t{unpackedSize} + blockSize - 1) / blockSize)
        return false;
    uint64_t packedTotal = 0;
    out->resize(blockCount);
    for (uint32_t i = 0; i < blockCount; ++i) {
        HuffmanBlockEntry& block = (*out)[i];
        block.unpackedSize = table.u32();
        block.packedSize = table.u32();
        block.offset = table.u32();
        const uint64_t start = uint64_t{i} * blockSize;
        // For 100000 bytes in blocks of 65536, block 0 must unpack to 65536 and block 1 to the
        // remaining 34464. Since the count was matched above, start stays below unpackedSize and
        // the subtraction cannot wrap.
        const uint64_t expected = i + 1 < blockCount ? blockSize : unpackedSize - start;
        ByteReader bytes = data.sub(block.offset, block.packedSize);
        if (!bytes.ok() || block.unpackedSize != expected) return false;
        packedTotal += block.packedSize;
        if (!HuffmanIsSingleLeaf(bytes.data(), bytes.size())) {
            // At one bit a byte, a block of 8000 bytes needs at least 1000 packed bytes; a smaller
            // one is refused before memory is set aside for its output.
            if (block.unpackedSize / 8 > block.packedSize) return false;
        } else if (i == 0 ||
                   (start >= kPackEntryTableOffset && block.unpackedSize > kPackIndexEntrySize)) {
            return false;
        }
    }
    // Blocks may not share their bytes to claim more than the data area holds.
    return packedTotal <= data.size();
}

}  // namespace

// Decodes a whole index file, header included, into index. The result is built in a local buffer
// and moved out at the end, so after any failure index is empty and not half filled.
bool PackDecodeIndex(const uint8_t* file, size_t size, std::vector<uint8_t>* index) {
    index->clear();
    ByteReader reader(file, size);
    reader.skip(4);
    const uint32_t packedSize = reader.u32();
    const uint32_t unpackedSize = reader.u32();
    reader.skip(4);
    ByteReader coded = reader.take(packedSize);
    std::vector<HuffmanBlockEntry> blocks;
    // An index shorter than its fixed part before the entry table is refused; OpenIndex subtracts
    // that offset from the size and would wrap otherwise.
    if (!reader.ok() || unpackedSize < kPackEntryTableOffset ||
        !CheckIndexBlocks(coded, unpackedSize, &blocks))
        return false;

    std::vector<uint8_t> image;
    if (!TryResize(&image, unpackedSize)) return false;
    // Offset 12 is the data offset that CheckIndexBlocks read as the fourth word, and block
    // offsets count from there.
    const uint8_t* data = coded.data() + coded.u32At(12);
    CHuffman decoder;
    uint64_t written = 0;
    for (const HuffmanBlockEntry& block : blocks) {
        // The capacity passed is what is left of the image, so a block cannot write past it, and
        // any count other than the declared one fails the whole index.
        if (decoder.Decode(data + block.offset, block.packedSize, image.data() + written,
                           image.size() - written, block.unpackedSize) != block.unpackedSize)
            return false;
        written += block.unpackedSize;
        // The magic is checked as soon as it is in, before the rest is decoded.
        if (written >= sizeof(kPackIndexMagic) &&
            written - block.unpackedSize < sizeof(kPackIndexMagic) &&
            std::memcmp(image.data(), kPackIndexMagic, sizeof(kPackIndexMagic)) != 0)
            return false;
    }
    *index = std::move(image);
    return true;
}

CPackArchive::~CPackArchive() {
    Close();
}

// Replaces whatever was open. On failure the index stays empty, which FindFile treats as nothing
// to search.
bool CPackArchive::OpenIndex(const char* basePath) {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    // Close takes the same lock again, which works because it is recursive. It also resets
    // lastError_, so the index error must be set after it; the early returns below rely on that
    // value.
    Close();
    lastError_ = kPackErrorIndex;
    if (basePath == nullptr) return false;
    basePath_ = basePath;

    const std::string indexName = basePath_ + ".cpk";
    const int fd = OpenHostFileForRead(indexName.c_str());
    FileCloser closer(fd);
    uint64_t fileSize = 0;
    if (fd < 0 || !FileSize(fd, &fileSize)) return false;

    // The header gives the coded size; only what the file holds is read.
    uint8_t header[kPackIndexHeaderSize];
    if (!ReadAt(fd, header, sizeof(header), 0)) return false;
    const uint32_t packedSize = ByteReader(header, sizeof(header)).u32At(4);
    // Checked before the buffer is sized, so a false size in the header cannot ask for more memory
    // than the file has bytes.
    if (!RangeFits(kPackIndexHeaderSize, packedSize, fileSize)) return false;
    std::vector<uint8_t> file;
    // The read starts at 0 again because PackDecodeIndex expects the header in front of the coded
    // bytes.
    if (!TryResize(&file, kPackIndexHeaderSize + uint64_t{packedSize}) ||
        !ReadAt(fd, file.data(), file.size(), 0))
        return false;

    std::vector<uint8_t> index;
    if (!PackDecodeIndex(file.data(), file.size(), &index)) return false;
    // The division rounds down, so bytes after the last whole entry are not counted and no lookup
    // can reach them.
    entryCount_ =
        static_cast<uint32_t>((index.size() - kPackEntryTableOffset) / kPackIndexEntrySize);
    index_ = std::move(index);
    lastError_ = kPackErrorNone;
    return true;
}

// Finds the id for a path. It takes no lock itself, and OpenFile calls it with the lock held. On
// failure fileId is left unchanged and the error stays at not found.
bool CPackArchive::FindFile(const char* path, uint32_t* fileId) {
    lastError_ = kPackErrorNotFound;
    if (index_.empty() || path == nullptr) return false;

    // The prefixes are stripped one after another, each test seeing what the last one left:
    // ".//data/a" loses "./" and then "/" and is looked up as "data/a". An empty path fails the
    // first half of each test, so path[1] is not read past its end.
    if (path[0] == '.' && path[1] == '\\') path += 2;
    if (path[0] == '.' && path[1] == '/') path += 2;
    if (path[0] == '/' && path[1] == '/') path += 2;
    if (path[0] == '\\') path += 1;
    if (path[0] == '/') path += 1;

    char name[kPackNameSize];
    // A path too long for an entry's name field cannot be in the index, so it counts as not found.
    if (!NormalizePackPath(path, name, sizeof(name))) return false;
    const size_t length = std::strlen(name);
    const uint16_t hash = PackPathHash(name, length);

    ByteReader index(index_.data(), index_.size());
    // Each bucket is 8 bytes, the first entry's number and the entry count, so hash 3 is read 24
    // bytes into the table.
    ByteReader bucket = index.sub(kPackBucketTableOffset + uint64_t{hash} * 8, 8);
    const uint64_t first = bucket.u32();
    const uint64_t count = bucket.u32();
    // Both values are 64-bit here, so a damaged bucket cannot wrap the sum and pass the check.
    if (first + count > entryCount_) return false;
    ByteReader entries = index.table(kPackEntryTableOffset + first * kPackIndexEntrySize, count,
                                     kPackIndexEntrySize);
    // Different names can share a hash, so the bucket is searched in order by full name, and the
    // first match wins.
    for (uint64_t i = 0; i < count && entries.ok(); ++i) {
        const std::string_view entryName = entries.fixedString(kPackNameSize);
        // The id is read for mismatches too, because that moves the reader on to the next entry.
        const uint32_t id = entries.u32();
        if (entryName == std::string_view(name, length)) {
            *fileId = id;
            lastError_ = kPackErrorNone;
            return true;
        }
    }
    return false;
}

// Opens the volume that holds fileId and fills the slot from its record. The slot is written only
// after every check has passed, so a failed open leaves it free for the next one.
bool CPackArchive::OpenVolumeRecord(PackOpenFile* file, uint32_t fileId) {
    char suffix[16];
    // The upper 16 bits of the id number the volume and the lower 16 the record: 0x00020005 is
    // record 5 of the volume whose name ends in "00002.pac".
    std::snprintf(suffix, sizeof(suffix), "%05u.pac", fileId >> 16);
    const std::string volumeName = basePath_ + suffix;
    const int fd = OpenHostFileForRead(volumeName.c_str());
    FileCloser guard(fd);
    uint64_t fileSize = 0;
    if (fd < 0 || !FileSize(fd, &fileSize)) return false;

    // The header gives the record count; the record's four fields follow its name.
    uint8_t header[kPackVolumeHeaderSize];
    if (!ReadAt(fd, header, sizeof(header), 0)) return false;
    const uint64_t count = ByteReader(header, sizeof(header)).u32At(12);
    const uint64_t record = fileId & 0xFFFF;
    if (record >= count) return false;
    const uint64_t recordAt = kPackVolumeHeaderSize + record * kPackVolumeEntrySize;
    uint8_t fields[16];
    // The range covers the whole record although only the 16 bytes behind the name are read, so a
    // record cut off by the end of the file is refused.
    if (!RangeFits(recordAt, kPackVolumeEntrySize, fileSize) ||
        !ReadAt(fd, fields, sizeof(fields), recordAt + kPackVolumeNameSize))
        return false;

    ByteReader reader(fields, sizeof(fields));
    PackVolumeEntry entry;
    entry.storedSize = reader.u32();
    entry.decodedSize = reader.u32();
    entry.flag = reader.u32();
    entry.offset = reader.u32();
    // Entry offsets count from the end of the record table, not from the start of the file. The
    // sum is kept in 64 bits until it has been checked.
    const uint64_t dataStart = kPackVolumeHeaderSize + count * kPackVolumeEntrySize + entry.offset;
    const uint64_t dataEnd = dataStart + entry.storedSize;
    // The volume limit also guarantees that dataStart fits the 32-bit field it is stored in below.
    if (dataEnd > fileSize || dataEnd > kVolumeLimit) return false;

    file->fileId = fileId;
    // From here the slot owns the descriptor and CloseSlot closes it; the local closer no longer
    // does.
    file->volume = guard.Release();
    file->inUse = 1;
    file->entry = entry;
    file->dataStart = static_cast<uint32_t>(dataStart);
    file->position = 0;
    file->blockTable.clear();
    file->blockBuffer.clear();
    // The slot may have served another file before; without this reset a read could take that
    // file's block for its own.
    file->cachedBlock = -1;
    return true;
}

// The number given out is the slot's index. Closed slots are reused from the lowest up, so a
// number is valid only until its CloseFile. The slots are held by pointer, so growing the list
// does not move the open files.
bool CPackArchive::OpenFile(const char* path, uint32_t* fileNumber) {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    uint32_t fileId = 0;
    if (!FindFile(path, &fileId)) return false;

    size_t slot = 0;
    while (slot < files_.size() && files_[slot]->inUse)
        ++slot;
    if (slot == files_.size()) files_.push_back(std::make_unique<PackOpenFile>());
    if (!OpenVolumeRecord(files_[slot].get(), fileId)) {
        lastError_ = kPackErrorVolume;
        return false;
    }
    if (fileNumber != nullptr) *fileNumber = static_cast<uint32_t>(slot);
    lastError_ = kPackErrorNone;
    return true;
}

// Turns a file number into its slot; numbers out of range and closed slots both give null. The
// callers hold the lock while they use the result.
PackOpenFile* CPackArchive::OpenSlot(uint32_t fileNumber) {
    if (fileNumber >= files_.size() || !files_[fileNumber]->inUse) return nullptr;
    return files_[fileNumber].get();
}

// Reads packed bytes at an offset from the file's own data. The bound is the stored size, so a bad
// offset cannot reach a neighbouring file in the same volume.
bool CPackArchive::ReadStored(PackOpenFile* file, uint64_t offset, uint8_t* destination,
                              uint32_t count) {
    if (offset + count > file->entry.storedSize) return false;
    return ReadAt(file->volume, destination, count, file->dataStart + offset);
}

// Serves files without Huffman coding. A request past the stored bytes is shortened and still
// succeeds, so callers must look at bytesRead; the position moves only after the read worked.
bool CPackArchive::RawRead(PackOpenFile* file, uint8_t* destination, uint32_t count,
                           uint32_t* bytesRead) {
    const uint32_t stored = file->entry.storedSize;
    count = file->position >= stored ? 0 : std::min(count, stored - file->position);
    if (count > 0 && !ReadStored(file, file->position, destination, count)) {
        lastError_ = kPackErrorVolume;
        return false;
    }
    file->position += count;
    *bytesRead = count;
    lastError_ = kPackErrorNone;
    return true;
}

// Loads and checks the block table on the first partial read, and a filled table marks it as done.
// It is stored only after all checks, so later code may use its entries without repeating them,
// and a failed load leaves the file as it was.
bool CPackArchive::LoadBlockTable(PackOpenFile* file) {
    if (!file->blockTable.empty()) return true;
    uint8_t head[kHuffmanDivideHeaderSize];
    if (!ReadStored(file, 0, head, sizeof(head))) return false;
    HuffmanDivideHeader header = {};
    HuffmanReadDivideHeader(head, sizeof(head), &header);
    const uint64_t tableSize = kHuffmanDivideHeaderSize +
                               static_cast<uint64_t>(header.blockCount) * kHuffmanBlockEntrySize;
    // This also keeps the table size within 32 bits, which the cast in the read below needs.
    if (tableSize > file->entry.storedSize) return false;

    // Every block but the last decodes to the block size, and the blocks together
    // to the decoded size; anything else is a damaged file.
    const uint64_t decoded = file->entry.decodedSize;
    if (header.blockSize == 0 ||
        header.blockCount != (decoded + header.blockSize - 1) / header.blockSize)
        return false;
    std::vector<uint8_t> table;
    if (!TryResize(&table, tableSize) ||
        !ReadStored(file, 0, table.data(), static_cast<uint32_t>(tableSize)))
        return false;
    if (header.dataOffset > file->entry.storedSize) return false;
    // Block offsets count from the data offset, so each block has to fit in what remains of the
    // stored bytes after it.
    const uint64_t dataSize = file->entry.storedSize - header.dataOffset;
    ByteReader blocks(table.data(), table.size());
    blocks.skip(kHuffmanDivideHeaderSize);
    for (uint32_t i = 0; i < header.blockCount; ++i) {
        const uint64_t unpacked = blocks.u32();
        const uint64_t packed = blocks.u32();
        const uint64_t offset = blocks.u32();
        const uint64_t expected = i + 1 < header.blockCount
                                      ? header.blockSize
                                      : decoded - static_cast<uint64_t>(i) * header.blockSize;
        if (unpacked != expected || !RangeFits(offset, packed, dataSize)) return false;
    }
    // One block is the most ever cached, and a file shorter than a block needs only its own size.
    if (!TryResize(&file->blockBuffer, std::min<uint64_t>(header.blockSize, decoded))) return false;
    file->blockTable = std::move(table);
    file->cachedBlock = -1;
    return true;
}

// Decodes one block into target and needs LoadBlockTable to have succeeded before. Success means
// the block gave exactly its declared size; target may hold partial data after a failure.
bool CPackArchive::DecodeBlock(PackOpenFile* file, uint32_t block, uint8_t* target, size_t capacity,
                               uint32_t* decoded) {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    *decoded = 0;
    HuffmanDivideHeader header = {};
    HuffmanReadDivideHeader(file->blockTable.data(), file->blockTable.size(), &header);
    // A block past the last one is not an error but gives zero bytes; BlockwiseRead notices the
    // shortage itself.
    if (block >= header.blockCount) return true;
    HuffmanBlockEntry entry = {};
    if (!HuffmanReadBlockEntry(file->blockTable.data(), file->blockTable.size(), block, &entry))
        return false;
    std::vector<uint8_t> packed;
    if (!TryResize(&packed, entry.packedSize) ||
        !ReadStored(file, static_cast<uint64_t>(header.dataOffset) + entry.offset, packed.data(),
                    entry.packedSize))
        return false;
    CHuffman decoder;
    *decoded = decoder.Decode(packed.data(), packed.size(), target, capacity, entry.unpackedSize);
    return *decoded == entry.unpackedSize;
}

// Reads any range by decoding just the blocks it touches. With blocks of 65536, 100000 bytes from
// position 60000 take 5536 from block 0, all 65536 of block 1 and 28928 from block 2. The position
// moves only when everything was delivered, though destination may be partly written after a
// failure.
bool CPackArchive::BlockwiseRead(PackOpenFile* file, uint8_t* destination, uint32_t count) {
    if (!LoadBlockTable(file)) return false;
    HuffmanDivideHeader header = {};
    HuffmanReadDivideHeader(file->blockTable.data(), file->blockTable.size(), &header);
    const uint64_t blockSize = header.blockSize;
    const uint64_t p = file->position;
    const uint64_t first = p / blockSize;
    const uint64_t last = (p + count) / blockSize;
    uint8_t* out = destination;
    uint64_t wanted = count;
    for (uint64_t b = first; b <= last && wanted > 0; ++b) {
        // The two end blocks are usually needed only in part, so they go through the cached block,
        // and small sequential reads decode each block once. The blocks between are wanted whole
        // and are decoded straight into the destination, leaving the cache alone.
        if (b == first || b == last) {
            uint64_t from = 0;
            uint64_t take = 0;
            if (b == first) {
                from = p % blockSize;
                take = std::min(blockSize - from, wanted);
            } else {
                take = std::min((p + count) % blockSize, wanted);
                if (take == 0) break;
            }
            if (file->cachedBlock != static_cast<int64_t>(b)) {
                // The decode overwrites the buffer, so the old number is dropped first; if
                // decoding fails, no later read takes the damaged buffer for a good block.
                file->cachedBlock = -1;
                uint32_t decoded = 0;
                if (!DecodeBlock(file, static_cast<uint32_t>(b), file->blockBuffer.data(),
                                 file->blockBuffer.size(), &decoded) ||
                    decoded < from + take)
                    return false;
                file->cachedBlock = static_cast<int32_t>(b);
            }
            if (from + take > file->blockBuffer.size()) return false;
            std::memcpy(out, file->blockBuffer.data() + from, take);
            out += take;
            wanted -= take;
        } else {
            uint32_t decoded = 0;
            if (!DecodeBlock(file, static_cast<uint32_t>(b), out, wanted, &decoded)) return false;
            out += decoded;
            wanted -= decoded;
        }
    }
    if (wanted != 0) return false;
    file->position += count;
    return true;
}

// Reads from the current position by one of three ways: a plain copy for uncoded files, a single
// decode when the whole file is wanted from its start, and block by block otherwise. Reading at or
// past the end succeeds with zero bytes.
bool CPackArchive::ReadFile(uint32_t fileNumber, void* destination, uint32_t count,
                            uint32_t* bytesRead) {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    PackOpenFile* file = OpenSlot(fileNumber);
    if (file == nullptr) {
        lastError_ = kPackErrorVolume;
        return false;
    }
    if (bytesRead != nullptr) *bytesRead = 0;
    const uint32_t decoded = file->entry.decodedSize;
    // With 1000 decoded bytes and position 900, a request for 500 becomes 100. The position is
    // compared first because SeekFile may have put it past the end, where the subtraction would
    // wrap.
    count = file->position >= decoded ? 0 : std::min(count, decoded - file->position);
    auto* out = static_cast<uint8_t*>(destination);
    // A null destination is accepted only when nothing is left to copy.
    if (count > 0 && out == nullptr) {
        lastError_ = kPackErrorVolume;
        return false;
    }

    uint32_t done = count;
    if (file->entry.flag != kPackFlagHuffman) {
        if (!RawRead(file, out, count, &done)) return false;
    } else if (count == 0) {
        // At or past the end: nothing to decode.
    } else if (file->position == 0 && count == decoded) {
        // The whole file is decoded in one go, with neither the block table nor the cached block
        // loaded or changed.
        std::vector<uint8_t> stored;
        CDivideHuffman decoder;
        if (!TryResize(&stored, file->entry.storedSize) ||
            !ReadStored(file, 0, stored.data(), file->entry.storedSize) ||
            decoder.DecodeDivided(stored.data(), stored.size(), out, count) !=
                static_cast<int64_t>(count)) {
            lastError_ = kPackErrorVolume;
            return false;
        }
        file->position = decoded;
    } else if (!BlockwiseRead(file, out, count)) {
        lastError_ = kPackErrorVolume;
        return false;
    }
    if (bytesRead != nullptr) *bytesRead = done;
    lastError_ = kPackErrorNone;
    return true;
}

// Any position is accepted without a check against the size; ReadFile deals with one past the end.
bool CPackArchive::SeekFile(uint32_t fileNumber, uint32_t position) {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    PackOpenFile* file = OpenSlot(fileNumber);
    if (file == nullptr) {
        lastError_ = kPackErrorVolume;
        return false;
    }
    file->position = position;
    lastError_ = kPackErrorNone;
    return true;
}

bool CPackArchive::GetFileSize(uint32_t fileNumber, uint32_t* size) {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    PackOpenFile* file = OpenSlot(fileNumber);
    if (file == nullptr) {
        lastError_ = kPackErrorVolume;
        return false;
    }
    // The decoded size, which is what ReadFile delivers for a coded file, not the space taken in
    // the volume.
    if (size != nullptr) *size = file->entry.decodedSize;
    lastError_ = kPackErrorNone;
    return true;
}

// Closes the descriptor and forgets the cached data. The slot itself stays in the list, so the
// numbers of other open files do not shift.
void CPackArchive::CloseSlot(PackOpenFile* file) {
    if (file->volume >= 0) ::close(file->volume);
    file->volume = -1;
    file->blockTable = {};
    file->blockBuffer = {};
    file->cachedBlock = -1;
    file->inUse = 0;
}

bool CPackArchive::CloseFile(uint32_t fileNumber) {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    PackOpenFile* file = OpenSlot(fileNumber);
    if (file == nullptr) {
        lastError_ = kPackErrorVolume;
        return false;
    }
    CloseSlot(file);
    lastError_ = kPackErrorNone;
    return true;
}

// Closes the files still open and drops the index, so every file number given out before becomes
// invalid. Calling it again is harmless, and the destructor and OpenIndex both rely on it.
void CPackArchive::Close() {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    basePath_.clear();
    index_ = {};
    entryCount_ = 0;
    for (auto& file : files_)
        if (file->inUse) CloseSlot(file.get());
    files_.clear();
    lastError_ = kPackErrorNone;
}

CPackArchiveHandle::~CPackArchiveHandle() {
    // Waits for a call still running under the file lock before the archive is destroyed.
    CriticalSectionGuard guard(&FileAccessLock);
    archive_.reset();
}

bool CPackArchiveHandle::Open(const char* basePath, uintptr_t) {
    // The index is read and decoded into an archive no other thread can see yet,
    // without the file lock, so that a large or damaged index holds up no other
    // archive's reads; the archive then takes the old one's place under the lock.
    auto archive = std::make_unique<CPackArchive>();
    const bool opened = archive->OpenIndex(basePath);
    // Declared before the guard, so it is destroyed after the guard has released the lock: closing
    // the old archive's files does not hold up other readers.
    std::unique_ptr<CPackArchive> old;
    CriticalSectionGuard guard(&FileAccessLock);
    old = std::move(archive_);
    // The new archive is installed even when its index failed to open. The old one is gone either
    // way, and LastError then reports the new one's index error.
    archive_ = std::move(archive);
    return opened;
}

bool CPackArchiveHandle::OpenFile(const char* path, uint32_t* fileNumber) {
    // The file lock is taken first and the archive's own lock inside it; taking them in the
    // opposite order elsewhere could deadlock.
    CriticalSectionGuard guard(&FileAccessLock);
    return archive_ && archive_->OpenFile(path, fileNumber);
}

bool CPackArchiveHandle::ReadFile(uint32_t fileNumber, void* destination, uint32_t count,
                                  uint32_t* bytesRead) {
    CriticalSectionGuard guard(&FileAccessLock);
    // Cleared up front because a handle without an archive, or a bad file number, returns before
    // the archive would set it.
    if (bytesRead != nullptr) *bytesRead = 0;
    return archive_ && archive_->ReadFile(fileNumber, destination, count, bytesRead);
}

bool CPackArchiveHandle::SeekFile(uint32_t fileNumber, uint32_t position) {
    CriticalSectionGuard guard(&FileAccessLock);
    return archive_ && archive_->SeekFile(fileNumber, position);
}

bool CPackArchiveHandle::GetFileSize(uint32_t fileNumber, uint32_t* size) {
    CriticalSectionGuard guard(&FileAccessLock);
    return archive_ && archive_->GetFileSize(fileNumber, size);
}

bool CPackArchiveHandle::CloseFile(uint32_t fileNumber) {
    CriticalSectionGuard guard(&FileAccessLock);
    return archive_ && archive_->CloseFile(fileNumber);
}

bool CPackArchiveHandle::Close() {
    CriticalSectionGuard guard(&FileAccessLock);
    if (!archive_) return false;
    // The archive object is kept and only emptied, so a second Close also returns true; false
    // means that no Open has been made.
    archive_->Close();
    return true;
}

int32_t CPackArchiveHandle::LastError() const {
    CriticalSectionGuard guard(&FileAccessLock);
    return archive_ ? archive_->LastError() : kPackErrorIndex;
}
