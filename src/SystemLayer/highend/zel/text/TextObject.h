// Text objects: the second text engine beside window text. A text object lays one
// string out with its own "#" mark-up into an array of positioned glyph records, and
// draws them each frame as textured quads in the window palette's gradients, revealing
// them one after another like a typewriter. Talk windows, the novel page, dialogs,
// menus, the backlog and the text windows of UI layouts all show their text this way.
//
// One text system exists (GetSharedTextSystem); the actor module's start-up binds the
// window system's font slots and icons into it, and every text object is created for
// it. Everything here runs on the main thread.
#pragma once

#include <cstdint>

struct FontSlot;
struct GptTexture;
struct Matrix44;

constexpr uint32_t kTextFontCount = 11;
constexpr uint32_t kTextIconCount = 256;
constexpr uint32_t kTextCustomTagCount = 128;
constexpr uint32_t kTextCustomTagNameSize = 64;  // 63 characters and the terminator
constexpr uint32_t kTextColorCount = 64;

// Kinds of a font entry.
constexpr uint32_t kTextFontEmpty = 0;
constexpr uint32_t kTextFontBound = 5;

struct TextFontEntry {
    uint32_t kind;  // kTextFont*
    uint32_t reserved0;
    FontSlot* slot;
    uint32_t reserved1[3];
    int32_t slotNumber;  // the window system's font slot the entry draws from
};

// An inline icon; a null texture is no icon.
struct TextIcon {
    GptTexture* texture;
    float u, v, du, dv;   // normalised texture coordinates and extents
    float width, height;  // in glyph pixels
};

// A handler of a registered custom tag: reads the tag's value from the text after its
// name and answers where parsing goes on. The layout never calls it.
using TextTagFn = const char* (*)(const char* afterName, int32_t* value);

struct TextCustomTag {
    TextTagFn handler;
    char name[kTextCustomTagNameSize];
};

// A colour slot: components 0..1. Glyphs take their colours from the window palette;
// the slots are set and kept for the system window styles.
struct TextColorSlot {
    float factors[8];  // preset to 1.0
    float second[4];
    float main[4];
};

struct TextSystem {
    TextFontEntry fonts[kTextFontCount];
    TextIcon icons[kTextIconCount];
    TextCustomTag tags[kTextCustomTagCount];
    uint32_t tagCount;
    TextColorSlot colors[kTextColorCount];
};

// Flags of AdvTextParam::flags that the engine reads.
constexpr uint32_t kTextRubyLead = 0x2;      // reserve a ruby lead above every line
constexpr uint32_t kTextFixedScale = 0x4;    // ignore the scale tags and the font size
constexpr uint32_t kTextMarquee = 0x10;      // scroll text wider than the box
constexpr uint32_t kTextKeepSame = 0x20;     // setting the same string again keeps the layout
constexpr uint32_t kTextNoMarkup = 0x40;     // every character, "#" included, is text
constexpr uint32_t kTextShrinkWidth = 0x80;  // fit to the box by shrinking or growing
constexpr uint32_t kTextShrinkHeight = 0x100;
constexpr uint32_t kTextGrowWidth = 0x200;
constexpr uint32_t kTextGrowHeight = 0x400;
constexpr uint32_t kTextItalic = 0x2000;
constexpr uint32_t kTextFitFlags =
    kTextShrinkWidth | kTextShrinkHeight | kTextGrowWidth | kTextGrowHeight;

// Pitch modes: how far a glyph advances.
enum : int32_t {
    kTextPitchFixed = 0,         // spacing + the font's largest glyph width
    kTextPitchSpacingOnly = 1,   // spacing alone
    kTextPitchProportional = 2,  // spacing + the glyph's own width
    kTextPitchDefaults = 3,      // take pitch and both spacings from the engine defaults
};

// Alignment modes: 0..2 horizontal lines, 3..5 vertical columns.
enum : int32_t {
    kTextAlignLeft = 0,
    kTextAlignRight = 1,
    kTextAlignCentre = 2,
    kTextAlignTop = 3,
    kTextAlignBottom = 4,
    kTextAlignMiddle = 5,
    kTextAlignRestore = 99,  // in the Align tag: 99 and above return to the object's word
};

// The creation parameters of a text object (fourteen words); the object keeps a copy.
struct AdvTextParam {
    uint32_t flags;       // kText* flags
    int32_t fontType;     // font entry 0..10 (others: entry 0)
    int32_t color;        // window palette index until a colour tag
    int32_t pitchMode;    // kTextPitch*
    int32_t spacing;      // character spacing in glyph pixels (vertical: column spacing)
    int32_t lineSpacing;  // line spacing in glyph pixels (vertical: character spacing)
    float scaleX, scaleY;
    int32_t effect;     // set by the Effect tag, read by nobody here
    int32_t align;      // kTextAlign*
    float revealDelay;  // reveal time units per glyph; 0 or less shows all at once
    float rubyScale;    // size of ruby text and of the ruby lead
    int32_t fontSize;   // the height in glyph pixels the font's line height scales to
    float slant;        // slant factor of italic glyphs
};
static_assert(sizeof(AdvTextParam) == 14 * 4);

