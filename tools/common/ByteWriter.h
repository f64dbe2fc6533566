#pragma once

// The bounded writer that the format writers of tools/ share: it appends
// little- or big-endian fields to a growing byte buffer, patches fields written
// earlier (an offset or a count known only later) and pads to an alignment. A
// patch outside what was written is a bug in the writer, so it throws instead of
// growing the buffer behind the caller's back.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string_view>
#include <utility>
#include <vector>

class ByteWriter {
public:
    const std::vector<uint8_t>& bytes() const { return bytes_; }
    std::vector<uint8_t> take() { return std::move(bytes_); }
    size_t size() const { return bytes_.size(); }
    const uint8_t* data() const { return bytes_.data(); }

    ByteWriter& u8(uint8_t value) { return little(value, 1); }
    ByteWriter& u16(uint16_t value) { return little(value, 2); }
    ByteWriter& u32(uint32_t value) { return little(value, 4); }
    ByteWriter& u64(uint64_t value) { return little(value, 8); }
    ByteWriter& s8(int8_t value) { return u8(static_cast<uint8_t>(value)); }
    ByteWriter& s16(int16_t value) { return u16(static_cast<uint16_t>(value)); }
    ByteWriter& s32(int32_t value) { return u32(static_cast<uint32_t>(value)); }
    ByteWriter& s64(int64_t value) { return u64(static_cast<uint64_t>(value)); }
    ByteWriter& f32(float value) {
        uint32_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        return u32(bits);
    }
    ByteWriter& u16be(uint16_t value) { return big(value, 2); }
    ByteWriter& u32be(uint32_t value) { return big(value, 4); }
    ByteWriter& u64be(uint64_t value) { return big(value, 8); }

    ByteWriter& raw(const void* data, size_t length) {
        const auto* from = static_cast<const uint8_t*>(data);
        bytes_.insert(bytes_.end(), from, from + length);
        return *this;
    }
    ByteWriter& raw(const std::vector<uint8_t>& data) { return raw(data.data(), data.size()); }
    ByteWriter& fill(size_t count, uint8_t value = 0) {
        bytes_.insert(bytes_.end(), count, value);
        return *this;
    }
    // A text in a field of fieldSize bytes, zero-padded; a text that does not fit
    // (with room for no terminator it is cut to the field) throws when strict.
    ByteWriter& fixedString(std::string_view text, size_t fieldSize, bool strict = true) {
        if (text.size() > fieldSize) {
            if (strict) throw std::length_error("ByteWriter: text longer than its field");
            text = text.substr(0, fieldSize);
        }
        raw(text.data(), text.size());
        return fill(fieldSize - text.size());
    }
    // A text followed by one zero byte.
    ByteWriter& cString(std::string_view text) {
        raw(text.data(), text.size());
        return u8(0);
    }
    // Pads with value up to the next multiple of alignment.
    ByteWriter& align(size_t alignment, uint8_t value = 0) {
        if (alignment == 0) throw std::invalid_argument("ByteWriter: zero alignment");
        const size_t rest = bytes_.size() % alignment;
        return rest == 0 ? *this : fill(alignment - rest, value);
    }

    // Overwrites a field written earlier.
    void patchU8(size_t offset, uint8_t value) { patchLittle(offset, value, 1); }
    void patchU16(size_t offset, uint16_t value) { patchLittle(offset, value, 2); }
    void patchU32(size_t offset, uint32_t value) { patchLittle(offset, value, 4); }
    void patchU64(size_t offset, uint64_t value) { patchLittle(offset, value, 8); }
    void patchU32be(size_t offset, uint32_t value) { patchBig(offset, value, 4); }
    void patchBytes(size_t offset, const void* data, size_t length) {
        check(offset, length);
        std::memcpy(bytes_.data() + offset, data, length);
    }

private:
    ByteWriter& little(uint64_t value, unsigned width) {
        for (unsigned i = 0; i < width; ++i)
            bytes_.push_back(static_cast<uint8_t>(value >> (8 * i)));
        return *this;
    }
    ByteWriter& big(uint64_t value, unsigned width) {
        for (unsigned i = width; i-- > 0;)
            bytes_.push_back(static_cast<uint8_t>(value >> (8 * i)));
        return *this;
    }
    void check(size_t offset, size_t length) const {
        if (offset > bytes_.size() || length > bytes_.size() - offset)
            throw std::out_of_range("ByteWriter: patch outside what was written");
    }
    void patchLittle(size_t offset, uint64_t value, unsigned width) {
        check(offset, width);
        for (unsigned i = 0; i < width; ++i)
            bytes_[offset + i] = static_cast<uint8_t>(value >> (8 * i));
    }
    void patchBig(size_t offset, uint64_t value, unsigned width) {
        check(offset, width);
        for (unsigned i = 0; i < width; ++i)
            bytes_[offset + i] = static_cast<uint8_t>(value >> (8 * (width - 1 - i)));
    }

    std::vector<uint8_t> bytes_;
};
