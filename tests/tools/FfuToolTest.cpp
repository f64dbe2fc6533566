// ffutool as the demo build and a font maker run it: a font made from synthetic glyphs
// and from the installed faces, then printed back; a character it cannot store stops it.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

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

constexpr const char* kCjkFace = "/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf";
constexpr const char* kLatinFace = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// The "W x H" of the glyph line of a dump, and the dump's rows of the glyph.
std::string GlyphSize(const std::string& dump) {
    const size_t at = dump.find("glyph 0x");
    if (at == std::string::npos) return "";
    const size_t colon = dump.find(": ", at), comma = dump.find(',', at);
    return dump.substr(colon + 2, comma - colon - 2);
}

TEST(FfuTool, LaterFacesDrawWhatTheFirstLacks) {
    if (!std::filesystem::exists(kCjkFace) || !std::filesystem::exists(kLatinFace))
        GTEST_SKIP() << "fonts-droid-fallback or fonts-dejavu-core is not installed";
    testpack::TempFolder folder;
    const std::string both = (folder.path() / "both.ffu").string();
    const std::string latin = (folder.path() / "latin.ffu").string();
    int status = -1;
    const std::string made = RunTool("make " + both + " --font " + kCjkFace + " --font " + kLatinFace +
                                         " --height 24 --kind 1 --ascii --text '好'",
                                     &status);
    ASSERT_EQ(status, 0) << made;
    // The fallback face holds next to nothing of the ASCII set; the Latin face the rest.
    EXPECT_TRUE(Has(made, "96 glyphs (")) << made;
    EXPECT_TRUE(Has(made, " from " + std::string(kLatinFace) + ")")) << made;
    RunTool("make " + latin + " --font " + kLatinFace + " --height 24 --kind 1 --text A", &status);
    ASSERT_EQ(status, 0);
    // 'A' is the Latin face's, not the first face's missing-glyph box (24 wide).
    const std::string a = RunTool("dump " + both + " --char A", &status);
    ASSERT_EQ(status, 0) << a;
    const std::string alone = RunTool("dump " + latin + " --char A", &status);
    EXPECT_EQ(GlyphSize(a), GlyphSize(alone)) << a << alone;
    EXPECT_NE(GlyphSize(a), "24 x 24") << a;
    EXPECT_EQ(GlyphSize(RunTool("dump " + both + " --char '好'", &status)), "24 x 24");
}

// The rows of the glyph of a dump, each between its bars.
std::vector<std::string> GlyphRows(const std::string& dump) {
    std::vector<std::string> rows;
    for (size_t at = dump.find("\n|"); at != std::string::npos; at = dump.find("\n|", at + 1)) {
        const size_t end = dump.find("|\n", at + 2);
        rows.push_back(dump.substr(at + 2, end - at - 2));
    }
    return rows;
}

// A padded font keeps its ink and leaves the pad blank, half of it before the ink, so
// that a glyph spacing of minus the pad brings the glyphs back to their own spacing.
TEST(FfuTool, APadLeavesBlankColumnsAroundTheInk) {
    testpack::TempFolder folder;
    const std::string font = (folder.path() / "padded.ffu").string();
    int status = -1;
    RunTool("make " + font + " --synthetic --height 8 --kind 0 --format 1 --text A --pad 5", &status);
    ASSERT_EQ(status, 0);
    std::string dump = RunTool("dump " + font + " --code 41", &status);
    // The header's largest width grows by the pad; the 4 x 8 box sits 2 columns in.
    EXPECT_TRUE(Has(dump, "height 8  largest width 13  ")) << dump;
    EXPECT_TRUE(Has(dump, "glyph 0x41: 9 x 8, 16 bytes\n|  @@@@   |\n|  @@ @   |\n")) << dump;

    if (!std::filesystem::exists(kLatinFace)) GTEST_SKIP() << "fonts-dejavu-core is not installed";
    const std::string plain = (folder.path() / "plain.ffu").string();
    RunTool("make " + plain + " --font " + kLatinFace + " --height 32 --kind 1 --text m", &status);
    ASSERT_EQ(status, 0);
    RunTool("make " + font + " --font " + kLatinFace + " --height 32 --kind 1 --text m --pad 7", &status);
    ASSERT_EQ(status, 0);
    const std::vector<std::string> before = GlyphRows(RunTool("dump " + plain + " --char m", &status));
    const std::vector<std::string> after = GlyphRows(RunTool("dump " + font + " --char m", &status));
    ASSERT_EQ(before.size(), 32u);
    ASSERT_EQ(after.size(), before.size());
    for (size_t y = 0; y < before.size(); ++y)
        EXPECT_EQ(after[y], "   " + before[y] + "    ") << "row " << y;
}

TEST(FfuTool, ACharacterItCannotStoreFailsTheRunNamingItAndItsText) {
    if (!std::filesystem::exists(kCjkFace)) GTEST_SKIP() << "fonts-droid-fallback is not installed";
    testpack::TempFolder folder;
    const std::string font = (folder.path() / "x.ffu").string();
    const std::string text = (folder.path() / "menu.txt").string();
    testpack::WriteFile(text, testpack::Bytes("好的\nOK 好\n"));
    int status = -1;
    std::string out = RunTool("make " + font + " --font " + kCjkFace + " --kind 1 --chars " + text +
                                  " --text 'x'",
                              &status);
    EXPECT_EQ(status, 1) << out;
    EXPECT_TRUE(Has(out, "U+004F 'O' (" + text + ", line 2) is in none of the faces")) << out;
    EXPECT_TRUE(Has(out, "U+004B 'K' (" + text + ", line 2) is in none of the faces")) << out;
    EXPECT_TRUE(Has(out, "U+0078 'x' (--text) is in none of the faces")) << out;
    EXPECT_TRUE(Has(out, "not written: 3 characters cannot be stored")) << out;
    EXPECT_FALSE(std::filesystem::exists(font));
    // The ASCII set is named as such; a character without a code page 932 code is
    // refused in code kind 0 even with synthetic glyphs.
    out = RunTool("make " + font + " --font " + kCjkFace + " --ascii", &status);
    EXPECT_EQ(status, 1);
    EXPECT_TRUE(Has(out, "U+0041 'A' (--ascii, the printable ASCII set)")) << out;
    out = RunTool("make " + font + " --synthetic --kind 0 --text 'あ한'", &status);
    EXPECT_EQ(status, 1);
    EXPECT_TRUE(Has(out, "U+D55C '한' (--text) has no code in code kind 0")) << out;
    EXPECT_FALSE(std::filesystem::exists(font));
}

TEST(FfuTool, RefusesWhatItCannotStore) {
    testpack::TempFolder folder;
    const std::string font = (folder.path() / "x.ffu").string();
    int status = -1;
    EXPECT_TRUE(Has(RunTool("make " + font + " --synthetic --format 4 --ascii", &status), "format"));
    EXPECT_EQ(status, 1);
    RunTool("make " + font + " --synthetic", &status);
    EXPECT_EQ(status, 1);  // no character
    for (const char* pad : {"-1", "65"}) {
        EXPECT_TRUE(Has(RunTool("make " + font + " --synthetic --ascii --pad " + pad, &status), "--pad"));
        EXPECT_EQ(status, 1) << pad;
    }
    RunTool("make " + font + " --synthetic --ascii --width 6 --pad 6", &status);
    EXPECT_EQ(status, 1);  // no room left for ink
    RunTool("dump " + folder.path().string() + "/missing.ffu", &status);
    EXPECT_EQ(status, 1);
}

}  // namespace
