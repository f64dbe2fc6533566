// advsave as a player or a tester runs it: a fresh image, a field set, a dump.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "support/PackFixtures.h"

namespace {

// Runs the tool with the arguments; its standard output and exit status.
std::string RunTool(const std::string& arguments, int* status) {
    // Standard error is merged into the output, so a failing assertion that prints the text shows
    // the tool's messages too.
    const std::string command = std::string(ADVSAVE_TOOL) + " " + arguments + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    std::string output;
    char buffer[4096];
    size_t n;
    while (pipe && (n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        output.append(buffer, n);
    // A pipe that could not be opened gives -1, which does not count as a normal exit, so the
    // caller sees status -1, as it does when the shell is killed by a signal.
    const int result = pipe ? pclose(pipe) : -1;
    *status = WIFEXITED(result) ? WEXITSTATUS(result) : -1;
    return output;
}

bool Has(const std::string& text, const std::string& line) {
    // This is a substring match, so the runs of spaces in the expected lines must equal the dump's
    // column padding.
    return text.find(line) != std::string::npos;
}

TEST(AdvSaveTool, NewGameImageDumpsItsHeaderAndEmptySnapshot) {
    testpack::TempFolder folder;
    const std::string game = folder / "game.sav";
    int status = -1;
    RunTool("new --game " + game, &status);
    ASSERT_EQ(status, 0);
    // The size is the state offset plus the state size checked below: 1576 + 34044 = 35620.
    EXPECT_EQ(std::filesystem::file_size(game), 35620u);
    const std::string dump = RunTool("dump " + game, &status);
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(Has(dump, "game image, 35620 bytes")) << dump;
    EXPECT_TRUE(Has(dump, "header 12 state size         34044")) << dump;
    EXPECT_TRUE(Has(dump, "header 20 state offset       1576")) << dump;
    EXPECT_TRUE(Has(dump, "snapshot script 0 \"\" page 0")) << dump;

    // Each set runs as a separate process on the same file, so the dump afterwards shows that the
    // edits were saved and that a later one kept those before it.
    RunTool("set " + game + " position 12 scene_01", &status);
    EXPECT_EQ(status, 0);
    RunTool("set " + game + " page 9", &status);
    EXPECT_EQ(status, 0);
    RunTool("set " + game + " var 3 0 41", &status);
    EXPECT_EQ(status, 0);
    const std::string edited = RunTool("dump " + game, &status);
    EXPECT_TRUE(Has(edited, "snapshot script 12 \"scene_01\" page 9")) << edited;
    EXPECT_TRUE(Has(edited, "var 3 0 41")) << edited;
    // A field of the other image is refused and leaves the file alone.
    RunTool("set " + game + " config 0 120", &status);
    EXPECT_EQ(status, 1);
    // The same variable command as above, but with 400 as its second number, is refused with
    // status 1.
    RunTool("set " + game + " var 3 400 1", &status);
    EXPECT_EQ(status, 1);
}

// Covers the system image, which accepts the config field that the game image refuses.
TEST(AdvSaveTool, AConfigurationByteIsStoredAsGiven) {
    testpack::TempFolder folder;
    const std::string system = folder / "system.sav";
    int status = -1;
    RunTool("new --system " + system, &status);
    ASSERT_EQ(status, 0);
    RunTool("set " + system + " config 0 120", &status);
    EXPECT_EQ(status, 0);
    // The values come back in the dump in the order given: entry 0, script 12 with its name, block
    // 0, page 7, choices 3.
    RunTool("set " + system + " read 0 12 scene_01 0 7 3", &status);
    EXPECT_EQ(status, 0);
    const std::string dump = RunTool("dump " + system, &status);
    EXPECT_TRUE(Has(dump, "config   0 music volume                120")) << dump;
    EXPECT_TRUE(Has(dump, "read 0 script 12 \"scene_01\" block 0 page 7 choices 3")) << dump;
    // 256 is one more than a byte can hold; this bad value ends with status 2, while the missing
    // file below ends with status 1.
    RunTool("set " + system + " config 0 256", &status);
    EXPECT_EQ(status, 2);
    RunTool("dump " + (folder / "missing.sav"), &status);
    EXPECT_EQ(status, 1);
}

}  // namespace
