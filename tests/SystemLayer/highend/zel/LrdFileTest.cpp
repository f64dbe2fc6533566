/*
 * Builds small LRD files in memory with the writer and reads them back through the bounds-checked
 * readers. SampleFile supplies the image for most tests; the damage tests copy its bytes,
 * overwrite single words found through the section table, and expect the readers to refuse or
 * stop. Animations lead to chains of keys by index, and event keys lead to events by file offset,
 * so each kind of link gets its own bad values. The last tests cover how resource file names are
 * shortened, first as plain strings and then in place inside an image.
 */
#include "SystemLayer/highend/zel/LrdFile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "lrd/LrdWriter.h"
#include "support/ExactBuffer.h"

namespace {

// A file's bytes in a block of exactly their size, so a read past the end is caught.
class Image : public ExactBuffer {
public:
    using ExactBuffer::ExactBuffer;
    // The view only points into this buffer, so the Image has to outlive it and the key walks made
    // from it.
    LrdImage view() const { return {data(), size()}; }
};

// Writes the low byte first whatever the host's byte order is. There is no bounds check: at + 4
// must not exceed the size.
void PutU32(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

uint32_t GetU32(const std::vector<uint8_t>& bytes, size_t at) {
    uint32_t value = 0;
    // Starts at the highest byte, so the byte at the given offset ends up in the low eight bits.
    for (int i = 3; i >= 0; --i) value = value << 8 | bytes[at + i];
    return value;
}

// Sections are numbered 0 for animations, 1 for keys and 2 for resources. The tests address three
// words of an entry: the count at +0, the presence word at +4 and the file offset of the records
// at +8.
size_t SectionAt(int n) {
    return kLrdSectionTableOffset + kLrdSectionSize * static_cast<size_t>(n);
}

// The three values differ by factor, so a reader that mixed them up would be noticed: 3.0 is
// stored as 3, 6, 9.
lrd::Key MakeKey(int32_t frame, float value, uint32_t flags = 0) {
    lrd::Key key;
    key.frame = frame;
    key.values[0] = value;
    key.values[1] = value * 2.0f;
    key.values[2] = value * 3.0f;
    key.flags = flags;
    return key;
}

lrd::Key EventKey(int32_t frame, uint32_t type, std::vector<uint32_t> params) {
    lrd::Key key = MakeKey(frame, 0.0f);
    key.event = lrd::Event{type, std::move(params), std::nullopt};
    return key;
}

// Two animations (one with a single-key track and an event track), two resources.
lrd::File SampleFile() {
    lrd::File file;
    file.designWidth = 960.0f;
    file.designHeight = 544.0f;
    lrd::Animation root;
    root.name = "root";
    root.kind = kLrdKindRoot;
    root.flags = kLrdAnimAutoStart;
    root.tracks = {{kLrdTrackPosition, {MakeKey(0, 0.5f)}}};
    lrd::Animation balloon;
    balloon.name = "balloon";
    balloon.kind = kLrdKind2D;
    balloon.flags = kLrdAnimEndAtLastKey | kLrdAnimFaceCamera;
    balloon.priority = 7;
    balloon.layerClass = 2;
    // The scale keys become keys 1 to 3 of the file, after root's key 0, although the event track
    // is listed first. The key walk test depends on these numbers.
    balloon.tracks = {
        {kLrdTrackEvents, {EventKey(0, 2, {5, 1, 0, 3, 2}), EventKey(4, 64, {})}},
        {kLrdTrackScale, {MakeKey(0, 1.0f), MakeKey(10, 2.0f, kLrdKeyCurve), MakeKey(20, 3.0f, kLrdKeyStep)}},
    };
    file.animations = {root, balloon};
    // The third value is keepExtension, 0 for the sound and 1 for the panel, so the rewriting test
    // sees both ways.
    file.resources = {{"701001", "sound/Blood.acb", 0, 3}, {"panel", "layout\\Panel.tib", 1, kLrdResourceLayout}};
    return file;
}

TEST(LrdFileTest, TheMagicIsTheFirstThreeBytes) {
    struct Case {
        std::string bytes;
        bool accepted;
    };
    // Three bytes are compared and the rest is ignored, while two matching bytes are too few. Zero
    // is the result for a match.
    const Case cases[] = {
        {"LRD", true}, {"LRD\xff\xff whatever", true}, {"LRX", false}, {"LR", false}, {"lrd", false}, {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LrdCheckMagic(c.bytes.data(), c.bytes.size()) == 0, c.accepted) << c.bytes;
    EXPECT_NE(LrdCheckMagic(nullptr, 3), 0);
}

TEST(LrdFileTest, TheReadersReadWhatTheWriterWrote) {
    const Image image(lrd::Build(SampleFile()));
    float width, height;
    ASSERT_TRUE(LrdReadDesignSize(image.view(), &width, &height));
    EXPECT_EQ(width, 960.0f);
    EXPECT_EQ(height, 544.0f);
    ASSERT_EQ(LrdAnimationCount(image.view()), 2);
    ASSERT_EQ(LrdResourceCount(image.view()), 2);

    LrdAnimation balloon;
    ASSERT_TRUE(LrdReadAnimation(image.view(), 1, &balloon));
    EXPECT_STREQ(balloon.name, "balloon");
    EXPECT_EQ(balloon.kind, kLrdKind2D);
    EXPECT_EQ(balloon.flags, kLrdAnimEndAtLastKey | kLrdAnimFaceCamera);
    EXPECT_EQ(balloon.priority, 7);
    EXPECT_EQ(balloon.layerClass, 2);
    // A track the animation does not have is marked by a head of -1.
    EXPECT_EQ(balloon.trackHeads[kLrdTrackPosition], -1);
    // Index 2 equals the count, the first one out of range.
    EXPECT_FALSE(LrdReadAnimation(image.view(), 2, &balloon));

    // A chain walked forward, then backward from its last key.
    ASSERT_TRUE(LrdReadAnimation(image.view(), 1, &balloon));
    LrdKeyWalk walk(image.view(), balloon.trackHeads[kLrdTrackScale]);
    std::vector<int32_t> frames;
    int32_t last = -1;
    // Next also reports the index of the key it gave. The final, failing call must leave that
    // index alone, because the read and the backward walk below start from it.
    for (LrdKey key; walk.Next(&key, &last);) frames.push_back(key.frame);
    EXPECT_EQ(frames, (std::vector<int32_t>{0, 10, 20}));
    LrdKey key;
    ASSERT_TRUE(LrdReadKey(image.view(), last, &key));
    EXPECT_EQ(key.flags, kLrdKeyStep);
    EXPECT_EQ(key.values[2], 9.0f);
    // The third argument makes the walk follow the previous links.
    LrdKeyWalk back(image.view(), last, true);
    frames.clear();
    while (back.Next(&key)) frames.push_back(key.frame);
    EXPECT_EQ(frames, (std::vector<int32_t>{20, 10, 0}));

    // The event track's keys lead to their events.
    ASSERT_TRUE(LrdReadKey(image.view(), balloon.trackHeads[kLrdTrackEvents], &key));
    LrdEvent event;
    ASSERT_TRUE(LrdReadEvent(image.view(), key.eventOffset, &event));
    EXPECT_EQ(event.type, 2u);
    EXPECT_EQ(event.paramCount, 5);
    EXPECT_EQ(LrdEventInt(event, 3), 3);
    EXPECT_EQ(LrdEventInt(event, 5), 0);  // beyond what the handler reads

    LrdResource resource;
    ASSERT_TRUE(LrdReadResource(image.view(), 1, &resource));
    EXPECT_STREQ(resource.name, "panel");
    EXPECT_STREQ(resource.fileName, "layout\\Panel.tib");
    EXPECT_EQ(resource.keepExtension, 1u);
    EXPECT_EQ(resource.kind, kLrdResourceLayout);
    EXPECT_EQ(resource.handle, 0u);
    EXPECT_FALSE(LrdReadResource(image.view(), -1, &resource));
}

TEST(LrdFileTest, AOneKeyChainHoldsItsKey) {
    const Image image(lrd::Build(SampleFile()));
    LrdAnimation root;
    ASSERT_TRUE(LrdReadAnimation(image.view(), 0, &root));
    LrdKeyWalk walk(image.view(), root.trackHeads[kLrdTrackPosition]);
    LrdKey key;
    ASSERT_TRUE(walk.Next(&key));
    EXPECT_EQ(key.values[0], 0.5f);
    // Both ends of a chain are marked by -1, so a lone key has it on either side.
    EXPECT_EQ(key.next, -1);
    EXPECT_EQ(key.previous, -1);
    EXPECT_FALSE(walk.Next(&key));
}

TEST(LrdFileTest, SectionsArePresentOnlyByTheirPresenceWordAndInsideTheFile) {
    const std::vector<uint8_t> good = lrd::Build(SampleFile());
    {
        const Image image(good);
        EXPECT_EQ(LrdGetSection(image.view(), kLrdSectionAnimations),
                  image.view().data + GetU32(good, SectionAt(0) + 8));
        // Valid numbers are 0 to 2, so these lie just below, just above and far above the range.
        for (int32_t n : {-1, 3, 1000})
            EXPECT_EQ(LrdGetSection(image.view(), n), nullptr) << n;
    }
    struct Case {
        const char* what;
        size_t at;
        uint32_t value;
        int32_t animations;  // the count the reader then gives
    };
    // An absent section counts as 0 animations even though its offset is still set, while a
    // damaged one gives -1, so callers can tell empty from broken. 0x80000000 is negative as a
    // signed count, and 0xFFFFFF00 would wrap round to the file's start if 0x100 were added in 32
    // bits.
    const Case cases[] = {
        {"absent with an offset", SectionAt(0) + 4, 0, 0},
        {"a negative count", SectionAt(0), 0x80000000u, -1},
        {"records past the end", SectionAt(0), 1000, -1},
        {"an offset past the end", SectionAt(0) + 8, 0xFFFFFF00u, -1},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = good;
        PutU32(bytes, c.at, c.value);
        const Image image(bytes);
        EXPECT_EQ(LrdAnimationCount(image.view()), c.animations) << c.what;
        LrdAnimation animation;
        EXPECT_FALSE(LrdReadAnimation(image.view(), 0, &animation)) << c.what;
        // Only the cleared presence word is also expected to give a null section; the other cases
        // say nothing about the pointer.
        if (c.at == SectionAt(0) + 4) {
            EXPECT_EQ(LrdGetSection(image.view(), 0), nullptr) << c.what;
        }
    }
    // A file that ends inside the section table.
    const std::vector<uint8_t> cut(good.begin(), good.begin() + static_cast<long>(SectionAt(2) + 20));
    const Image image(cut);
    LrdSectionEntry entry;
    EXPECT_TRUE(LrdReadSectionEntry(image.view(), 1, &entry));
    EXPECT_FALSE(LrdReadSectionEntry(image.view(), 2, &entry));
    EXPECT_EQ(LrdResourceCount(image.view()), -1);
    EXPECT_EQ(LrdGetSection(image.view(), 2), nullptr);
}

TEST(LrdFileTest, KeyWalksEndAtBadLinksAndCannotSpin) {
    std::vector<uint8_t> bytes = lrd::Build(SampleFile());
    const uint32_t keyOffset = GetU32(bytes, SectionAt(1) + 8);
    // The number of whole key records that would fit between the start of the key section and the
    // end of the file, which bounds both the indices and the length of a walk.
    const int32_t capacity = static_cast<int32_t>((bytes.size() - keyOffset) / kLrdKeySize);
    // The balloon's scale chain is keys 1, 2 and 3; key 2's next link is damaged.
    struct Case {
        const char* what;
        int32_t link;
        int32_t expectedKeys;
    };
    // With link 1 the walk goes 1, 2, 1, 2 and is stopped only after capacity keys. The other two
    // links are no valid index, so keys 1 and 2 are given and the walk ends there.
    const Case cases[] = {
        {"a cycle", 1, capacity},
        {"a link past the file", capacity, 2},
        {"a negative link", -7, 2},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> damaged = bytes;
        // The link to the next key lies 20 bytes into the record.
        PutU32(damaged, keyOffset + kLrdKeySize * 2 + 20, static_cast<uint32_t>(c.link));
        const Image image(damaged);
        LrdKeyWalk walk(image.view(), 1);
        int32_t count = 0;
        for (LrdKey key; walk.Next(&key);) ++count;
        EXPECT_EQ(count, c.expectedKeys) << c.what;
    }
    const Image image(bytes);
    LrdKey key;
    EXPECT_FALSE(LrdReadKey(image.view(), capacity, &key));
    EXPECT_FALSE(LrdReadKey(image.view(), -1, &key));
    // An index this large overflows 32 bits once multiplied by the key size, so it must not wrap
    // back into the file.
    LrdKeyWalk none(image.view(), 0x7FFFFFFF);
    EXPECT_FALSE(none.Next(&key));
}

TEST(LrdFileTest, EventsMustLieWithTheirParametersInsideTheFile) {
    lrd::File file;
    lrd::Animation animation;
    animation.name = "a";
    lrd::Event tween{5, std::vector<uint32_t>(16, 0), 64u};
    lrd::Key key = MakeKey(0, 0.0f);
    key.event = tween;
    animation.tracks = {{kLrdTrackEvents, {key}}};
    file.animations = {animation};
    const std::vector<uint8_t> bytes = lrd::Build(file);
    // This relies on the writer putting the only event last: an 8-byte header, type then size,
    // followed by 64 bytes of parameters.
    const uint32_t eventAt = static_cast<uint32_t>(bytes.size() - 8 - 64);
    {
        const Image image(bytes);
        LrdEvent event;
        ASSERT_TRUE(LrdReadEvent(image.view(), eventAt, &event));
        EXPECT_EQ(event.paramCount, 16);
    }
    struct Case {
        const char* what;
        size_t cut;        // bytes dropped from the end
        uint32_t type;     // written over the event's type
        uint32_t size;     // and its parameter size
        uint32_t at;       // where the event is looked for
        bool accepted;
    };
    // A tween needs its 16 words present whatever its size says: 52 passes with 64 bytes there,
    // but 60 fails once the cut leaves only 60. The size must fit too, so 65 fails. A spawn needs
    // 18 × 4 = 72 bytes even with size 0, while the stop type passes with 4 bytes left. A header 4
    // bytes before the end lacks half of its 8, and 0xFFFFFFF0 + 8 + 20 would wrap to 12 in 32
    // bits.
    const Case cases[] = {
        {"a short tween", 0, 5, 52, eventAt, true},
        {"a tween whose size runs past the end", 0, 5, 65, eventAt, false},
        {"a tween missing its last word", 4, 5, 60, eventAt, false},
        {"a spawn reads 18 words", 0, 1, 0, eventAt, false},
        {"the stop type reads none", 60, 64, 0, eventAt, true},
        {"a header past the end", 0, 2, 0, static_cast<uint32_t>(bytes.size() - 4), false},
        {"an offset far past the end", 0, 2, 0, 0xFFFFFFF0u, false},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> damaged = bytes;
        PutU32(damaged, eventAt, c.type);
        PutU32(damaged, eventAt + 4, c.size);
        // Cutting comes after the patching, and the largest cut of 60 bytes still leaves the
        // header whole.
        damaged.resize(damaged.size() - c.cut);
        const Image image(damaged);
        LrdEvent event;
        EXPECT_EQ(LrdReadEvent(image.view(), c.at, &event), c.accepted) << c.what;
    }
}

TEST(LrdFileTest, ResourceNamesKeepOrDropTheirExtension) {
    struct Case {
        std::string path;
        const char* name;
        const char* base;
    };
    const std::string longName(600, 'x');
    // Both kinds of slash end a directory, the last dot starts the extension, and only the
    // extension is put in upper case. The last row is built with an explicit length so that the
    // zero byte stays in the string; the name ends there.
    const Case cases[] = {
        {"dir/sub\\Name.tid", "Name.TID", "Name"},
        {"noext", "noext", "noext"},
        {"a/b.c.dds", "b.c.DDS", "b.c"},
        {"trailing/", "", ""},
        {"", "", ""},
        // A double-byte character whose second byte is a backslash is no separator, and
        // second bytes in the range of lower-case letters stay as they are.
        {"dir/\x95\x5c.tid", "\x95\x5c.TID", "\x95\x5c"},
        {"x.\x82\x61z", "x.\x82\x61Z", "x"},
        {std::string("cut\0here.tid", 12), "cut", "cut"},
    };
    for (const Case& c : cases) {
        char name[512];
        char base[512];
        LrdResourceName(c.path, name, sizeof name);
        LrdResourceBaseName(c.path, base, sizeof base);
        EXPECT_STREQ(name, c.name) << c.path;
        EXPECT_STREQ(base, c.base) << c.path;
    }
    char out[512];
    LrdResourceName(longName, out, sizeof out);
    // 600 characters are cut to 511, leaving the last byte of the buffer for the terminator.
    EXPECT_EQ(std::strlen(out), 511u);
    // Filled with question marks so that a terminator has to be written to be seen.
    char small[4] = {'?', '?', '?', '?'};
    LrdResourceName("abc.def", small, 1);
    EXPECT_EQ(small[0], '\0');
    LrdResourceName("abc.def", small, 3);
    EXPECT_STREQ(small, "ab");
    // Three bytes are free beside the terminator, but the second character needs bytes three and
    // four, so it is dropped whole.
    LrdResourceName("\x95\x5c\x95\x5c", small, 4);  // never half a character
    EXPECT_STREQ(small, "\x95\x5c");
}

TEST(LrdFileTest, FileNamesAreRewrittenInPlaceWithinTheirField) {
    lrd::File file = SampleFile();
    file.resources.push_back({"plain", "folder/plain", 0, 0});
    file.resources.push_back({"long", "x", 1, 0});
    std::vector<uint8_t> bytes = lrd::Build(file);
    // The last resource's file name fills its whole field, without a terminator.
    const uint32_t resources = GetU32(bytes, SectionAt(2) + 8);
    // The file name starts 68 bytes into the record, and the added "long" resource is record 3.
    const size_t field = resources + kLrdResourceSize * 3 + 68;
    std::memset(bytes.data() + field, 'n', kLrdFileNameSize);
    std::memcpy(bytes.data() + field + kLrdFileNameSize - 4, ".abc", 4);
    Image image(bytes);
    // The result is the number of resources, and the names change inside the image; the vector
    // keeps the original bytes for the damaged case below.
    EXPECT_EQ(LrdRewriteResourceFileNames(image.data(), bytes.size()), 4);
    // Blood and plain lose directory and extension because their keepExtension is 0; the panel
    // keeps its extension in upper case. The null entry stands for the overlong name, checked
    // separately.
    const char* expected[] = {"Blood", "Panel.TIB", "plain", nullptr};
    for (int32_t i = 0; i < 4; ++i) {
        LrdResource resource;
        ASSERT_TRUE(LrdReadResource(image.view(), i, &resource));
        if (expected[i] != nullptr) {
            EXPECT_STREQ(resource.fileName, expected[i]);
            continue;
        }
        const std::string name = resource.fileName;
        EXPECT_EQ(name.size(), kLrdMaxFileNameLength);
        // The last character gives way to the terminator, so ".abc" becomes ".AB".
        EXPECT_EQ(name.substr(name.size() - 3), ".AB");
    }
    // The record after the field is untouched.
    EXPECT_EQ(image.data()[field + kLrdFileNameSize], 1);

    // A count of 16,777,216 records cannot fit in the file, so the rewrite reports -1.
    PutU32(bytes, SectionAt(2), 0x01000000);
    Image damaged(bytes);
    EXPECT_EQ(LrdRewriteResourceFileNames(damaged.data(), bytes.size()), -1);
}

}  // namespace
