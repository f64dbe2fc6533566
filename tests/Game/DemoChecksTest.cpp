// The demo checks: every play script of demo/checks/ runs on the demo game in a child
// process with a fresh cloud folder and must end with status 0, leaving its shots in
// the build's tests/checks/ folder. Beside them, the player itself: a bad line is
// refused with its number before anything runs, a probe that does not match and a
// wait that runs out end the game with status 3 naming their line.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "DeviceLayer/HumanInterface/TouchEmulation.h"
#include "DeviceLayer/HumanInterface/ctrl/Controller.h"
#include "DeviceLayer/LibWin.h"
#include "platform/win32/Win32Input.h"
#include "support/DemoGame.h"
#include "support/DemoHeap.h"
#include "support/DemoScript.h"
#include "support/DemoTitle.h"
#include "support/GlTestEnvironment.h"

#if !defined(VELMORA_DEMO_FOLDER) || !defined(VELMORA_CHECKS_FOLDER) || \
    !defined(VELMORA_CHECKS_SOURCE)
#error \
    "VELMORA_DEMO_FOLDER, VELMORA_CHECKS_FOLDER and VELMORA_CHECKS_SOURCE name the demo, the shots and the scripts"
#endif

namespace {

using velmora::test::DemoScript;

// The script played on the game in a child over the sandbox's folders: "status
// <WinMain's status>", then the failure's message when there is one.
testchild::Result Play(const std::string& name, const std::string& text, const std::string& shots,
                       const testpack::TempFolder& sandbox) {
    return testchild::Run(
        [&]() -> std::string {
            DemoScript script(name);
            velmora::test::DefineTitleCommands(&script);
            std::string error;
            if (!script.Parse(text, &error)) return "refused " + error;
            script.SetShotFolder(shots);
            velmora::test::DemoScriptInstall(&script);
            const int status = velmora::test::RunDemoGame(VELMORA_DEMO_FOLDER, sandbox,
                                                          velmora::test::DemoScriptFrameEnd);
            std::string out = "status " + std::to_string(status);
            if (!script.Finished()) out += " unfinished";
            if (!script.Failure().empty()) out += " " + script.Failure();
            return out;
        },
        testdemo::kDemoGameSeconds);
}

// The same on fresh folders.
testchild::Result Play(const std::string& name, const std::string& text, const std::string& shots) {
    testpack::TempFolder sandbox;
    return Play(name, text, shots, sandbox);
}

// A script "<name>-resume.txt" plays right after "<name>.txt" on the same folders (the
// saves the first one left), as a player starting the game again; it is no check of
// its own, and its own "-resume" script plays after it in turn.
constexpr const char* kResumeSuffix = "-resume";

bool IsResumeScript(const std::string& name) {
    const std::string suffix = kResumeSuffix;
    return name.size() > suffix.size() &&
           name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
}

std::vector<std::string> CheckScripts() {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(VELMORA_CHECKS_SOURCE))
        if (entry.path().extension() == ".txt" && !IsResumeScript(entry.path().stem().string()))
            names.push_back(entry.path().stem().string());
    std::sort(names.begin(), names.end());
    return names;
}

class DemoCheck : public ::testing::TestWithParam<std::string> {};

// Plays the script on the sandbox's folders and checks that it passed and made its shots.
void PlayAndCheck(const std::string& name, const testpack::TempFolder& sandbox) {
    SCOPED_TRACE(name);
    const std::string path = std::string(VELMORA_CHECKS_SOURCE) + "/" + name + ".txt";
    const std::vector<uint8_t> bytes = testpack::ReadFile(path);
    const std::string text(bytes.begin(), bytes.end());
    DemoScript parsed(name);
    velmora::test::DefineTitleCommands(&parsed);
    std::string error;
    ASSERT_TRUE(parsed.Parse(text, &error)) << error;
    // The shots the script names, gone before the run so that the run must make them.
    std::vector<std::string> shots;
    for (const auto& line : parsed.Lines())
        if (line.command == "shot")
            shots.push_back(std::string(VELMORA_CHECKS_FOLDER) + "/" + line.name + ".png");
    for (const std::string& shot : shots)
        std::filesystem::remove(shot);

    const testchild::Result run = Play(name + ".txt", text, VELMORA_CHECKS_FOLDER, sandbox);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(run.output, "status 0");
    for (const std::string& shot : shots) {
        std::vector<uint8_t> rgba;
        int width = 0, height = 0;
        EXPECT_TRUE(velmora::test::ReadPng(shot, &rgba, &width, &height)) << shot;
        EXPECT_EQ(width, 1920) << shot;
        EXPECT_EQ(height, 1080) << shot;
    }
}

