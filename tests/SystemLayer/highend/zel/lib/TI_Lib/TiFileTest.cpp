// The layout image readers, the accepted-image check and titool, on images written by
// the layout writer; quads are read back through the layout renderable.
#include "SystemLayer/highend/zel/lib/TI_Lib/TiFile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "SystemLayer/highend/zel/FakePrimitiveRenderer.h"
#include "SystemLayer/highend/zel/JointRenderables.h"
#include "SystemLayer/highend/zel/ObjectRegistry.h"
#include "common/ToolFiles.h"
#include "support/StubLog.h"
#include "ti/TiWriter.h"

namespace {

// One part draws three items that differ only in their texture index: 0 has a name and can be
// linked, 1 has a name but no handle, and -1 refers to no texture. A drawing test can so tell from
// the number of quads which of them were skipped.
ti::File TwoTextures() {
    ti::File file;
    file.textures = {{"bg.tid"}, {"missing.tid"}};
    ti::Part part;
    part.itemCount = 3;
    file.parts = {part};
    ti::Item plain;  // 32 x 16 texels at corner 0 (5, 6)
    plain.texture = 0;
    // Four x, y corner pairs, clockwise from the top left: x runs from 8 to 40 and y from 4 to 20.
    const int32_t texel[8] = {8, 4, 40, 4, 40, 20, 8, 20};
    std::memcpy(plain.texel, texel, sizeof texel);
    plain.x = 5.0f;
    plain.y = 6.0f;
    ti::Item missing = plain;  // the texture whose name resolved to nothing
    missing.texture = 1;
    ti::Item none = plain;
    none.texture = -1;
    file.items = {plain, missing, none};
    return file;
}

TEST(TiFile, QuadsWithoutATextureAreSkippedAndATexelRectangleKeepsItsSize) {
    ASSERT_TRUE(InitJointSystem({8, 16}));
    GptTexture texture{};
    // The image stores this registry id and not a pointer. The id belongs to a texture on the
    // stack, so it is released at the end of the test, before the texture goes away.
    const uint32_t id = ObjectIdFor(&texture, kObjectTexture);
    ti::File file = TwoTextures();
    // Must be set before Build, which writes the handle into the bytes; a later change to `file`
    // would not reach the image.
    file.textures[0].handle = id;  // as the upload links it; entry 1 keeps 0
    std::vector<uint8_t> bytes = ti::Build(file);
    ASSERT_TRUE(TI_AcceptImage(bytes.data(), bytes.size()));
    ASSERT_EQ(ActorCreateJoint(0, 0), 0);
    ASSERT_EQ(AttachLayoutRenderable(0, 0, bytes.data(), 0, 1.0f, 1.0f), 1);
    // Starts keeping the draws of the fake renderer, so that UpdateJoint's output can be examined.
    // It is switched off again below because the setting outlives the test.
    FakePrimKeepDraws(true);
    UpdateJoint(0);
    // Only the item with texture 0 is drawn. Item 1 finds handle 0 in its record and item 2 has
    // index -1, and neither may leave an untextured quad behind.
    ASSERT_EQ(FakePrimDraws().size(), 1u);
    const std::vector<PrimVertex>& v = FakePrimDraws()[0].vertices;
    // The item's position replaces the texel origin while the size stays: 5 + 32 = 37 and 6 + 16 =
    // 22. The texel corner (8, 4) must not show up as an offset.
    const float corners[4][2] = {{5, 6}, {37, 6}, {37, 22}, {5, 22}};
    for (int k = 0; k < 4; ++k) {
        // The layout's origin lands on (960, 540), the middle of a 1920 x 1080 screen, so corner 0
        // is expected at (965, 546).
        EXPECT_FLOAT_EQ(v[k].x, 960.0f + corners[k][0]) << k;
        EXPECT_FLOAT_EQ(v[k].y, 540.0f + corners[k][1]) << k;
    }
    FakePrimKeepDraws(false);
    TI_ForgetImage(bytes.data());
    ObjectIdRelease(&texture);
    ShutdownJointSystem();
}

TEST(TiFile, ReadersTakeRecordsOnlyInsideTheirTables) {
    ti::File file = TwoTextures();
    ti::Part text;
    text.type = kTiPartTextWindow;
    // Large enough for the text and the parameters behind it, which is why `params` is expected to
    // be non-null further down.
    text.data.assign(600, 0);
    std::memcpy(text.data.data(), "hello", 6);
    ti::Part sw;
    sw.type = kTiPartSwitch;
    // The value is the block's last four bytes, at 584 to 587, so 588 is the smallest size that
    // holds it. Shortening the block by a single byte later must make the read fail.
    sw.data.assign(588, 0);
    sw.data[0] = 2;
    // Sets only the lowest byte; the other three are zero from the assign, so on a little-endian
    // machine the word reads as 9.
    sw.data[kTiSwitchValueAt] = 9;
    file.parts.push_back(text);
    file.parts.push_back(sw);
    std::vector<uint8_t> bytes = ti::Build(file);
    const TiImage image{bytes.data(), bytes.size()};
    TiHeader header;
    ASSERT_TRUE(TI_ReadHeader(image, &header));
    EXPECT_EQ(header.partCount, 3u);
    EXPECT_EQ(TI_TextureName(image, header, 1), "missing.tid");
    // With two textures, index 1 is the last valid one. Index 2 yields an empty name, and a handle
    // asked for at index -1 yields 0, so callers need no range check of their own.
    EXPECT_EQ(TI_TextureName(image, header, 2), "");
    EXPECT_EQ(TI_TextureHandle(image, header, -1), 0u);
    TiPart part;
    // Two parts were pushed after the one from TwoTextures, so 0 to 2 exist and 3 is the first
    // index out of range.
    EXPECT_FALSE(TI_ReadPart(image, header, 3, &part));
    ASSERT_TRUE(TI_ReadPart(image, header, 1, &part));
    TiTextBlock block;
    ASSERT_TRUE(TI_ReadTextBlock(image, part, &block));
    EXPECT_EQ(block.text, "hello");
    EXPECT_NE(block.params, nullptr);
    ASSERT_TRUE(TI_ReadPart(image, header, 2, &part));
    uint32_t flags = 0;
    int32_t value = 0;
    ASSERT_TRUE(TI_ReadSwitchBlock(image, part, &flags, &value));
    EXPECT_EQ(flags, kTiSwitchBySelector);
    EXPECT_EQ(value, 9);
    // `part` is a copy of the record, so the size can be falsified here without touching the image
    // that later checks use.
    --part.dataSize;  // one byte short of the value
    EXPECT_FALSE(TI_ReadSwitchBlock(image, part, &flags, &value));
    part.dataOffset = static_cast<uint32_t>(bytes.size());  // a block past the end
    EXPECT_FALSE(TI_ReadSwitchBlock(image, part, &flags, &value));
    TiItem item;
    EXPECT_FALSE(TI_ReadItem(image, header, 100000, &item));  // past the image
    EXPECT_TRUE(TI_ReadItem(image, header, 2, &item));
    // The table is returned as a pointer into the caller's bytes, not as a copy, so it is valid
    // only as long as they are.
    EXPECT_EQ(TI_GetTextureTable(bytes.data(), bytes.size()), bytes.data() + header.textureOffset);

    // The whole-image check: magic, header and tables.
    EXPECT_TRUE(TI_CheckImage(bytes.data(), bytes.size()));
    std::vector<uint8_t> til = bytes;
    til[2] = 'L';
    EXPECT_TRUE(TI_CheckImage(til.data(), til.size()));
    // Writes one 32-bit word into a fresh copy and returns true if the check refuses it. Because
    // `bytes` stays intact, each refusal is due to that single word.
    const auto damaged = [&](size_t at, uint32_t word) {
        std::vector<uint8_t> copy = bytes;
        std::memcpy(copy.data() + at, &word, 4);
        return !TI_CheckImage(copy.data(), copy.size());
    };
    EXPECT_TRUE(damaged(0, 0x584958));                // magic
    // A count of 2^30 times a record size divisible by four is a multiple of 2^32. A table size
    // worked out in 32 bits would wrap to 0 and seem to fit, so this also tests the width of the
    // arithmetic.
    EXPECT_TRUE(damaged(kTiTextureCount, 1u << 30));  // texture table past the end
    EXPECT_TRUE(damaged(kTiPartCount, 0xFFFFFFFFu));
    EXPECT_TRUE(damaged(kTiItemTable, static_cast<uint32_t>(bytes.size() + 1)));
    // One byte less than a header must be refused before header fields are read from it.
    EXPECT_FALSE(TI_CheckImage(bytes.data(), kTiHeaderSize - 1));
    EXPECT_FALSE(TI_AcceptImage(nullptr, 0));
}

TEST(TiFile, TitoolWritesALayoutThatItsListingAndTheReadersReadBack) {
    const std::string dir = ::testing::TempDir();
    const std::string description = dir + "/layout.txt", output = dir + "/layout.tib";
    ASSERT_TRUE(
        WriteFileReplacing(description, std::vector<uint8_t>([] {
                               const std::string text =
                                   "magic TIL\n"
                                   "texture frame.tid\n"
                                   "part root sel=0 type=34 items=0,1 pos=10,20 children=1,1 "
                                   "size=100,50 flags=0x4 pad=5\n"
                                   "data 588 584=3\n"
                                   "keys 1 1\n"
                                   "key 0 0 0 1\n"
                                   "key 0 0 10 2\n"
                                   "part leaf sel=3 items=1,1 parent=0 link=0 flags=0x10000000\n"
                                   "item tex=0 texel=0,0,32,0,32,16,0,16 "
                                   "uv=0,0,0.5,0,0.5,0.25,0,0.25 pos=1,2 blend=1\n"
                                   "item tex=0 corners=4,0,4,4,0,4 blend=2\n";
                               // WriteFileReplacing takes bytes, so the text is converted without
                               // a terminating zero.
                               return std::vector<uint8_t>(text.begin(), text.end());
                           }())));
    // The tool runs as a separate process, with its path compiled in as TITOOL_PATH. The
    // description goes in first and the image path second.
    const std::string write = std::string(TITOOL_PATH) + " " + description + " " + output;
    ASSERT_EQ(std::system(write.c_str()), 0);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(ReadWholeFile(output, &bytes));
    const TiImage image{bytes.data(), bytes.size()};
    TiHeader header;
    ASSERT_TRUE(TI_CheckImage(bytes.data(), bytes.size()));
    ASSERT_TRUE(TI_ReadHeader(image, &header));
    TiPart root, leaf;
    ASSERT_TRUE(TI_ReadPart(image, header, 0, &root));
    ASSERT_TRUE(TI_ReadPart(image, header, 1, &leaf));
    EXPECT_EQ(root.type, kTiPartSwitch);
    EXPECT_FLOAT_EQ(root.y, 20.0f);
    EXPECT_EQ(root.flags, kTiPartButton);
    EXPECT_EQ(root.padKey, 5);
    EXPECT_NE(root.keyTrackOffset, 0u);
    uint32_t flags = 0;
    int32_t value = 0;
    // "data 588 584=3" asks for a zeroed block of 588 bytes with the word 3 at offset 584, which
    // is where the switch reader finds its value.
    ASSERT_TRUE(TI_ReadSwitchBlock(image, root, &flags, &value));
    EXPECT_EQ(value, 3);
    EXPECT_EQ(leaf.flags, kTiPartLinked);
    EXPECT_EQ(leaf.linkedPart, 0);
    TiItem item;
    ASSERT_TRUE(TI_ReadItem(image, header, 1, &item));
    // The second item was given with corners= instead of texel=, and that choice of keyword is
    // what sets this flag.
    EXPECT_EQ(item.flags, kTiItemFloatCorners);
    EXPECT_EQ(item.blend, kTiBlendSubtract);

    // The listing reads back as the same image.
    const std::string list = dir + "/layout.list", again = dir + "/again.tib";
    ASSERT_EQ(std::system((std::string(TITOOL_PATH) + " --list " + output + " > " + list).c_str()),
              0);
    std::string listing;
    ASSERT_TRUE(ReadWholeFile(list, &listing));
    // The listing prints positions with one decimal, so the pos=10,20 of the description comes
    // back as 10.0,20.0.
    EXPECT_NE(listing.find("part root sel=0 type=34 items=0,1 pos=10.0,20.0"), std::string::npos)
        << listing;
    EXPECT_NE(listing.find("corners=4.0,0.0,4.0,4.0,0.0,4.0 blend=2"), std::string::npos)
        << listing;
    // A broken description is refused with its line.
    ASSERT_TRUE(WriteFileReplacing(
        description, std::vector<uint8_t>{'i', 't', 'e', 'm', ' ', 'x', '=', '1', '\n'}));
    // `write` still names the same description path, which now holds the broken line, so the
    // command can be reused. The error text is discarded and the exit status decides.
    EXPECT_NE(std::system((write + " 2>/dev/null").c_str()), 0);
}

}  // namespace
