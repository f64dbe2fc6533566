// The window system's side of the font slots: queuing the start-up font loads,
// installing a loaded image into its slot with page textures and a cache buffer, the
// per-frame unlock and tick over every installed slot, and the release.
#pragma once

#include <cstddef>
#include <cstdint>

#include "SystemLayer/highend/zel/window/FontSlot.h"

struct FsoLoadRequest;

// Queues the load of a font file (file-service priority 2) for the slot; pages of
// twice the given size (0 meaning 512) and pageCount pages (0 meaning 3) once it is
// loaded. False when the file is missing or empty, memory runs out or nothing was
// queued.
bool LoadFontFile(int32_t slot, uint32_t pageWidth, uint32_t pageHeight, uint32_t pageCount,
                  int32_t volume, const char* path);
// The completion of that load: installs the image; 1 either way.
uint32_t LoadFontFileDone(void* buffer, FsoLoadRequest* request);

// Installs an image of size bytes into a slot. A rejected image still installs the
// slot, without glyphs. False only without a work area or for a slot past 0..10.
bool wndFontInstall(int32_t slot, void* image, size_t size, uint32_t pageWidth,
                    uint32_t pageHeight, uint32_t pageCount);
// Slot n, or null for n outside 0..10 or before the window system's start-up.
FontSlot* wndGetFontSlot(int32_t n);
void wndFontUnlockAll();
// Where a looked-up glyph lies: the page texture that holds its cell, the cell's
// normalised texture rectangle and its size in pixels.
struct FontGlyphCell {
    GptTexture* texture;
    float u0, v0, u1, v1;
    int32_t width, height;
};
// The cell of a glyph reference of the slot (FontSlot::GetGlyph); false when the cell
// cannot be located (no such entry, an evicted one, a page out of range).
bool wndFontGlyphCell(const FontSlot* slot, uint32_t code, int32_t reference, FontGlyphCell* cell);
void wndFontTick();
// Releases the slot's textures and cache; the installed image, for the caller to free.
void* wndFontRelease(int32_t slot);
