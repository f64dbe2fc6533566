// Layouts for the runtime suites, built by the layout writer and accepted for a test's
// lifetime; parts and texture sheets in the shapes the cases need, and the events and
// quads a frame produces.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <ostream>
#include <vector>

#include <gtest/gtest.h>

#include "SystemLayer/highend/zel/FakePrimitiveRenderer.h"
#include "SystemLayer/highend/zel/GptTexture.h"
#include "SystemLayer/highend/zel/ObjectRegistry.h"
#include "SystemLayer/highend/zel/lib/TI_Lib/TiLayout.h"
#include "ti/TiWriter.h"

namespace tilayout_test {

struct Event {
    int32_t message;
    intptr_t data;
    int32_t part;
    bool operator==(const Event&) const = default;
};
inline std::ostream& operator<<(std::ostream& out, const Event& e) {
    return out << "{event " << e.message << ", data " << e.data << ", part " << e.part << "}";
}
inline std::vector<Event> gEvents;

inline int32_t Record(TiLayout*, int32_t message, intptr_t data, uintptr_t, TiPartInstance* inst) {
    gEvents.push_back({message, data, inst ? inst->part : -1});
    return 0;
}

// An image accepted for the test's lifetime.
struct Image {
    std::vector<uint8_t> bytes;
    explicit Image(const ti::File& file) : bytes(ti::Build(file)) {
        EXPECT_TRUE(TI_AcceptImage(bytes.data(), bytes.size()));
    }
    ~Image() { TI_ForgetImage(bytes.data()); }
};

inline ti::Part Root(int32_t firstChild = 0, int32_t childCount = 0) {
    ti::Part p;
    p.width = 100.0f;
    p.height = 50.0f;
    p.firstChild = firstChild;
    p.childCount = childCount;
    return p;
}

inline ti::Part Child(int32_t parent, float x = 0.0f) {
    ti::Part p;
    p.parent = parent;
    p.x = x;
    return p;
}

// A texture of 64 x 64 texels and one item per texel rectangle {x, y, w, h} on it.
struct Sheet {
    GptTexture texture{};
    ti::File file;
    Sheet() {
        texture.descriptor.width = 64;
        texture.descriptor.height = 64;
        file.textures = {{"sheet.tid", ObjectIdFor(&texture, kObjectTexture)}};
    }
    void Items(std::initializer_list<std::array<int32_t, 4>> rects) {
        for (const auto& r : rects) {
            ti::Item item;
            item.texture = 0;
            const int32_t texel[8] = {r[0], r[1], r[0] + r[2], r[1], r[0] + r[2], r[1] + r[3], r[0], r[1] + r[3]};
            std::memcpy(item.texel, texel, sizeof texel);
            file.items.push_back(item);
        }
    }
};

using Rects = std::vector<std::array<float, 4>>;

// The quads drawn by one update, each as {x0, y0, x1, y1}.
inline Rects DrawnRects(TiLayout* layout) {
    FakePrimKeepDraws(true);
    TI_SendLayoutMessage(layout, kTiMsgUpdate, 0);
    Rects rects;
    for (const FakePrimDraw& d : FakePrimDraws())
        rects.push_back({d.vertices[0].x, d.vertices[0].y, d.vertices[2].x, d.vertices[2].y});
    FakePrimKeepDraws(false);
    return rects;
}

// A data block of 32-bit words (floats as their bits).
inline std::vector<uint8_t> Words(std::initializer_list<uint32_t> words) {
    std::vector<uint8_t> block(4 * words.size());
    size_t at = 0;
    for (uint32_t w : words) {
        std::memcpy(block.data() + at, &w, 4);
        at += 4;
    }
    return block;
}
inline uint32_t Bits(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    return bits;
}

}  // namespace tilayout_test
