// The loading of a character's picture and the textures it is drawn with. A texture
// picture (load kind 0) reads its container through the file service; the completion
// keeps copies of the body image and of the face sheet in the picture, so every later
// slot and face change builds its textures from memory. An animated picture (load kind
// 2) loads its container with the container loader and plays it as a picture
// animation. The per-frame load pass of the character pools polls the loads and builds
// the slots. Main thread only.
#pragma once

#include "Game/scene/AdvChara.h"

// Starts the load for the picture's load kind (0 textures, 2 animation; others nothing).
void advCharaPictureStartLoad(AdvCharaPicture* picture);
// Starts the file read of a texture picture.
void advCharaPictureLoadTextures(AdvCharaPicture* picture);
// True when nothing of the picture is loading any more.
bool advCharaPictureIsLoadDone(AdvCharaPicture* picture);
// False while the picture's read is busy; true once done (the slot's body, or face,
// texture rebuilt when the picture holds the data for it).
bool advDataCharaBuildBody(AdvCharaSlotBlock* slot, AdvCharaPicture* picture);
bool advDataCharaBuildFace(AdvCharaSlotBlock* slot, AdvCharaPicture* picture);
// Completes a slot whose picture had pending bits once its textures are ready.
void advDataCharaFinishPicture(AdvCharaSlotBlock* slot, AdvCharaPicture* picture);
// True once a slot texture will change no more: none, ready, or refused by the device.
// A refused one never becomes ready: it is released and the slot draws nothing there.
bool advDataCharaSettleTexture(GptTexture** texture);
// Releases the textures, the read and the copies of a texture picture.
void advCharaPictureReleaseTextures(AdvCharaPicture* picture);
// Starts the container load of an animated picture.
void advDataCharaExecLoadMA(AdvCharaPicture* picture);
// False while the container is not complete; true otherwise (the animation made once).
bool advDataCharaCheckLoadMA(AdvCharaPicture* picture);
// Destroys the animation and releases its container.
void advCharaPictureReleaseMA(AdvCharaPicture* picture);
