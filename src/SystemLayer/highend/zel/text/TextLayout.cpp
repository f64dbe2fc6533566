// Laying a string out into glyph records: the mark-up tags, line ends, alignment, ruby,
// icons, the bounds and the fit to the box. A counting pass with the same decoding and
// tag recognition sizes the one allocation before the layout fills it.
#include <cmath>
#include <cstring>

#include "DeviceLayer/AllocHooks.h"
#include "SystemLayer/highend/zel/text/TextObject.h"
#include "SystemLayer/highend/zel/window/FontSlot.h"
#include "SystemLayer/highend/zel/window/WindowTextMarkup.h"

namespace {

// Which alignment modes lay text out in vertical columns.
constexpr uint8_t kVerticalModes[6] = {0, 0, 0, 1, 1, 1};

// A width truncated to whole glyph pixels; one outside the i32 range (or not a number)
// counts as 0.
int32_t WholePixels(float width) {
    return width > -2147483520.0f && width < 2147483520.0f ? static_cast<int32_t>(width) : 0;
}

bool IsVertical(int32_t mode) {
    return mode >= 0 && mode < 6 && kVerticalModes[mode] != 0;
}

// Glyph placement constants of the engine: records are drawn at 1.5 times their
// glyph pixels, lines are 2.0 line heights apart, and glyph centres sit 15 units low.
constexpr float kGlyphScale = 1.5f;
constexpr float kLineScale = 2.0f;
constexpr float kBaselineDrop = 15.0f;

enum class Tag {
    Scale,
    ScaleX,
    ScaleY,
    Pos,
    PosX,
    PosY,
    Type,
    Effect,
    Speed,
    Color,
    Align,
    Ruby,
    Icon,
    Italic,
};

struct TagName {
    const char* name;
    Tag tag;
};

// Tried in this order after a "#"; the first name that the text begins with wins.
constexpr TagName kTagNames[] = {
    {"Scale[", Tag::Scale}, {"ScaleX[", Tag::ScaleX}, {"ScaleY[", Tag::ScaleY},
    {"Pos[", Tag::Pos},     {"PosX[", Tag::PosX},     {"PosY[", Tag::PosY},
    {"Type[", Tag::Type},   {"FontType[", Tag::Type}, {"Effect[", Tag::Effect},
    {"Speed[", Tag::Speed}, {"Color[", Tag::Color},   {"FontColor[", Tag::Color},
    {"FC[", Tag::Color},    {"Align[", Tag::Align},   {"Ruby[", Tag::Ruby},
    {"Icon[", Tag::Icon},   {"IT", Tag::Italic},
};

// One step of the walk over the string.
struct Token {
    enum Kind { End, Invalid, Char, Break, Markup } kind;
    uint32_t code;
    uint32_t length;
    Tag tag;
    const char* start;     // the token's first byte
    const char* argument;  // Markup: the byte after the tag name
};

const TagName* MatchTag(const char* text) {
    for (const TagName& entry : kTagNames)
        if (std::strncmp(text, entry.name, std::strlen(entry.name)) == 0) return &entry;
    return nullptr;
}

// Past the next "]", or at the end of the string without one.
const char* SkipArgument(const char* text) {
    const char* close = std::strchr(text, ']');
    return close != nullptr ? close + 1 : text + std::strlen(text);
}

// Cuts the token at p; answers where the walk goes on.
const char* NextToken(const char* p, const FontSlot* slot, bool markup, Token* t) {
    *t = Token{};
    t->start = p;
    const int32_t result =
        slot->DecodeChar(reinterpret_cast<const uint8_t*>(p), &t->code, &t->length);
    if (result == 1) {
        t->kind = Token::End;
        return p;
    }
    if (result < 0) {
        t->kind = Token::Invalid;
        return p + 1;
    }
    t->kind = Token::Char;
    if (t->length != 1) return p + t->length;
    if ((t->code == '\\' && p[1] == 'n') || (t->code == '\r' && p[1] == '\n')) {
        t->kind = Token::Break;
        return p + 2;
    }
    if (t->code == '\r' || t->code == '\n') {
        t->kind = Token::Break;
        return p + 1;
    }
    if (!markup || t->code != '#') return p + 1;
    if (p[1] == '#') return p + 2;  // the second "#" is the character laid out
    if (p[1] == 'n') {
        t->kind = Token::Break;
        return p + 2;
    }
    const TagName* name = MatchTag(p + 1);
    if (name == nullptr) return p + 1;  // the "#" is text, and so is the name after it
    t->kind = Token::Markup;
    t->tag = name->tag;
    t->argument = p + 1 + std::strlen(name->name);
    if (name->tag == Tag::Ruby || name->tag == Tag::Italic) return t->argument;
    return SkipArgument(t->argument);
}

// An upper bound of the records the string makes, decoded with font entry 0's slot.
int32_t TextCountGlyphs(const char* string, const FontSlot* slot, bool markup) {
    int32_t count = 0;
    bool ruby = false;
    const char* p = string;
    for (;;) {
        Token t;
        const char* next = NextToken(p, slot, markup, &t);
        if (t.kind == Token::End) break;
        if (t.kind == Token::Char) {
            ++count;
            if (ruby && t.length == 1 && t.code == ']') ruby = false;
        } else if (t.kind == Token::Markup && t.tag == Tag::Icon) {
            ++count;
        } else if (t.kind == Token::Markup && t.tag == Tag::Ruby) {
            // A ruby inside a ruby is text: its "#" counts, and its name after it.
            if (ruby) {
                ++count;
                next = t.start + 1;
            }
            ruby = true;
        }
        p = next;
    }
    return count;
}

enum class Ruby { None, Base, Text };

// The working state of one layout.
struct Layout {
    TextObject* object;
    TextSystem* system;
    TextGlyphRecord* records;
    int32_t capacity;  // records the counting pass made room for

