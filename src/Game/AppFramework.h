// What the game hands the application above it: the object that the frame loop
// drives (the game's CFramework) and the title of its window. The game implements the
// object; the executable, or a test, installs its maker (AppSetFrameworkMaker,
// ApplicationLayer/Win32/AppMain.h) before it calls WinMain.
#pragma once

class AppFramework {
public:
    virtual ~AppFramework() = default;
    // Brings the game side up before the first frame; the loop does not test the result.
    virtual bool Initialize() = 0;
    // Tears the game side down after the last frame.
    virtual void Finalize() = 0;
    // The start of a frame's work, before the pad update and the task walk.
    virtual void BeginFrame() = 0;
    virtual void PadUpdate() = 0;
    // False ends the loop after this pass.
    virtual bool KeepRunning() = 0;
};

// Builds the object in memory of the installed size (16-byte aligned).
using AppFrameworkMaker = AppFramework* (*)(void* memory);

// The window title; also the name of the single-instance mutex.
inline constexpr char16_t kAppTitle[] = u"Velmora: Ashen Lanterns";
