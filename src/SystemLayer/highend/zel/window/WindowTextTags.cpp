/*
 * Turns the tags met in window text into changes of the window's text state or calls into layout.
 * Registration copies the built-in rows into the work area's table, and dispatch searches that
 * table in index order and hands the matching handler the byte after the tag's name. The handler
 * reads its bracketed arguments if it takes any, acts on the state, and answers where layout goes
 * on. The work area must exist before registration, since without it nothing is stored.
 */
#include "SystemLayer/highend/zel/window/WindowTextTags.h"

#include <algorithm>
#include <cstring>

#include "SystemLayer/highend/zel/window/WindowFont.h"
#include "SystemLayer/highend/zel/window/WindowTextLayout.h"
#include "SystemLayer/highend/zel/window/WindowTextMarkup.h"

namespace {

// These repeat the values of kTextKerning, kTextShadow and kTextEdging in WindowTextLayout.h, so a
// change to either set must be made in both.
constexpr uint32_t kFlagKerning = 4;
constexpr uint32_t kFlagShadow = 8;
constexpr uint32_t kFlagEdging = 16;
constexpr int32_t kIconIdMax = 511;

// Saves the current pair while fewer than four are held.
void PushColor(WindowTextState* s) {
    // When the stack is full the caller still changes the colour, but the old pair is not kept.
    // After five changes from C0 to C5 the stack holds C0 to C3, so the next pop goes from C5 to
    // C3.
    if (s->colorStackDepth >= kTextColorStackDepth) return;
    s->colorStackTop[s->colorStackDepth] = s->textColorTop;
    s->colorStackBottom[s->colorStackDepth] = s->textColorBottom;
    ++s->colorStackDepth;
}

// Bounds the pen on both axes, so that repeated relative moves cannot carry it beyond the limit.
float Position(float value) {
    return std::clamp(value, -kTextPositionLimit, kTextPositionLimit);
}

const char* NewLine(const char* p, WindowRecord*, WindowTextState* s) {
    wndTextNewLine(s);
    return p;
}

// Sets one opaque colour for top and bottom from three channels in 0..1. Without a bracket nothing
// is pushed or changed, and layout goes on right after the name.
const char* ColorDecimal(const char* p, WindowRecord*, WindowTextState* s) {
    TagArgument a[3];
    bool present = false;
    const char* rest = wndTextReadArguments(p, a, 3, &present);
    if (!present) return p;
    PushColor(s);
    s->textColorTop = s->textColorBottom = wndPackColor(a[0].decimal, a[1].decimal, a[2].decimal, 1.0f);
    return rest;
}

const char* ColorPop(const char* p, WindowRecord*, WindowTextState* s) {
    if (s->colorStackDepth == 0) return p;
    // The depth counts the saved pairs, so it drops first and then indexes the newest one.
    --s->colorStackDepth;
    s->textColorTop = s->colorStackTop[s->colorStackDepth];
    s->textColorBottom = s->colorStackBottom[s->colorStackDepth];
    return p;
}

// "FontColor" and "FC": a palette entry; indices past the palette change nothing.
const char* ColorPalette(const char* p, WindowRecord*, WindowTextState* s) {
    TagArgument a;
    bool present = false;
    const char* rest = wndTextReadArguments(p, &a, 1, &present);
    const wndSystemWork* work = wndWork();
    if (!present || work == nullptr || a.integer < 0 || a.integer >= static_cast<int32_t>(kWndPaletteCount))
        return rest;
    // Pushed only after the checks, so a refused index leaves the stack as it was. Its bracket is
    // still skipped and does not appear as text.
    PushColor(s);
    const WindowPalette& entry = work->palette[a.integer];
    s->textColorTop = wndPackColor(entry.top[0], entry.top[1], entry.top[2], entry.top[3]);
    s->textColorBottom = wndPackColor(entry.bottom[0], entry.bottom[1], entry.bottom[2], entry.bottom[3]);
    return rest;
}

const char* FontPos(const char* p, WindowRecord*, WindowTextState* s) {
    TagArgument a[2];
    bool present = false;
    const char* rest = wndTextReadArguments(p, a, 2, &present);
    if (!present) return p;
    // An argument starting with "@" leaves its axis alone; otherwise the line start moves together
    // with the pen.
    if (!a[0].at) s->lineStartX = s->penX = Position(a[0].decimal);
    if (!a[1].at) s->lineStartY = s->penY = Position(a[1].decimal);
    return rest;
}

const char* FontMove(const char* p, WindowRecord*, WindowTextState* s) {
    TagArgument a[2];
    bool present = false;
    const char* rest = wndTextReadArguments(p, a, 2, &present);
    if (!present) return p;
    // The offset counts from the pen, not from the old line start: with the pen at 120 and the
    // line start at 20, an argument of 10 puts both at 130.
    if (!a[0].at) s->lineStartX = s->penX = Position(s->penX + a[0].decimal);
    if (!a[1].at) s->lineStartY = s->penY = Position(s->penY + a[1].decimal);
    return rest;
}

const char* FontSize(const char* p, WindowRecord*, WindowTextState* s) {
    TagArgument a[2];
    bool present = false;
    const char* rest = wndTextReadArguments(p, a, 2, &present);
    if (!present) return p;
    // "@" takes the measure from the font slot in force now, so a font type tag has to come before
    // this one to count. A later slot change leaves the sizes set here as they are. With no slot,
    // "@" gives 0.
    const FontSlot* slot = wndGetFontSlot(static_cast<int32_t>(s->fontSlot));
    const int32_t width = a[0].at ? (slot ? static_cast<int32_t>(slot->GetMaxWidth()) : 0) : a[0].integer;
    const int32_t height = a[1].at ? (slot ? static_cast<int32_t>(slot->GetLineHeight()) : 0) : a[1].integer;
    s->glyphWidth = static_cast<float>(std::clamp(width, 0, kTextFontSizeMax));
    s->glyphHeight = static_cast<float>(std::clamp(height, 0, kTextFontSizeMax));
    return rest;
}

const char* FontScale(const char* p, WindowRecord*, WindowTextState* s) {
    TagArgument a;
    bool present = false;
    const char* rest = wndTextReadArguments(p, &a, 1, &present);
    if (!present) return p;
    // Here "@" marks a factor on the current scale: at scale 2, "[@0.5]" gives 1, while "[0.5]"
    // gives 0.5.
    s->textScale = a.at ? s->textScale * a.decimal : a.decimal;
    return rest;
}

const char* FontFade(const char* p, WindowRecord*, WindowTextState* s) {
    TagArgument a;
    bool present = false;
    const char* rest = wndTextReadArguments(p, &a, 1, &present);
    if (present) s->fadeRate = a.decimal;
    return rest;
}

// Font slots past 0..10 change nothing.
const char* FontType(const char* p, WindowRecord*, WindowTextState* s) {
    TagArgument a;
    bool present = false;
    const char* rest = wndTextReadArguments(p, &a, 1, &present);
    if (present && a.integer >= 0 && a.integer < static_cast<int32_t>(kFontSlotCount))
        s->fontSlot = static_cast<uint32_t>(a.integer);
    return rest;
}

const char* LetterSpeed(const char* p, WindowRecord*, WindowTextState* s) {
    TagArgument a;
    bool present = false;
    const char* rest = wndTextReadArguments(p, &a, 1, &present);
    if (present) s->letterDelay = static_cast<uint16_t>(a.integer);
    return rest;
}

// Flag and direction are template parameters so that each On or Off tag gets its own function with
// the plain handler signature the table needs. Other bits of textFlags are kept.
template <uint32_t Flag, bool On>
const char* TextFlag(const char* p, WindowRecord*, WindowTextState* s) {
    s->textFlags = On ? s->textFlags | Flag : s->textFlags & ~Flag;
    return p;
}

const char* Rule(const char* p, WindowRecord* w, WindowTextState* s) {
    wndTextAddRule(w, s);
    return p;
}

const char* Icon(const char* p, WindowRecord* w, WindowTextState* s) {
    TagArgument a;
    bool present = false;
    const char* rest = wndTextReadArguments(p, &a, 1, &present);
    // An id outside 1..511 adds no icon, but the tag and its argument are still consumed.
    if (present && a.integer >= 1 && a.integer <= kIconIdMax) wndTextAddIcon(w, s, static_cast<uint32_t>(a.integer));
    return rest;
}

// Without "[" the number is 0; the value is carried in 64 bits so that INT_MIN has a
// magnitude.
const char* Num(const char* p, WindowRecord* w, WindowTextState* s) {
    TagArgument a;
    bool present = false;
    const char* rest = wndTextReadArguments(p, &a, 1, &present);
    wndTextPlaceNumber(w, s, present ? int64_t{a.integer} : 0);
    return rest;
}

const char* Space(const char* p, WindowRecord* w, WindowTextState* s) {
    TagArgument a;
    bool present = false;
    const char* rest = wndTextReadArguments(p, &a, 1, &present);
    static const uint8_t kSpace[4] = {' ', 0, 0, 0};
    // The count comes from the text, so it is also capped at the size of the element pool;
    // otherwise a huge number would keep the loop running long after any use.
    for (int32_t i = 0; present && i < a.integer && i < static_cast<int32_t>(kWndElementCount); ++i) wndTextPlaceGlyph(w, s, kSpace);
    return rest;
}

// The name is written without its "#". The table is sized by kTextTagCount: an extra row without a
// higher count does not compile, and a higher count without a row leaves a null name, which
// dispatch skips.
struct TagDefinition {
    const char* name;
    TextTagHandler handler;
};
// In table order: the first match wins, so "FontColorD" and "FontColorB" come before
// "FontColor", and "n" takes every word that starts with a lower-case n.
constexpr TagDefinition kTags[kTextTagCount] = {
    {"n", NewLine},
    {"FontColorD", ColorDecimal},
    {"FontColorB", ColorPop},
    {"FontColor", ColorPalette},
    {"FontPos", FontPos},
    {"FontMove", FontMove},
    {"FontSize", FontSize},
    {"FontScale", FontScale},
    {"FontFade", FontFade},
    {"FontType", FontType},
    {"LetterSpeed", LetterSpeed},
    {"KerningOn", TextFlag<kFlagKerning, true>},
    {"KerningOff", TextFlag<kFlagKerning, false>},
    {"ShadowOn", TextFlag<kFlagShadow, true>},
    {"ShadowOff", TextFlag<kFlagShadow, false>},
    {"EdgingOn", TextFlag<kFlagEdging, true>},
    {"EdgingOff", TextFlag<kFlagEdging, false>},
    {"-", Rule},
    {"Icon", Icon},
    {"Num", Num},
    {"FC", ColorPalette},
    {"Space", Space},
};

}  // namespace

