// The game as a player first starts it, for the demo's screenshot suites: WinMain on
// the demo's working folder, in the calling (child) process, with a fresh cloud folder
// under the sandbox whose settings ask for a 1920x1080 window, and a frame-end hook.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "ApplicationLayer/Win32/AppFramework.h"
#include "ApplicationLayer/Win32/AppMain.h"
#include "Game/Framework.h"
#include "platform/win32/Win32Resource.h"
#include "platform/win32/Win32Window.h"
#include "support/PackFixtures.h"

namespace velmora::test {

// WinMain's status, or -1 when the demo folder is missing.
inline int RunDemoGame(const char* demoFolder, const std::filesystem::path& sandbox, void (*frameEnd)()) {
    if (chdir(demoFolder) != 0) return -1;
    const std::string cloud = sandbox / "cloud";
    setenv("XDG_RUNTIME_DIR", sandbox.c_str(), 1);
    setenv("XDG_DATA_HOME", sandbox.c_str(), 1);
    setenv("VELMORA_CLOUD_DIR", cloud.c_str(), 1);
    std::filesystem::create_directories(cloud);
    testpack::WriteFile(cloud + "/VelmoraMiro.ini",
                        testpack::Bytes("[GRAPHICS]\nFullScreen=0\nWidth=1920\nHeight=1080\n"));
    AppSetFrameworkMaker(sizeof(CFramework), CFramework::Make);
    AppSetFrameEndHook(frameEnd);
    char commandLine[] = "";
    return WinMain(GetModuleHandleW(nullptr), nullptr, commandLine, SW_SHOWDEFAULT);
}

}  // namespace velmora::test
