// The game's one audio device: the mixing engine and its mastering voice, made once
// here and handed to the sound engine and to the movie sound, so that everything
// the game plays goes out through one device (and one capture under SDL's disk
// driver). The engine mixes on SDL's audio thread.
#pragma once

#include <FAudio.h>

#include <cstdint>

// The output format: two channels at 48000 Hz, whatever the device prefers (SDL
// converts), so that what is mixed is the same on every machine.
constexpr uint32_t kAudioOutputChannels = 2;
constexpr uint32_t kAudioOutputSampleRate = 48000;

// Creates the engine and its mastering voice on the default device; true when both
// exist (also when they already did). A failure leaves nothing behind, and a later
// call tries again.
bool AudioOutputOpen();
// The engine and its mastering voice; null until AudioOutputOpen succeeded.
FAudio* AudioOutputEngine();
FAudioMasteringVoice* AudioOutputMasteringVoice();
// Paces the mixing by a clock in milliseconds (the play scripts' fixed frame clock):
// from this call on, the engine mixes each hundredth of a second of sound only once the
// clock has passed it, so that what is heard and everything timed by the sound (voice
// positions, lip-sync) keeps step with the game's frames on a machine too slow for real
// time. The clock is read on the audio thread. A stalled clock holds a hundredth for at
// most one second of real time, so that closing the device never waits on a game that
// has stopped. Null ends the pacing.
using AudioOutputClock = uint32_t (*)();
void AudioOutputFollowClock(AudioOutputClock clock);
// Destroys the mastering voice and releases the engine (test teardown and the
// benchmark; the game keeps its device until the process ends).
void AudioOutputClose();