// The engine's own defaults, taken when a text object is created without parameters.
constexpr AdvTextParam kTextEngineDefaults = {
    0, 0, 0, kTextPitchProportional, 0, 0, 1.0f, 1.0f, 0, kTextAlignLeft, 0.0f, 0.5f, 25, 0.0f};

// Record flags.
constexpr uint32_t kGlyphRecordItalic = 0x8;
constexpr uint32_t kGlyphRecordIcon = 0x80000000u;

// One laid-out glyph or icon.
struct TextGlyphRecord {
    uint32_t flags;                  // kGlyphRecord*
    float startTime;                 // the reveal time at which the glyph is fully shown
    TextFontEntry* font;             // the entry in use
    float left, top, right, bottom;  // half extents around the centre, glyph pixels
    float scaleX, scaleY;            // glyph pixels to object units
    float centreX, centreY;
    uint32_t color;       // window palette index
    uint32_t icon;        // icons only
    uint32_t code;        // characters only
    uint32_t byteLength;  // of the character in the string
};

struct TextObject {
    void* buffer;  // "FontOneS": the records, then the string copy; null when empty
    char* string;
    int32_t glyphCount;
    int32_t lineCount;
    TextSystem* system;
    AdvTextParam parameters;
    float clock;  // the reveal clock
    float boxWidth, boxHeight;
    float speed;                   // reveal speed multiplier, 1.0 at creation
    float minX, minY, maxX, maxY;  // bounds of every record, (0, 0) included
    float fitX, fitY;
    float scroll;        // marquee scroll offset
    int32_t scrollWait;  // marquee wait counter
};

// ---- The text system ----

// The text system the actors share.
TextSystem* GetSharedTextSystem();
// Zeroes the system, presets every colour slot's factors to 1.0, then binds. 1.
int32_t TextSystemInit(TextSystem* system);
// Binds the window system's font slots and icons, sets every colour slot to white on
// black and hands the system to the UI layouts. 1.
int32_t TextSystemBind(TextSystem* system);
// Entry n draws from the slot; 1, or -1 for n above 10.
int32_t TextSystemSetFont(TextSystem* system, int32_t n, FontSlot* slot);
// Components 0..255 (clamped at 255); n from 64 up is ignored.
void TextSetColor(TextSystem* system, uint32_t n, float red, float green, float blue, float alpha,
                  float secondRed, float secondGreen, float secondBlue, float secondAlpha);
// 1, or -1 for n from 256 up or a null texture.
int32_t TextSetIcon(TextSystem* system, uint32_t n, GptTexture* texture, float u, float v, float du,
                    float dv, float width, float height);
// Appends a custom tag; false when 128 are registered, the name has 63 characters or
// more, or a registered name begins with it.
bool TextRegisterTag(TextSystem* system, const char* name, TextTagFn handler);

// ---- Text objects ----

// An empty object of the system, with the parameters (the engine defaults for null),
// allocated under the name through the second allocator hooks; null when that fails.
TextObject* TextCreate(TextSystem* system, const AdvTextParam* parameters, const char* name);
// Lays the string out; a null string clears the object. 1, or -1 without a bound font
// entry 0 or when the glyph buffer cannot be allocated (the object then stays empty).
int32_t SetText(TextObject* object, const char* string);
void TextSetSpeed(TextObject* object, float multiplier);
void TextSetBox(TextObject* object, float width, float height);
// Frees the glyph buffer and zeroes the count, the reveal clock and the bounds; -1 for
// null.
int32_t TextClear(TextObject* object);
// Clears and frees the object; -1 for null.
int32_t TextDestroy(TextObject* object);

// ---- Drawing and reveal ----

// Flags of TextDrawEx: an extra pass neither advances the clock nor counts the
// marquee wait, and slants nothing.
constexpr uint32_t kTextDrawExtraPass = 0x1;

// Draws every revealed record as a quad through the primitive renderer, the corners
// transformed by the matrix (null: untransformed, without slant), then advances the
// reveal clock. The reserved word is not read. 1, or -1 for a null object, no glyph
// buffer or no window system.
int32_t TextDraw(TextObject* object, float red, float green, float blue, float alpha,
                 uint32_t reserved, const Matrix44* matrix);
int32_t TextDrawEx(uint32_t flags, TextObject* object, float red, float green, float blue,
                   float alpha, uint32_t reserved, const Matrix44* matrix);
// Moves the clock on so that every glyph shows.
void TextRevealAll(TextObject* object);
// Whole time units until the last glyph starts: 0 when done or empty, -1 for null.
int32_t TextRevealRemaining(TextObject* object);
// The laid-out box with fit and origin applied (two floats each); nothing for null.
void TextGetBounds(const TextObject* object, float* topLeft, float* bottomRight);
// The alignment word (0 for null).
int32_t TextGetAlign(const TextObject* object);
// Records laid out (0 for null or no buffer).
int32_t TextGlyphCount(const TextObject* object);
