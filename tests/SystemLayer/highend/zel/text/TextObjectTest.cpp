// Text objects over the real window system and font slots: fonts made by the FFU
// writer, drawing recorded by the primitive renderer into its layers (stand-in shader
// sets, so the draws are read back, never replayed). The window work area and the
// text system are process-wide, so every case runs in a child of its own.
#include "SystemLayer/highend/zel/text/TextObject.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "DeviceLayer/VectorMath.h"
#include "SystemLayer/highend/zel/MkPrim.h"
#include "SystemLayer/highend/zel/lib/TI_Lib/TiTextSystem.h"
#include "SystemLayer/highend/zel/window/WindowFont.h"
#include "SystemLayer/highend/zel/window/WindowFontTexture.h"
#include "SystemLayer/highend/zel/window/WindowSystem.h"
#include "ffu/FfuWriter.h"
#include "support/ChildProcess.h"
#include "support/RecordingAllocHooks.h"
#include "support/WindowTestSupport.h"

namespace {

// Slot 0: code kind 0, ASCII 12 wide and 0x82A0 24 wide. Slot 1: code kind 1 (UTF-8),
// ASCII 12 wide and U+3042 24 wide. All 24 high. Slot 2 stays without glyphs.
constexpr const char* kHiragana = "\xE3\x81\x82";
constexpr const char* kSjisHiragana = "\x82\xA0";

// Page textures the renderer can draw with: named and sized pool entries whose pixels
// the slots' lock callback hands out.
struct TestPages {
    GptTexture textures[kFontSlotCount][kFontPageMax];
    std::vector<uint8_t> pixels[kFontSlotCount][kFontPageMax];
};
TestPages gPages;

uint8_t* LockTestPage(uint32_t id, uintptr_t user) {
    auto* slot = reinterpret_cast<FontSlot*>(user);
    const uint32_t index = id == kFontHalfWidthPageId ? slot->installedPageCount : id;
    const size_t n = static_cast<size_t>(slot - wndGetFontSlot(0));
    return index < kFontPageMax && !gPages.pixels[n][index].empty() ? gPages.pixels[n][index].data()
                                                                    : nullptr;
}
void UnlockTestPage(uint32_t, uintptr_t) {}

void InstallFont(int32_t n, uint8_t codeKind, uint32_t wide) {
    ffu::Font font;
    font.codeKind = codeKind;
    font.height = 24;
    for (uint32_t c = 0x20; c < 0x7F; ++c)
        font.glyphs.push_back(ffu::SyntheticGlyph(c, 12, 24));
    font.glyphs.push_back(ffu::SyntheticGlyph(wide, 24, 24));
    static std::vector<uint8_t> files[kFontSlotCount];
    files[n] = ffu::Write(font, nullptr);
    ASSERT_TRUE(wndFontInstall(n, files[n].data(), files[n].size(), 256, 256, 1));
    FontSlot* slot = wndGetFontSlot(n);
    for (uint32_t i = 0; i < kFontPageMax; ++i) {
        if (slot->textures[i] == nullptr) continue;
        const FontTextureInfo* info = FontTextureInspect(slot->textures[i]);
        GptTexture& texture = gPages.textures[n][i];
        texture.descriptor.width = static_cast<int32_t>(info->width);
        texture.descriptor.height = static_cast<int32_t>(info->height);
        std::snprintf(texture.descriptor.name, sizeof texture.descriptor.name, "font%d.%u", n, i);
        gPages.pixels[n][i].assign(info->pixels,
                                   info->pixels + size_t{info->width} * info->height * 4);
        slot->textures[i] = &texture;
    }
    slot->SetPageCallbacks(LockTestPage, reinterpret_cast<uintptr_t>(slot));
    slot->SetUnlockCallback(UnlockTestPage);
}

char gShaderStandIns[2][2][kPrimBlendCount + 1];

void Bring() {
    velmora::test::WindowsReset();
    ASSERT_NE(wndWork(), nullptr);
    InstallFont(0, 0, 0x82A0);
    InstallFont(1, 1, 0xE38182);
    TextSystemInit(GetSharedTextSystem());
    ASSERT_TRUE(PrimInit(64 * 1024, 1 << 20, 512 * 1024));
    for (int is2D = 0; is2D < 2; ++is2D)
        for (int textured = 0; textured < 2; ++textured)
            for (int mode = 0; mode < kPrimBlendCustom; ++mode)
                gPrimShaderSets[is2D][textured][mode] =
                    reinterpret_cast<CShaderSet*>(&gShaderStandIns[is2D][textured][mode]);
    PrimBeginFrame();
    PrimSetMode(1, 3);
    gptSetBlendMode(kPrimBlendMix);
}

void InChild(void (*body)()) {
    const testchild::Result run = testchild::Run([body] {
        Bring();
        if (!::testing::Test::HasFailure()) body();
        return std::string(::testing::Test::HasFailure() ? "failed" : "passed");
    });
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.output, "passed");
}

