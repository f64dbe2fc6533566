// The game's application object, which the frame loop drives: it brings up the pad
// state and the primitive renderer, starts the first task and tears the game side
// down at the end.
#pragma once

#include "Game/AppFramework.h"

class CFramework final : public AppFramework {
public:
    // Builds a CFramework in memory of sizeof(CFramework) bytes; AppMain's maker.
    static AppFramework* Make(void* memory);

    bool Initialize() override;
    void Finalize() override;
    void BeginFrame() override;
    void PadUpdate() override;
    bool KeepRunning() override;
};
