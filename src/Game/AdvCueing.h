// The resume of a saved state. Once the novel process has reloaded a snapshot's script
// and compiled its pages, the batch runner hands every frame to this step machine while
// a load snapshot exists: behind the engine's reserved blackout layer it skips to the
// saved page, rebuilds the pictures, the characters and the rest of the scene over
// several frames, replays the saved page's set-up and fades the screen back in.
#pragma once

#include <cstdint>

// The steps, one a frame at the least (more while loads or fades run).
enum : uint32_t {
    kAdvCueingSkip = 0,        // cover the screen, skip to the saved page
    kAdvCueingPictures = 1,    // restore pictures 0 and 1, wait for them
    kAdvCueingCharas = 2,      // rebuild one character a frame, last saved slot first
    kAdvCueingRest = 3,        // the rest of the scene, in a fixed order
    kAdvCueingReplay = 4,      // sounds, the saved page's set-up, start the fade-in
    kAdvCueingFadeIn = 5,      // wait for the reserved layer's fade
    kAdvCueingFinish = 6,      // the process plays again; the snapshot goes
};

// Character states a snapshot holds.
constexpr uint32_t kAdvCueingCharaSlots = 8;

// One step: -1 when no load snapshot exists (the runner then plays as usual), else 0
// (the page does not play this frame).
int32_t cueing();
// Skips from the current page to the saved one: true once there (every skipped page
// ends and is marked read). A saved page past the scene's last one prints a line, drops
// the snapshot, makes the scene's first page current and uncovers the screen; false.
bool advCueingExecCueing();
// Rebuilds one character from a saved character state (248 bytes at `state`, inside
// the load snapshot): its record, its picture, its look and place. False, and the
// character left out, when its record or picture cannot be had.
bool advCueingReturnChara(const uint8_t* state);