// The engine defaults at size scale 1 (the fonts' line height).
AdvTextParam Params(uint32_t flags = 0) {
    AdvTextParam p = kTextEngineDefaults;
    p.flags = flags;
    p.fontSize = 24;
    return p;
}

struct Object {
    TextObject* object;
    explicit Object(const AdvTextParam& p)
        : object(TextCreate(GetSharedTextSystem(), &p, "test")) {}
    ~Object() { TextDestroy(object); }
    TextObject* operator->() const { return object; }
    const TextGlyphRecord& operator[](int i) const {
        return static_cast<const TextGlyphRecord*>(object->buffer)[i];
    }
    std::string Codes() const {
        std::string codes;
        for (int i = 0; i < object->glyphCount; ++i)
            codes += static_cast<char>((*this)[i].code);
        return codes;
    }
};

// One quad as the renderer recorded it: corners top-left, top-right, bottom-right,
// bottom-left.
struct Corner {
    float x, y, u, v;
    uint8_t r, g, b, a;
};
struct RecordedQuad {
    Corner c[4];
    GptTexture* texture;
};

// The quads of layer 3, read from the 2D vertex formats (24 bytes textured, 16 flat).
std::vector<RecordedQuad> Quads() {
    gptFlush();
    std::vector<RecordedQuad> quads;
    for (const PrimCommand* command = gPrimContext->heads[3]; command; command = command->next) {
        if (command->callback != PrimReplayDraw) continue;
        PrimDrawPayload draw;
        std::memcpy(&draw, command->payload, sizeof draw);
        const bool textured = draw.texture != nullptr;
        const size_t stride = textured ? 24 : 16;
        const auto* bytes = static_cast<const uint8_t*>(draw.vertices);
        for (int q = 0; q < draw.indexCount / 6; ++q) {
            RecordedQuad quad{};
            quad.texture = draw.texture;
            for (int i = 0; i < 4; ++i) {
                const uint8_t* v = bytes + (q * 4 + i) * stride;
                float f[5] = {};
                std::memcpy(f, v, textured ? 20 : 12);
                const uint8_t* rgba = v + (textured ? 20 : 12);
                quad.c[i] = {
                    f[0],    f[1],   textured ? f[3] : 0, textured ? f[4] : 0, rgba[0], rgba[1],
                    rgba[2], rgba[3]};
            }
            quads.push_back(quad);
        }
    }
    PrimResetFrame();
    PrimBeginFrame();
    PrimSetMode(1, 3);
    gptSetBlendMode(kPrimBlendMix);
    return quads;
}

// ---- The text system ----

