/*
 * Checks the mesh-model text form in both directions, first through the library and then through
 * the command-line tool. Parse turns a description into a model, Build turns that into image
 * bytes, and List turns bytes back into text that Parse accepts again. The tool test expects the
 * same bytes and the same listing as the library calls give, so the two have to change together.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "common/ToolFiles.h"
#include "support/CommandLine.h"
#include "zkn2/Zkn2Writer.h"

namespace {

// Every field of the text form: a textured scrolling mesh, a mesh that shares its
// triangle, and a triangle with all its Z values.
const char* const kDescription = R"(# a banner that scrolls
position 0 0 0
position 100 0 2.5
position 0 100 -1   # below
alpha 1
alpha 0.5
alpha 0.25
flags 1
mesh textured cull blend 2 depthalways scroll 0.5 0
triangle 0 1 2 uv 0 0 1 0 0 1 rgb 1 0 0 0 1 0 0 0 1 z 1 2 3 4 lastz 5
triangle 2 1 0
mesh first 1 count 1 blend 9
)";

// The images are compared and not the texts, because the listing is written in a fuller form: 100
// comes back as 100.0, and the first mesh, given without a run, is listed with the two triangles
// that follow it as first 0 count 2.
TEST(Zkn2Tool, ADescriptionListsBackAsTheSameImage) {
    const std::vector<uint8_t> bytes = zkn2::Build(zkn2::Parse(kDescription));
    const std::string listed = zkn2::List(bytes.data(), bytes.size());
    EXPECT_EQ(zkn2::Build(zkn2::Parse(listed)), bytes);
    for (const char* line :
         {"position 100.0 0.0 2.5\n", "alpha 0.25\n", "flags 1\n",
          "mesh first 0 count 2 textured cull blend 2 depthalways scroll 0.5 0.0\n",
          "mesh first 1 count 1 blend 9\n",
          "triangle 0 1 2 uv 0.0 0.0 1.0 0.0 0.0 1.0 rgb 1.0 0.0 0.0 0.0 1.0 0.0 0.0 0.0 1.0 "
          "z 1.0 2.0 3.0 4.0 lastz 5.0\n"})
        EXPECT_NE(listed.find(line), std::string::npos) << line << "\nin\n" << listed;
}

TEST(Zkn2Tool, BadStatementsNameTheirLine) {
    struct Case {
        const char* text;
        const char* error;
    };
    for (const Case& c : {Case{"position 1 2\n", "line 1: missing z"},
                          Case{"\nmesh blend\n", "line 2: missing blend kind"},
                          Case{"mesh first 1\n", "line 1: a run without its count"},
                          Case{"triangle 0 1 70000\n", "line 1: corner above 65535"},
                          Case{"flags 300\n", "line 1: flags above 255"},
                          Case{"mesh shiny\n", "line 1: unknown mesh field: shiny"},
                          Case{"sphere 1\n", "line 1: unknown statement: sphere"}}) {
        try {
            zkn2::Parse(c.text);
            // Reached only when Parse accepts the bad text without throwing.
            ADD_FAILURE() << c.text;
        } catch (const zkn2::Error& error) {
            EXPECT_STREQ(error.what(), c.error);
        }
    }
    // The triangle names corners 0 to 2 but no position is given. Parse and Build let this through
    // and List has to refuse it; building outside EXPECT_THROW keeps an error from Build from
    // passing as the expected one.
    const std::vector<uint8_t> refused = zkn2::Build(zkn2::Parse("mesh\ntriangle 0 1 2\n"));
    EXPECT_THROW(zkn2::List(refused.data(), refused.size()), zkn2::Error);
}

TEST(Zkn2Tool, MakesAndListsFiles) {
    const std::string folder = ::testing::TempDir();
    // The names are joined without a separator, so this relies on TempDir ending in one.
    const std::string description = folder + "zkn2tool-model.txt";
    const std::string model = folder + "zkn2tool-model.zkn2";
    FILE* file = std::fopen(description.c_str(), "w");
    ASSERT_NE(file, nullptr);
    std::fputs(kDescription, file);
    // Closing flushes the buffered text, which the tool could otherwise miss when it reads the
    // file.
    std::fclose(file);
    std::string output;
    ASSERT_EQ(
        RunCommandLine(std::string(ZKN2TOOL_PATH) + " make " + description + " " + model, &output),
        0)
        << output;
    std::vector<uint8_t> written;
    ASSERT_TRUE(ReadWholeFile(model, &written));
    EXPECT_EQ(written, zkn2::Build(zkn2::Parse(kDescription)));
    ASSERT_EQ(RunCommandLine(std::string(ZKN2TOOL_PATH) + " list " + model, &output), 0) << output;
    EXPECT_EQ(output, zkn2::List(written.data(), written.size()));
    // The text description serves as a file that is no image: list exits with 1, while the make
    // below, lacking its output path, exits with 2.
    EXPECT_EQ(RunCommandLine(std::string(ZKN2TOOL_PATH) + " list " + description, &output), 1);
    EXPECT_NE(output.find("not a mesh-model image"), std::string::npos) << output;
    EXPECT_EQ(RunCommandLine(std::string(ZKN2TOOL_PATH) + " make " + description, &output), 2);
    std::remove(description.c_str());
    std::remove(model.c_str());
}

}  // namespace
