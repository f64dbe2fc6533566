// The containers of a character's texture picture: the body and the face sheet copied
// out of the loaded image without writing into it, the face count, a body-only
// container, faces looked up by index against the count, a big-endian container, and
// damaged ones (truncated, a face sheet past the end) refused without reading outside
// them; a face sheet that is no container kept with no faces.
#include "Game/scene/AdvCharaContainer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "SystemLayer/highend/loader/Cl3Container.h"
#include "cl3/Cl3Writer.h"
#include "support/FileServiceFixtures.h"
#include "tid/TidWriter.h"

namespace {

// The named heaps the copies come from, made once for the binary's suites.
bool Heaps() {
    return testfso::EngineHeaps();
}

std::vector<uint8_t> Tid(const char* name, uint8_t shade) {
    tid::Image image;
    image.name = name;
    image.picture.width = 2;
    image.picture.height = 2;
    image.picture.rgba.assign(16, shade);
    return tid::Build({image}, tid::Options{});
}

std::vector<uint8_t> Container(const std::vector<cl3::File>& files, bool big = false) {
    cl3::Container container;
    container.bigEndian = big;
    container.files = files;
    std::vector<uint8_t> image;
    std::string error;
    EXPECT_TRUE(cl3::BuildContainer(container, &image, &error)) << error;
    return image;
}

// A face sheet of the three expressions, and the character's container.
std::vector<uint8_t> Sheet(bool big = false) {
    return Container({{"smile.tid", Tid("smile", 1), {}},
                      {"angry.tid", Tid("angry", 2), {}},
                      {"cry.tid", Tid("cry", 3), {}}},
                     big);
}
std::vector<uint8_t> Chara(bool big = false) {
    return Container({{"body.tid", Tid("body", 9), {}}, {"faces.cl3", Sheet(big), {}}}, big);
}

struct Records {
    AdvCharaBuffer body{};
    AdvCharaBuffer face{};
    uint32_t faceCount = 0;
    ~Records() {
        advCharaBufferFree(&body);
        advCharaBufferFree(&face);
    }
    bool Take(const std::vector<uint8_t>& image) {
        return advCharaTakeContainer(image.data(), image.size(), &body, &face, &faceCount);
    }
};

TEST(CharaContainer, TheBodyAndTheFaceSheetAreCopiedAndTheImageIsLeftAsItWas) {
    ASSERT_TRUE(Heaps());
    for (bool big : {false, true}) {
        SCOPED_TRACE(big ? "big-endian" : "little-endian");
        const std::vector<uint8_t> image = Chara(big);
        const std::vector<uint8_t> before = image;
        Records records;
        ASSERT_TRUE(records.Take(image));
        EXPECT_EQ(image, before) << "the loaded image is never written";
        const std::vector<uint8_t> body = Tid("body", 9);
        ASSERT_EQ(records.body.size, body.size());
        EXPECT_EQ(std::memcmp(records.body.data, body.data(), body.size()), 0);
        EXPECT_EQ(records.faceCount, 3u);
        const uint8_t* data = nullptr;
        uint32_t size = 0;
        ASSERT_TRUE(advCharaFaceEntry(&records.face, 1, &data, &size));
        const std::vector<uint8_t> angry = Tid("angry", 2);
        ASSERT_EQ(size, angry.size());
        EXPECT_EQ(std::memcmp(data, angry.data(), size), 0);
        EXPECT_FALSE(advCharaFaceEntry(&records.face, 3, &data, &size)) << "at the count";
        EXPECT_FALSE(advCharaFaceEntry(&records.face, -1, &data, &size));

        // A second completion keeps the copies it has.
        void* kept = records.body.data;
        ASSERT_TRUE(records.Take(Container({{"other.tid", Tid("other", 4), {}}})));
        EXPECT_EQ(records.body.data, kept);
    }
}

TEST(CharaContainer, ABodyOnlyContainerGivesNoFaces) {
    ASSERT_TRUE(Heaps());
    Records records;
    ASSERT_TRUE(records.Take(Container({{"body.tid", Tid("body", 9), {}}})));
    EXPECT_NE(records.body.data, nullptr);
    EXPECT_EQ(records.face.data, nullptr);
    EXPECT_EQ(records.faceCount, 0u);
    const uint8_t* data = nullptr;
    uint32_t size = 0;
    EXPECT_FALSE(advCharaFaceEntry(&records.face, 0, &data, &size));
}

TEST(CharaContainer, DamagedContainersAreRefusedWithoutReadingPastThem) {
    ASSERT_TRUE(Heaps());
    const std::vector<uint8_t> whole = Chara();
    // Every truncation of the outer image.
    for (size_t size = 0; size < whole.size(); size += 97) {
        std::vector<uint8_t> cut(whole.begin(), whole.begin() + static_cast<long>(size));
        Records records;
        EXPECT_FALSE(records.Take(cut)) << size;
        EXPECT_EQ(records.body.data, nullptr) << size;
        EXPECT_EQ(records.face.data, nullptr) << size;
    }

    // The face sheet's entry says it reaches past the image's end.
    std::vector<uint8_t> past = whole;
    uint32_t count = 0;
    uint32_t bytes = 0;
    const uint8_t* collection =
        Cl3FindSection(past.data(), past.size(), kCl3FileCollection, &count, &bytes);
    ASSERT_NE(collection, nullptr);
    const size_t sizeField = static_cast<size_t>(collection - past.data()) + kCl3FileEntrySize +
                             kCl3FileDataSize;
    const uint32_t huge = 0x7FFFFFF0u;
    std::memcpy(past.data() + sizeField, &huge, sizeof huge);
    Records records;
    EXPECT_FALSE(records.Take(past));
    EXPECT_EQ(records.face.data, nullptr);

    // A face sheet that is itself no sound container: the body and the sheet's copy
    // stay, with no faces, and no face is ever read out of the sheet.
    const std::vector<uint8_t> sheet = Sheet();
    const auto word = [](std::vector<uint8_t>& image, size_t at, uint32_t value) {
        std::memcpy(image.data() + at, &value, sizeof value);
    };
    const auto u32 = [&](size_t at) {
        uint32_t value = 0;
        std::memcpy(&value, sheet.data() + at, sizeof value);
        return value;
    };
    size_t section = u32(kCl3HeaderSectionTable);
    while (std::strcmp(reinterpret_cast<const char*>(sheet.data() + section), kCl3FileCollection))
        section += kCl3SectionSize;
    const size_t firstEntry = u32(section + kCl3SectionData);
    struct Damage {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> apply;
    } damages[] = {
        {"cut in half", [](std::vector<uint8_t>& image) { image.resize(image.size() / 2); }},
        {"wrong magic", [](std::vector<uint8_t>& image) { image[0] = 'X'; }},
        {"a collection count past its entries",
         [&](std::vector<uint8_t>& image) { word(image, section + kCl3SectionCount, 1000); }},
        {"an entry outside the sheet",
         [&](std::vector<uint8_t>& image) {
             word(image, firstEntry + kCl3FileDataOffset, 0x7FFFFFF0u);
         }},
        {"a wrapping section count",
         [&](std::vector<uint8_t>& image) { word(image, kCl3HeaderSectionCount, 0xFFFFFFFFu); }},
    };
    for (const Damage& damage : damages) {
        SCOPED_TRACE(damage.what);
        std::vector<uint8_t> badSheet = sheet;
        damage.apply(badSheet);
        Records partial;
        ASSERT_TRUE(partial.Take(
            Container({{"body.tid", Tid("body", 9), {}}, {"faces.cl3", badSheet, {}}})));
        EXPECT_NE(partial.body.data, nullptr);
        ASSERT_NE(partial.face.data, nullptr);
        EXPECT_EQ(partial.face.size, badSheet.size());
        EXPECT_EQ(partial.faceCount, 0u);
        const uint8_t* data = nullptr;
        uint32_t size = 0;
        EXPECT_FALSE(advCharaFaceEntry(&partial.face, 0, &data, &size));
        EXPECT_EQ(advCl3CreateTexture(0, partial.face.data, partial.face.size), nullptr);
    }
}

}  // namespace
