// Window text mark-up: the input's first byte picks the window's styles and the rest
// is its text. The text goes through a window's whole life: composed (plain, paged or
// as list rows), laid out with the tags, revealed, drawn and stepped by input for a
// few frames, then destroyed. The window system is brought up once, with a font of
// ASCII glyphs and one kanji in slot 3.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "FuzzTarget.h"
#include "SystemLayer/highend/zel/LibAmas.h"
#include "SystemLayer/highend/zel/window/WindowApi.h"
#include "SystemLayer/highend/zel/window/WindowCompose.h"
#include "SystemLayer/highend/zel/window/WindowFont.h"
#include "SystemLayer/highend/zel/window/WindowInput.h"
#include "SystemLayer/highend/zel/window/WindowLife.h"
#include "SystemLayer/highend/zel/window/WindowSystem.h"
#include "ffu/FfuWriter.h"

namespace {

constexpr size_t kHeapBytes = 8u << 20;
constexpr int kFrames = 4;
// The styles the first byte's bits choose, in bit order.
constexpr uint32_t kStyles[8] = {kWndStylePaged,       kWndStyleList,         kWndStyleNumbered,
                                 kWndStyleLineWrap,    kWndStyleMarquee,      kWndStyleCentredLines,
                                 kWndStyleAutoWidth | kWndStyleAutoHeight, kWndStyleCaret | kWndStyleSmoothScroll};

void StartOnce() {
    if (wndWork() != nullptr) return;
    static std::vector<uint8_t> work(wndWorkSize(nullptr));
    static CLibAmasNamed heap;
    static void* buffer = std::aligned_alloc(4096, kHeapBytes);
    heap.Create(kAmasKindPlain, buffer, kHeapBytes, 64, "windowtextfuzz");
    WindowSystemInit init{};
    init.work = work.data();
    init.size = static_cast<uint32_t>(work.size());
    init.heap = &heap;
    init.screenWidth = 1920.0f;
    init.screenHeight = 1080.0f;
    wndInit(&init);
    ffu::Font font;
    font.format = 3;
    font.height = 24;
    for (uint32_t c = 0x20; c < 0x7F; ++c) font.glyphs.push_back(ffu::SyntheticGlyph(c, 12, 24));
    font.glyphs.push_back(ffu::SyntheticGlyph(0x82A0, 24, 24));
    static std::vector<uint8_t> file = ffu::Write(font, nullptr);
    wndFontInstall(3, file.data(), file.size(), 256, 256, 1);
}

uint32_t Input(WindowRecord* w) {
    return static_cast<uint32_t>(w->result);
}

uint32_t NoAnimation(WindowRecord*, uint32_t) {
    return 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    StartOnce();
    if (size == 0) return 0;
    uint32_t style = 0;
    for (int bit = 0; bit < 8; ++bit)
        if (data[0] & (1u << bit)) style |= kStyles[bit];
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    WindowDescriptor d{};
    wndInitDesc(&d);
    d.style = style;
    d.type = data[0] % 3;
    d.x = 100;
    d.y = 50;
    d.width = 300;
    d.height = 120;
    d.animProc = NoAnimation;
    WindowRecord* w = wndCreate(&d);
    if (w == nullptr) return 0;
    // The text as the window's own entry and as two items (pages or rows).
    WindowTextEntry items[2] = {{0, 0, 3, 1, 0, text.c_str(), nullptr, nullptr},
                                {0, 0, 70, 2, 0, text.c_str(), nullptr, nullptr}};
    w->textEntry.next = &items[0];
    items[0].prev = &w->textEntry;
    items[0].next = &items[1];
    items[1].prev = &items[0];
    wndSetText(w, text.c_str());
    wndSetLetterSpeed(w, data[0] & 3);
    wndSetCaret(w, static_cast<int32_t>(size % 7));
    for (int frame = 0; frame < kFrames; ++frame) {
        wndBroadcastTick();
        w->result = static_cast<int32_t>(frame % 2 == 0 ? 0x10005u : 0x2200u);
        wndUpdate(w, Input);
        wndExecAll(frame == 1 ? 0.0f : 60.0f);
        wndDrawAll(60.0f);
    }
    wndDestroy(w);
    return 0;
}

void VelmoraFuzzSeeds(FuzzSeedList* seeds) {
    const std::pair<uint8_t, const char*> texts[] = {
        {0x00, "plain ## text#n with a line"},
        {0x01, "#FontColor[3]paged#FontColorB #FontScale[2]big#n#Space[40]x"},
        {0x06, "#Num[-2147483648] #Icon[5]#Icon[600]#FontPos[@,10]row"},
        {0x18, "#FontSize[2000]wrapped marquee text that is far too long for its window"},
        {0x60, "#FontType[3]#FontMove[5,-5]#-centred\tand auto"},
        {0x83, "\xE3\x81\x82\x82\xA0#KerningOff#FontPos[1e9,nan]end#"},
    };
    for (const auto& [styles, text] : texts) {
        std::vector<uint8_t> seed{styles};
        seed.insert(seed.end(), text, text + std::strlen(text));
        seeds->push_back(seed);
    }
}
