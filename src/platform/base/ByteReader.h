#pragma once

// The one bounded reader of outside data: a view over a byte span with a cursor.
// Every file format the game reads (archives, containers, textures, scripts,
// tables, fonts, sound tables, saves) is parsed through it, so the bounds checks
// live here once instead of in every format reader.
//
// A read past the end, a seek outside the span or a sub-view that does not fit
// fails: it returns zero (or an empty view), and the view stays failed from then
// on, so a format reader reads a whole record or table and checks `ok()` once.
// Offsets, lengths and count x size products are checked in 64 bits.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

// True when offset + length lies within size, without a sum that can overflow.
constexpr bool RangeFits(uint64_t offset, uint64_t length, uint64_t size) {
    return offset <= size && length <= size - offset;
}

// count x size into *product; false when the product does not fit 64 bits.
constexpr bool CheckedMul(uint64_t count, uint64_t size, uint64_t* product) {
    if (size != 0 && count > UINT64_MAX / size) return false;
    *product = count * size;
    return true;
}

// a + b into *sum; false when the sum does not fit 64 bits.
constexpr bool CheckedAdd(uint64_t a, uint64_t b, uint64_t* sum) {
    if (b > UINT64_MAX - a) return false;
    *sum = a + b;
    return true;
}

class ByteReader {
public:
    // An empty view: ok, nothing to read.
    ByteReader() = default;
    ByteReader(const void* data, size_t size)
        : data_(static_cast<const uint8_t*>(data)), size_(data == nullptr ? 0 : size) {}

    bool ok() const { return ok_; }
    bool failed() const { return !ok_; }
    // Marks the view failed (a format reader's own check, such as a bad magic).
    void fail() { ok_ = false; }

    const uint8_t* data() const { return data_; }
    size_t size() const { return size_; }
    // Cursor position, from the start of the view.
    size_t offset() const { return pos_; }
    size_t remaining() const { return size_ - pos_; }
    bool atEnd() const { return pos_ == size_; }
    // True when length bytes are left after the cursor (the view is unchanged).
    bool has(uint64_t length) const { return ok_ && length <= remaining(); }

    // Moves the cursor to offset (the end itself is allowed).
    bool at(uint64_t offset) {
        if (!ok_ || offset > size_) return failWith(false);
        pos_ = static_cast<size_t>(offset);
        return true;
    }
    bool skip(uint64_t length) {
        if (!has(length)) return failWith(false);
        pos_ += static_cast<size_t>(length);
        return true;
    }
    // Skips to the next multiple of alignment (a power of two or any other
    // non-zero step), counted from the start of the view.
    bool align(uint64_t alignment) {
        if (alignment == 0) return failWith(false);
        const uint64_t rest = pos_ % alignment;
        return rest == 0 || skip(alignment - rest);
    }