void SystemBody() {
    TextSystem* system = GetSharedTextSystem();
    EXPECT_EQ(TI_GetTextSystem(), system);
    EXPECT_EQ(system->fonts[1].kind, kTextFontBound);
    EXPECT_EQ(system->fonts[1].slot, wndGetFontSlot(1));
    EXPECT_EQ(system->fonts[10].slotNumber, 10);
    EXPECT_EQ(TextSystemSetFont(system, 11, wndGetFontSlot(0)), -1);
    EXPECT_EQ(system->colors[63].factors[7], 1.0f);
    EXPECT_EQ(system->colors[63].main[0], 1.0f);
    EXPECT_EQ(system->colors[63].second[0], 0.0f);
    EXPECT_EQ(system->colors[63].second[3], 1.0f);
    TextSetColor(system, 3, 300, 51, 0, 255, 0, 0, 0, 0);
    EXPECT_EQ(system->colors[3].main[0], 1.0f);  // clamped at 255
    EXPECT_FLOAT_EQ(system->colors[3].main[1], 0.2f);
    TextSetColor(system, 64, 0, 0, 0, 0, 0, 0, 0, 0);  // ignored

    // Window icons are copied at binding (numbers from 256 up are refused).
    GptTexture icon{};
    wndWork()->resources.icons[7] = {&icon, {0.25f, 0.5f, 0.75f, 1.0f}, 20, 30};
    wndWork()->resources.icons[300] = {&icon, {0, 0, 1, 1}, 20, 30};
    TextSystemInit(system);
    EXPECT_EQ(system->icons[7].texture, &icon);
    EXPECT_EQ(system->icons[7].du, 0.5f);
    EXPECT_EQ(system->icons[7].dv, 0.5f);
    EXPECT_EQ(system->icons[7].height, 30.0f);
    EXPECT_EQ(TextSetIcon(system, 256, &icon, 0, 0, 1, 1, 1, 1), -1);
    EXPECT_EQ(TextSetIcon(system, 5, nullptr, 0, 0, 1, 1, 1, 1), -1);

    // Custom tags: refused when a registered name begins with the new one, when the
    // name is too long, and once the table is full.
    EXPECT_TRUE(TextRegisterTag(system, "test[", nullptr));
    EXPECT_FALSE(TextRegisterTag(system, "test[", nullptr));
    EXPECT_FALSE(TextRegisterTag(system, "te", nullptr));
    EXPECT_FALSE(TextRegisterTag(system, std::string(63, 'x').c_str(), nullptr));
    EXPECT_TRUE(TextRegisterTag(system, std::string(62, 'x').c_str(), nullptr));
    for (int i = 2; i < 128; ++i)
        EXPECT_TRUE(TextRegisterTag(system, ("t" + std::to_string(i) + "[").c_str(), nullptr));
    EXPECT_FALSE(TextRegisterTag(system, "late[", nullptr));
    // The layout never consults them: a registered tag prints as text.
    const AdvTextParam p = Params();
    Object o(p);
    SetText(o.object, "#test[1]");
    EXPECT_EQ(o.Codes(), "#test[1]");
}
TEST(TextObjectTest, SystemBindsFontsIconsColoursAndTags) {
    InChild(SystemBody);
}

void LifecycleBody() {
    velmora::test::RecordingAllocHooks hooks;
    TextObject* defaults = TextCreate(GetSharedTextSystem(), nullptr, "made");
    ASSERT_NE(defaults, nullptr);
    EXPECT_EQ(defaults->speed, 1.0f);
    EXPECT_EQ(std::memcmp(&defaults->parameters, &kTextEngineDefaults, sizeof(AdvTextParam)), 0);

    // One buffer holds the records and the string: the counting pass sizes it.
    const char* text = "AB#Color[3]C";
    ASSERT_EQ(SetText(defaults, text), 1);
    // (The recording sees the runtime allocator's aligned call inside each as well.)
    const std::vector<std::string> names = hooks.Names();
    ASSERT_EQ(std::count(names.begin(), names.end(), "FontOneS"), 2);
    const size_t buffer = std::find(names.begin(), names.end(), "FontOneS") - names.begin();
    EXPECT_EQ(hooks.Allocations()[buffer].size,
              3 * sizeof(TextGlyphRecord) + std::strlen(text) + 2);
    EXPECT_STREQ(defaults->string, text);
    EXPECT_EQ(TextGlyphCount(defaults), 3);

    // A failed allocation and a missing font entry 0 leave the object empty.
    hooks.FailAllocation(0);
    EXPECT_EQ(SetText(defaults, "XY"), -1);
    EXPECT_EQ(TextGlyphCount(defaults), 0);
    EXPECT_EQ(defaults->buffer, nullptr);
    TextSystem bare{};
    TextObject* unbound = TextCreate(&bare, nullptr, "bare");
    EXPECT_EQ(SetText(unbound, "A"), -1);
    EXPECT_EQ(TextDestroy(unbound), 1);

    // A null string clears; the null object answers -1 throughout.
    SetText(defaults, "A");
    EXPECT_EQ(SetText(defaults, nullptr), 1);
    EXPECT_EQ(defaults->buffer, nullptr);
    EXPECT_EQ(TextDestroy(defaults), 1);
    EXPECT_EQ(SetText(nullptr, "A"), -1);
    EXPECT_EQ(TextClear(nullptr), -1);
    EXPECT_EQ(TextDestroy(nullptr), -1);
    EXPECT_EQ(TextRevealRemaining(nullptr), -1);
    EXPECT_EQ(TextGlyphCount(nullptr), 0);
    EXPECT_EQ(TextGetAlign(nullptr), 0);
    EXPECT_EQ(TextDraw(nullptr, 1, 1, 1, 1, 0, nullptr), -1);
}
TEST(TextObjectTest, CreateSetAndDestroyWithOneBufferPerLayout) {
    InChild(LifecycleBody);
}

