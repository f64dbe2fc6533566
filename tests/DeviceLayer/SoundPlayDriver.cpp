// A small program that plays as the game would: music BGM01 for one second, then
// the system sound "Decision" once, through the cue-sheet players, at the volume
// given as its argument. The sound suite runs it under SDL's disk driver and reads
// what was mixed. Run it in a folder that holds the sound fixture's data/.
#include <SDL2/SDL.h>

#include <cstdlib>

#include "DeviceLayer/AtomEx.h"
#include "DeviceLayer/XactCore.h"
#include "support/SoundFixtures.h"

namespace {

// Frames of engine work for about milliseconds of wall time.
void Frames(uint32_t milliseconds) {
    const uint32_t start = SDL_GetTicks();
    while (SDL_GetTicks() - start < milliseconds) {
        MD_tbxAtomEx_DoWork();
        SDL_Delay(10);
    }
}

}  // namespace

int main(int argc, char** argv) {
    const float volume = argc > 1 ? static_cast<float>(std::atof(argv[1])) : 1.0f;
    MD_tbxAtomEx_Initialize();
    XactCore* core = XactCoreInstance();
    if (core == nullptr || !core->InitSucceeded()) return 1;
    for (int frame = 0; frame < 100 && core->PreparedCount() != 2; ++frame) Frames(10);
    Frames(20);  // the frame that refuses, and one more

    AtomExPlayerRecord* music = MD_tbxAtomExPlayer_Create(nullptr, nullptr, 0);
    MD_tbxAtomExPlayer_SetFile(music, nullptr, "/bgm/BGM01.hca");
    music->volume = volume;
    MD_tbxAtomExPlayer_Start(music);
    if (music->Cue == nullptr) return 2;
    Frames(1000);
    MD_tbxAtomExPlayer_Stop(music);
    Frames(100);

    const std::vector<uint8_t> sheet = testsound::ListedCueSheet();
    AtomExAcbHandle* acb =
        MD_tbxAtomExAcb_LoadAcbData(sheet.data(), static_cast<int32_t>(sheet.size()), nullptr,
                                    nullptr, nullptr, 1);
    AtomExPlayerRecord* effect = MD_tbxAtomExPlayer_Create(nullptr, nullptr, 0);
    MD_tbxAtomExPlayer_SetCueId(effect, acb, 0, 1);
    effect->volume = volume;
    MD_tbxAtomExPlayer_Start(effect);
    if (effect->Cue == nullptr) return 3;
    for (int frame = 0; frame < 300 && MD_tbxAtomExPlayer_GetStatus(effect) != 0; ++frame)
        Frames(10);
    Frames(300);  // let the device write out what was mixed
    return 0;
}
