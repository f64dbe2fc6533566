// Stand-in for the novel engine's core until it lands.
#pragma once

// Starts the novel engine's runtime on the game side.
void AdvGameInit();

// The save images and configuration bytes the save layer reads, until the novel
// engine's records land: images of this game's sizes, the configuration block at
// byte 52 of the system image holding the engine's defaults (music 30, sound
// effects 50, voice 100, movie 50).
#include <cstddef>
#include <cstdint>

constexpr uint32_t kStubGameDataSize = 35620;
constexpr uint32_t kStubSystemDataSize = 797572;
constexpr size_t kStubConfigOffset = 52;

// The game save image and its size (size may be null); null without an image.
uint8_t* advSaveGetGameData(uint32_t* size);
uint8_t* advSaveGetSystemData(uint32_t* size);
// Takes a loaded file into the image: false, and the image unchanged, unless the
// size is the image's.
bool advSaveAcceptGameData(const uint8_t* bytes, uint32_t size);
bool advSaveAcceptSystemData(const uint8_t* bytes, uint32_t size);
// Configuration bytes 0 (music), 1 (sound effects), 2 (voice) and 3 (movie) of
// the system image, 0..100; 0 without an image.
uint8_t advConfigGetBgmVolume();
uint8_t advConfigGetSeVolume();
uint8_t advConfigGetVoiceVolume();
uint8_t advConfigGetMovieVolume();

// Test hooks: both images made anew (the defaults in the configuration block), or
// dropped (the getters answer null).
void StubSaveImagesReset();
void StubSaveImagesDrop();