TEST_P(DemoCheck, PlaysToItsEnd) {
    testpack::TempFolder sandbox;
    for (std::string name = GetParam();; name += kResumeSuffix) {
        PlayAndCheck(name, sandbox);
        if (HasFatalFailure() ||
            !std::filesystem::exists(std::string(VELMORA_CHECKS_SOURCE) + "/" + name + kResumeSuffix + ".txt"))
            return;
    }
}

INSTANTIATE_TEST_SUITE_P(Scripts, DemoCheck, ::testing::ValuesIn(CheckScripts()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             std::string name = info.param;
                             std::replace_if(
                                 name.begin(), name.end(), [](char c) { return !std::isalnum(c); },
                                 '_');
                             return name;
                         });

// ---- the player ----

TEST(DemoScriptTest, ABadLineIsRefusedWithItsNumber) {
    struct Case {
        const char* line;
        const char* why;
    };
    const Case cases[] = {
        {"jump 3", "unknown command 'jump'"},
        {"wait", "usage: wait N"},
        {"wait -1", "the frame count '-1' is not a number from 0 to 1000000"},
        {"wait 2x", "the frame count '2x' is not a number from 0 to 1000000"},
        {"until-task PartLogo 0", "the frame bound '0' is not a number from 1 to 1000000"},
        {"until-task ANameLongerThanTheTaskPool", "a task name has at most 23 characters"},
        {"until-idle 30", "usage: until-idle"},
        {"until-window uiSimpleWnd 0", "the frame bound '0' is not a number from 1 to 1000000"},
        {"until-window AWindowNameLongerThanTheRecordsField", "a window name has at most 31 characters"},
        {"until-window-input", "usage: until-window-input NAME [max-frames]"},
        {"key Enterr", "unknown key 'Enterr'"},
        {"pad jump", "unknown pad button 'jump'"},
        {"text", "text takes UTF-8 text"},
        {"text \xC3", "text takes UTF-8 text"},
        {"click 10", "usage: click X Y [frames]"},
        {"click 10 20 0", "the frame count '0' is not a number from 1 to 1000000"},
        {"point 10 20 30", "usage: point X Y"},
        {"wheel 0", "the notch count is not 0"},
        {"shot ../logo", "a shot name is letters, digits, '-', '_' and '.'"},
        {"probe 1 2 12345 4", "the colour '12345' is not six hex digits"},
        {"probe 1 2 12345G 4", "the colour '12345G' is not six hex digits"},
        {"probe 1 2 123456 256", "the tolerance '256' is not a number from 0 to 255"},
        {"quit 1 2", "usage: quit [code]"},
        {"clock 0", "the milliseconds a frame '0' is not a number from 1 to 1000"},
        {"clock", "usage: clock MS"},
        {"heard", "usage: heard HZ [max-frames]"},
        {"heard 10", "the frequency '10' is not a number from 20 to 20000"},
        {"heard 370 0", "the frame bound '0' is not a number from 1 to 1000000"},
        {"language 256", "the language '256' is not a number from 0 to 255"},
        {"until-window-size 1280", "usage: until-window-size W H [max-frames]"},
        {"until-window-size 1280 0", "the height '0' is not a number from 1 to 32767"},
        // The title's and the scene's waits, their bounds and their numbers.
        {"until-scene-input soon", "the frame bound 'soon' is not a number from 1 to 1000000"},
        {"until-scene-input 30 60", "usage: until-scene-input [max-frames]"},
        {"tap-until-title-menu 0", "the frame bound '0' is not a number from 1 to 1000000"},
        {"new-game 2x", "the frame bound '2x' is not a number from 1 to 1000000"},
        {"until-screen AdvUiMenu soon", "the frame bound 'soon' is not a number from 1 to 1000000"},
        {"until-screen NoSuchScreen 60",
         "until-screen takes one of the screens it knows, not 'NoSuchScreen'"},
        {"until-keyboard open soon", "the frame bound 'soon' is not a number from 1 to 1000000"},
        {"until-logo-still A soon", "the frame bound 'soon' is not a number from 1 to 1000000"},
        {"until-logo-movie 4", "the movie '4' is not a number from 1 to 3"},
        {"until-logo-movie 1 soon", "the frame bound 'soon' is not a number from 1 to 1000000"},
        {"until-movie-frame first", "the frame 'first' is not a number from 1 to 1000000"},
        {"until-movie-frame 1 -5", "the frame bound '-5' is not a number from 1 to 1000000"},
        {"until-blink aoi", "usage: until-blink NAME N [max-frames]"},
        {"until-blink aoi one 400", "the frame 'one' is not a number from 0 to 255"},
        {"until-mouth aoi 1 soon", "the frame bound 'soon' is not a number from 1 to 1000000"},
        {"until-picture-alpha 1 in half 600", "the alpha 'half' is not a number from 0 to 1"},
        {"until-picture-alpha 1 in 0.5 soon",
         "the frame bound 'soon' is not a number from 1 to 1000000"},
        {"title-cursor first", "the entry 'first' is not a number from 0 to 255"},
    };
    for (const Case& c : cases) {
        DemoScript script("bad.txt");
        velmora::test::DefineTitleCommands(&script);
        std::string error;
        // Good lines, a comment and a blank line before the bad one: it is line 5.
        const std::string text =
            "wait 1\n# a comment\n\nkey Return 2\n" + std::string(c.line) + "\nquit\n";
        EXPECT_FALSE(script.Parse(text, &error)) << c.line;
        EXPECT_EQ(error, std::string("bad.txt:5: ") + c.why) << c.line;
        EXPECT_TRUE(script.Lines().empty()) << c.line;
    }
    DemoScript good("good.txt");
    std::string error;
    ASSERT_TRUE(good.Parse(
        "wait 1\r\n  until-task PartLogo 90\nkey Down\npad dpdown 2\ntext Lika \xE3\x81\x82\n"
        "click 3 4\nwheel -2\nshot a-b_c\nprobe 1 2 0a0B0c 8\nquit 7\nclock 16\n",
        &error))
        << error;
    ASSERT_EQ(good.Lines().size(), 11u);
    EXPECT_EQ(good.Lines()[10].a, 16);
    EXPECT_EQ(good.Lines()[1].number, 2);
    EXPECT_EQ(good.Lines()[1].a, 90);
    EXPECT_EQ(good.Lines()[4].rest, "Lika \xE3\x81\x82");
    EXPECT_EQ(good.Lines()[8].c, 0x0A0B0C);
    EXPECT_EQ(good.Lines()[9].a, 7);
}