uint32_t wndPackColor(float red, float green, float blue, float alpha) {
    // The product is truncated, not rounded, so 0.5 becomes 127. Red 1, green 0.5, blue 0 and
    // alpha 1 pack to 0xFF007FFF.
    auto byte = [](float v) { return static_cast<uint32_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f); };
    return byte(red) | byte(green) << 8 | byte(blue) << 16 | byte(alpha) << 24;
}

// Replaces whatever the entry held; an index past the table is ignored. Only the pointer to the
// name is stored, so the string must outlive the table, as the literals in kTags do.
void RegisterTextTag(uint32_t index, const char* name, TextTagHandler handler) {
    wndSystemWork* work = wndWork();
    if (work == nullptr || index >= kWndTagCount) return;
    TextTagEntry& entry = work->tags[index];
    entry.name = name;
    // Kept so that dispatch need not measure names again. An empty name would have length 0 and
    // match any text, hiding the entries after it.
    entry.nameLength = name != nullptr ? static_cast<uint32_t>(std::strlen(name)) : 0;
    entry.handler = handler;
}

// Row order becomes index order, and with it the matching priority that the longer names rely on.
void InitTextTags() {
    for (uint32_t i = 0; i < kTextTagCount; ++i) RegisterTextTag(i, kTags[i].name, kTags[i].handler);
}

// Compares by prefix: for "FontColorD[1,0,0]red" the ten letters of the name match, the handler
// receives "[1,0,0]red", and the answer points at "red".
const char* wndTextDispatchTag(const char* p, WindowRecord* window, WindowTextState* state) {
    const wndSystemWork* work = wndWork();
    if (work != nullptr) {
        for (const TextTagEntry& entry : work->tags) {
            if (entry.name == nullptr || entry.handler == nullptr) continue;
            // strncmp stops at the text's terminator, so a short text never matches.
            if (std::strncmp(p, entry.name, entry.nameLength) == 0)
                return entry.handler(p + entry.nameLength, window, state);
        }
    }
    // Checked after the table, so a registered name that itself began with "#" would win over the
    // literal character.
    if (*p == '#') {
        static const uint8_t kHash[4] = {'#', 0, 0, 0};
        wndTextPlaceGlyph(window, state, kHash);
        return p + 1;
    }
    // Nothing matched: layout resumes at the byte after the "#", which is then handled as ordinary
    // text.
    return p;
}
