/*
 * Owns the process's single FAudio engine and mastering voice, both guarded by one mutex. An
 * optional clock paces the mixing: the engine procedure runs on the audio thread, so it takes no
 * lock and reads the pacing state through atomics. Opening and setting the clock may come in
 * either order, as each installs the procedure if the other has already happened.
 */
#include "platform/audio/AudioOutput.h"

#include <FAudio.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

namespace {

std::mutex gLock;
FAudio* gEngine = nullptr;
FAudioMasteringVoice* gMaster = nullptr;

// The engine renders in quanta of a hundredth of a second (it is made without the
// 1024-frame quantum flag).
constexpr uint32_t kQuantumMs = 10;
constexpr auto kLongestHold = std::chrono::seconds(1);

// Pacing: the clock, its reading when the pacing began, and the milliseconds mixed since.
std::atomic<AudioOutputClock> gPaceClock{nullptr};
std::atomic<uint32_t> gPaceBase{0};
std::atomic<uint32_t> gPaceMixed{0};

void FAUDIOCALL PacedEngine(FAudioEngineCallEXT mix, FAudio* audio, float* output, void*) {
    if (const AudioOutputClock clock = gPaceClock.load()) {
        const uint32_t due = gPaceMixed.load() + kQuantumMs;
        const auto until = std::chrono::steady_clock::now() + kLongestHold;
        // The unsigned difference stays right when the clock wraps: base 0xFFFFFFFB and reading 5
        // give 10 elapsed, enough for the first quantum.
        while (clock() - gPaceBase.load() < due && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // Advances even when the hold timed out, so each quantum is counted once.
        gPaceMixed.store(due);
    }
    mix(audio, output);
}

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
    // Published only when both exist, so the engine pointer alone tells whether the device is
    // open.
    gEngine = engine;
    gMaster = master;
    if (gPaceClock.load() != nullptr) FAudio_SetEngineProcedureEXT(engine, PacedEngine, nullptr);
    return true;
}

void AudioOutputFollowClock(AudioOutputClock clock) {
    std::lock_guard<std::mutex> hold(gLock);
    if (clock != nullptr) {
        gPaceBase.store(clock());
        gPaceMixed.store(0);
    }
    // Stored after the base, so a callback that loads the new clock doesn't measure it from an
    // older base.
    gPaceClock.store(clock);
    if (gEngine != nullptr) FAudio_SetEngineProcedureEXT(gEngine, clock ? PacedEngine : nullptr, nullptr);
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
    // The voice belongs to the engine and must go first.
    if (gMaster != nullptr) FAudioVoice_DestroyVoice(gMaster);
    if (gEngine != nullptr) FAudio_Release(gEngine);
    gMaster = nullptr;
    gEngine = nullptr;
}