TEST(DemoScriptTest, ACommandOfTheTestsOwnIsCheckedForItsWords) {
    DemoScript script("own.txt");
    script.Define("until-menu", 1, [](const std::vector<std::string>&, int, std::string*) {
        return velmora::test::DemoStep::kDone;
    });
    std::string error;
    EXPECT_TRUE(script.Parse("until-menu open\n", &error)) << error;
    EXPECT_FALSE(script.Parse("wait 1\nuntil-menu\n", &error));
    EXPECT_EQ(error, "own.txt:2: until-menu takes 1 words");
    // A wait of its own takes a frame bound as until-task does.
    script.DefineUntil(
        "until-still", [] { return true; }, "no still");
    EXPECT_TRUE(script.Parse("until-still\nuntil-still 30\n", &error)) << error;
    EXPECT_EQ(script.Lines()[1].a, 30);
    EXPECT_FALSE(script.Parse("until-still 0\n", &error));
    EXPECT_EQ(error, "own.txt:1: the frame bound '0' is not a number from 1 to 1000000");
    EXPECT_FALSE(script.Parse("until-still 1 2\n", &error));
    EXPECT_EQ(error, "own.txt:1: usage: until-still [max-frames]");
}

TEST(DemoScriptTest, AProbeThatDoesNotMatchEndsTheGameWithStatus3NamingItsLine) {
    // Green is wanted on the still's white frame, waited for as the logo check does
    // (the opening movie plays while the logo part starts, so its frames come first).
    const testchild::Result run =
        Play("mismatch.txt",
             "boot\nuntil-task PartLogo\nwait 5\nuntil-idle\nwait 30\nuntil-idle\nwait 240\n"
             "probe 726 500 00FF00 8\nquit 0\n",
             VELMORA_CHECKS_FOLDER);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const std::string message =
        "status 3 mismatch.txt:8: probe 726 500 wants 00FF00 within 8, the frame has ";
    ASSERT_EQ(run.output.substr(0, message.size()), message) << run.output;
    const std::string found = run.output.substr(message.size());
    ASSERT_EQ(found.size(), 6u) << found;
    for (int channel = 0; channel < 3; ++channel)
        EXPECT_GE(std::stoi(found.substr(channel * 2, 2), nullptr, 16), 0xF4) << found;
}