// ---- Mark-up ----

void MarkupBody() {
    struct Case {
        const char* text;
        uint32_t flags;
        const char* codes;  // the characters laid out, in order
    };
    const Case cases[] = {
        {"##", 0, "#"},
        {"#Foo[1]", 0, "#Foo[1]"},
        {"A#nB\\nC\r\nD\rE\nF", 0, "ABCDEF"},
        {"#n", kTextNoMarkup, "#n"},
        {"#Scale[2]#Speed[3]#Effect[1]A#Pos[10,20]B", 0, "AB"},
        {"#Ruby[A#Ruby[B]C", 0, "A#Ruby[BC"},  // a ruby inside a ruby is text
        {"#ITEM", 0, "EM"},                    // "IT" needs no bracket
        {"A#Color[5", 0, "A"},                 // an unterminated argument ends the text
        {"A#Type[2]B", 0, "A"},                // a font entry without glyphs ends the layout
        {"#Icon[-1]#Icon[4]A", 0, "A"},        // no such icons
    };
    for (const Case& c : cases) {
        Object o(Params(c.flags));
        EXPECT_EQ(SetText(o.object, c.text), 1) << c.text;
        EXPECT_EQ(o.Codes(), c.codes) << c.text;
    }
    // Tags and line breaks alone make no buffer.
    Object empty(Params());
    EXPECT_EQ(SetText(empty.object, "#Color[3]#n\n#Speed[2]#Align[1]"), 1);
    EXPECT_EQ(empty->buffer, nullptr);
    EXPECT_EQ(TextGlyphCount(empty.object), 0);
}
TEST(TextObjectTest, MarkupTagsEscapesAndLineBreaks) {
    InChild(MarkupBody);
}

void TagValuesBody() {
    // Colour 99 returns to the object's word; 70 is no palette entry and draws as 0.
    AdvTextParam p = Params();
    p.color = 7;
    Object colors(p);
    SetText(colors.object, "A#Color[5]B#FC[99]C#FontColor[70]D");
    const uint32_t expected[] = {7, 5, 7, 0};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(colors[i].color, expected[i]) << i;

    // Font type 11 selects entry 0; italic toggles; tag numbers saturate.
    Object fonts(Params());
    SetText(fonts.object, "#Type[1]A#IT#Type[11]B#IT#Type[99999999999999]C");
    EXPECT_EQ(fonts[0].font, &GetSharedTextSystem()->fonts[1]);
    EXPECT_EQ(fonts[1].font, &GetSharedTextSystem()->fonts[0]);
    EXPECT_EQ(fonts[1].flags, kGlyphRecordItalic);
    EXPECT_EQ(fonts[2].font, &GetSharedTextSystem()->fonts[0]);
    EXPECT_EQ(fonts[2].flags, 0u);

    // Scales, which fixed scale ignores.
    Object scaled(Params());
    SetText(scaled.object, "#ScaleX[2]A#ScaleY[0.5]B");
    EXPECT_EQ(scaled[0].scaleX, 3.0f);
    EXPECT_EQ(scaled[1].scaleY, 0.75f);
    Object fixed(Params(kTextFixedScale));
    SetText(fixed.object, "#Scale[2]A");
    EXPECT_EQ(fixed[0].scaleX, 1.5f);

    // A UTF-8 character through the code-kind-1 font.
    Object wide(Params());
    SetText(wide.object, (std::string("#Type[1]") + kHiragana).c_str());
    ASSERT_EQ(TextGlyphCount(wide.object), 1);
    EXPECT_EQ(wide[0].code, 0xE38182u);
    EXPECT_EQ(wide[0].byteLength, 3u);
    EXPECT_EQ(wide[0].right, 12.0f);
}
TEST(TextObjectTest, TagValuesColoursFontsAndScales) {
    InChild(TagValuesBody);
}

// ---- Layout ----

