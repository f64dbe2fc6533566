/*
 * Runs the include scan and the exception reader on small trees written to the temporary folder,
 * then on the project's own src folder. The fixture gives each test an empty root, Write fills it,
 * and Found flattens the scan's results into strings that can be compared whole. The last test
 * uses no fixture: it needs VELMORA_PROJECT_DIR from the build and reads the real sources.
 */
#include "layers/IncludeDirection.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// A scratch tree of source files, removed with the fixture.
class IncludeTree : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test's name keep tests that run at the same time out of each
        // other's folders.
        root_ = fs::temp_directory_path() /
                ("velmora-layers-" + std::to_string(::getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A run that died early may have left this folder behind, and its files would be scanned
        // with the new ones.
        fs::remove_all(root_);
        fs::create_directories(root_);
    }
    void TearDown() override { fs::remove_all(root_); }

    void Write(const std::string& relative, const std::string& text) {
        const fs::path path = root_ / relative;
        fs::create_directories(path.parent_path());
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // the scan reads it.
        std::ofstream(path) << text;
    }

    std::vector<std::string> Found() {
        std::vector<std::string> out;
        for (const auto& include : layers::FindUpwardIncludes(root_)) {
            out.push_back(include.file + ":" + std::to_string(include.line) + " " +
                          include.included);
        }
        return out;
    }

    fs::path root_;
};

// Near.h is found beside Task.h on the same floor. generated/Table.h is never written, so it
// resolves to nothing and is skipped, as is the angle-bracket include.
TEST_F(IncludeTree, DownwardAndSideways) {
    Write("platform/win32/Win.h", "#pragma once\n");
    Write("DeviceLayer/LibWin.h", "#include \"platform/win32/Win.h\"\n");
    Write("SystemLayer/zel/Task.h", "#include \"DeviceLayer/LibWin.h\"\n#include \"Near.h\"\n");
    Write("SystemLayer/zel/Near.h", "#pragma once\n");
    Write("Game/Scene.h", "#include \"SystemLayer/zel/Task.h\"\n#include <vector>\n"
                          "#include \"generated/Table.h\"\n");
    Write("ApplicationLayer/Win32/AppMain.cpp", "#include \"Game/Scene.h\"\n");
    Write("Main.cpp",
          "#include \"ApplicationLayer/Win32/AppMain.cpp\"\n#include \"platform/win32/Win.h\"\n");
    EXPECT_TRUE(Found().empty());
}

// Each upward include is named by file and line, whichever way its path is written.
TEST_F(IncludeTree, UpwardIncludesAreNamed) {
    Write("Main.cpp", "#pragma once\n");
    Write("Game/Part.h", "#pragma once\n");
    Write("ApplicationLayer/Win32/Save.h", "#pragma once\n");
    Write("SystemLayer/zel/Task.h", "#pragma once\n");
    Write("DeviceLayer/LkFs.h", "#pragma once\n");
    Write("platform/win32/Win.h",
          "// a comment\n#include \"DeviceLayer/LkFs.h\"\n");
    Write("DeviceLayer/Gfx.cpp", "#include \"Gfx.h\"\n  #  include \"SystemLayer/zel/Task.h\"\n");
    Write("DeviceLayer/Gfx.h", "#pragma once\n");
    // Two steps up from SystemLayer/zel is the root, so this is reported as Game/Part.h.
    Write("SystemLayer/zel/Up.cpp", "#include \"../../Game/Part.h\"\n");
    // No Main.cpp lies beside Loop.cpp, so the name is found at the root, whose files stand above
    // ApplicationLayer.
    Write("ApplicationLayer/Win32/Loop.cpp", "#include \"Main.cpp\"\n");
    Write("Game/Scene.cpp", "\n\n#include \"ApplicationLayer/Win32/Save.h\"\n");
    // The order is that of the sorted paths, not of the floors: capitals sort before small
    // letters, which puts platform last.
    EXPECT_EQ(Found(), (std::vector<std::string>{
                           "ApplicationLayer/Win32/Loop.cpp:1 Main.cpp",
                           "DeviceLayer/Gfx.cpp:2 SystemLayer/zel/Task.h",
                           "Game/Scene.cpp:3 ApplicationLayer/Win32/Save.h",
                           "SystemLayer/zel/Up.cpp:1 Game/Part.h",
                           "platform/win32/Win.h:2 DeviceLayer/LkFs.h",
                       }));
}

TEST_F(IncludeTree, ExceptionListIsTwoPathsALine) {
    Write("ok.txt", "# why\nDeviceLayer/A.cpp SystemLayer/B.h  # until B moves\n\n");
    Write("bad.txt", "DeviceLayer/A.cpp\n");
    std::set<layers::Exception> list;
    std::string error;
    ASSERT_TRUE(layers::ReadExceptions(root_ / "ok.txt", list, error)) << error;
    EXPECT_EQ(list, (std::set<layers::Exception>{{"DeviceLayer/A.cpp", "SystemLayer/B.h"}}));
    EXPECT_FALSE(layers::ReadExceptions(root_ / "bad.txt", list, error));
    EXPECT_NE(error.find("bad.txt:1"), std::string::npos) << error;
    EXPECT_FALSE(layers::ReadExceptions(root_ / "missing.txt", list, error));
}

// The tree itself: no include points up but the known exceptions, and every listed
// exception is still needed (a mended one leaves the list).
TEST(SourceTree, IncludesPointDown) {
    const fs::path root = fs::path(VELMORA_PROJECT_DIR) / "src";
    std::set<layers::Exception> allowed;
    std::string error;
    ASSERT_TRUE(layers::ReadExceptions(
        fs::path(VELMORA_PROJECT_DIR) / "tests/layers/UpwardIncludes.txt", allowed, error))
        << error;
    std::set<layers::Exception> used;
    for (const auto& include : layers::FindUpwardIncludes(root)) {
        const layers::Exception key{include.file, include.included};
        // The key holds no line number, so one entry covers every place where that file includes
        // that header.
        if (allowed.count(key)) {
            used.insert(key);
            continue;
        }
        // This failure does not end the test, so one run lists all the upward includes.
        ADD_FAILURE() << "src/" << include.Describe();
    }
    for (const auto& [file, included] : allowed) {
        // An entry also goes unused when its file is gone or a path is misspelled.
        EXPECT_TRUE(used.count({file, included}))
            << "tests/layers/UpwardIncludes.txt: " << file << " no longer includes " << included;
    }
}

}  // namespace
