#include "ApplicationLayer/Win32/stubs/CharacterDemoStub.h"

#include "ApplicationLayer/Win32/stubs/DebugPrintStub.h"
#include "SystemLayer/highend/zel/window/WindowList.h"
#include "SystemLayer/highend/loader/Cl3Upload.h"
#include "SystemLayer/highend/zel/GameCore.h"
#include "SystemLayer/highend/zel/MkPrim.h"
#include "SystemLayer/highend/zel/TaskManager.h"
#include "SystemLayer/highend/zel/VectorMath.h"
#include "SystemLayer/highend/zel/lib/MA_Lib/MA_Draw.h"
#include "SystemLayer/highend/zel/lib/MA_Lib/MaInstance.h"

namespace {

// The demo's character: file 1 of the character pictures, in the game archive.
constexpr int32_t kGameArchive = 2;
constexpr const char* kCharacterPath = "/ADV/CHARA/1.CL3";
// Its place: the middle of the screen, its feet on the bottom edge, at its own size.
constexpr float kPlaceX = 960.0f;
constexpr float kPlaceY = 0.0f;  // the character's y channel; the bottom edge is added
constexpr float kScale = 1.0f;

struct CharacterDemo {
    Cl3LoadHandle* load = nullptr;
    MaInstance* instance = nullptr;
    Task* draw = nullptr;
    int shownFrames = 0;
};
CharacterDemo gDemo;

// One draw of the picture: an update, then the drawing queued with its transform.
uint32_t DrawProc(TaskManager*, uint32_t message, Task*) {
    if (message != kTaskMsgStep || gDemo.instance == nullptr) return 0;
    MA_Update(gDemo.instance);
    PrimSetViewMatrix(
        BuildTransformMatrix(kPlaceX, kPlaceY + wndScreenY(1.0f), 0.0f, 0.0f, 0.0f, 0.0f, kScale, kScale, kScale));
    if (MA_QueueDraw(gDemo.instance) == 1) ++gDemo.shownFrames;
    gptResetViewMatrix();
    return 0;
}

// Makes the instance from the container's main object once the load is complete.
void MakeInstance() {
    if (Cl3LoadIsComplete(gDemo.load) != 1) return;
    void* image = CL3_Load_GetBasePointer(gDemo.load);
    gDemo.instance = image != nullptr ? MA_PlayInit(image, 0) : nullptr;
    if (gDemo.instance == nullptr) {
        DebugPrint("CharaDemo: the picture %s could not be played\n", kCharacterPath);
        CL3_Load_Release(gDemo.load);
        gDemo.load = nullptr;
        return;
    }
    MA_SetAnimation(gDemo.instance, 0);
    gDemo.draw = RegisterDrawScreenTask("CharaDemo-Draw", 1, DrawProc, 0);
    DebugPrint("CharaDemo: the character appears\n");
}

void Release() {
    if (gDemo.draw != nullptr) KillTask(gDemo.draw);
    MA_Destroy(gDemo.instance);
    CL3_Load_Release(gDemo.load);
    gDemo = CharacterDemo{};
}

uint32_t CharacterDemoProc(TaskManager*, uint32_t message, Task*) {
    switch (message) {
        case kTaskMsgCreate:
            gDemo = CharacterDemo{};
            gDemo.load = CL3_Load(kGameArchive, kCharacterPath, 0);
            if (gDemo.load == nullptr) DebugPrint("CharaDemo: %s is missing\n", kCharacterPath);
            break;
        case kTaskMsgKill:
            Release();
            break;
        case kTaskMsgStep:
            if (gDemo.instance == nullptr && gDemo.load != nullptr) MakeInstance();
            break;
        default:
            break;
    }
    return 0;
}

}  // namespace

int CharacterDemoShownFrames() {
    return gDemo.shownFrames;
}

Task* CharacterDemoStart(Task* parent) {
    return CreateTask(parent, 0, "CharaDemo", 0, 0, CharacterDemoProc, 0);
}
