#include "Game/Framework.h"

#include <new>

#include "DeviceLayer/MkPad.h"
#include "Game/GameStarter.h"
#include "SystemLayer/highend/loader/DataBaseCore.h"
#include "SystemLayer/highend/zel/ActorModule.h"
#include "SystemLayer/highend/zel/LumenreelLoader.h"
#include "SystemLayer/highend/zel/MkPrim.h"
#include "SystemLayer/highend/zel/TaskManager.h"
#include "SystemLayer/highend/zel/window/KeyGuide.h"

AppFramework* CFramework::Make(void* memory) {
    return new (memory) CFramework();
}

bool CFramework::Initialize() {
    MkPadInitialize();
    gptInit(1920, 1080);
    CreateTask(gTaskSystem.workRoot, 0, "GameStarter", 0, 0, GameStarter, 0);
    return true;
}

void CFramework::Finalize() {
    // A player who quits during start-up leaves the archive thread at work; it must be
    // gone before the services it calls are torn down.
    StopArchiveThread();
    dbCoreDestroy();
    KeyGuideDestroy();
    ShutdownActorModule();
    lrlShutdown();  // after the joints: the frame-animation works they played go with it
    MkPadFinalize();
}

void CFramework::BeginFrame() {
    PrimBeginFrame();
}

void CFramework::PadUpdate() {
    MkPadUpdate(60.0f, 0);
}

bool CFramework::KeepRunning() {
    return true;
}