    uint8_t u8() { return static_cast<uint8_t>(little(1)); }
    uint16_t u16() { return static_cast<uint16_t>(little(2)); }
    uint32_t u32() { return static_cast<uint32_t>(little(4)); }
    uint64_t u64() { return little(8); }
    int8_t s8() { return static_cast<int8_t>(u8()); }
    int16_t s16() { return static_cast<int16_t>(u16()); }
    int32_t s32() { return static_cast<int32_t>(u32()); }
    int64_t s64() { return static_cast<int64_t>(u64()); }
    float f32() {
        const uint32_t bits = u32();
        float value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    uint16_t u16be() { return static_cast<uint16_t>(big(2)); }
    uint32_t u32be() { return static_cast<uint32_t>(big(4)); }
    uint64_t u64be() { return big(8); }

    // Little-endian reads at an offset of the view, leaving the cursor alone.
    uint8_t u8At(uint64_t offset) { return static_cast<uint8_t>(littleAt(offset, 1)); }
    uint16_t u16At(uint64_t offset) { return static_cast<uint16_t>(littleAt(offset, 2)); }
    uint32_t u32At(uint64_t offset) { return static_cast<uint32_t>(littleAt(offset, 4)); }

    // Copies length bytes to out; on failure out is zero-filled.
    bool bytes(void* out, size_t length) {
        const uint8_t* from = span(length);
        if (from == nullptr) {
            if (length != 0) std::memset(out, 0, length);
            return length == 0 && ok_;
        }
        if (length != 0) std::memcpy(out, from, length);
        return true;
    }
    // The next length bytes in place, the cursor moved past them; null on failure.
    const uint8_t* span(uint64_t length) {
        if (!has(length)) return failWith(nullptr);
        const uint8_t* from = data_ + pos_;
        pos_ += static_cast<size_t>(length);
        return from;
    }

    // A fixed-size text field of fieldSize bytes: the text up to its first zero
    // byte, or the whole field when it has none. The cursor moves past the field.
    std::string_view fixedString(uint64_t fieldSize) {
        const uint8_t* field = span(fieldSize);
        if (field == nullptr) return {};
        const void* zero = std::memchr(field, 0, static_cast<size_t>(fieldSize));
        const size_t length = zero == nullptr
                                  ? static_cast<size_t>(fieldSize)
                                  : static_cast<size_t>(static_cast<const uint8_t*>(zero) - field);
        return {reinterpret_cast<const char*>(field), length};
    }
    // A zero-terminated text that must end within the view; the cursor moves past
    // its zero byte.
    std::string_view cString() {
        if (!ok_) return {};
        const void* zero = std::memchr(data_ + pos_, 0, remaining());
        if (zero == nullptr) return failWith(std::string_view{});
        const size_t length =
            static_cast<size_t>(static_cast<const uint8_t*>(zero) - (data_ + pos_));
        const char* text = reinterpret_cast<const char*>(data_ + pos_);
        pos_ += length + 1;
        return {text, length};
    }

    // The view of length bytes at offset of this view (cursor at its start). A
    // range that does not fit gives a failed empty view and fails this one too,
    // so a table read through a bad header is noticed by either check.
    ByteReader sub(uint64_t offset, uint64_t length) {
        if (!ok_ || !RangeFits(offset, length, size_)) return failedView();
        return ByteReader(data_ + offset, static_cast<size_t>(length));
    }
    // The view of count records of recordSize bytes at offset.
    ByteReader table(uint64_t offset, uint64_t count, uint64_t recordSize) {
        uint64_t length = 0;
        if (!CheckedMul(count, recordSize, &length)) return failedView();
        return sub(offset, length);
    }
    // The view of the next length bytes; the cursor moves past them.
    ByteReader take(uint64_t length) {
        ByteReader view = sub(pos_, length);
        if (view.ok()) pos_ += static_cast<size_t>(length);
        return view;
    }
    // The rest of the view after the cursor.
    ByteReader rest() { return sub(pos_, remaining()); }

private:
    template <typename T>
    T failWith(T value) {
        ok_ = false;
        return value;
    }
    ByteReader failedView() {
        ok_ = false;
        ByteReader view;
        view.ok_ = false;
        return view;
    }
    uint64_t little(unsigned width) {
        const uint8_t* p = span(width);
        if (p == nullptr) return 0;
        uint64_t value = 0;
        for (unsigned i = width; i-- > 0;)
            value = value << 8 | p[i];
        return value;
    }
    uint64_t big(unsigned width) {
        const uint8_t* p = span(width);
        if (p == nullptr) return 0;
        uint64_t value = 0;
        for (unsigned i = 0; i < width; ++i)
            value = value << 8 | p[i];
        return value;
    }
    uint64_t littleAt(uint64_t offset, unsigned width) {
        if (!ok_ || !RangeFits(offset, width, size_)) return failWith(uint64_t{0});
        uint64_t value = 0;
        for (unsigned i = width; i-- > 0;)
            value = value << 8 | data_[offset + i];
        return value;
    }

    const uint8_t* data_ = nullptr;
    size_t size_ = 0;
    size_t pos_ = 0;
    bool ok_ = true;
};
