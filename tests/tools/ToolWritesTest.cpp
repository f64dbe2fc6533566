// The writing tools as a user runs them on a disk that takes no more bytes: each
// exits non-zero with a message, the old file stays byte for byte, and no temporary
// is left beside it. The full disk is a file-size limit of 0 (the shell's ulimit),
// under which every write of a byte fails as it would on a full disk.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/CommandLine.h"
#include "support/StorefrontSandbox.h"

namespace {

namespace fs = std::filesystem;

// Every regular file below the folder with its bytes, by its path from the folder.
std::map<std::string, std::string> Snapshot(const fs::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            files[fs::relative(entry.path(), folder).string()] =
                StorefrontSandbox::ReadFile(entry.path().string());
    return files;
}

// The names and sizes, for a failure's message.
std::string Listing(const std::map<std::string, std::string>& files) {
    std::string text;
    for (const auto& [name, bytes] : files)
        text += name + " (" + std::to_string(bytes.size()) + " bytes)\n";
    return text;
}

class ToolWritesTest : public testing::Test {
protected:
    void SetUp() override {
        root = fs::temp_directory_path() / ("toolwrites-" + std::to_string(getpid()));
        fs::remove_all(root);
        fs::create_directories(root / "in");
        fs::create_directories(root / "out");
        Put("in/table.txt",
            "record 12\nfield u16 0\nfield text 4\nfield u32 8\nrow 1 \"Aoi\" 7\n");
        Put("in/slot.dat", std::string(500, 'S'));
        Put("in/sheet.bin", std::string(300, 'C'));
        Put("in/cues.txt", "sheet.bin cue_a cue_b\n");
        fs::create_directories(root / "in/packed");
        Put("in/packed/entry.txt", std::string(2000, 'E'));
    }
    void TearDown() override { fs::remove_all(root); }

    void Put(const std::string& name, const std::string& bytes) {
        StorefrontSandbox::WriteFile((root / name).string(), bytes);
    }
    // The tool's command line with the paths below the test's folder.
    std::string Command(const std::string& tool, const std::string& arguments) const {
        return "cd " + root.string() + " && " + tool + " " + arguments;
    }

    fs::path root;
};

TEST_F(ToolWritesTest, AFullDiskFailsTheRunAndKeepsTheOldFile) {
    const std::string pack = std::string(PACK_TOOL) + " pack in/archive in/packed";
    std::string output;
    ASSERT_EQ(RunCommandLine(Command(pack, ""), &output), 0) << output;
    const struct {
        const char* tool;
        std::string arguments;
    } runs[] = {
        {SAVE_TOOL, "write out SaveData 8 in/slot.dat --title eight --language 4"},
        {GBN_TOOL, "pack in/table.txt out/table.gbin"},
        {CUETAB_TOOL, "in/cues.txt out"},
        {XACT_TOOL, "tone out/tone.wav --sine 440 --seconds 0.05"},
        {PACK_TOOL, "extract in/archive entry.txt out/entry.txt"},
        {ADVSAVE_TOOL, "new --system out/system.img"},
    };
    for (const auto& run : runs) {
        // A first run writes the old file; the second meets the full disk.
        ASSERT_EQ(RunCommandLine(Command(run.tool, run.arguments), &output), 0)
            << run.arguments << "\n" << output;
        const std::map<std::string, std::string> before = Snapshot(root / "out");
        ASSERT_FALSE(before.empty()) << run.arguments;
        const int status = RunCommandLine(
            "cd " + root.string() + " && trap '' XFSZ && ulimit -f 0 && exec " + run.tool + " " +
                run.arguments,
            &output);
        EXPECT_NE(status, 0) << run.arguments;
        EXPECT_NE(output.find("cannot"), std::string::npos) << run.arguments << "\n" << output;
        EXPECT_NE(output.find("File too large"), std::string::npos) << output;  // the reason
        const std::map<std::string, std::string> after = Snapshot(root / "out");
        EXPECT_TRUE(after == before) << run.arguments << "\nbefore:\n"
                                     << Listing(before) << "after:\n"
                                     << Listing(after);  // no temporary either
        fs::remove_all(root / "out");
        fs::create_directories(root / "out");
    }
}

}  // namespace

namespace {

// A pair the game kept as damaged copies is checked as a pair by its numbered names.
TEST_F(ToolWritesTest, SavetoolVerifiesAKeptCopyAsAPair) {
    std::string output;
    ASSERT_EQ(RunCommandLine(Command(SAVE_TOOL, "write out SaveData 3 in/slot.dat"), &output), 0)
        << output;
    const fs::path folder = root / "out/SaveData/CN";
    fs::copy_file(folder / "SaveData_0003.savslot", folder / "SaveData_0003.savslot.damaged.2");
    fs::copy_file(folder / "SaveData_0003.sav", folder / "SaveData_0003.sav.damaged.2");
    const std::string verify =
        std::string(SAVE_TOOL) + " verify " + (folder / "SaveData_0003.savslot.damaged.2").string();
    EXPECT_EQ(RunCommandLine(verify, &output), 0) << output;
    StorefrontSandbox::WriteFile((folder / "SaveData_0003.sav.damaged.2").string(), "other");
    EXPECT_EQ(RunCommandLine(verify, &output), 1) << output;
    EXPECT_NE(output.find("damaged (data digest)"), std::string::npos) << output;
}

}  // namespace
