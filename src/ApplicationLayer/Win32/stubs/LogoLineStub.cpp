#include "ApplicationLayer/Win32/stubs/LogoLineStub.h"

#include <cstring>

#include "ApplicationLayer/Win32/SaveLayer.h"
#include "ApplicationLayer/Win32/ScreenServices.h"
#include "ApplicationLayer/Win32/stubs/DebugPrintStub.h"
#include "SystemLayer/highend/zel/MkPad.h"
#include "SystemLayer/highend/zel/MkPrim.h"
#include "SystemLayer/highend/zel/VectorMath.h"
#include "SystemLayer/highend/zel/multimedia/Multimedia.h"
#include "SystemLayer/highend/zel/text/TextObject.h"
#include "SystemLayer/highend/zel/window/WindowSystem.h"

namespace {

// The demo's line in the system string list.
constexpr int32_t kLineString = 0;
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
    bool shown;
    TextObject* object;
    char line[kLineBytes];
};
LogoLine gLine;

// The line in the current language, cut to the buffer.
void PickLine() {
    const char* text = ScrStrSystemGet(kLineString);
    const size_t length = std::strlen(text);
    const size_t kept = length < kLineBytes - 1 ? length : kLineBytes - 1;
    std::memcpy(gLine.line, text, kept);
    gLine.line[kept] = '\0';
}

// The language's text font: slot 9 in Japanese, 6 in Chinese, 1 otherwise.
int32_t LineFont(int32_t language) {
    return language == 0 ? 9 : language == 4 ? 6 : 1;
}

}  // namespace

void LogoLineStart() {
    LogoLineEnd();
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
    if (!gLine.shown && stillShown) {
        if (wndSystemWork* work = wndWork()) work->palette[kLinePalette] = kLineColors;
        PickLine();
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
    // The voice goes with its line.
    if (gLine.shown) mmStopVOICE(0, kLineVoiceChannel);
    TextDestroy(gLine.object);
    gLine = LogoLine{};
}

int32_t LogoLineGlyphs() {
    return gLine.shown ? TextGlyphCount(gLine.object) : 0;
}

int32_t LogoLineRemaining() {
    return TextRevealRemaining(gLine.object);
}
