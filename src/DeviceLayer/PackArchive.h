// Read-only access to pack archives: an index file "<base>.cpk" and numbered volume
// files "<base>00000.pac", "<base>00001.pac"... beside it. Files are looked up by
// their path inside the archive and read sequentially or after a seek, stored raw
// or Huffman-coded (decoded on the fly, block by block for partial reads).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

constexpr uint32_t kPackIndexHeaderSize = 16;
constexpr uint32_t kPackBucketCount = 65536;
constexpr uint32_t kPackBucketTableOffset = 16;
constexpr uint32_t kPackEntryTableOffset = 0x80010;
constexpr uint32_t kPackIndexEntrySize = 264;
constexpr uint32_t kPackNameSize = 260;  // MAX_PATH, terminator included
constexpr uint32_t kPackVolumeHeaderSize = 20;
constexpr uint32_t kPackVolumeEntrySize = 288;
constexpr uint32_t kPackVolumeNameSize = 272;
constexpr uint32_t kPackFlagHuffman = 1;
constexpr char kPackIndexMagic[] = "DU_ZUDU";

// Last-error codes of an archive; every operation sets one.
enum PackError : int32_t {
    kPackErrorNone = 0,
    kPackErrorIndex = 1,     // index cannot be opened, read or decoded, or has the wrong magic
    kPackErrorNotFound = 2,  // no such path (or no index open)
    kPackErrorVolume = 3,    // volume cannot be opened or read, file not open, or damaged entry
    kPackErrorPastEnd = 4,   // a block-wise read would end past the decoded size
};

// The fields of a volume's file record that the reader uses.
struct PackVolumeEntry {
    uint32_t storedSize;
    uint32_t decodedSize;
    uint32_t flag;    // kPackFlagHuffman: a divided Huffman stream; anything else: raw
    uint32_t offset;  // of the stored bytes, from the start of the data area
};

struct PackOpenFile {
    uint32_t fileId = 0;  // volume number << 16 | record index in the volume
    int volume = -1;      // descriptor of the volume file
    uint8_t inUse = 0;
    PackVolumeEntry entry = {};
    uint32_t dataStart = 0;           // absolute offset of the stored bytes in the volume
    uint32_t position = 0;            // in decoded bytes
    std::vector<uint8_t> blockTable;  // divided-stream header and block entries, once loaded
    std::vector<uint8_t> blockBuffer;
    int32_t cachedBlock = -1;
};

// Copies path into out normalised: ASCII capitals lowered, "/" and doubled
// separators turned into one backslash, double-byte characters kept as they are.
// False when the result does not fit in size bytes with its terminator.
bool NormalizePackPath(const char* path, char* out, size_t size);
// CRC-16/XMODEM of the bytes: the bucket of a normalised path.
uint16_t PackPathHash(const char* bytes, size_t length);

// Decodes the bytes of an index file (its 16-byte header and the coded index) into
// the index image; false (and an empty image) when they are not a sound index.
// The claimed size is held to what the coded bytes can hold before anything is
// allocated, and the magic is checked as soon as the first block is decoded, so a
// damaged or hostile index is refused at once, not after decoding all it claims.
bool PackDecodeIndex(const uint8_t* file, size_t size, std::vector<uint8_t>* index);

class CPackArchive {
public:
    CPackArchive() = default;
    ~CPackArchive();
    CPackArchive(const CPackArchive&) = delete;
    CPackArchive& operator=(const CPackArchive&) = delete;

    bool OpenIndex(const char* basePath);
    bool OpenFile(const char* path, uint32_t* fileNumber);
    bool ReadFile(uint32_t fileNumber, void* destination, uint32_t count, uint32_t* bytesRead);
    bool SeekFile(uint32_t fileNumber, uint32_t position);
    bool GetFileSize(uint32_t fileNumber, uint32_t* size);
    bool CloseFile(uint32_t fileNumber);
    void Close();
    int32_t LastError() const { return lastError_; }

private:
    PackOpenFile* OpenSlot(uint32_t fileNumber);
    bool FindFile(const char* path, uint32_t* fileId);
    bool OpenVolumeRecord(PackOpenFile* file, uint32_t fileId);
    bool RawRead(PackOpenFile* file, uint8_t* destination, uint32_t count, uint32_t* bytesRead);
    bool ReadStored(PackOpenFile* file, uint64_t offset, uint8_t* destination, uint32_t count);
    bool LoadBlockTable(PackOpenFile* file);
    bool DecodeBlock(PackOpenFile* file, uint32_t block, uint8_t* target, size_t capacity,
                     uint32_t* decoded);
    bool BlockwiseRead(PackOpenFile* file, uint8_t* destination, uint32_t count);
    void CloseSlot(PackOpenFile* file);

    std::recursive_mutex lock_;
    std::string basePath_;
    std::vector<uint8_t> index_;  // empty when no index is open
    uint32_t entryCount_ = 0;
    std::vector<std::unique_ptr<PackOpenFile>> files_;
    int32_t lastError_ = kPackErrorNone;
};

// The handle every client holds. Every call holds FileAccessLock; all fail (false
// or 0) while the handle holds no archive.
class CPackArchiveHandle {
public:
    CPackArchiveHandle() = default;
    ~CPackArchiveHandle();
    CPackArchiveHandle(const CPackArchiveHandle&) = delete;
    CPackArchiveHandle& operator=(const CPackArchiveHandle&) = delete;

    // Creates the archive and opens "<basePath>.cpk". The archive stays with the
    // handle even when its index fails to open; lookups then fail. The result tells
    // whether the index opened.
    bool Open(const char* basePath, uintptr_t ignored = 0);
    bool OpenFile(const char* path, uint32_t* fileNumber);
    // Reads at the file's position; bytesRead (may be null) gets the count clamped
    // to what remains before the decoded size, 0 at or past the end.
    bool ReadFile(uint32_t fileNumber, void* destination, uint32_t count, uint32_t* bytesRead);
    bool SeekFile(uint32_t fileNumber, uint32_t position);
    bool GetFileSize(uint32_t fileNumber, uint32_t* size);
    bool CloseFile(uint32_t fileNumber);
    bool Close();
    // The archive's last error; kPackErrorIndex when the handle holds none.
    int32_t LastError() const;

private:
    std::unique_ptr<CPackArchive> archive_;
};
