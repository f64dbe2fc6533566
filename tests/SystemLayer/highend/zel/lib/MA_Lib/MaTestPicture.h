// A picture-animation image made from matool's text form for a test: written with the
// image writer, accepted into the library like an uploaded image, and forgotten again.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "SystemLayer/highend/zel/lib/MA_Lib/MaInstance.h"
#include "ma/MaWriter.h"

class MaTestPicture {
public:
    explicit MaTestPicture(const std::string& description) : bytes_(ma::Build(ma::Parse(description))) {
        accepted_ = MA_AcceptImage(bytes_.data(), bytes_.size());
    }
    ~MaTestPicture() { MA_ForgetImage(bytes_.data()); }
    MaTestPicture(const MaTestPicture&) = delete;
    MaTestPicture& operator=(const MaTestPicture&) = delete;

    bool accepted() const { return accepted_; }
    void* image() { return bytes_.data(); }
    MaImage view() const { return MaImage{bytes_.data(), bytes_.size()}; }
    std::vector<uint8_t>& bytes() { return bytes_; }

    // Part p of group g as the image holds it now (run-time words included).
    MaPart Part(uint32_t g, uint32_t p) const {
        MaHeader header;
        MaGroup group;
        MaPart part{};
        EXPECT_TRUE(MaReadHeader(view(), &header) && MaReadGroup(view(), header, g, &group) &&
                    MaReadPart(view(), group, p, &part));
        return part;
    }
    uint32_t RuntimeWord(uint32_t g, uint32_t p, uint32_t at) const {
        uint32_t value = 0;
        std::memcpy(&value, bytes_.data() + Part(g, p).offset + at, sizeof value);
        return value;
    }

private:
    std::vector<uint8_t> bytes_;
    bool accepted_ = false;
};

// The n-th part state of an instance (parts of enabled groups in table order).
inline MaPartState* MaTestPart(MaInstance* instance, uint32_t n) {
    MaPartState* state = instance->firstPart;
    while (state != nullptr && n-- > 0) state = state->next;
    return state;
}

// The vertex v of the part's range in the vertex buffer.
inline const MaBufferVertex& MaTestVertex(MaInstance* instance, uint32_t part, uint32_t v) {
    return instance->vertexBuffer[MaTestPart(instance, part)->firstVertex + v];
}

inline bool MaTestFinite(const MaBufferVertex& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