    uint32_t flags;
    int32_t pitch, spacing, lineSpacing;
    float scaleX, scaleY;
    int32_t align;
    float delay;
    int32_t color;
    float rubyScale;
    int32_t fontSize;

    TextFontEntry* font;
    FontSlot* slot;
    float maxWidth;    // W: the font's largest glyph width
    float lineHeight;  // H
    float band;        // B: the ink band's height, or W
    float sizeScale;   // s

    float penX, penY, lineStartX, lineStartY;
    float time;
    int32_t lineFirst, lineRecords;
    float lineExtent;
    bool lineOpen;

    Ruby ruby;
    float baseStartX, baseStartY;
    float savedPenX, savedPenY, savedScaleX, savedScaleY;
    float rubyWidth;
    int32_t rubyFirst;
};

// Selects font entry n (entry 0 outside 0..10). False for an entry without a slot or
// whose slot has no glyphs: the layout ends there.
bool TextSelectFont(Layout* l, int32_t n) {
    if (n < 0 || n >= static_cast<int32_t>(kTextFontCount)) n = 0;
    TextFontEntry* entry = &l->system->fonts[n];
    if (entry->kind != kTextFontBound || entry->slot == nullptr) return false;
    FontSlot* slot = entry->slot;
    const uint32_t height = slot->GetLineHeight();
    if (height == 0) return false;
    l->font = entry;
    l->slot = slot;
    l->maxWidth = static_cast<float>(slot->GetMaxWidth());
    l->lineHeight = static_cast<float>(height);
    const int32_t bottom = static_cast<int32_t>(slot->GetBandBottom());
    l->band = bottom != 0 ? static_cast<float>(bottom - static_cast<int32_t>(slot->GetBandTop()))
                          : l->maxWidth;
    l->sizeScale =
        (l->flags & kTextFixedScale) != 0 ? 1.0f : static_cast<float>(l->fontSize) / l->lineHeight;
    return true;
}

// The ruby lead, then the line counts as open.
void TextLineLead(Layout* l) {
    if ((l->flags & kTextRubyLead) != 0) {
        if (IsVertical(l->align))
            l->penX -= l->rubyScale * l->scaleX * l->sizeScale * l->maxWidth;
        else
            l->penY += l->rubyScale * l->scaleY * l->sizeScale * l->lineHeight;
    }
    ++l->object->lineCount;
    l->lineOpen = true;
}

void TextStartLine(Layout* l) {
    if (IsVertical(l->align)) {
        l->penY = l->lineStartY;
        const float units = static_cast<float>(
            l->pitch == kTextPitchSpacingOnly ? l->spacing : l->spacing + l->maxWidth);
        l->penX -= units * l->sizeScale * l->scaleX;
    } else {
        l->penX = l->lineStartX;
        if (l->object->lineCount != 0) {
            const float units = static_cast<float>(l->pitch == kTextPitchSpacingOnly
                                                       ? l->lineSpacing
                                                       : l->lineSpacing + l->lineHeight);
            l->penY += units * l->sizeScale * l->scaleY * kLineScale;
        }
    }
    TextLineLead(l);
}

// Moves the line's records by the alignment, and closes the line.
void TextEndLine(Layout* l) {
    const TextObject* o = l->object;
    const float extent = l->lineExtent;
    float dx = 0.0f, dy = 0.0f;
    switch (l->align) {
        case kTextAlignRight:
            dx = -extent;
            break;
        case kTextAlignCentre:
            dx = -extent / 2.0f;
            break;
        case kTextAlignTop:
            dx = o->boxWidth;
            break;
        case kTextAlignBottom:
            dx = o->boxWidth, dy = o->boxHeight - extent;
            break;
        case kTextAlignMiddle:
            dx = o->boxWidth, dy = (o->boxHeight - extent) / 2.0f;
            break;
        default:
            break;
    }
    for (int32_t i = l->lineFirst; i < l->lineFirst + l->lineRecords; ++i) {
        l->records[i].centreX += dx;
        l->records[i].centreY += dy;
    }
    l->lineFirst = o->glyphCount;
    l->lineRecords = 0;
    l->lineExtent = 0.0f;
    l->lineOpen = false;
}

void OpenLine(Layout* l) {
    if (!l->lineOpen) TextStartLine(l);
}

// Places a record of w x h glyph pixels at the pen and advances; null once the counted
// capacity is used up (a layout whose fonts decode the string apart from entry 0).
TextGlyphRecord* TextAddGlyph(Layout* l, float w, float h) {
    if (l->object->glyphCount >= l->capacity) return nullptr;
    TextGlyphRecord* r = &l->records[l->object->glyphCount];
    const float s = l->sizeScale;
    r->centreX = l->penX + l->scaleX * w * s * 0.5f;
    r->centreY = l->penY - static_cast<float>(l->slot->GetBandTop()) + kBaselineDrop +
                 l->scaleY * h * s * 0.5f;
    r->left = -w / 2.0f;
    r->top = -h / 2.0f;
    r->right = w / 2.0f;
    r->bottom = h / 2.0f;
    r->scaleX = l->scaleX * s * kGlyphScale;
    r->scaleY = l->scaleY * s * kGlyphScale;
    r->font = l->font;
    r->flags = (l->flags & kTextItalic) != 0 ? kGlyphRecordItalic : 0;
    r->startTime = l->delay > 0.0f ? l->time : 0.0f;

    float advance;
    if (IsVertical(l->align)) {
        const float units = l->pitch == kTextPitchSpacingOnly
                                ? static_cast<float>(l->lineSpacing)
                                : static_cast<float>(l->lineSpacing) + l->band;
        advance = units * l->scaleY * s * kGlyphScale;
        l->penY += advance;
    } else {
        float units;
        if (l->pitch == kTextPitchFixed)
            units = static_cast<float>(l->spacing) + l->maxWidth;
        else if (l->pitch == kTextPitchSpacingOnly)
            units = static_cast<float>(l->spacing);
        else
            units = static_cast<float>(l->spacing) + static_cast<float>(WholePixels(w));
        advance = units * l->scaleX * s * kGlyphScale;
        l->penX += advance;
    }
    ++l->lineRecords;
    ++l->object->glyphCount;
    if (l->ruby == Ruby::Text) {
        l->rubyWidth += advance;
    } else {
        l->lineExtent += advance;
        l->time += l->object->speed * l->delay;
    }
    return r;
}

void AddCharacter(Layout* l, uint32_t code, uint32_t length) {
    OpenLine(l);
    int32_t reference = 0, width = 0;
    if (l->slot->GetGlyph(code, &reference, &width) != 0) return;
    TextGlyphRecord* r = TextAddGlyph(l, static_cast<float>(width), l->lineHeight);
    if (r == nullptr) return;
    r->color =
        static_cast<uint32_t>(l->color) < kTextColorCount ? static_cast<uint32_t>(l->color) : 0;
    r->code = code;
    r->byteLength = length;
}

void TextAddIcon(Layout* l, uint32_t n) {
    if (n >= kTextIconCount || l->system->icons[n].texture == nullptr) return;
    const TextIcon& icon = l->system->icons[n];
    OpenLine(l);
    TextGlyphRecord* r = TextAddGlyph(l, icon.width, icon.height);
    if (r == nullptr) return;
    r->flags = kGlyphRecordIcon;
    r->icon = n;
    r->color = 0;
}

// "," in a ruby's base: the ruby text starts over the middle of the base, smaller.
void RubyComma(Layout* l) {
    l->savedPenX = l->penX;
    l->savedPenY = l->penY;
    l->savedScaleX = l->scaleX;
    l->savedScaleY = l->scaleY;
    if (IsVertical(l->align))
        l->penY = l->baseStartY + (l->penY - l->baseStartY) / 2.0f;
    else
        l->penX = l->baseStartX + (l->penX - l->baseStartX) / 2.0f;
    l->scaleX *= l->rubyScale;
    l->scaleY *= l->rubyScale;
    l->rubyWidth = 0.0f;
    l->rubyFirst = l->object->glyphCount;
    l->ruby = Ruby::Text;
}

// "]" of a ruby: the ruby text is centred over the base and raised above it, and the
// text goes on after the base.
void RubyClose(Layout* l) {
    if (l->ruby == Ruby::Text) {
        const float half = l->rubyWidth / 2.0f;
        for (int32_t i = l->rubyFirst; i < l->object->glyphCount; ++i) {
            TextGlyphRecord& r = l->records[i];
            if (IsVertical(l->align)) {
                r.centreX += l->maxWidth * l->savedScaleX * l->sizeScale;
                r.centreY -= half;
            } else {
                r.centreX -= half;
                r.centreY -= l->lineHeight * l->scaleY * l->sizeScale;
            }
        }
        l->penX = l->savedPenX;
        l->penY = l->savedPenY;
        l->scaleX = l->savedScaleX;
        l->scaleY = l->savedScaleY;
    }
    l->ruby = Ruby::None;
}

// Scale arguments; non-finite values are ignored, and under fixed scale every scale is 1.
void SetScale(Layout* l, const char* argument, bool x, bool y) {
    float value = wndTextReadDecimal(argument);
    if ((l->flags & kTextFixedScale) != 0) value = 1.0f;
    if (!std::isfinite(value)) return;
    if (x) l->scaleX = value;
    if (y) l->scaleY = value;
}

// "Pos[x,y]", "PosX[x]", "PosY[y]": the line closes and reopens at the position.
void MovePen(Layout* l, const char* argument, bool x, bool y) {
    TextEndLine(l);
    int32_t first = wndTextReadInteger(argument), second = 0;
    if (x && y) {
        const char* comma = std::strpbrk(argument, ",]");
        if (comma != nullptr && *comma == ',') second = wndTextReadInteger(comma + 1);
    }
    if (x) l->penX = l->lineStartX = static_cast<float>(first);
    if (y) l->penY = l->lineStartY = static_cast<float>(x ? second : first);
    TextLineLead(l);
}

// Carries a tag out; false when the layout ends at it.
bool RunTag(Layout* l, const Token& t) {
    const char* a = t.argument;
    switch (t.tag) {
        case Tag::Scale:
            SetScale(l, a, true, true);
            break;
        case Tag::ScaleX:
            SetScale(l, a, true, false);
            break;
        case Tag::ScaleY:
            SetScale(l, a, false, true);
            break;
        case Tag::Pos:
            MovePen(l, a, true, true);
            break;
        case Tag::PosX:
            MovePen(l, a, true, false);
            break;
        case Tag::PosY:
            MovePen(l, a, false, true);
            break;
        case Tag::Type:
            return TextSelectFont(l, wndTextReadInteger(a));
        case Tag::Effect:
            l->object->parameters.effect = wndTextReadInteger(a);
            break;
        case Tag::Speed: {
            const float delay = wndTextReadDecimal(a);
            if (std::isfinite(delay)) l->delay = delay;
            break;
        }
        case Tag::Color: {
            const int32_t n = wndTextReadInteger(a);
            l->color = n >= kTextAlignRestore ? l->object->parameters.color : n;
            break;
        }
        case Tag::Align: {
            const int32_t n = wndTextReadInteger(a);
            if (n >= kTextAlignRestore) {
                l->align = l->object->parameters.align;
                TextLineLead(l);
            } else {
                l->align = n >= 0 && n < 6 ? n : kTextAlignLeft;
            }
            break;
        }
        case Tag::Ruby:
            OpenLine(l);
            l->baseStartX = l->penX;
            l->baseStartY = l->penY;
            l->ruby = Ruby::Base;
            break;
        case Tag::Icon: {
            const int32_t n = wndTextReadInteger(a);
            if (n >= 0) TextAddIcon(l, static_cast<uint32_t>(n));
            break;
        }
        case Tag::Italic:
            l->flags ^= kTextItalic;
            break;
    }
    return true;
}

// The layout pass over the string.
void TextLayoutRun(Layout* l, const char* string) {
    const bool markup = (l->flags & kTextNoMarkup) == 0;
    const char* p = string;
    for (;;) {
        Token t;
        const char* next = NextToken(p, l->slot, markup, &t);
        if (t.kind == Token::End) return;
        if (t.kind == Token::Break) {
            TextEndLine(l);
            TextStartLine(l);
        } else if (t.kind == Token::Markup && t.tag == Tag::Ruby && l->ruby != Ruby::None) {
            AddCharacter(l, '#', 1);  // a ruby inside a ruby is text
            next = t.start + 1;
        } else if (t.kind == Token::Markup) {
            if (!RunTag(l, t)) return;
        } else if (t.kind == Token::Char) {
            const bool single = t.length == 1;
            if (single && t.code == ',' && l->ruby == Ruby::Base)
                RubyComma(l);
            else if (single && t.code == ']' && l->ruby != Ruby::None)
                RubyClose(l);
            else
                AddCharacter(l, t.code, t.length);
        }
        p = next;
    }
}

void TextComputeBounds(TextObject* o, const TextGlyphRecord* records) {
    o->minX = o->minY = o->maxX = o->maxY = 0.0f;
    for (int32_t i = 0; i < o->glyphCount; ++i) {
        const TextGlyphRecord& r = records[i];
        o->minX = std::fmin(o->minX, r.centreX + r.left * r.scaleX);
        o->maxX = std::fmax(o->maxX, r.centreX + r.right * r.scaleX);
        o->minY = std::fmin(o->minY, r.centreY + r.top * r.scaleY);
        o->maxY = std::fmax(o->maxY, r.centreY + r.bottom * r.scaleY);
    }
}

// A fit above 1 survives only when growing is allowed, one below 1 when shrinking is.
float Fit(float box, float extent, bool grow, bool shrink) {
    if (extent == 0.0f) return 1.0f;
    const float fit = box / extent;
    if ((fit > 1.0f && !grow) || (fit < 1.0f && !shrink)) return 1.0f;
    return fit;
}

void TextComputeFit(TextObject* o) {
    o->fitX = o->fitY = 1.0f;
    const uint32_t flags = o->parameters.flags;
    if ((flags & kTextFitFlags) == 0) return;
    o->fitX = Fit(o->boxWidth, o->maxX - o->minX, (flags & kTextGrowWidth) != 0,
                  (flags & kTextShrinkWidth) != 0);
    o->fitY = Fit(o->boxHeight, o->maxY - o->minY, (flags & kTextGrowHeight) != 0,
                  (flags & kTextShrinkHeight) != 0);
}

// The working state from the object's parameters.
Layout StartLayout(TextObject* o, TextGlyphRecord* records, int32_t capacity) {
    const AdvTextParam& p = o->parameters;
    Layout l{};
    l.object = o;
    l.system = o->system;
    l.records = records;
    l.capacity = capacity;
    l.flags = p.flags;
    const AdvTextParam& spacing = p.pitchMode == kTextPitchDefaults ? kTextEngineDefaults : p;
    l.pitch = spacing.pitchMode;
    l.spacing = spacing.spacing;
    l.lineSpacing = spacing.lineSpacing;
    const bool fixed = (p.flags & kTextFixedScale) != 0;
    l.scaleX = fixed ? 1.0f : p.scaleX;
    l.scaleY = fixed ? 1.0f : p.scaleY;
    l.align = p.align;
    l.delay = p.revealDelay;
    l.color = p.color;
    l.rubyScale = p.rubyScale;
    l.fontSize = p.fontSize;
    o->glyphCount = 0;
    o->lineCount = 0;
    return l;
}

}  // namespace

