// The table of accepted images that a library of in-place file readers keeps: each image
// is checked whole once, when it enters the library, and recorded {address, size}, so
// that later readers take the image's extent from here and never read an image that was
// not accepted or has been forgotten. Safe to use from any thread.
#pragma once

#include <cstddef>
#include <mutex>
#include <vector>

class AcceptedImages {
public:
    // Records the image; an address already recorded takes the new size.
    void Accept(const void* data, size_t size) {
        std::lock_guard<std::mutex> guard(lock_);
        for (Entry& entry : images_) {
            if (entry.data != data) continue;
            entry.size = size;
            return;
        }
        images_.push_back({data, size});
    }
    void Forget(const void* data) {
        std::lock_guard<std::mutex> guard(lock_);
        for (size_t i = 0; i < images_.size(); ++i) {
            if (images_[i].data != data) continue;
            images_[i] = images_.back();
            images_.pop_back();
            return;
        }
    }
    // The recorded size of the image at data; false for null or an address not recorded.
    bool Find(const void* data, size_t* size) {
        if (data == nullptr) return false;
        std::lock_guard<std::mutex> guard(lock_);
        for (const Entry& entry : images_) {
            if (entry.data != data) continue;
            *size = entry.size;
            return true;
        }
        return false;
    }

private:
    struct Entry {
        const void* data;
        size_t size;
    };
    std::mutex lock_;
    std::vector<Entry> images_;
};
