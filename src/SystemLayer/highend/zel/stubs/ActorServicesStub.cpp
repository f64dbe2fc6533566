#include "SystemLayer/highend/zel/stubs/ActorServicesStub.h"

#include <cstring>

#include "SystemLayer/highend/zel/JointSystem.h"

namespace {
GameSpeed gSpeed = {1.0f, 1.0f, 1.0f, 0, 0, 1.0f};
}  // namespace

GameSpeed* GetGameSpeed() { return &gSpeed; }

void InitGameSpeed(float limit) { gSpeed = {1.0f, 1.0f, 1.0f, 0, 0, limit}; }

void UpdateGameSpeed() {}

void InitSoundEmitters(int32_t, int32_t) {}
void ShutdownSoundEmitters() {}
void ApplyCueGroupVolumes() {}
int32_t GetEmitterCapacity() { return 0; }
SoundEmitter* GetEmitterAt(int32_t) { return nullptr; }
void RemoveEmitterAt(int32_t) {}
uint32_t GetEmitterHandle(const SoundEmitter*) { return 0; }
void FollowEmitterJoint(SoundEmitter*) {}
void UpdateActorSoundEmitters() {}

void LumenreelInitSystem() {}
void LumenreelShutdownSystem() {}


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