void PitchBody() {
    // Two "A"s (12 wide, largest width 24) with spacing 5: the second's offset.
    struct Case {
        int32_t pitch;
        float advance;
    };
    const Case cases[] = {
        {kTextPitchFixed, (5 + 24) * 1.5f},
        {kTextPitchSpacingOnly, 5 * 1.5f},
        {kTextPitchProportional, (5 + 12) * 1.5f},
        {kTextPitchDefaults, 12 * 1.5f},  // pitch 2 and no spacing
    };
    for (const Case& c : cases) {
        AdvTextParam p = Params();
        p.pitchMode = c.pitch;
        p.spacing = 5;
        Object o(p);
        SetText(o.object, "AA");
        EXPECT_FLOAT_EQ(o[1].centreX - o[0].centreX, c.advance) << c.pitch;
    }
    // The record: centre half a glyph right of the pen, 15 down plus half the height;
    // drawn at 1.5 times its glyph pixels.
    Object o(Params());
    SetText(o.object, "A");
    EXPECT_EQ(o[0].centreX, 6.0f);
    EXPECT_EQ(o[0].centreY, 15.0f + 12.0f);
    EXPECT_EQ(o[0].left, -6.0f);
    EXPECT_EQ(o[0].bottom, 12.0f);
    EXPECT_EQ(o[0].scaleY, 1.5f);
    float topLeft[2], bottomRight[2];
    TextGetBounds(o.object, topLeft, bottomRight);
    EXPECT_EQ(topLeft[0], -3.0f);
    EXPECT_EQ(topLeft[1], 0.0f);  // (0, 0) always inside
    EXPECT_EQ(bottomRight[0], 15.0f);
    EXPECT_EQ(bottomRight[1], 45.0f);
}
TEST(TextObjectTest, PitchModesAndThePlacementOfARecord) {
    InChild(PitchBody);
}

void AlignBody() {
    // Centred: each line moves left by half its extent; only later lines move down.
    AdvTextParam p = Params();
    p.align = kTextAlignCentre;
    Object centred(p);
    SetText(centred.object, "AA#nA");
    EXPECT_EQ(centred->lineCount, 2);
    EXPECT_EQ(centred[0].centreX, 6.0f - 18.0f);  // extent 36
    EXPECT_EQ(centred[2].centreX, 6.0f - 9.0f);   // extent 18
    EXPECT_EQ(centred[0].centreY, 27.0f);
    EXPECT_EQ(centred[2].centreY, 27.0f + 24.0f * 2.0f);
    EXPECT_EQ(TextGetAlign(centred.object), kTextAlignCentre);

    struct Case {
        int32_t align;
        const char* text;
        float x0, y0, x1, y1;  // centres of the first and the last record
    };
    const Case cases[] = {
        {kTextAlignRight, "AA", 6 - 36, 27, 24 - 36, 27},
        {7, "AA", 6, 27, 24, 27},                                  // no such mode: left
        {kTextAlignLeft, "A#Align[1]A", 6 - 36, 27, 24 - 36, 27},  // the line's mode at its end
        {kTextAlignLeft, "A#Align[9]A", 6, 27, 24, 27},
        // Vertical: columns from the right edge of the box, one B (= W, 24) apart down.
        {kTextAlignTop, "AA#nA", 300 - 24 + 6, 27, 300 - 48 + 6, 27},
        {kTextAlignBottom, "AA", 300 - 24 + 6, 27 + 200 - 72, 300 - 24 + 6, 27 + 200 - 72 + 36},
        {kTextAlignMiddle, "AA", 300 - 24 + 6, 27 + 64, 300 - 24 + 6, 27 + 64 + 36},
    };
    for (const Case& c : cases) {
        AdvTextParam q = Params();
        q.align = c.align;
        Object o(q);
        TextSetBox(o.object, 300, 200);
        SetText(o.object, c.text);
        const int last = o->glyphCount - 1;
        EXPECT_EQ(o[0].centreX, c.x0) << c.align << " " << c.text;
        EXPECT_EQ(o[0].centreY, c.y0) << c.align << " " << c.text;
        EXPECT_EQ(o[last].centreX, c.x1) << c.align << " " << c.text;
        EXPECT_EQ(o[last].centreY, c.y1) << c.align << " " << c.text;
    }

    // The ruby lead moves every line down by ruby scale x H.
    Object lead(Params(kTextRubyLead));
    SetText(lead.object, "A#nA");
    EXPECT_EQ(lead[0].centreY, 27.0f + 12.0f);
    EXPECT_EQ(lead[1].centreY, 27.0f + 12.0f + 48.0f + 12.0f);
}
TEST(TextObjectTest, AlignmentOfLinesAndColumns) {
    InChild(AlignBody);
}