TEST(DemoScriptTest, AnExpiredWaitEndsTheGameWithStatus3NamingItsLine) {
    const testchild::Result run =
        Play("expired.txt", "wait 2\nuntil-task NoSuchTask 30\nquit 0\n", VELMORA_CHECKS_FOLDER);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(run.output, "status 3 expired.txt:2: no task 'NoSuchTask' after 30 frames");
    // The window's size: the one the game opens with is met at once, another never.
    const testchild::Result size = Play(
        "size.txt", "wait 2\nuntil-window-size 1920 1080 1\nuntil-window-size 1280 720 10\nquit 0\n",
        VELMORA_CHECKS_FOLDER);
    ASSERT_EQ(size.exitCode, 0) << size.output;
    EXPECT_EQ(size.output, "status 3 size.txt:3: the window is 1920x1080, not 1280x720, after 10 frames");
}

TEST(DemoScriptTest, AShotOfTheSamePictureAsTheShotBeforeFailsNamingBoth) {
    // Two shots in one frame: the second is the first's picture.
    const testchild::Result run = Play(
        "unchanged.txt", "wait 2\nshot unchanged-a\nshot unchanged-b\nquit 0\n", VELMORA_CHECKS_FOLDER);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(run.output,
              "status 3 unchanged.txt:3: shot unchanged-b is the picture of shot unchanged-a: the "
              "screen did not change");
}

TEST(DemoScriptTest, TheHeapCheckNamesWhatWasLeftOrIsMissing) {
    using velmora::test::DemoHeapCensus;
    DemoHeapCensus mark;
    mark.interfaceBlocks = {{"advTitle", 2}, {"", 1}};
    mark.resourceBlocks = {{"libSngm", 1}};
    mark.textures = {{"TITLE", 1}};
    mark.texturesInUse = 1;
    struct Case {
        const char* what;
        void (*change)(DemoHeapCensus*);
        const char* message;
    };
    const Case cases[] = {
        {"the same", [](DemoHeapCensus*) {}, ""},
        // A block of a name the mark did not have counts as much as one more of a name.
        {"left behind",
         [](DemoHeapCensus* c) {
             c->interfaceBlocks["advLog"] = 1;
             ++c->interfaceBlocks["advTitle"];
         },
         "memInterface: +1 'advLog', +1 'advTitle'"},
        {"missing in both heaps",
         [](DemoHeapCensus* c) {
             c->interfaceBlocks[""] = 0;
             c->resourceBlocks.erase("libSngm");
         },
         "memInterface: -1 ''; memResource: -1 'libSngm'"},
        {"a texture more",
         [](DemoHeapCensus* c) {
             c->textures["LOG"] = 1;
             c->texturesInUse = 2;
         },
         "textures 2, were 1: +1 'LOG'"},
        // As many textures, but one the mark did not have in place of one it had.
        {"a texture in place of another",
         [](DemoHeapCensus* c) { c->textures = {{"LOG", 1}}; },
         "textures 1, were 1: +1 'LOG', -1 'TITLE'"},
    };
    for (const Case& c : cases) {
        DemoHeapCensus now = mark;
        c.change(&now);
        EXPECT_EQ(velmora::test::DemoCompareHeapCensus(mark, now), c.message) << c.what;
    }
    // A block named to heap-same must be there once more, no more, no less.
    const DemoHeapCensus expected = velmora::test::DemoWithResourceBlocks(mark, {"BatchData_QuickSave"});
    DemoHeapCensus now = mark;
    EXPECT_EQ(velmora::test::DemoCompareHeapCensus(expected, now), "memResource: -1 'BatchData_QuickSave'");
    now.resourceBlocks["BatchData_QuickSave"] = 1;
    EXPECT_EQ(velmora::test::DemoCompareHeapCensus(expected, now), "");
    now.resourceBlocks["BatchData_QuickSave"] = 2;
    EXPECT_EQ(velmora::test::DemoCompareHeapCensus(expected, now), "memResource: +1 'BatchData_QuickSave'");
}

