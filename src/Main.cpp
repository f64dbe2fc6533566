// The Linux executable. The process entry of the game is WinMain, as on its original
// platform; main installs the game's application object and hands WinMain the
// arguments as one command line.
#include <string>

#include "ApplicationLayer/Win32/AppMain.h"
#include "Game/AppFramework.h"
#include "Game/Framework.h"
#include "platform/win32/Win32Resource.h"
#include "platform/win32/Win32Window.h"

int main(int argc, char** argv) {
    std::string commandLine;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) commandLine += ' ';
        commandLine += argv[i];
    }
    AppSetFrameworkMaker(sizeof(CFramework), CFramework::Make);
    // The module handle is what finds the executable's resources (the shaders, the icon).
    return WinMain(GetModuleHandleW(nullptr), nullptr, commandLine.data(), SW_SHOWDEFAULT);
}
