// The demo game as a player starts it, for the suites that check what it shows: the
// game's WinMain on the demo's working folder, with a fresh cloud folder in the
// sandbox whose settings ask for a 1920x1080 window (and hold whatever more settings
// a suite gives), and a hook called at the end of every frame.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "ApplicationLayer/Win32/AppMain.h"
#include "Game/AppFramework.h"
#include "Game/Framework.h"
#include "platform/win32/Win32Resource.h"
#include "platform/win32/Win32Window.h"
#include "support/ChildProcess.h"
#include "support/DemoScript.h"
#include "support/PackFixtures.h"

namespace velmora::test {

// WinMain's status, or -1 when the working folder is missing. Run it in a child
// process (support/ChildProcess.h).
inline int RunDemoGame(const char* demoFolder, const testpack::TempFolder& sandbox,
                       AppFrameEndHook hook, const std::string& moreSettings = "") {
#ifdef VELMORA_CHILD_LEAK_CHECK
    // What the game leaves at exit is the business of its modules' suites.
    __lsan_disable();
#endif
    if (chdir(demoFolder) != 0) return -1;
    const std::string cloud = sandbox / "cloud";
    setenv("XDG_RUNTIME_DIR", sandbox.path().c_str(), 1);
    setenv("XDG_DATA_HOME", sandbox.path().c_str(), 1);
    setenv("VELMORA_CLOUD_DIR", cloud.c_str(), 1);
    std::filesystem::create_directories(cloud);
    testpack::WriteFile(cloud + "/VelmoraMiro.ini",
                        testpack::Bytes("[GRAPHICS]\nFullScreen=0\nWidth=1920\nHeight=1080\n" +
                                        moreSettings));
    AppSetFrameworkMaker(sizeof(CFramework), CFramework::Make);
    AppSetFrameEndHook(hook);
    char commandLine[] = "";
    return WinMain(GetModuleHandleW(nullptr), nullptr, commandLine, SW_SHOWDEFAULT);
}

}  // namespace velmora::test

namespace testdemo {

// The frame-end hook RunGame gives the game: until the logo part runs it answers a
// first start's questions as a play script's `boot` does, then the suite's hook.
inline AppFrameEndHook& SuiteFrameEnd() {
    static AppFrameEndHook hook = nullptr;
    return hook;
}
inline void BootThenSuiteFrameEnd() {
    static velmora::test::ConfYes yes;
    static bool booted = false;
    if (!booted) {
        yes.Frame();
        booted = yes.count >= 2 || velmora::test::DemoTaskAlive("PartLogo");
    }
    if (SuiteFrameEnd() != nullptr) SuiteFrameEnd()();
}

// The bound of one game's run in a child process: far above what a game takes on a
// quiet machine, so that a loaded one, which stretches every frame, still plays its
// script to the end (the longest, the play-through's first start, takes some three
// minutes with the sanitizers on a quiet machine and four to eight on a busy one); a
// game that hangs is still ended.
constexpr int kDemoGameSeconds = 900;

// The game run in a child process; the child's text is "status <WinMain's status> "
// followed by what report answers once the game has ended. The first start's
// questions are answered "yes".
inline testchild::Result RunGame(const testpack::TempFolder& sandbox, const char* demoFolder, AppFrameEndHook hook,
                                 const std::function<std::string()>& report, int seconds = kDemoGameSeconds) {
    return testchild::Run(
        [&]() -> std::string {
            SuiteFrameEnd() = hook;
            const int status = velmora::test::RunDemoGame(demoFolder, sandbox, BootThenSuiteFrameEnd);
            if (status == -1) return "no demo folder";
            return "status " + std::to_string(status) + " " + report();
        },
        seconds);
}

// The game run in a child process with a play script (its shots go into the
// sandbox unless it names a folder of its own); the child's text is "status
// <WinMain's status> " followed by what report answers, then " | " and the script's
// failure when a line failed. inChild, when given, runs in the child before the game.
inline testchild::Result PlayGame(const testpack::TempFolder& sandbox, const char* demoFolder,
                                  velmora::test::DemoScript& script,
                                  const std::function<std::string()>& report, int seconds = kDemoGameSeconds,
                                  const std::function<void()>& inChild = {}) {
    if (script.ShotFolder().empty()) script.SetShotFolder(sandbox.path().string());
    return testchild::Run(
        [&]() -> std::string {
            if (inChild) inChild();
            velmora::test::DemoScriptInstall(&script);
            const int status =
                velmora::test::RunDemoGame(demoFolder, sandbox, velmora::test::DemoScriptFrameEnd);
            if (status == -1) return "no demo folder";
            std::string text = "status " + std::to_string(status) + " " + report();
            if (!script.Failure().empty()) text += " | " + script.Failure();
            return text;
        },
        seconds);
}

// PlayGame with SDL's disk audio driver writing what the game mixes into the file.
inline testchild::Result PlayGameHeard(const testpack::TempFolder& sandbox, const char* demoFolder,
                                       velmora::test::DemoScript& script, const std::string& audio,
                                       const std::function<std::string()>& report,
                                       int seconds = kDemoGameSeconds) {
    return PlayGame(sandbox, demoFolder, script, report, seconds, [&audio] {
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", audio.c_str(), 1);
    });
}

// The samples the disk driver wrote: interleaved stereo floats.
inline std::vector<float> ReadHeard(const std::string& path) {
    const std::vector<uint8_t> bytes = testpack::ReadFile(path);
    std::vector<float> samples(bytes.size() / 4);
    if (!samples.empty()) std::memcpy(samples.data(), bytes.data(), samples.size() * 4);
    return samples;
}

}  // namespace testdemo
