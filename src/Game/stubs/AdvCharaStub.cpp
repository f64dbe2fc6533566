/*
 * Gives a character a draw task that lowers the pass counters of its current and incoming picture
 * slots on each step message. advCharaDrawRegister stores the task in the record and passes the
 * record's address as user data, so the record must stay alive as long as the task does.
 */
#include "Game/stubs/AdvCharaStub.h"

#include <cstring>

#include "ApplicationLayer/Win32/stubs/DebugPrintStub.h"
#include "Game/AdvEngine.h"
#include "Game/scene/AdvCamera.h"
#include "Game/stubs/AdvPresentationStub.h"

// The stand-in's draw hook draws nothing; it only runs the face pass once a frame, so
// a character's incoming picture is still swapped in.
uint32_t DrawHookProc(TaskManager*, uint32_t message, Task* task) {
    if (message == kTaskMsgStep)
        advDataCharaFacePassTick(reinterpret_cast<AdvCharaRecord*>(GetTaskUserData(task)));
    return kTaskStepWalkChildren;
}

void advCharaDrawRegister(AdvCharaRecord* chara, uint32_t, int32_t priority) {
    AdvStubCall("advCharaDrawRegister");
    if (!chara || !gTaskSystem.workRoot) return;
    // Both old hooks are killed before a new one is made; a leftover task would tick the same
    // counters a second time each frame.
    if (chara->previousDrawHook) KillTask(chara->previousDrawHook);
    chara->previousDrawHook = nullptr;
    if (chara->drawHook) KillTask(chara->drawHook);
    chara->drawHook = CreateTask(gTaskSystem.workRoot, 0, "AdvChara-Draw", 0, priority,
                                 DrawHookProc, reinterpret_cast<uintptr_t>(chara));
}

void advDataCharaFacePassTick(AdvCharaRecord* chara) {
    if (!chara) return;
    const bool facePass = advEngineGetCharaFaceFlag() != 0;
    for (bool incoming : {false, true}) {
        const int32_t slot =
            incoming ? advDataCharaGetNextSlot(chara) : advDataCharaGetCurSlot(chara);
        // A negative slot means there is none and must not index slotBlock; a slot without a
        // picture keeps its counter.
        if (slot < 0 || !advDataCharaGetSlotPicture(chara, incoming)) continue;
        int32_t& counter = chara->slotBlock[slot].passCounter;
        // With the face pass on, a counter of 2 goes to 1, then 0, and stays there. With it off, 2
        // drops straight to 0.
        if (facePass && counter > 0)
            --counter;
        else if (!facePass)
            counter = 0;
    }
}

void advCharaPictureApplyAnimSelection(AdvCharaPicture*, const AdvCharaAnimSelection*) {
    AdvStubCall("advCharaPictureApplyAnimSelection");
}
