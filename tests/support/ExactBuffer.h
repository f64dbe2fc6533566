// A copy of some bytes in a heap block of exactly their size, for the suites of format
// readers: a read one byte past the end lands outside the block, where the address
// sanitizer catches it (a vector's spare capacity would hide it).
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

class ExactBuffer {
public:
    explicit ExactBuffer(const std::vector<uint8_t>& bytes)
        : size_(bytes.size()), data_(new uint8_t[bytes.empty() ? 1 : bytes.size()]) {
        if (!bytes.empty()) std::memcpy(data_.get(), bytes.data(), bytes.size());
    }

    uint8_t* data() { return data_.get(); }
    const uint8_t* data() const { return data_.get(); }
    size_t size() const { return size_; }

private:
    size_t size_;
    std::unique_ptr<uint8_t[]> data_;
};
