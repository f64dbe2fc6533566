// The application object that the frame loop drives. The game supplies it (its
// CFramework); the executable installs the game's maker before it calls WinMain, since
// the application floor cannot link the game floor above it.
#pragma once

#include <cstddef>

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

// Installs the maker and the object's size; AppMain allocates and builds the object
// after a successful start-up. Without a maker AppMain ends after start-up.
void AppSetFrameworkMaker(size_t size, AppFrameworkMaker maker);
