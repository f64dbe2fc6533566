/*
 * Packs files into volumes and reads them back, first through the library and then by running the
 * tool as a command. Names are the common thread: they are lower-cased, joined with backslashes
 * and stored in code page 932, while the host may use UTF-8, so the tests look entries up in
 * several spellings. The other concerns are which data is worth coding, when a new volume begins
 * and which names are refused.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "DeviceLayer/PackArchive.h"
#include "DeviceLayer/ProcessLocks.h"
#include "pack/PackWriter.h"
#include "support/PackFixtures.h"

namespace {

// The files cover an empty one, a single byte, data that codes well and data that does not. Script
// and script are two folders on a case-sensitive host but one in the pack, since names are stored
// in lower case.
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
    // An entry lost while collecting, such as the empty file, stops the test before anything is
    // written.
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
    // Keyed by the stored name, so the lookups below use lower case and backslashes.
    std::map<std::string, pack::Listing> byName;
    for (const auto& entry : listing)
        byName[entry.name] = entry;
    // Text and flat data are coded; noise and tiny files are not worth it.
    EXPECT_EQ(byName.at("script\\main.txt").flag, 1u);
    EXPECT_EQ(byName.at("tex\\flat.tid").flag, 1u);
    EXPECT_NE(byName.at("script\\sub\\noise.dat").flag, 1u);
    EXPECT_NE(byName.at("one.bin").flag, 1u);
    // Bounds the coded size as well as the flag: the text of just over 3 MiB has to take less than
    // about 2.25 MiB.
    EXPECT_LT(byName.at("script\\main.txt").storedSize, files.at("Script/Main.TXT").size() * 3 / 4);

    for (const auto& [name, data] : files) {
        std::vector<uint8_t> out;
        // Asks with a leading slash, forward slashes and the original case, so extraction has to
        // normalize the name before it looks it up.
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
    // a/b and A\B normalize to the same name, so the second is a duplicate. The next two fail
    // because "/" leaves no name at all and 300 characters are too long.
    EXPECT_FALSE(pack::BuildPack({{"a/b", {}}, {"A\\B", {1}}}, {}, &image, &error));
    EXPECT_FALSE(pack::BuildPack({{"/", {}}}, {}, &image, &error));
    EXPECT_FALSE(pack::BuildPack({{std::string(300, 'x'), {}}}, {}, &image, &error));
    // In the first case the leading "./" goes, runs of either separator become one backslash and
    // letters turn to lower case.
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
    // A pack without entries is valid and still has one volume.
    EXPECT_TRUE(pack::BuildPack({}, {}, &image, &error)) << error;
    EXPECT_EQ(image.volumes.size(), 1u);
}

// Host names at the tool's edge: UTF-8 becomes code page 932, code page 932 bytes
// stay, anything else is refused.
TEST(PackTool, HostNamesBecomeCodePage932) {
    InitializeProcessLocks();
    // The two katakana cases end in the same stored bytes. The third is taken as code page 932
    // because 0x83 can only continue a UTF-8 sequence, not begin one.
    const struct {
        const char* host;
        const char* stored;  // null: refused
    } cases[] = {
        {"script/a.txt", "script/a.txt"},
        {"\xE3\x82\xBB\xE3\x83\xBC\xE3\x83\x96/a.txt", "\x83\x5A\x81\x5B\x83\x75/a.txt"},
        {"\x83\x5A\x81\x5B\x83\x75/a.txt", "\x83\x5A\x81\x5B\x83\x75/a.txt"},  // not UTF-8
        {"caf\xC3\xA9.txt", nullptr},  // UTF-8 the code page cannot hold
        {"\xFF\xFE.txt", nullptr},     // neither
    };
    for (const auto& c : cases) {
        // A refused name is judged by the return value alone; stored is compared only where a
        // result is expected.
        std::string stored = "untouched";
        EXPECT_EQ(pack::HostNameToCp932(c.host, &stored), c.stored != nullptr) << c.host;
        if (c.stored) {
            EXPECT_EQ(stored, c.stored) << c.host;
        }
    }
    EXPECT_EQ(pack::Cp932ToUtf8("\x83\x5A\x81\x5B\x83\x75\\a.txt"),
              "\xE3\x82\xBB\xE3\x83\xBC\xE3\x83\x96\\a.txt");
    // A byte that does not convert comes back unchanged instead of being dropped.
    EXPECT_EQ(pack::Cp932ToUtf8("\xFF"), "\xFF");
}

// The tool itself, on a folder whose names (and whose own path) are UTF-8: the game
// finds the entries under their code-page-932 names, list prints UTF-8, extract
// takes either form, and a name that fits neither is refused by name.
TEST(PackTool, UnicodeFolderRoundTripsThroughTheTool) {
    InitializeProcessLocks();
    testpack::TempFolder folder;
    const std::string save = "\xE3\x82\xBB\xE3\x83\xBC\xE3\x83\x96";  // katakana "se-bu"
    const std::string tree = folder / (save + "/tree");
    testpack::WriteFile(tree + "/" + save + "/a.txt", testpack::Bytes("se-bu a"));
    const std::string base = folder / (save + "/GAME");
    // Returns the raw wait status from pclose, not the exit code, so callers only compare it with
    // 0. The error output is merged in, which is how the refusal message can be read below. The
    // output is read to its end before the pipe is closed.
    auto run = [&](const std::string& arguments) {
        const std::string command = std::string(VELMORA_PACKTOOL) + " " + arguments + " 2>&1";
        FILE* pipe = popen(command.c_str(), "r");
        std::string output;
        char buffer[512];
        while (pipe && std::fgets(buffer, sizeof buffer, pipe))
            output += buffer;
        const int status = pipe ? pclose(pipe) : -1;
        return std::make_pair(status, output);
    };
    auto [packed, packOutput] = run("pack '" + base + "' '" + tree + "'");
    ASSERT_EQ(packed, 0) << packOutput;

    // The archive reader takes its path in code page 932, as the game passes it, so the UTF-8 path
    // is converted first.
    const std::string cp932Base = testpack::ToCp932(base);
    CPackArchiveHandle archive;
    ASSERT_TRUE(archive.Open(cp932Base.c_str()));
    uint32_t file = 0;
    EXPECT_TRUE(archive.OpenFile("\x83\x5A\x81\x5B\x83\x75/a.txt", &file));

    auto [listed, listing] = run("list '" + base + "'");
    EXPECT_EQ(listed, 0);
    EXPECT_NE(listing.find(save + "\\a.txt"), std::string::npos) << listing;
    // The same entry is asked for once in UTF-8 and once in code page 932 bytes; both have to give
    // the same content.
    for (const std::string& entry :
         {save + "/a.txt", std::string("\x83\x5A\x81\x5B\x83\x75/a.txt")}) {
        const std::string out = folder / "out.txt";
        auto [extracted, message] = run("extract '" + base + "' '" + entry + "' '" + out + "'");
        EXPECT_EQ(extracted, 0) << message;
        EXPECT_EQ(testpack::ReadFile(out), testpack::Bytes("se-bu a"));
    }

    // Added only now, because this one name makes the whole folder unpackable. 0xFF does not occur
    // in UTF-8, and code page 932 does not take it either.
    testpack::WriteFile(tree + "/bad\xFF.txt", testpack::Bytes("x"));
    // The / binds tighter than the +, so the folder path is joined before the command text is put
    // together.
    auto [refused, why] = run("pack '" + folder / "BAD" + "' '" + tree + "'");
    EXPECT_NE(refused, 0);
    EXPECT_NE(why.find("bad\xFF.txt"), std::string::npos) << why;
}

}  // namespace
