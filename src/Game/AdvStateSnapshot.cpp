/*
 * Reads and writes a byte image in place, one little-endian number or fixed-size text field at a
 * time, so the stored bytes do not depend on how the host lays out a struct. Writes test their
 * range first, reads of numbers go through a ByteReader over the whole image, and the script
 * position record is built from these same calls. The image does not own its buffer, which must
 * outlive it.
 */
#include "Game/AdvStateSnapshot.h"

#include <cstring>

#include "platform/base/ByteReader.h"
#include "platform/base/TextConvert.h"

namespace {

// Bytes of text that fit a field of `room` characters without splitting a
// double-byte character.
size_t CutAtCharacter(const char* text, size_t length, size_t room) {
    if (length <= room) return length;
    size_t at = 0;
    // Walks from the start because a trail byte can have the value of a lead byte, so the byte at
    // the cut alone cannot tell where a character begins. With room 59 and only double-byte
    // characters, at reaches 58, the next step would make 60, and 58 is returned.
    while (at < room) {
        const size_t step = IsCp932LeadByte(static_cast<unsigned char>(text[at])) ? 2 : 1;
        if (at + step > room) break;
        at += step;
    }
    return at;
}

}  // namespace

size_t AdvFieldTextLength(const char* text, size_t fieldSize) {
    if (!text || fieldSize == 0) return 0;
    return CutAtCharacter(text, std::strlen(text), fieldSize - 1);
}

bool AdvImage::Fits(size_t offset, size_t length) const {
    return RangeFits(offset, length, size_);
}

uint8_t AdvImage::U8(size_t offset) const {
    ByteReader reader(data_, size_);
    return reader.u8At(offset);
}
uint16_t AdvImage::U16(size_t offset) const {
    ByteReader reader(data_, size_);
    return reader.u16At(offset);
}
uint32_t AdvImage::U32(size_t offset) const {
    ByteReader reader(data_, size_);
    return reader.u32At(offset);
}

void AdvImage::PutU8(size_t offset, uint8_t value) {
    if (Fits(offset, 1)) data_[offset] = value;
}
void AdvImage::PutU16(size_t offset, uint16_t value) {
    if (!Fits(offset, 2)) return;
    data_[offset] = static_cast<uint8_t>(value);
    data_[offset + 1] = static_cast<uint8_t>(value >> 8);
}
void AdvImage::PutU32(size_t offset, uint32_t value) {
    if (!Fits(offset, 4)) return;
    for (unsigned i = 0; i < 4; ++i)
        data_[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

void AdvImage::PutText(size_t offset, size_t fieldSize, const char* text) {
    if (fieldSize == 0 || !Fits(offset, fieldSize)) return;
    uint8_t* field = data_ + offset;
    // Clearing first leaves no tail of a longer earlier text behind the new one. It also means
    // that text must not point into this same field, as a pointer from Text() does.
    std::memset(field, 0, fieldSize);
    const size_t length = AdvFieldTextLength(text, fieldSize);
    std::memcpy(field, text, length);
}

size_t AdvImage::TextLength(size_t offset, size_t fieldSize) const {
    ByteReader reader(data_, size_);
    if (!reader.at(offset)) return 0;
    const std::string_view text = reader.fixedString(fieldSize);
    return reader.ok() ? text.size() : 0;
}

size_t AdvImage::GetText(size_t offset, size_t fieldSize, char* out, size_t outSize) const {
    if (!out || outSize == 0) return 0;
    out[0] = '\0';
    ByteReader reader(data_, size_);
    if (!reader.at(offset)) return 0;
    const std::string_view text = reader.fixedString(fieldSize);
    if (reader.failed()) return 0;
    const size_t length = CutAtCharacter(text.data(), text.size(), outSize - 1);
    std::memcpy(out, text.data(), length);
    out[length] = '\0';
    return length;
}

const char* AdvImage::Text(size_t offset, size_t fieldSize) {
    if (fieldSize == 0 || !Fits(offset, fieldSize)) return "";
    // This changes the image even for a caller that only reads: a field filled to its last byte
    // loses that byte.
    data_[offset + fieldSize - 1] = 0;
    return reinterpret_cast<const char*>(data_ + offset);
}

void AdvImage::Clear(size_t offset, size_t length) {
    if (Fits(offset, length) && length != 0) std::memset(data_ + offset, 0, length);
}

void AdvImage::Copy(size_t offset, const uint8_t* from, size_t length) {
    if (from && length != 0 && Fits(offset, length)) std::memcpy(data_ + offset, from, length);
}

void AdvImage::PutPosition(size_t offset, const AdvScriptPosition& position) {
    // Checks the whole record up front, since each write below checks only its own range and a
    // record cut off by the image's end would be written in part.
    if (!Fits(offset, kAdvPosSize)) return;
    PutU32(offset + kAdvPosScriptId, position.scriptId);
    // One byte longer than the label, so that a label using all 60 bytes still ends before PutText
    // measures it; at most 59 of them are then stored.
    char label[kAdvPosLabelSize + 1] = {};
    std::memcpy(label, position.label, kAdvPosLabelSize);
    PutText(offset + kAdvPosLabel, kAdvPosLabelSize, label);
    PutU8(offset + kAdvPosSecondKey, position.secondKey);
    PutU8(offset + kAdvPosTextBlock, position.textBlock);
    PutU16(offset + kAdvPosPage, position.page);
}

AdvScriptPosition AdvImage::GetPosition(size_t offset) const {
    AdvScriptPosition position{};
    if (!Fits(offset, kAdvPosSize)) return position;
    position.scriptId = U32(offset + kAdvPosScriptId);
    GetText(offset + kAdvPosLabel, kAdvPosLabelSize, position.label, kAdvPosLabelSize);
    position.secondKey = U8(offset + kAdvPosSecondKey);
    position.textBlock = U8(offset + kAdvPosTextBlock);
    position.page = U16(offset + kAdvPosPage);
    return position;
}
