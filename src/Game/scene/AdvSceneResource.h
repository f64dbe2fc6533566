// The scene's parts textures: one task "Resource" keeps an array of texture slots
// (ADV_GLOBAL_TEXTURE) that the game fills when a story starts or resumes, and every
// in-scene drawer (talk windows, mode icon, choice menu, backlog, in-game menu) asks for
// a slot by number. Loads are asynchronous: a drawer draws nothing from a slot until its
// texture is ready.
#pragma once

#include <cstdint>

#include "SystemLayer/highend/zel/TaskManager.h"

struct GptTexture;

// Slots the game fills; slot 0 stays empty.
enum : uint32_t {
    kAdvTextureIcon = 1,  // "/ADV/PARTS/ICON.tid": the mode icon and its darkening frame
    kAdvTextureTalk = 2,  // "/ADV/PARTS/TALK.tid": talk panels, page icons, the backlog
    kAdvTextureMenu = 3,  // "/ADV/PARTS/MENU.tid": the in-game menu
    kAdvTextureSlotCount = 4,
};
constexpr int32_t kAdvPartsArchive = 2;

// The "Resource" task under the parent (the "gtfWork" root when null), unless one
// exists: then that one.
Task* advResourceCreate(Task* parent, uint32_t id);
// Allocates and clears *count slots unless the array exists; false without a task, a
// count or memory.
bool advResourceAllocSlots(const uint32_t* count);
// Starts loading a TID texture into an empty slot; a filled slot is left alone. False
// when the slot is out of range or the load could not start.
bool advResourceLoadSlot(uint32_t slot, int32_t archive, const char* path);
// The slot's texture, or null (no task, no array, out of range, empty).
GptTexture* advResourceGetTexture(uint32_t slot);
// Four slots, 1 to 3 loaded from archive 2. Calling it again loads nothing new.
bool advResourceLoadParts();
