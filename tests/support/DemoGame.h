// The game as a player starts it, for the demo's picture tests: WinMain runs on the
// demo's working folder in a child process, with a fresh cloud folder whose settings ask
// for a 1920x1080 window, and a frame-end hook that reads frames and ends the game.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include "ApplicationLayer/Win32/AppFramework.h"
#include "ApplicationLayer/Win32/AppMain.h"
#include "Game/Framework.h"
#include "platform/win32/Win32Resource.h"
#include "platform/win32/Win32Window.h"
#include "support/ChildProcess.h"
#include "support/PackFixtures.h"

namespace testdemo {

// The child's result; its text is "status <WinMain's status> " followed by what report
// answers once the game has ended.
inline testchild::Result RunGame(const testpack::TempFolder& sandbox, const char* demoFolder, AppFrameEndHook hook,
                                 const std::function<std::string()>& report, int seconds = 240) {
    const std::string cloud = sandbox / "cloud";
    return testchild::Run(
        [&]() -> std::string {
#ifdef VELMORA_CHILD_LEAK_CHECK
            // What the game leaves at exit is the business of its modules' suites.
            __lsan_disable();
#endif
            if (chdir(demoFolder) != 0) return "no demo folder";
            setenv("XDG_RUNTIME_DIR", sandbox.path().c_str(), 1);
            setenv("XDG_DATA_HOME", sandbox.path().c_str(), 1);
            setenv("VELMORA_CLOUD_DIR", cloud.c_str(), 1);
            std::filesystem::create_directories(cloud);
            testpack::WriteFile(cloud + "/VelmoraMiro.ini",
                                testpack::Bytes("[GRAPHICS]\nFullScreen=0\nWidth=1920\nHeight=1080\n"));
            AppSetFrameworkMaker(sizeof(CFramework), CFramework::Make);
            AppSetFrameEndHook(hook);
            char commandLine[] = "";
            const int status = WinMain(GetModuleHandleW(nullptr), nullptr, commandLine, SW_SHOWDEFAULT);
            return "status " + std::to_string(status) + " " + report();
        },
        seconds);
}

}  // namespace testdemo
