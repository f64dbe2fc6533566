// ffutool as the demo build and a font maker run it: a font made from synthetic glyphs
// and from the installed fallback face, then printed back.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "support/PackFixtures.h"

namespace {

// Runs the tool with the arguments; its standard output and exit status.
std::string RunTool(const std::string& arguments, int* status) {
    const std::string command = std::string(FFU_TOOL) + " " + arguments + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    std::string output;
    char buffer[4096];
    size_t n;
    while (pipe && (n = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
    const int result = pipe ? pclose(pipe) : -1;
    *status = WIFEXITED(result) ? WEXITSTATUS(result) : -1;
    return output;
}

bool Has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

TEST(FfuTool, SyntheticBigEndianFontDumpsItsHeaderRangesAndAGlyph) {
    testpack::TempFolder folder;
    const std::string font = (folder.path() / "synthetic.ffu").string();
    int status = -1;
    RunTool("make " + font + " --synthetic --height 8 --kind 0 --format 1 --big-endian --ascii --text 'あ'",
            &status);
    ASSERT_EQ(status, 0);
    const std::string dump = RunTool("dump " + font + " --code 41", &status);
    ASSERT_EQ(status, 0) << dump;
    EXPECT_TRUE(Has(dump, "format 1  height 8  largest width 8  code kind 0")) << dump;
    EXPECT_TRUE(Has(dump, "2 code ranges, 96 glyphs")) << dump;
    EXPECT_TRUE(Has(dump, "range 1: 0x82a0..0x82a0 glyph 95")) << dump;
    // 'A' (0x41 = 0b1000001) is a 4 x 8 box whose inside carries the code's bits.
    EXPECT_TRUE(Has(dump, "glyph 0x41: 4 x 8, 8 bytes\n|@@@@|\n|@@ @|\n")) << dump;
}

TEST(FfuTool, FallbackFaceRendersAChineseCharacter) {
    const char* face = "/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf";
    if (!std::filesystem::exists(face)) GTEST_SKIP() << "fonts-droid-fallback is not installed";
    testpack::TempFolder folder;
    const std::string font = (folder.path() / "cjk.ffu").string();
    int status = -1;
    RunTool("make " + font + " --font " + face + " --height 24 --kind 1 --format 5 --text '好'", &status);
    ASSERT_EQ(status, 0);
    const std::string dump = RunTool("dump " + font + " --char '好'", &status);
    ASSERT_EQ(status, 0) << dump;
    EXPECT_TRUE(Has(dump, "glyph 0xe5a5bd: 24 x 24")) << dump;
    EXPECT_TRUE(Has(dump, "@")) << dump;  // ink
}

TEST(FfuTool, RefusesWhatItCannotStore) {
    testpack::TempFolder folder;
    const std::string font = (folder.path() / "x.ffu").string();
    int status = -1;
    EXPECT_TRUE(Has(RunTool("make " + font + " --synthetic --format 4 --ascii", &status), "format"));
    EXPECT_EQ(status, 1);
    RunTool("make " + font + " --synthetic", &status);
    EXPECT_EQ(status, 1);  // no character
    RunTool("dump " + folder.path().string() + "/missing.ffu", &status);
    EXPECT_EQ(status, 1);
}

}  // namespace
