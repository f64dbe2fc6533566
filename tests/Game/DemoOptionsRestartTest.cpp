// The options' changes outlive the game: a first run opens the options from the
// title's menu, raises the text speed in the game window, applies 1280 x 720 in the video
// window and leaves with OK; the settings file then holds the size, and a second run
// in the same folders starts with the text speed kept (the system data). (The demo
// runner writes the graphics keys of 1920 x 1080 before every start, so the second run
// itself opens at that size.)
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DeviceLayer/LibWin.h"
#include "Game/AdvConfig.h"
#include "support/DemoGame.h"
#include "support/DemoScript.h"
#include "support/DemoTitle.h"
#include "support/PackFixtures.h"

#if !defined(VELMORA_DEMO_FOLDER)
#error "VELMORA_DEMO_FOLDER names the demo's working folder"
#endif

namespace {

const std::string kFirstRun = std::string(velmora::test::kScriptOpenOptions) + R"(wait 20
key Return
until-window uiOptionGame 300
wait 30
key Down
wait 5
key Down
wait 5
key Down
wait 5
key Right
wait 5
key Right
wait 10
key Backspace
wait 30
key Down
wait 5
key Down
wait 5
key Down
wait 5
key Down
wait 5
key Return
until-window uiOptionVideo 300
wait 30
key Right
wait 5
key Right
wait 5
key Right
wait 5
key Right
wait 10
key Backspace
yes 120
wait 40
key Down
wait 5
key Down
wait 5
key Return
wait 180
note-settings
quit
)";

constexpr char kSecondRun[] = R"(clock 16
boot
tap-until-title-menu
note-settings
quit
)";

// Plays the script in the sandbox's folders: "status N text T size WxH".
std::string Play(const std::string& text, const testpack::TempFolder& sandbox) {
    velmora::test::DemoScript script("options-restart");
    velmora::test::DefineTitleCommands(&script);
    std::string noted = "unnoted";
    script.DefineStep("note-settings", [&noted] {
        float width = 0, height = 0;
        libWinGetWindowSize(&width, &height);
        noted = "text " + std::to_string(advConfigGetTextSpeed()) + " size " +
                std::to_string(static_cast<int>(width)) + "x" +
                std::to_string(static_cast<int>(height));
    });
    std::string error;
    if (!script.Parse(text, &error)) return error;
    const testchild::Result run = testdemo::PlayGame(
        sandbox, VELMORA_DEMO_FOLDER, script, [&noted] { return noted; }, testdemo::kDemoGameSeconds);
    EXPECT_EQ(run.exitCode, 0) << run.output;
    return run.output;
}

TEST(DemoOptionsRestartTest, TheTextSpeedAndTheWindowSizeAreKeptForTheNextStart) {
    testpack::TempFolder sandbox;
    EXPECT_EQ(Play(kFirstRun, sandbox), "status 0 text 4 size 1280x720") << "the first run";
    const std::vector<uint8_t> bytes = testpack::ReadFile((sandbox / "cloud") + "/VelmoraMiro.ini");
    const std::string settings(bytes.begin(), bytes.end());
    EXPECT_NE(settings.find("Width = 1280"), std::string::npos) << settings;
    EXPECT_NE(settings.find("Height = 720"), std::string::npos) << settings;
    EXPECT_NE(settings.find("[System]"), std::string::npos) << settings;
    EXPECT_NE(settings.find("Controller = Controller {"), std::string::npos) << settings;
    EXPECT_EQ(Play(kSecondRun, sandbox), "status 0 text 4 size 1920x1080") << "the next start";
}

}  // namespace
