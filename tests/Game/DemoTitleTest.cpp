// The title's menu as a first run shows it in the two layouts: the game runs on the
// demo's folder in a child process with the language the storefront reports
// (VELMORA_LANGUAGE), a play script taps through the notice, the stills, the movies, the
// opening and the prompt, and probes the menu once it takes input: the logo at its menu
// place, the highlighted first entry with the cursor marker behind it, the next entry's
// normal picture, the record entry greyed at half brightness (no story cleared yet) and
// the background of the menu. Beside them, a keyboard player's way to the menu with a
// damaged key row in the settings.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/DemoGame.h"
#include "support/DemoScript.h"
#include "support/DemoTitle.h"
#include "support/GlTestEnvironment.h"

#if !defined(VELMORA_DEMO_FOLDER)
#error "VELMORA_DEMO_FOLDER names the demo's working folder"
#endif

namespace {

struct LayoutCase {
    const char* language;
    const char* shot;
    const char* probes;
};

// The pictures of demo/art/GAME/TITLE/ and _Localize/en/TITLE/ at the places the menu
// puts them: layout J's entries 212 px apart from x 1280 at y 612, layout E's 140 px
// apart from y 112 at x 1560.
const LayoutCase kCases[] = {
    {"4", "title-menu-j",
     "probe 1586 200 C8A050 8\n"   // the logo, moved to x 1586
     "probe 1280 700 5C8ADA 8\n"   // new game, highlighted
     "probe 1280 435 FFC040 8\n"   // the marker above it
     "probe 1068 700 2C4A7A 8\n"   // load
     "probe 856 700 16253D 8\n"    // record, greyed
     "probe 540 700 492559 12\n"}, // the background between two entries
    {"1", "title-menu-e",
     "probe 200 540 C8A050 8\n"    // the logo, moved to x 720
     "probe 1400 60 5C8ADA 8\n"    // new game, highlighted
     "probe 1770 100 FFC040 8\n"   // the marker beside it
     "probe 1400 200 2C4A7A 8\n"   // load
     "probe 1400 340 16253D 8\n"   // record, greyed
     "probe 960 1060 5F2F6F 12\n"},  // the background under the logo
};

TEST(DemoTitleTest, TheMenuOfEachLayoutStandsWhereItsPicturesSay) {
    for (const LayoutCase& c : kCases) {
        SCOPED_TRACE(c.shot);
        testpack::TempFolder sandbox;
        setenv("VELMORA_LANGUAGE", c.language, 1);
        velmora::test::DemoScript script(c.shot);
        velmora::test::DefineTitleCommands(&script);
        const std::string text = std::string("clock 16\nboot\ntap-until-title-menu\nwait 10\nshot ") + c.shot +
                                 "\n" + c.probes + "title-cursor 0\nquit\n";
        std::string error;
        ASSERT_TRUE(script.Parse(text, &error)) << error;
        const testchild::Result run =
            testdemo::PlayGame(sandbox, VELMORA_DEMO_FOLDER, script, [] { return std::string(); });
        unsetenv("VELMORA_LANGUAGE");
        ASSERT_EQ(run.exitCode, 0) << run.output;
        EXPECT_EQ(run.output, "status 0 ") << run.output;
    }
}

// A settings file whose decide row names no key (numbers past any key, one beyond 32
// bits) leaves decide on its default keys: a keyboard player answers the first start's
// questions and leaves the prompt with Return. Standard error names the row once, and
// the file holds decide's defaults again.
TEST(DemoTitleTest, ADamagedDecideRowLeavesTheKeyboardAWayToTheMenu) {
    testpack::TempFolder sandbox;
    const std::string said = sandbox / "stderr.txt";
    velmora::test::DemoScript script("damaged-decide");
    velmora::test::DefineTitleCommands(&script);
    std::string error;
    ASSERT_TRUE(script.Parse(
        "clock 16\nboot\ntap-until-title-menu\nwait 10\ntitle-cursor 0\nquit\n", &error))
        << error;
    script.SetShotFolder(sandbox.path().string());
    const testchild::Result run = testchild::Run(
        [&]() -> std::string {
            const int file = open(said.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (file < 0 || dup2(file, STDERR_FILENO) < 0) return "no stderr file";
            close(file);
            velmora::test::DemoScriptInstall(&script);
            const int status = velmora::test::RunDemoGame(
                VELMORA_DEMO_FOLDER, sandbox, velmora::test::DemoScriptFrameEnd,
                "[Controller {6f1d2b60-d5a0-11cf-bfc7-444553540000}]\n"
                "Input04 = 99999999,-1,7,4294967296\n");
            std::string out = "status " + std::to_string(status);
            if (!script.Failure().empty()) out += " " + script.Failure();
            return out;
        },
        testdemo::kDemoGameSeconds);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(run.output, "status 0");

    const std::vector<uint8_t> errBytes = testpack::ReadFile(said);
    const std::string errors(errBytes.begin(), errBytes.end());
    const std::string row = "Input04 = \"99999999,-1,7,4294967296\"";
    const size_t first = errors.find(row);
    EXPECT_NE(first, std::string::npos) << errors;
    EXPECT_EQ(errors.find(row, first + 1), std::string::npos) << "said once: " << errors;

    const std::vector<uint8_t> iniBytes =
        testpack::ReadFile((sandbox / "cloud") + "/VelmoraMiro.ini");
    const std::string settings(iniBytes.begin(), iniBytes.end());
    const size_t section = settings.find("[Controller {6f1d2b60-d5a0-11cf-bfc7-444553540000}]");
    ASSERT_NE(section, std::string::npos) << settings;
    const size_t next = settings.find("\n[", section);
    const std::string rows =
        settings.substr(section, next == std::string::npos ? std::string::npos : next - section);
    EXPECT_NE(rows.find("Input04 = 1,37,1,28"), std::string::npos) << rows;
}

}  // namespace
