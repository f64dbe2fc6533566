#include "platform/audio/AudioOutput.h"

#include <FAudio.h>

#include <mutex>

namespace {

std::mutex gLock;
FAudio* gEngine = nullptr;
FAudioMasteringVoice* gMaster = nullptr;

}  // namespace

bool AudioOutputOpen() {
    std::lock_guard<std::mutex> hold(gLock);
    if (gEngine != nullptr) return true;
    FAudio* engine = nullptr;
    if (FAudioCreate(&engine, 0, FAUDIO_DEFAULT_PROCESSOR) != 0 || engine == nullptr) return false;
    FAudioMasteringVoice* master = nullptr;
    if (FAudio_CreateMasteringVoice(engine, &master, kAudioOutputChannels, kAudioOutputSampleRate,
                                    0, 0, nullptr) != 0 ||
        master == nullptr) {
        FAudio_Release(engine);
        return false;
    }
    gEngine = engine;
    gMaster = master;
    return true;
}

FAudio* AudioOutputEngine() {
    std::lock_guard<std::mutex> hold(gLock);
    return gEngine;
}

FAudioMasteringVoice* AudioOutputMasteringVoice() {
    std::lock_guard<std::mutex> hold(gLock);
    return gMaster;
}

void AudioOutputClose() {
    std::lock_guard<std::mutex> hold(gLock);
    if (gMaster != nullptr) FAudioVoice_DestroyVoice(gMaster);
    if (gEngine != nullptr) FAudio_Release(gEngine);
    gMaster = nullptr;
    gEngine = nullptr;
}
