#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "ApplicationLayer/Win32/ProcessLocks.h"
#include "SystemLayer/highend/loader/PackArchive.h"
#include "pack/PackWriter.h"
#include "support/PackFixtures.h"

namespace {

TEST(PackTool, FolderRoundTripsThroughTheReader) {
    InitializeProcessLocks();
    testpack::TempFolder folder;
    const std::string tree = folder / "tree";
    std::map<std::string, std::vector<uint8_t>> files = {
        {"empty.bin", {}},
        {"one.bin", {0x42}},
        {"Script/Main.TXT", testpack::TextLike(3 * 1024 * 1024 + 17)},
        {"script/sub/noise.dat", testpack::Noise(5 * 1024 * 1024 + 3)},
        {"tex/flat.tid", std::vector<uint8_t>(200000, 0x80)},
        {"tex/short.bin", testpack::Noise(300, 11)},
    };
    for (const auto& [name, data] : files)
        testpack::WriteFile(tree + "/" + name, data);

    std::vector<pack::Source> sources;
    std::string error;
    ASSERT_TRUE(pack::CollectFolder(tree, &sources, &error)) << error;
    ASSERT_EQ(sources.size(), files.size());
    pack::Options options;
    options.maxVolumeSize = 6 * 1024 * 1024;  // the noise starts a volume of its own
    const std::string base = folder / "data/GAME";
    std::filesystem::create_directories(folder / "data");
    const pack::Image image = testpack::WritePack(base, sources, options);
    EXPECT_EQ(image.volumes.size(), 2u);

    std::vector<pack::Listing> listing;
    ASSERT_TRUE(pack::ListPack(base, &listing, &error)) << error;
    ASSERT_EQ(listing.size(), files.size());
    std::map<std::string, pack::Listing> byName;
    for (const auto& entry : listing)
        byName[entry.name] = entry;
    // Text and flat data are coded; noise and tiny files are not worth it.
    EXPECT_EQ(byName.at("script\\main.txt").flag, 1u);
    EXPECT_EQ(byName.at("tex\\flat.tid").flag, 1u);
    EXPECT_NE(byName.at("script\\sub\\noise.dat").flag, 1u);
    EXPECT_NE(byName.at("one.bin").flag, 1u);
    EXPECT_LT(byName.at("script\\main.txt").storedSize, files.at("Script/Main.TXT").size() * 3 / 4);

    for (const auto& [name, data] : files) {
        std::vector<uint8_t> out;
        ASSERT_TRUE(pack::ExtractEntry(base, "/" + name, &out, &error)) << error;
        EXPECT_EQ(out, data) << name;
        EXPECT_EQ(byName.at(pack::NormalizeEntryName(name)).decodedSize, data.size());
    }
    std::vector<uint8_t> out;
    EXPECT_FALSE(pack::ExtractEntry(base, "nothing/here", &out, &error));
}

TEST(PackTool, RefusesBadAndDuplicateNames) {
    pack::Image image;
    std::string error;
    EXPECT_FALSE(pack::BuildPack({{"a/b", {}}, {"A\\B", {1}}}, {}, &image, &error));
    EXPECT_FALSE(pack::BuildPack({{"/", {}}}, {}, &image, &error));
    EXPECT_FALSE(pack::BuildPack({{std::string(300, 'x'), {}}}, {}, &image, &error));
    const struct {
        const char* name;
        const char* stored;
    } names[] = {
        {"./Dir//Sub\\\\F.BIN", "dir\\sub\\f.bin"},
        // The trail byte 0x5C of a double-byte character is no separator.
        {"\x95\x5C/x.txt", "\x95\x5C\\x.txt"},
        {"\x95\x5C\\\\x.txt", "\x95\x5C\\x.txt"},
    };
    for (const auto& n : names)
        EXPECT_EQ(pack::NormalizeEntryName(n.name), n.stored) << n.name;
    EXPECT_TRUE(pack::BuildPack({}, {}, &image, &error)) << error;
    EXPECT_EQ(image.volumes.size(), 1u);
}

}  // namespace
