#include "SystemLayer/highend/zel/stubs/ActorServicesStub.h"

#include <cstring>

#include "SystemLayer/highend/zel/JointSystem.h"

void LumenreelInitSystem() {}
void LumenreelShutdownSystem() {}

bool MA_InitShaders() { return true; }


int32_t TextSystemInit(TextSystem*) { return 1; }

int32_t LumenreelFrameUpdater(int32_t, JointController*, const Matrix44*, JointLayer*) { return kUpdaterKeep; }

const char* GetPlayingAnimationName(JointController* controller) {
    if (controller == nullptr || controller->type != kJointControllerUpdater ||
        controller->callback.Updater() != LumenreelFrameUpdater)
        return nullptr;
    const LumenreelPlayback* playback = GetControllerPayload<LumenreelPlayback>(controller);
    if (std::memchr(playback->animationName, 0, sizeof playback->animationName) == nullptr ||
        playback->animationName[0] == '\0')
        return nullptr;
    return playback->animationName;
}