void RubyBody() {
    AdvTextParam p = Params();
    p.revealDelay = 1.0f;
    Object o(p);
    SetText(o.object, (std::string("#Ruby[") + kSjisHiragana + kSjisHiragana + ",AB]C").c_str());
    ASSERT_EQ(o->glyphCount, 5);
    // The base advances 2 x 36 = 72; the ruby (9 a glyph at half scale) is centred on
    // 36: it starts at 27 and ends at 45.
    const float rubyStart = o[2].centreX - 0.5f * 12 * 0.5f;
    EXPECT_EQ(rubyStart, 27.0f);
    EXPECT_EQ(o[3].centreX - o[2].centreX, 9.0f);
    // Raised by H x the reduced scale; drawn at the reduced scale.
    EXPECT_EQ(o[2].centreY, 15.0f + 6.0f - 12.0f);
    EXPECT_EQ(o[2].scaleX, 0.75f);
    // The text goes on after the base; the ruby takes no reveal time.
    EXPECT_EQ(o[4].centreX, 72.0f + 6.0f);
    EXPECT_EQ(o[4].scaleX, 1.5f);
    const float starts[] = {0, 1, 2, 2, 2};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(o[i].startTime, starts[i]) << i;
}
TEST(TextObjectTest, RubyIsCentredOverItsBase) {
    InChild(RubyBody);
}

void FitBody() {
    // "AAAA": bounds -3..69 wide (72) and 0..45 high.
    struct Case {
        uint32_t flags;
        float boxWidth, boxHeight;
        float fitX, fitY;
    };
    const Case cases[] = {
        {0, 36, 90, 1, 1},
        {kTextShrinkWidth, 36, 90, 0.5f, 1},
        {kTextShrinkWidth, 144, 90, 1, 1},  // growing needs its own flag
        {kTextGrowWidth | kTextGrowHeight, 144, 90, 2, 2},
        {kTextShrinkHeight, 36, 22.5f, 1, 0.5f},
    };
    for (const Case& c : cases) {
        Object o(Params(c.flags));
        TextSetBox(o.object, c.boxWidth, c.boxHeight);
        SetText(o.object, "AAAA");
        EXPECT_EQ(o->fitX, c.fitX) << c.flags;
        EXPECT_EQ(o->fitY, c.fitY) << c.flags;
    }
    AdvTextParam p = Params(kTextShrinkWidth);
    p.align = kTextAlignCentre;
    Object o(p);
    TextSetBox(o.object, 36, 90);
    SetText(o.object, "AAAA");
    float topLeft[2], bottomRight[2];
    TextGetBounds(o.object, topLeft, bottomRight);
    EXPECT_EQ(topLeft[0], (-3.0f - 36.0f) * 0.5f + 18.0f);
    EXPECT_EQ(bottomRight[0], (69.0f - 36.0f) * 0.5f + 18.0f);
}
TEST(TextObjectTest, FitToTheBox) {
    InChild(FitBody);
}

void KeepSameBody() {
    Object kept(Params(kTextKeepSame));
    SetText(kept.object, "AB");
    kept->clock = 3;
    SetText(kept.object, "AB");
    EXPECT_EQ(kept->clock, 3.0f);
    SetText(kept.object, "AC");
    EXPECT_EQ(kept->clock, 0.0f);
    Object plain(Params());
    SetText(plain.object, "AB");
    plain->clock = 3;
    SetText(plain.object, "AB");
    EXPECT_EQ(plain->clock, 0.0f);
}
TEST(TextObjectTest, TheSameStringAgainKeepsTheClockOnlyWithFlag32) {
    InChild(KeepSameBody);
}

void CapacityBody() {
    // Entry 0 decodes 0xE3 as one byte and sees the Color tag: 5 records counted. The
    // UTF-8 font of entry 1 takes "\xE3#C" as one character and lays out the tag's
    // text: 11 characters, of which only the counted 5 are placed.
    const std::string text = "#Type[1]\xE3#Color[1]AAAA";
    Object o(Params());
    ASSERT_EQ(SetText(o.object, text.c_str()), 1);
    EXPECT_EQ(o->glyphCount, 5);
    EXPECT_EQ(o.Codes(), "olor[");
    EXPECT_EQ(std::string(o->string), text);  // the copy after the records is intact
}
TEST(TextObjectTest, TheLayoutStopsAtTheCountedCapacity) {
    InChild(CapacityBody);
}

