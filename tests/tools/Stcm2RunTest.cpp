/*
 * Runs the command-line script assembler and runner end to end and judges them by exit status and
 * printed text. A test hands source text to Build, which assembles it inside the fixture's own
 * temporary folder and returns the image path; the test then runs that image from the label main.
 * SetUp has to make the folder before Build can write there, and TearDown deletes it with all it
 * holds. The expected register values and pass counts follow from the small scripts, so changing a
 * script means working them out again.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "support/CommandLine.h"

namespace {

// The search resumes one character after each hit, so overlapping matches count too: "aa" is found
// twice in "aaa".
size_t Lines(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

class Stcm2Run : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp overwrites the X's in place, so this must be a writable array and not a pointer
        // to a literal.
        char folder[] = "/tmp/stcm2run-XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        dir_ = folder;
    }
    void TearDown() override { std::system(("rm -rf " + dir_).c_str()); }

    // Assembles source into name.bin in the folder.
    std::string Build(const std::string& name, const std::string& source) {
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the source before the assembler opens it.
        std::ofstream(dir_ + "/" + name + ".s2") << source;
        std::string output;
        // A fatal ASSERT can only be used in a function returning void, so a failed assembly is
        // recorded here and the path is returned all the same.
        EXPECT_EQ(RunCommandLine(std::string(STCM2ASM_PATH) + " " + dir_ + "/" + name + ".s2 -o " + dir_ + "/" + name + ".bin",
                          &output),
                  0)
            << output;
        return dir_ + "/" + name + ".bin";
    }

    std::string dir_;
};

// A loop summing 1 to 100 that nests a call, as a new user would write it.
const char* kSum =
    "export main\n"
    "    set r0, 0\n"
    "    set r1, 1\n"
    "next:\n"
    "    call add_to_sum, r1\n"
    "    add r1, r1, 1\n"
    "    branch r1, 0, 100, @next\n"
    "    return\n"
    "add_to_sum:\n"
    "    set_add r0, arg0\n"
    "    return\n";

// The counter is raised before the branch tests it: after 100 is added, r1 becomes 101, leaves the
// range 0 to 100 and the loop ends. The sum is 100 * 101 / 2 = 5050, and one pass is enough
// because the script has no wait.
TEST_F(Stcm2Run, SumsOneToHundredAndEnds) {
    const std::string image = Build("sum", kSum);
    std::string output;
    ASSERT_EQ(RunCommandLine(std::string(STCM2RUN_PATH) + " " + image + " main", &output), 0) << output;
    EXPECT_NE(output.find("r0 = 5050\n"), std::string::npos) << output;
    EXPECT_NE(output.find("r1 = 101\n"), std::string::npos) << output;
    EXPECT_NE(output.find("ended after 1 passes"), std::string::npos) << output;
}

TEST_F(Stcm2Run, DamagedImagesEndWithOneLine) {
    // A command that nothing registered: the thread ends with the one line.
    std::string output;
    const std::string image = Build("cut", "export main\n    set r0, 7\n    999 r0\n");
    // The bad command ends the thread but not the tool, which still exits with 0; r0 = 7 shows
    // that the command before it took effect.
    ASSERT_EQ(RunCommandLine(std::string(STCM2RUN_PATH) + " " + image + " main", &output), 0) << output;
    EXPECT_EQ(Lines(output, "script VM: "), 1u) << output;
    EXPECT_NE(output.find("opcode is neither an operator nor a registered command; the thread ends"), std::string::npos);
    EXPECT_NE(output.find("r0 = 7\n"), std::string::npos) << output;
    EXPECT_NE(output.find("ended after 1 passes"), std::string::npos) << output;

    // A truncated copy: its tables are gone, so no thread starts, with the reason.
    std::ifstream in(Build("sum", kSum), std::ios::binary);
    std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::ofstream(dir_ + "/short.bin", std::ios::binary) << bytes.substr(0, bytes.size() / 2);
    EXPECT_EQ(RunCommandLine(std::string(STCM2RUN_PATH) + " " + dir_ + "/short.bin main", &output), 1);
    // This compares the whole text, so RunCommandLine has to replace what the earlier run left in
    // output.
    EXPECT_EQ(output, "stcm2run: cannot start a thread at main: export table past the end of the image\n");
}

// Main runs in pass 1 and waits 3, so it resumes and ends in pass 4. The second thread waits 1
// from pass 2 and ends in pass 3.
TEST_F(Stcm2Run, PrintsWhenEachThreadMovedOnAndTheTextItBuilt) {
    const std::string image = Build("threads",
                                    "export main\n"
                                    "    local 0, 8\n"
                                    "    thread @second, -1, r0\n"
                                    "    wait 3\n"
                                    "    strcpy local0, \"frame \"\n"
                                    "    numcat local0, 0, 4\n"
                                    "    strcat local0, \" done\"\n"
                                    "    return\n"
                                    "second:\n"
                                    "    wait 1\n"
                                    "    return\n");
    std::string output;
    ASSERT_EQ(RunCommandLine(std::string(STCM2RUN_PATH) + " " + image + " main", &output), 0) << output;
    // The second thread first runs in the pass after the one that started it.
    for (const char* line : {"pass 1: thread 2 started\n", "pass 3: thread 2 ended\n", "pass 4: thread 1 ended\n",
                             "local0 text = \"frame 4 done\"\n", "ended after 4 passes\n"})
        EXPECT_NE(output.find(line), std::string::npos) << line << "\n" << output;
}

}  // namespace

namespace {

// Ten steps towards 100, 50, 0 move the joint by 10, 5, 0 each, so the first and last printed
// places are known. The wait of 12 outlasts the ten steps.
TEST_F(Stcm2Run, ATweenOfTheThreadsOwnJointIsPrintedFrameByFrame) {
    const std::string image = Build("tween",
                                    "export main\n"
                                    "    tween -1, 0, 1, 0, 1, 100.0, 50.0, 0.0, 10\n"
                                    "    wait 12\n"
                                    "    return\n");
    std::string output;
    ASSERT_EQ(RunCommandLine(std::string(STCM2RUN_PATH) + " " + image + " main", &output), 0) << output;
    EXPECT_EQ(Lines(output, ": joint "), 10u) << output;
    EXPECT_NE(output.find("at 10, 5, 0\n"), std::string::npos) << output;
    EXPECT_NE(output.find("at 100, 50, 0\n"), std::string::npos) << output;
    EXPECT_NE(output.find("ended after"), std::string::npos) << output;
}

}  // namespace
