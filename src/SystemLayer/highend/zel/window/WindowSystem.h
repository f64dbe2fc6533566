// The window system's work area and start-up: every pool, table and clock of the
// system lives in one block (wndSystemWork) that the program allocates and hands over
// once, so that nothing after start-up allocates except the fonts. This module fills
// it with its defaults, keeps the input and sound hooks through which windows read the
// pad and play the system sounds, and answers the per-type tables by index.
#pragma once

#include <cstdint>

#include "SystemLayer/highend/zel/window/FontSlot.h"
#include "SystemLayer/highend/zel/window/WindowRecord.h"

class CLibAmasNamed;
struct GptTexture;

constexpr uint32_t kWndPoolSize = 96;          // window records of the pool
constexpr uint32_t kWndElementCount = 3072;    // glyph elements of the pool
constexpr uint32_t kWndTagCount = 32;          // entries of the mark-up tag table
constexpr uint32_t kWndTextureSlotCount = 16;
constexpr uint32_t kWndIconCount = 512;
constexpr uint32_t kWndBeltMaxSegments = 128;
constexpr float kWndOpenTicks = 9.0f;          // default open animation length
constexpr float kWndCloseTicks = 12.0f;        // default close animation length

// The start-up record, filled by the caller.
struct WindowSystemInit {
    void* work;                 // the work area
    uint32_t size;              // bytes available at work
    CLibAmasNamed* heap;        // named buffers of the system (belt cursor, font images)
    CLibAmasNamed* secondHeap;  // kept, not used
    float screenWidth, screenHeight;  // the virtual screen (1920 x 1080)
    uint8_t utf8;               // non-zero: window text is UTF-8 rather than Shift-JIS
};

// A tag handler: (first byte after the tag name, window, its text state) -> where
// layout goes on.
using TextTagHandler = const char* (*)(const char* position, WindowRecord* window,
                                       WindowTextState* state);

struct TextTagEntry {
    const char* name;       // null: an empty entry
    uint32_t nameLength;
    TextTagHandler handler;
};

// Text colour: a top and a bottom colour, four f32 each.
struct WindowPalette {
    float top[4];
    float bottom[4];
};

// A texture rectangle {left, top, right, bottom}, normalised by the texture's size.
struct WindowTexRect {
    float left, top, right, bottom;
};

// The list cursor drawer of a skin or of the built-in types: non-zero when it drew.
using WindowCursorCallback = uint8_t (*)(WindowRecord* window, float x, float y, float z,
                                         float width, float height, float alpha);

// The look of window type s + 4.
struct WindowSkin {
    GptTexture* frameTexture;
    uint32_t tint;          // non-zero: frame pieces and rules take the frame colour
    uint32_t patternOn;
    uint32_t patternSlot;   // texture slot 0..15 of the background pattern
    uint32_t borderLayer;   // 0 under the text, 1 over it, else no border
    WindowTexRect corner[4];  // top-left, top-right, bottom-right, bottom-left
    WindowTexRect edge[4];    // left, top, right, bottom
    WindowTexRect centre;
    float margin[4];          // corner sizes in pixels
    GptTexture* scrollTexture;
    WindowTexRect upArrow[2];
    WindowTexRect downArrow[2];
    WindowTexRect track;
    WindowTexRect knob;
    float upSize[2];
    float downSize[2];
    float offset[2];
    WindowCursorCallback cursorCallback;
};

// An inline icon of the mark-up (ids 0..511; 0 is no icon).
struct WindowIcon {
    GptTexture* texture;
    WindowTexRect rect;
    float width, height;    // the drawn size in pixels
};

// The cursor sprite drawn over the cursor row of lists with style 0x10.
struct WindowCursorSprite {
    GptTexture* texture;
    float source[4];        // x, y, width, height in texels
    float offset[2];        // pixels
};

// The list cursor's textures and drawer, all empty after start-up (nothing in the
// program fills them: lists draw the plain bar and no sprite).
struct WindowCursorBar {
    GptTexture* barTexture;              // the nine-slice of the system skins' cursor
    WindowCursorSprite sprite;
    WindowCursorCallback builtinCursor;  // the list cursor of types 0..3
};

struct WindowResources {
    GptTexture* textures[kWndTextureSlotCount];
    WindowSkin skins[kWndSkinCount];
    WindowIcon icons[kWndIconCount];
    WindowCursorBar cursorBar;
};

// The belt cursor, prepared at start-up and never drawn.
struct WindowBeltCursor {
    uint32_t mode;
    uint32_t segments;      // at most 128
    float halfWidth;
    uint32_t bufferSize;    // bytes of the point buffer
    void* points;           // (3 x segments + 3) points of 8 bytes, or null
};

struct wndSystemWork {
    WindowRecord windows[kWndPoolSize];
    GlyphElementList freeElements;
    GlyphElement elements[kWndElementCount];
    FontSlot fonts[kFontSlotCount];
    TextTagEntry tags[kWndTagCount];
    WindowRecord* drawList;                        // the first window, or null
    float windowColorA[kWndColorCount][4];         // frame colours by palette index
    float windowColorB[kWndColorCount][4];         // back colours by palette index
    WindowPalette palette[kWndPaletteCount];       // text colours
    float shadowColor[4];
    float typeColor[kWndTypeCount][4];
    float typeMargin[kWndTypeCount][4];            // left, top, right, bottom
    float typeScrollWidth[kWndTypeCount];
    float byteToUnit[256];                         // entry i = i / 255
    WindowResources resources;
    WindowComposeRecord compose;
    ListRowRecord rowRecord;                       // the row of message 4
    float blinkPhase;                              // radians
    float cursorAlpha;
    float clock20;                                 // seconds, wraps at 20
    uint32_t listChanges;                          // counts every link and unlink
    uint32_t drawPass;                             // counts the draw passes
    CLibAmasNamed* heap;
    CLibAmasNamed* secondHeap;
    float screenWidth, screenHeight;
    WndInputHook inputHook;
    WndSoundHook soundHook;
    WindowBeltCursor belt;
    uint8_t utf8;
    float openTicks;
    float closeTicks;
};

// The work area's size; the record is not read.
uint32_t wndWorkSize(const WindowSystemInit* init);
// Takes the work area and fills it with its defaults. False, with nothing changed,
// for a second call, a null work area or one smaller than wndWorkSize.
bool wndInit(const WindowSystemInit* init);
// The work area, or null before wndInit.
wndSystemWork* wndWork();
// Start-up's own: the work area that wndWork answers from now on.
void wndAttachWork(wndSystemWork* work);

// Hooks; before wndInit there is nowhere to keep them and they are dropped.
void wndSetInputHook(WndInputHook hook);
void wndSetSoundHook(WndSoundHook hook);
WndInputHook wndGetInputHook();
WndSoundHook wndGetSoundHook();
// The sound hook's answer for (id, argument), or 0 without a hook.
uint32_t wndCallSoundHook(uint32_t id, uint32_t argument);
// Plays system sound id through the sound hook (argument 0).
void wndPlaySe(uint32_t id);

// Ticks of 1/60 second in a frame at this rate; a rate of 0 (no device yet), below 0
// or not a number counts as 60 frames per second.
float wndTicksPerFrame(float framesPerSecond);

// Text palette entry n (0..63) := the colour at top and bottom, alpha 1; other n do
// nothing.
void wndSetPalette(uint32_t n, float red, float green, float blue);

// Releases font slot n and frees its image.
bool wndFontFree(int32_t slot);