// ---- Drawing and reveal ----

void QuadBody() {
    Object o(Params());
    SetText(o.object, "A#ITA");
    o->parameters.slant = 0.5f;
    // Without a matrix: untransformed corners, no slant.
    ASSERT_EQ(TextDraw(o.object, 1, 1, 1, 1, 0, nullptr), 1);
    std::vector<RecordedQuad> quads = Quads();
    ASSERT_EQ(quads.size(), 2u);
    const RecordedQuad& a = quads[0];
    EXPECT_EQ(a.c[0].x, -3.0f);
    EXPECT_EQ(a.c[0].y, 9.0f);
    EXPECT_EQ(a.c[2].x, 15.0f);
    EXPECT_EQ(a.c[2].y, 45.0f);
    EXPECT_EQ(quads[1].c[0].x, 15.0f);
    // Codes 0..255 come from the half-width page: its texture and the glyph's cell.
    const FontSlot* slot = wndGetFontSlot(0);
    EXPECT_EQ(a.texture, slot->textures[slot->installedPageCount]);
    const HalfWidthCell& cell = slot->halfTable[static_cast<uint8_t>('A')];
    EXPECT_FLOAT_EQ(a.c[0].u, cell.x / static_cast<float>(slot->halfPageWidth));
    EXPECT_FLOAT_EQ(a.c[2].u, (cell.x + 12) / static_cast<float>(slot->halfPageWidth));

    // Through a matrix the italic glyph slants: 24 x 0.25 x 1.5 = 9 at each edge.
    Matrix44 move;
    BuildTransformMatrixInto(&move, 100, 200, 0, 0, 0, 0, 1, 1, 1);
    TextDraw(o.object, 1, 1, 1, 1, 0, &move);
    quads = Quads();
    ASSERT_EQ(quads.size(), 2u);
    EXPECT_EQ(quads[0].c[0].x, 97.0f);
    EXPECT_EQ(quads[0].c[0].y, 209.0f);
    EXPECT_EQ(quads[1].c[0].x, 115.0f + 9.0f);
    EXPECT_EQ(quads[1].c[1].x, 133.0f + 9.0f);
    EXPECT_EQ(quads[1].c[2].x, 133.0f - 9.0f);
    EXPECT_EQ(quads[1].c[3].x, 115.0f - 9.0f);
    // The extra pass slants nothing.
    TextDrawEx(kTextDrawExtraPass, o.object, 1, 1, 1, 1, 0, &move);
    EXPECT_EQ(Quads()[1].c[0].x, 115.0f);
}
TEST(TextObjectTest, QuadsAreTransformedAndItalicSlants) {
    InChild(QuadBody);
}

void ColourBody() {
    WindowPalette& palette = wndWork()->palette[5];
    palette = {{1, 0, 0, 1}, {0, 0, 1, 1}};
    AdvTextParam p = Params();
    p.color = 5;
    Object o(p);
    SetText(o.object, "A");
    // Factors above 1 act as 1: red at the top, blue at the bottom.
    TextDraw(o.object, 2, 3, 4, 5, 0, nullptr);
    std::vector<RecordedQuad> quads = Quads();
    ASSERT_EQ(quads.size(), 1u);
    for (int i = 0; i < 2; ++i) {
        EXPECT_NEAR(quads[0].c[i].r, 255, 1);
        EXPECT_EQ(quads[0].c[i].b, 0);
        EXPECT_EQ(quads[0].c[i + 2].r, 0);
        EXPECT_NEAR(quads[0].c[i + 2].b, 255, 1);
        EXPECT_NEAR(quads[0].c[i + 2].a, 255, 1);
    }
    TextDraw(o.object, 1, 1, 1, 0.5f, 0, nullptr);
    EXPECT_NEAR(Quads()[0].c[0].a, 128, 1);
}
TEST(TextObjectTest, GlyphsTakeThePaletteGradientTimesTheColour) {
    InChild(ColourBody);
}

