// The name entry in the running demo game for English (language 1, layout E), whose
// text entry takes the input method away from the main window: from a first start a
// play script reaches the name entry, opens the keyboard with its button, presses
// Enter inside the keyboard's opening guard (ignored), types, keeps the name with
// Enter, and notes on the way whether the main window has its input context.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "DeviceLayer/LibWin.h"
#include "SystemLayer/highend/zel/window/KeyboardSystem.h"
#include "platform/win32/Win32Ime.h"
#include "support/DemoGame.h"
#include "support/DemoScript.h"
#include "support/DemoTitle.h"

#ifndef VELMORA_DEMO_FOLDER
#error "VELMORA_DEMO_FOLDER names the demo's working folder"
#endif

namespace {

using velmora::test::DemoStep;

// Layout E: with no cursor Right goes to the first button (confirm), then the second
// (the keyboard). The Enter right after the keyboard opens falls inside its guard of 25
// frames.
constexpr char kScript[] = R"(clock 16
boot
tap-until-title-menu
wait 10
key Return
until-name-entry 600
name-entry-name Airin
note context
key Right
key Right
key Return
until-keyboard open 60
note context
key Return
note keyboard
wait 30
text Kai
wait 2
key Return
until-keyboard closed 60
wait 5
note context
name-entry-name AirinKai
quit
)";

std::string gSeen;

std::string Context() {
    HWND main = libWinGetWork()->window;
    HIMC context = ImmGetContext(main);
    if (context != nullptr) ImmReleaseContext(main, context);
    return context != nullptr ? "context" : "no context";
}

TEST(DemoNameEntry, EnglishTypesIntoTheKeyboardAndGetsItsInputContextBack) {
    testpack::TempFolder sandbox;
    const testchild::Result run = testchild::Run(
        [&]() -> std::string {
            setenv("VELMORA_LANGUAGE", "1", 1);
            velmora::test::DemoScript script("name-entry");
            velmora::test::DefineTitleCommands(&script);
            script.Define("note", 1, [](const std::vector<std::string>& words, int, std::string*) {
                const std::string seen =
                    words[0] == "keyboard" ? (KeyboardScreenIsOpen() ? "open" : "closed")
                                           : Context();
                gSeen += (gSeen.empty() ? "" : " | ") + seen;
                return DemoStep::kDone;
            });
            std::string error;
            if (!script.Parse(kScript, &error)) return error;
            velmora::test::DemoScriptInstall(&script);
            const int status = velmora::test::RunDemoGame(VELMORA_DEMO_FOLDER, sandbox,
                                                          velmora::test::DemoScriptFrameEnd);
            return "status " + std::to_string(status) + ": " + gSeen +
                   (script.Failure().empty() ? "" : " | " + script.Failure());
        },
        testdemo::kDemoGameSeconds);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(run.output, "status 0: context | no context | open | context");
}

}  // namespace
