// Text-object mark-up: the input is two bytes of parameters (flags and alignment)
// and a string laid out with it. Font entry 0 cuts the string in one-or-two-byte
// codes and entry 1 in UTF-8 sequences, so a "#Type[1]" in the input makes the layout
// decode the bytes apart from the counting pass. The bounds and the reveal are read
// back afterwards.
#include <cstring>
#include <string>
#include <vector>

#include "FuzzTarget.h"
#include "SystemLayer/highend/zel/LibAmas.h"
#include "SystemLayer/highend/zel/text/TextObject.h"
#include "SystemLayer/highend/zel/window/WindowFont.h"
#include "SystemLayer/highend/zel/window/WindowSystem.h"
#include "ffu/FfuWriter.h"

namespace {

// The flags that change the layout, chosen by the bits of the first byte.
constexpr uint32_t kFlagChoices[8] = {kTextRubyLead,    kTextFixedScale, kTextNoMarkup,
                                      kTextShrinkWidth, kTextGrowHeight, kTextItalic,
                                      kTextMarquee,     kTextKeepSame};

std::vector<uint8_t> FontFile(uint8_t codeKind, uint32_t wide) {
    ffu::Font font;
    font.codeKind = codeKind;
    font.height = 16;
    for (uint32_t c = 0x20; c < 0x7F; ++c)
        font.glyphs.push_back(ffu::SyntheticGlyph(c, 8, 16));
    font.glyphs.push_back(ffu::SyntheticGlyph(wide, 16, 16));
    return ffu::Write(font, nullptr);
}

// The window system with two fonts, and the shared text system bound to them; once.
void BringUp() {
    static bool up = false;
    if (up) return;
    up = true;
    static std::vector<uint8_t> work(wndWorkSize(nullptr));
    static std::vector<uint8_t> heapBuffer(4 << 20);
    static CLibAmasNamed heap;
    heap.Create(kAmasKindPlain, heapBuffer.data(), heapBuffer.size(), 64, "fuzz");
    WindowSystemInit init{};
    init.work = work.data();
    init.size = static_cast<uint32_t>(work.size());
    init.heap = &heap;
    init.screenWidth = 1920;
    init.screenHeight = 1080;
    wndInit(&init);
    static std::vector<uint8_t> fonts[2] = {FontFile(0, 0x82A0), FontFile(1, 0xE38182)};
    for (int n = 0; n < 2; ++n)
        wndFontInstall(n, fonts[n].data(), fonts[n].size(), 128, 128, 1);
    TextSystemInit(GetSharedTextSystem());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    BringUp();
    AdvTextParam p = kTextEngineDefaults;
    for (int bit = 0; bit < 8; ++bit)
        if ((data[0] >> bit & 1) != 0) p.flags |= kFlagChoices[bit];
    p.align = data[1] % 8;
    p.revealDelay = 2.0f;
    const std::string text(reinterpret_cast<const char*>(data + 2), size - 2);
    TextObject* object = TextCreate(GetSharedTextSystem(), &p, "fuzz");
    TextSetBox(object, 300, 100);
    SetText(object, text.c_str());
    SetText(object, text.c_str());
    float topLeft[2], bottomRight[2];
    TextGetBounds(object, topLeft, bottomRight);
    TextRevealAll(object);
    TextRevealRemaining(object);
    TextDestroy(object);
    return 0;
}

void VelmoraFuzzSeeds(FuzzSeedList* seeds) {
    const char* texts[] = {
        "AB#nC##D#Foo[1]",
        "#Color[5]A#FC[99]B#Scale[1.5]C#Pos[10,20]D#Align[2]E#Align[99]F",
        "#Ruby[\x82\xA0\x82\xA0,ab]c#IT#Speed[0.5]d\\ne\r\nf",
        "#Type[1]\xE3\x81\x82\xE3#Color[1]AAAA#Type[11]B#Icon[3]",
    };
    uint8_t choice = 0;
    for (const char* text : texts) {
        std::vector<uint8_t> seed = {choice, static_cast<uint8_t>(choice + 2)};
        seed.insert(seed.end(), text, text + std::strlen(text));
        seeds->push_back(seed);
        choice = static_cast<uint8_t>(choice * 2 + 1);
    }
}