void RevealBody() {
    // Delay 0: every glyph shows on the first draw.
    Object at_once(Params());
    SetText(at_once.object, "AAA");
    TextDraw(at_once.object, 1, 1, 1, 1, 0, nullptr);
    EXPECT_EQ(Quads().size(), 3u);
    EXPECT_EQ(at_once->clock, 1.0f);

    // Delay 4: record 10 (an icon) starts at 40, shows from clock 30 and fades in.
    GptTexture icon{};
    icon.descriptor.width = icon.descriptor.height = 16;
    std::strcpy(icon.descriptor.name, "icon");
    TextSetIcon(GetSharedTextSystem(), 3, &icon, 0, 0, 1, 1, 16, 16);
    AdvTextParam p = Params();
    p.revealDelay = 4;
    Object o(p);
    SetText(o.object, "AAAAAAAAAA#Icon[3]");
    ASSERT_EQ(o->glyphCount, 11);
    EXPECT_EQ(o[10].startTime, 40.0f);
    EXPECT_EQ(o[10].flags, kGlyphRecordIcon);
    struct Case {
        float clock;
        size_t quads;
        uint8_t iconAlpha;
    };
    const Case cases[] = {{29, 10, 0}, {30, 11, 0}, {31, 11, 26}, {40, 11, 255}};
    for (const Case& c : cases) {
        o->clock = c.clock;
        TextDrawEx(kTextDrawExtraPass, o.object, 1, 1, 1, 1, 0, nullptr);
        EXPECT_EQ(o->clock, c.clock);  // the extra pass does not advance it
        const std::vector<RecordedQuad> quads = Quads();
        ASSERT_EQ(quads.size(), c.quads) << c.clock;
        if (c.quads == 11) {
            EXPECT_EQ(quads[10].texture, &icon);
            EXPECT_NEAR(quads[10].c[0].a, c.iconAlpha, 1) << c.clock;
        }
    }
    EXPECT_EQ(TextRevealRemaining(o.object), 0);

    // Reveal all: the last start 57.5 from clock 12 moves the clock to 57.
    AdvTextParam q = Params();
    q.revealDelay = 57.5f;
    Object all(q);
    SetText(all.object, "AA");
    all->clock = 12;
    EXPECT_EQ(TextRevealRemaining(all.object), 45);
    TextRevealAll(all.object);
    EXPECT_EQ(all->clock, 57.0f);
    EXPECT_EQ(TextRevealRemaining(all.object), 0);

    // The clock wraps past 99999 to 10000 plus the excess.
    all->clock = 99999.5f;
    TextDraw(all.object, 1, 1, 1, 1, 0, nullptr);
    EXPECT_EQ(all->clock, 10001.5f);
    Quads();
}
TEST(TextObjectTest, TheTypewriterRevealAndTheClock) {
    InChild(RevealBody);
}

void MarqueeBody() {
    Object o(Params(kTextMarquee));
    SetText(o.object, "AAAA");
    TextSetBox(o.object, 300, 100);
    o->minX = 0;
    o->maxX = 500;  // a text 500 wide
    for (int i = 0; i < 500; ++i)
        TextDrawEx(i % 2 ? kTextDrawExtraPass : 0, o.object, 1, 1, 1, 1, 0, nullptr);
    Quads();
    TextDraw(o.object, 1, 1, 1, 1, 0, nullptr);
    EXPECT_EQ(o->scroll, -501.0f);
    EXPECT_EQ(o->scrollWait, 0);
    // A quad gone past the left edge comes round by the width.
    const std::vector<RecordedQuad> quads = Quads();
    EXPECT_EQ(quads[0].c[0].x, -3.0f - 501.0f + 500.0f);
    TextDrawEx(kTextDrawExtraPass, o.object, 1, 1, 1, 1, 0, nullptr);  // counts no wait
    EXPECT_EQ(o->scrollWait, 0);
    for (int i = 0; i < 120; ++i)
        TextDraw(o.object, 1, 1, 1, 1, 0, nullptr);
    EXPECT_EQ(o->scrollWait, 120);
    EXPECT_EQ(o->scroll, -501.0f);
    TextDraw(o.object, 1, 1, 1, 1, 0, nullptr);
    EXPECT_EQ(o->scrollWait, 0);
    EXPECT_EQ(o->scroll, 0.0f);
    // A text that fits does not scroll.
    TextSetBox(o.object, 600, 100);
    o->scroll = -10;
    TextDraw(o.object, 1, 1, 1, 1, 0, nullptr);
    EXPECT_EQ(o->scroll, 0.0f);
    Quads();
}
TEST(TextObjectTest, TheMarqueeScrollsWaitsAndStartsOver) {
    InChild(MarqueeBody);
}

}  // namespace
