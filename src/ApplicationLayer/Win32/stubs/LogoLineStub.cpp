#include "ApplicationLayer/Win32/stubs/LogoLineStub.h"

#include <cstring>

#include "ApplicationLayer/Win32/SaveLayer.h"
#include "ApplicationLayer/Win32/stubs/DebugPrintStub.h"
#include "SystemLayer/highend/loader/FileService.h"
#include "SystemLayer/highend/zel/AllocHooks.h"
#include "SystemLayer/highend/zel/MkPad.h"
#include "SystemLayer/highend/zel/MkPrim.h"
#include "SystemLayer/highend/zel/VectorMath.h"
#include "SystemLayer/highend/zel/multimedia/Multimedia.h"
#include "SystemLayer/highend/zel/text/TextObject.h"
#include "SystemLayer/highend/zel/window/WindowSystem.h"

namespace {

constexpr int32_t kSystemVolume = 0;
constexpr const char* kLinePath = "/text/logo.txt";
constexpr int32_t kLoadPriority = 2;
constexpr uint32_t kLineBytes = 512;
// The line's palette entry: a pale gold top shading to an orange bottom.
constexpr uint32_t kLinePalette = 16;
constexpr WindowPalette kLineColors = {{1.0f, 0.94f, 0.62f, 1.0f}, {1.0f, 0.50f, 0.12f, 1.0f}};
// Centred on the screen, 900 units down: under the still's plate and its shadow.
constexpr float kScreenWidth = 1920.0f;
constexpr float kLineTop = 900.0f;
// The talk windows' default reveal: (10 - text speed 2) frames a glyph.
constexpr float kRevealFrames = 8.0f;
// The line's voice: the demo speaker's first voice, streamed from the sound archive's
// volume on a channel of its own; the manager lowers ducked music while it plays.
constexpr int32_t kSoundVolume = 4;
constexpr const char* kLineVoice = "/voice/010001.hca";
constexpr int32_t kLineVoiceChannel = 0;

struct LogoLine {
    char* file;      // the whole file, NUL-terminated; null until queued
    uintptr_t load;  // the file service's request while the load runs, else 0
    bool loaded;
    bool shown;
    TextObject* object;
    char line[kLineBytes];
};
LogoLine gLine;

uint32_t LineLoaded(void* buffer, FsoLoadRequest*) {
    if (buffer != nullptr) gLine.loaded = true;
    return 1;
}

// The file's line for the language: Japanese first, English second, Chinese third.
void PickLine(const char* file, int32_t language) {
    const int32_t wanted = language == 0 ? 0 : language == 4 ? 2 : 1;
    const char* start = file;
    for (int32_t n = 0; n < wanted && start != nullptr; ++n) {
        start = std::strchr(start, '\n');
        if (start != nullptr) ++start;
    }
    gLine.line[0] = '\0';
    if (start == nullptr) return;
    const size_t length = std::strcspn(start, "\r\n");
    const size_t kept = length < kLineBytes - 1 ? length : kLineBytes - 1;
    std::memcpy(gLine.line, start, kept);
    gLine.line[kept] = '\0';
}

// The language's text font: slot 9 in Japanese, 6 in Chinese, 1 otherwise.
int32_t LineFont(int32_t language) {
    return language == 0 ? 9 : language == 4 ? 6 : 1;
}

}  // namespace

void LogoLineStart() {
    LogoLineEnd();
    const uint64_t size = fsoGetFileSize(kSystemVolume, kLinePath, 0);
    if (size == 0 || size > (1u << 20)) return;
    gLine.file = static_cast<char*>(LibAlloc(size + 1, 0, 0, "LogoLine"));
    if (gLine.file == nullptr) return;
    std::memset(gLine.file, 0, size + 1);
    FsoCallbackBlock block{};
    block.completion = LineLoaded;
    if (!fsoLoadFileHandleSafe(&gLine.load, kSystemVolume, kLinePath, gLine.file, &block,
                               kLoadPriority)) {
        LogoLineEnd();
        return;
    }
    AdvTextParam p = kTextEngineDefaults;
    p.fontType = LineFont(SlGetLanguage());
    p.color = static_cast<int32_t>(kLinePalette);
    p.align = kTextAlignCentre;
    p.revealDelay = 1.0f;
    p.fontSize = 32;
    gLine.object = TextCreate(GetSharedTextSystem(), &p, "LogoLine");
    TextSetSpeed(gLine.object, kRevealFrames);
    TextSetBox(gLine.object, kScreenWidth, 0.0f);
}

void LogoLineUpdate(bool stillShown) {
    if (gLine.object == nullptr) return;
    if (!gLine.shown && stillShown && gLine.loaded) {
        if (wndSystemWork* work = wndWork()) work->palette[kLinePalette] = kLineColors;
        PickLine(gLine.file, SlGetLanguage());
        SetText(gLine.object, gLine.line);
        gLine.shown = true;
        mmPlayVOICE_DetailedPath(kSoundVolume, kLineVoice, 1.0f, 1.0f, 0, 0, kLineVoiceChannel, 0,
                                 0);
        DebugPrint(
            "PartLogo: the line under the still types itself out (%d glyphs) with its voice\n",
            TextGlyphCount(gLine.object));
        return;
    }
    const MkPadState* pad = MkPadGetState(0);
    if (gLine.shown && pad != nullptr && pad->IsTriggered(MkPadDecideMask))
        TextRevealAll(gLine.object);
}

void LogoLineDraw() {
    if (!gLine.shown) return;
    // The screens' render state: an earlier draw of the phase may have flushed its own.
    gptResetViewMatrix();
    gptSetCullMode(kPrimCullOff);
    gptSetDepthState(kPrimDepthLessEqual, 1);
    gptSetBlendMode(kPrimBlendMix);
    Matrix44 place;
    BuildTransformMatrixInto(&place, 0.0f, kLineTop, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f);
    TextDraw(gLine.object, 1.0f, 1.0f, 1.0f, 1.0f, 0, &place);
}

void LogoLineEnd() {
    // A load still running must not fill the buffer once it is freed.
    if (gLine.load != 0) fsoLoadAbort(reinterpret_cast<FsoLoadRequest*>(gLine.load), 1);
    // The voice goes with its line.
    if (gLine.shown) mmStopVOICE(0, kLineVoiceChannel);
    TextDestroy(gLine.object);
    if (gLine.file != nullptr) LibFree(gLine.file);
    gLine = LogoLine{};
}

int32_t LogoLineGlyphs() {
    return gLine.shown ? TextGlyphCount(gLine.object) : 0;
}

int32_t LogoLineRemaining() {
    return TextRevealRemaining(gLine.object);
}