// ---- the pad, the wheel and the mouse, as the game's devices take them ----

struct DevicesSeen {
    int32_t wheelLow = 0;  // the lowest wheel total, from 0 at the start
    int32_t wheelSteps = 0;  // the pointer's wheel steps, summed over the frames
    bool leftSeen = false;
    float cursorX = -1, cursorY = -1;
    int menuCursor = -1;
};
DevicesSeen gDevices;
int32_t gWheelStart = 0;
bool gWheelKnown = false;

// Each frame after the script's: what the mouse device read this frame.
void PlayAndWatchTheMouse() {
    velmora::test::DemoScriptFrameEnd();
    const prMouse* mouse = GetMouseDevice();
    if (mouse == nullptr) return;
    if (!gWheelKnown) {
        gWheelStart = mouse->wheelTotal;
        gWheelKnown = true;
    }
    gDevices.wheelLow = std::min(gDevices.wheelLow, mouse->wheelTotal - gWheelStart);
    gDevices.wheelSteps += GetTouchEmulation()->MouseWheel();
    gDevices.leftSeen |= (mouse->raw.rgbButtons[0] & 0x80) != 0;
    gDevices.cursorX = mouse->cursorX;
    gDevices.cursorY = mouse->cursorY;
}

TEST(DemoScriptTest, PadWheelAndClickReachTheGamesDevices) {
    testpack::TempFolder sandbox;
    const testchild::Result run = testchild::Run(
        [&]() -> std::string {
            DemoScript script("devices.txt");
            velmora::test::DefineTitleCommands(&script);
            script.DefineStep("note-menu-cursor", [] {
                PartTitleView view{};
                if (partTitleView(&view)) gDevices.menuCursor = view.cursor;
            });
            std::string error;
            if (!script.Parse("boot\ntap-until-title-menu\nwait 30\npad dpdown\nwait 10\nnote-menu-cursor\n"
                              "wheel -2\nwait 3\nclick 300 700\nwait 3\nquit\n",
                              &error))
                return error;
            velmora::test::DemoScriptInstall(&script);
            const int status =
                velmora::test::RunDemoGame(VELMORA_DEMO_FOLDER, sandbox, PlayAndWatchTheMouse);
            // Where the client pixel (300, 700) lies on the screen.
            POINT expected{300, 700};
            ClientToScreen(libWinGetWork()->window, &expected);
            char text[160];
            std::snprintf(
                text, sizeof text, "status %d%s menu %d wheel %d steps %d left %d cursor %s",
                status, script.Failure().c_str(), gDevices.menuCursor, gDevices.wheelLow,
                gDevices.wheelSteps, gDevices.leftSeen,
                gDevices.cursorX == expected.x && gDevices.cursorY == expected.y ? "at the click"
                                                                                 : "elsewhere");
            return text;
        },
        testdemo::kDemoGameSeconds);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    // Down in layout J's list goes to the downloadable-scenario button; two notches
    // down are two steps for the screens (the backlog opens on one).
    EXPECT_EQ(run.output, "status 0 menu 6 wheel -240 steps 2 left 1 cursor at the click");
}

}  // namespace
