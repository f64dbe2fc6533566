// The look resources of the window system: the sixteen window texture slots, the 32
// skins that give window types 4 and up their frame, the inline icons of the mark-up,
// the text palette's getters and the per-type colour, margins and scroll-bar width,
// with the system styles that start-up installs once on top of them. Rectangles are
// given in texels (x, y, w, h) and stored normalised by the texture they come from;
// out-of-range skin, slot and icon numbers are refused quietly.
#pragma once

#include <cstdint>

#include "SystemLayer/highend/zel/window/WindowSystem.h"

constexpr uint32_t kWndIconIdMax = kWndIconCount - 1;

// True when the texture's size is known and it has a name: a texture that can be drawn
// textured and normalised by.
bool wndTextureUsable(const GptTexture* texture);

// Starts loading a texture file from the archive into window texture slot `slot`
// unless the slot already holds a texture; the handle is stored at once.
void wndLoadTexture(int32_t slot, int32_t archive, const char* path);
// The texture of slot 0..15, or null.
GptTexture* wndTextureSlot(int32_t slot);

// Skin s (0..31) is window type s + 4; null for other s.
WindowSkin* wndSkinOf(uint32_t s);
// The skin of a window type 4 and up, null for the built-in types.
WindowSkin* wndSkinOfType(uint32_t type);

// The frame texture := the texture of window slot `slot` (none for a negative slot);
// the label is not used.
void wndSkinSetFrameTexture(uint32_t s, int32_t slot, const char* label);
void wndSkinSetTint(uint32_t s, uint32_t value);
void wndSkinSetPattern(uint32_t s, uint32_t on, uint32_t slot);
// 0: the border under the text; 1: over the list rows; else no border.
void wndSkinSetBorderLayer(uint32_t s, uint32_t value);
void wndSkinSetCursorCallback(uint32_t s, WindowCursorCallback callback);
// Corner 0..3 (top-left, top-right, bottom-right, bottom-left) from a texel rectangle;
// false, storing nothing, without a frame texture of known size.
bool wndSkinSetCorner(uint32_t s, uint32_t part, float x, float y, float w, float h);
// The four edges and the centre between the corners.
void wndSkinDeriveEdges(uint32_t s);
void wndSkinDeriveCentre(uint32_t s);
// The corner sizes in pixels that the skin drawers use.
void wndSkinSetMargins(uint32_t s, float left, float top, float right, float bottom);
// As the frame texture; the word is ignored.
void wndSkinSetScrollTexture(uint32_t s, int32_t slot, uint32_t word);
// Scroll-bar pieces, normalised by the scroll texture; false without one.
bool wndSkinSetUpArrow(uint32_t s, uint32_t part, float x, float y, float w, float h);
bool wndSkinSetDownArrow(uint32_t s, uint32_t part, float x, float y, float w, float h);
// Part 0 the track, 1 the knob.
bool wndSkinSetTrackOrKnob(uint32_t s, uint32_t part, float x, float y, float w, float h);
void wndSkinSetUpSize(uint32_t s, float w, float h);
void wndSkinSetDownSize(uint32_t s, float w, float h);
void wndSkinSetScrollOffset(uint32_t s, float x, float y);
// Type attributes of type s + 4. The type margins are also copied into the skin's
// margins; a negative scroll-bar width is stored as 0.
void wndSkinSetTypeMargins(uint32_t s, float left, float top, float right, float bottom);
void wndSkinSetTypeColor(uint32_t s, float red, float green, float blue, float alpha);
void wndSkinSetScrollBarWidth(uint32_t s, float width);

// Icon `id` (0..511) := the texture of window slot `slot` (none for a negative slot)
// and, when that texture's size is known, the texel rectangle and its drawn size.
void wndSetIcon(uint32_t id, int32_t slot, float x, float y, float w, float h);
// Icon `id`, or null above 511.
WindowIcon* wndIconOf(uint32_t id);

// What wndGetIconInfo answers.
struct WindowIconInfo {
    float width, height;
    GptTexture* texture;
    float left, top, right, bottom;
};
// True with the icon's size, texture and rectangle; false above 511.
bool wndGetIconInfo(uint32_t id, WindowIconInfo* out);

// Palette entry n's top or bottom colour into the non-null outputs; false above 63.
bool wndGetPaletteTop(uint32_t n, float* red, float* green, float* blue, float* alpha);
bool wndGetPaletteBottom(uint32_t n, float* red, float* green, float* blue, float* alpha);

// The game's system styles: palette entries and text-object colour slots, skins 0 and
// 1 on the common layout texture of slot 0, the icon table on slot 1.
void wndSetupSystemStyles();
