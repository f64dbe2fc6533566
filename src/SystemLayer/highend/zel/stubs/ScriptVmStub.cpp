#include "SystemLayer/highend/zel/stubs/ScriptVmStub.h"

#include <cstdio>
#include <map>

#include "ApplicationLayer/Win32/stubs/StubLog.h"
#include "SystemLayer/highend/zel/JointSystem.h"

namespace {

// The image of each thread started, by its index.
std::map<int32_t, const uint8_t*>& ThreadImages() {
    static auto* images = new std::map<int32_t, const uint8_t*>;
    return *images;
}

// True when the VM would set a thread at the label: format letter 'L' and the export.
bool CanStartAt(const Stcm2Image& image, const char* label) {
    Stcm2Header header;
    return label != nullptr && ReadStcm2Header(image, &header) == Stcm2Fault::None &&
           header.format == kStcm2ThreadFormat && FindScriptExport(image, label) != nullptr;
}

}  // namespace

Stcm2Vm* GetScriptVm() {
    return nullptr;
}

int32_t SpawnScriptThread(Stcm2Vm*, const Stcm2Image& image, const char* label, int32_t group,
                          int32_t) {
    char line[128];
    std::snprintf(line, sizeof line, "SpawnScriptThread %s", label == nullptr ? "" : label);
    if (StubCall(line) || !CanStartAt(image, label)) return -1;
    // Index 0 is never a thread's, as in the VM's ring of free indices.
    for (int32_t index = 1; index < GetJointCount(); ++index) {
        if (IsJointLive(index)) continue;
        if (ActorCreateJoint(index, group) < 0) return -1;
        ThreadImages()[index] = image.bytes;
        return index;
    }
    return -1;
}

int32_t KillScriptGroup(Stcm2Vm*, int32_t group) {
    StubCall("KillScriptGroup");
    int32_t killed = 0;
    for (int32_t index = 1; index < GetJointCount(); ++index) {
        if (!IsJointLive(index) || GetJointGroup(index) != group) continue;
        ActorDestroyJoint(index);
        ThreadImages().erase(index);
        ++killed;
    }
    return killed;
}

int32_t KillScriptFileThreads(Stcm2Vm*, const uint8_t* imageBytes) {
    StubCall("KillScriptFileThreads");
    int32_t killed = 0;
    for (auto it = ThreadImages().begin(); it != ThreadImages().end();) {
        if (imageBytes == nullptr || it->second != imageBytes) {
            ++it;
            continue;
        }
        if (IsJointLive(it->first)) {
            ActorDestroyJoint(it->first);
            ++killed;
        }
        it = ThreadImages().erase(it);
    }
    return killed;
}

bool IsScriptGroupIdle(Stcm2Vm*, int32_t group) {
    return CountGroupJoints(group) == 0;
}

void StubResetScriptVm() {
    ThreadImages().clear();
}
