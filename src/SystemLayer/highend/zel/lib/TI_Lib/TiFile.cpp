/*
 * Reads layout images through bounded views and keeps the table of accepted ones. TI_AcceptImage
 * checks and records an image, TI_FindImage later gives its extent back by address, and
 * TI_ReadHeader then supplies the offsets and counts that the record readers need. Those readers
 * bound each access again. They mostly read all fields first and test the reader's state once at
 * the end, so an output structure means something only after a true result.
 */
#include "SystemLayer/highend/zel/lib/TI_Lib/TiFile.h"

#include <cstring>

#include "SystemLayer/highend/zel/AcceptedImages.h"
#include "platform/base/ByteReader.h"

namespace {

// Constructed on first use and never destroyed, so images may be forgotten at any point
// of the process's end.
AcceptedImages& TheTable() {
    static AcceptedImages* table = new AcceptedImages;
    return *table;
}

// A null address counts as an empty image whatever size came with it, so the bounds check turns
// reads away before the pointer matters.
ByteReader Reader(TiImage image) {
    return ByteReader(image.data, image.data == nullptr ? 0 : image.size);
}

// Record n of a table of count records of a size at offset; a failed view outside it.
ByteReader Record(TiImage image, uint64_t offset, uint64_t count, int32_t n, uint64_t size) {
    ByteReader reader = Reader(image);
    // A negative n must be caught before the cast, which would make it a huge unsigned number. The
    // failure is set on the reader first, so the views cut from it below carry it to the caller's
    // ok() test. With parts of 208 bytes, n = 3 selects bytes 624 to 831 of the table.
    if (n < 0 || static_cast<uint64_t>(n) >= count) reader.fail();
    return reader.table(offset, count, size).sub(static_cast<uint64_t>(n) * size, size);
}

float F32At(ByteReader& r, uint64_t offset) {
    // Copying the bits avoids reading a float through a pointer of another type.
    uint32_t bits = r.u32At(offset);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

}  // namespace

bool TI_ReadHeader(TiImage image, TiHeader* header) {
    ByteReader r = Reader(image);
    const uint8_t* magic = r.span(3);
    // A null span means fewer than three bytes; the header is left unwritten here.
    if (magic == nullptr ||
        (std::memcmp(magic, "TIB", 3) != 0 && std::memcmp(magic, "TIL", 3) != 0))
        return false;
    header->textureOffset = r.u32At(kTiTextureTable);
    header->textureCount = r.u32At(kTiTextureCount);
    header->itemOffset = r.u32At(kTiItemTable);
    header->partOffset = r.u32At(kTiPartTable);
    header->partCount = r.u32At(kTiPartCount);
    // The last field starts at 36 and ends at byte 40, exactly the header size.
    return r.ok() && image.size >= kTiHeaderSize;
}

// Only the record's place is checked. Item ranges, child and parent indices and the data offset
// are passed on as stored, so code that follows them must expect the next read to fail.
bool TI_ReadPart(TiImage image, const TiHeader& header, int32_t n, TiPart* part) {
    ByteReader r = Record(image, header.partOffset, header.partCount, n, kTiPartSize);
    part->selection = static_cast<int32_t>(r.u32At(64));
    part->type = static_cast<int32_t>(r.u32At(68));
    part->firstItem = static_cast<int32_t>(r.u32At(72));
    part->itemCount = static_cast<int32_t>(r.u32At(76));
    part->x = F32At(r, 80);
    part->y = F32At(r, 84);
    part->firstChild = static_cast<int32_t>(r.u32At(88));
    part->childCount = static_cast<int32_t>(r.u32At(92));
    part->parent = static_cast<int32_t>(r.u32At(96));
    part->width = F32At(r, 100);
    part->height = F32At(r, 104);
    part->dataOffset = r.u32At(108);
    part->dataSize = r.u32At(112);
    part->priority = static_cast<int32_t>(r.u32At(116));
    part->keyTrackOffset = r.u32At(120);
    part->flags = r.u32At(128);
    part->padKey = static_cast<int32_t>(r.u32At(132));
    part->transition = r.u32At(136);
    part->linkedPart = static_cast<int32_t>(r.u32At(140));
    return r.ok();
}

bool TI_ReadItem(TiImage image, const TiHeader& header, int32_t k, TiItem* item) {
    if (k < 0) return false;
    // TiHeader holds no item count, so the image's end is the limit. The 64-bit product cannot
    // wrap: k = 2 gives itemOffset + 296.
    ByteReader r = Reader(image).sub(header.itemOffset + uint64_t(k) * kTiItemSize, kTiItemSize);
    item->flags = r.u32At(0);
    for (int i = 0; i < 8; ++i)
        item->texel[i] = static_cast<int32_t>(r.u32At(8 + 4 * i));
    for (int i = 0; i < 8; ++i)
        item->uv[i] = F32At(r, 40 + 4 * i);
    item->x = F32At(r, 72);
    item->y = F32At(r, 76);
    item->texture = static_cast<int32_t>(r.u32At(80));
    // Filled whatever the flags say; the values count as positions only with kTiItemFloatCorners.
    for (int i = 0; i < 6; ++i)
        item->corners[i] = F32At(r, 88 + 4 * i);
    item->blend = static_cast<int32_t>(r.u32At(112));
    return r.ok();
}

uint32_t TI_TextureHandle(TiImage image, const TiHeader& header, int32_t n) {
    ByteReader r = Record(image, header.textureOffset, header.textureCount, n, kTiTextureSize);
    const uint32_t id = r.u32At(kTiTextureHandle);
    // Zero stands for both a failed read and an entry with no texture linked, so callers handle
    // the two alike.
    return r.ok() ? id : 0;
}

std::string_view TI_TextureName(TiImage image, const TiHeader& header, int32_t n) {
    ByteReader r = Record(image, header.textureOffset, header.textureCount, n, kTiTextureSize);
    // Moves the reader to the name, which fixedString then reads from there.
    if (!r.at(kTiTextureName)) return {};
    const std::string_view field = r.fixedString(kTiTextureNameExamined);
    return r.ok() ? field : std::string_view{};
}

const uint8_t* TI_GetTextureTable(const uint8_t* image, size_t size) {
    TiHeader header;
    const TiImage view{image, size};
    if (!TI_ReadHeader(view, &header) ||
        !Reader(view).table(header.textureOffset, header.textureCount, kTiTextureSize).ok())
        return nullptr;
    // Reached only once all textureCount entries are known to fit, so a caller may index up to
    // that count.
    return image + header.textureOffset;
}

bool TI_GetDataBlock(TiImage image, const TiPart& part, const uint8_t** block, size_t* size) {
    if (part.dataSize == 0) return false;
    ByteReader r = Reader(image).sub(part.dataOffset, part.dataSize);
    // Both outputs stay untouched on failure; on success the block points into the image and lives
    // only as long as its bytes.
    if (r.failed()) return false;
    *block = r.data();
    *size = r.size();
    return true;
}

bool TI_ReadTextBlock(TiImage image, const TiPart& part, TiTextBlock* out) {
    const uint8_t* block = nullptr;
    size_t size = 0;
    if (!TI_GetDataBlock(image, part, &block, &size)) return false;
    // The search for the zero stops at the block's end or at 512 bytes, whichever comes first.
    // Text with no zero in that range is refused, not cut.
    const size_t field = size < kTiTextBytes ? size : kTiTextBytes;
    const void* end = std::memchr(block, 0, field);
    if (end == nullptr) return false;
    out->text = std::string_view(reinterpret_cast<const char*>(block),
                                 static_cast<size_t>(static_cast<const uint8_t*>(end) - block));
    // Parameters need a block of at least 568 bytes; a shorter one still yields its text, with
    // null here.
    out->params = size >= kTiTextParamAt + kTiTextParamSize ? block + kTiTextParamAt : nullptr;
    return true;
}

bool TI_ReadSwitchBlock(TiImage image, const TiPart& part, uint32_t* flags, int32_t* value) {
    const uint8_t* block = nullptr;
    size_t size = 0;
    // The value ends at byte 588, so this one size test also covers the flag word at 0.
    if (!TI_GetDataBlock(image, part, &block, &size) || size < kTiSwitchValueAt + 4) return false;
    ByteReader r(block, size);
    *flags = r.u32At(0);
    *value = static_cast<int32_t>(r.u32At(kTiSwitchValueAt));
    return r.ok();
}

bool TI_CheckImage(const void* bytes, size_t size) {
    const TiImage image{static_cast<const uint8_t*>(bytes), bytes == nullptr ? 0 : size};
    TiHeader header;
    if (!TI_ReadHeader(image, &header)) return false;
    ByteReader r = Reader(image);
    // The item table can only have its start checked, as no count is known; TI_ReadItem bounds
    // each record.
    return r.table(header.textureOffset, header.textureCount, kTiTextureSize).ok() &&
           r.table(header.partOffset, header.partCount, kTiPartSize).ok() &&
           header.itemOffset <= image.size;
}

bool TI_AcceptImage(const void* bytes, size_t size) {
    if (!TI_CheckImage(bytes, size)) return false;
    // The table is keyed by address, so the owner must call TI_ForgetImage before the memory is
    // freed or reused, or a lookup would return the old extent.
    TheTable().Accept(bytes, size);
    return true;
}

void TI_ForgetImage(const void* bytes) {
    TheTable().Forget(bytes);
}

bool TI_FindImage(const void* bytes, TiImage* image) {
    size_t size = 0;
    // The recorded size is returned without checking the bytes again.
    if (!TheTable().Find(bytes, &size)) return false;
    *image = TiImage{static_cast<const uint8_t*>(bytes), size};
    return true;
}
