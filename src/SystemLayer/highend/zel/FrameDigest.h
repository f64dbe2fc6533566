// A running 64-bit digest of what a frame recorded: the render environment compares
// one frame's with the last one drawn to find a frame that would draw the same
// picture again. Equal inputs give equal digests; a change to them changes the digest
// but for a chance of about one in 2^64.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

class FrameDigest {
public:
    void Add(const void* data, size_t bytes) {
        const auto* at = static_cast<const uint8_t*>(data);
        for (; bytes >= 8; at += 8, bytes -= 8) {
            uint64_t word;
            std::memcpy(&word, at, 8);
            Mix(word);
        }
        if (bytes == 0) return;
        uint64_t tail = 0;
        std::memcpy(&tail, at, bytes);
        Mix(tail ^ (static_cast<uint64_t>(bytes) << 56));
    }
    // A value of a type without padding bytes (scalars, pointers, float arrays).
    template <class T>
    void AddValue(const T& value) {
        Add(&value, sizeof value);
    }
    uint64_t Value() const { return state_ ^ (state_ >> 29); }

private:
    void Mix(uint64_t word) {
        state_ ^= word * 0x9E3779B97F4A7C15ull;
        state_ = ((state_ << 27) | (state_ >> 37)) * 0xC2B2AE3D27D4EB4Full + 0x165667B19E3779F9ull;
    }

    uint64_t state_ = 0x27D4EB2F165667C5ull;
};