int32_t SetText(TextObject* object, const char* string) {
    if (object == nullptr) return -1;
    if (string == nullptr) {
        TextClear(object);
        return 1;
    }
    if ((object->parameters.flags & kTextKeepSame) != 0 && object->buffer != nullptr &&
        std::strcmp(object->string, string) == 0)
        return 1;
    TextClear(object);
    TextSystem* system = object->system;
    if (system == nullptr || system->fonts[0].kind != kTextFontBound ||
        system->fonts[0].slot == nullptr)
        return -1;

    const bool markup = (object->parameters.flags & kTextNoMarkup) == 0;
    const int32_t count = TextCountGlyphs(string, system->fonts[0].slot, markup);
    if (count < 1) return 1;
    const size_t length = std::strlen(string);
    const size_t recordBytes = static_cast<size_t>(count) * sizeof(TextGlyphRecord);
    const size_t bytes = recordBytes + length + 2;
    void* buffer = gDefaultAllocHooks.allocate(bytes, "FontOneS");
    if (buffer == nullptr) return -1;
    std::memset(buffer, 0, bytes);
    object->buffer = buffer;
    object->string = static_cast<char*>(buffer) + recordBytes;
    std::memcpy(object->string, string, length);

    auto* records = static_cast<TextGlyphRecord*>(buffer);
    Layout layout = StartLayout(object, records, count);
    if (TextSelectFont(&layout, object->parameters.fontType))
        TextLayoutRun(&layout, object->string);
    TextEndLine(&layout);
    TextComputeBounds(object, records);
    TextComputeFit(object);
    return 1;
}
