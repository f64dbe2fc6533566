/*
 * Runs a feeling page, where the player picks one of two options, 0 or 1, that split the picture
 * along a diagonal. Both creators share one task, and its mode picks the texture set to load and
 * the field of the choice to fill. Stepping clears the last answer, waits for the data and then
 * the textures, places the quads once they are loaded, and takes input until a result is set.
 * Drawing is a separate call, which shows the background and just the option under the cursor.
 */
#include "Game/screens/records/UiRecordFeeling.h"

#include <cstring>

#include "DeviceLayer/HumanInterface/TouchEmulation.h"
#include "DeviceLayer/MkPad.h"
#include "DeviceLayer/SaveLanguage.h"
#include "Game/scene/UiScreenTask.h"
#include "Game/screens/records/UiRecord.h"
#include "Game/screens/records/UiRecordPages.h"
#include "Game/screens/records/UiRecordResource.h"
#include "Game/screens/ui/UiDraw.h"
#include "SystemLayer/highend/zel/AdvShared.h"
#include "SystemLayer/highend/zel/MemoryAreas.h"
#include "SystemLayer/highend/zel/TaskManager.h"
#include "SystemLayer/highend/zel/TexturePool.h"
#include "SystemLayer/highend/zel/window/WindowSystem.h"

namespace {

constexpr uint32_t kKeysLow = 0x6;   // down or left
constexpr uint32_t kKeysHigh = 0x9;  // up or right
constexpr float kLeft = 170.0f, kTop = 155.0f, kRight = 1755.0f, kBottom = 930.0f;

enum : uint32_t { kClear = 0, kWaitData = 1, kWaitTextures = 2, kInput = 3, kChosen = 4 };

int32_t Width(const GptTexture* t) {
    return static_cast<int32_t>(gptGetTextureWidth(t));
}
int32_t Height(const GptTexture* t) {
    return static_cast<int32_t>(gptGetTextureHeight(t));
}

// The sprite cut from (0, 0) at the size, centred on the screen.
void Centre(AdvSpriteQuad* quad, const GptTexture* texture, int32_t width, int32_t height) {
    advSpriteInit(quad);
    advSpriteSetUv(quad, 0, 0, width, height, texture);
    quad->anchorX = static_cast<float>(width) / 2.0f;
    quad->anchorY = static_cast<float>(height) / 2.0f;
    advSpriteSetRect(quad, 960.0f, 540.0f, 0.0f);
}

// A negative cursor, the hit test's answer outside the picture, is ignored, and so is the option
// already lit, which keeps the sound from repeating as the mouse moves.
void SetCursor(UiRecordFeelingWork* work, int32_t cursor) {
    if (cursor < 0 || cursor == work->cursor) return;
    work->cursor = cursor;
    wndPlaySe(3);
}

void Input(UiRecordFeelingWork* work) {
    const MkPadState* pad = MkPadGetState(0);
    const TouchEmulation* mouse = GetTouchEmulation();
    if (pad == nullptr) return;
    if (uiRecordPageCancelled(pad, &work->result)) return;
    // Fresh presses only: a held direction does not repeat.
    if (pad->IsTriggered(kKeysLow)) SetCursor(work, 0);
    else if (pad->IsTriggered(kKeysHigh)) SetCursor(work, 1);
    const bool inside = MouseInRect(static_cast<int32_t>(kLeft), static_cast<int32_t>(kTop),
                                    static_cast<int32_t>(kRight), static_cast<int32_t>(kBottom));
    const bool click = mouse != nullptr && mouse->MouseTriggered(kMouseLeft) && inside;
    if (mouse != nullptr && (mouse->MouseMoved() || click) && inside) {
        // A click with a still mouse on the option that is not lit lights it and decides
        // nothing: a mouse that came to rest before the page took input would otherwise
        // decide the option the keys lit. The next click there decides it.
        const int32_t before = work->cursor;
        SetCursor(work, uiRecordFeelingOptionAt(mouse->x, mouse->y));
        if (!mouse->MouseMoved() && work->cursor != before) return;
    }
    // The decide button works wherever the pointer is, while a click counts only inside the
    // picture. A click with a moving mouse lights the pointed option above and decides it in the
    // same call.
    if (pad->IsTriggered(MkPadDecideMask) || click) {
        wndPlaySe(0);
        work->chosen = static_cast<uint16_t>(work->cursor);
        work->result = 1;
    }
}

void Step(UiRecordFeelingWork* work) {
    switch (work->step) {
        case kClear:
            // The cursor is kept, so a page entered again lights the option last shown; only the
            // answer is cleared.
            work->chosen = 0;
            work->result = 0;
            work->step = kWaitData;
            break;
        case kWaitData:
            if (uiRecordResFeelSetPending(work->mode)) break;
            // The null tests let the steps run round again after a choice with the textures
            // already made, instead of making them twice.
            if (work->background == nullptr)
                work->background = uiRecordResMakeTexture(uiRecordResFeelPiece(work->mode, 0));
            for (uint32_t i = 0; i < 2; ++i)
                if (work->options[i] == nullptr)
                    work->options[i] = uiRecordResMakeTexture(uiRecordResFeelPiece(work->mode, i + 1));
            work->step = kWaitTextures;
            break;
        case kWaitTextures:
            if (gptIsTextureLoading(work->background) || gptIsTextureLoading(work->options[0]) ||
                gptIsTextureLoading(work->options[1]))
                break;
            // The sizes of the options are read from their textures, so this must follow loading;
            // the background is cut to a fixed 1600 x 800.
            Centre(&work->backgroundQuad, work->background, 1600, 800);
            for (uint32_t i = 0; i < 2; ++i)
                Centre(&work->optionQuads[i], work->options[i], Width(work->options[i]),
                       Height(work->options[i]));
            // Stays set once the quads are placed, so the page can go on being drawn while the
            // steps run round again.
            work->placed = 1;
            work->step = kInput;
            break;
        case kInput:
            Input(work);
            if (work->result != 0) work->step = kChosen;
            break;
        case kChosen:
            // The result stands through this step and is cleared by kClear on the next one.
            work->step = kClear;
            break;
        default:
            break;
    }
}

void Release(UiRecordFeelingWork* work) {
    if (work->background != nullptr) gptReleaseTexture(work->background);
    for (GptTexture* option : work->options)
        if (option != nullptr) gptReleaseTexture(option);
}

constexpr UiScreenTask<UiRecordFeelingWork> kScreen = {
    .name = "UiRecordFeeling",
    .open = nullptr,
    .update =
        [](Task*, UiRecordFeelingWork* work) {
            Step(work);
            return true;
        },
    .release = Release,
};

uint32_t FeelingProc(TaskManager*, uint32_t message, Task* task) {
    return uiScreenTaskProc(message, task, kScreen);
}

Task* Create(Task* parent, uint32_t kind, uint32_t mode) {
    Task* task = CreateTask(parent, 0, "UiRecordFeeling", kind, 0, FeelingProc, 0);
    // The mode has to be set before stepping reaches kWaitData, which loads by it.
    if (UiRecordFeelingWork* work = uiRecordFeelingGetWork(task)) work->mode = mode;
    return task;
}

void DrawQuad(AdvSpriteQuad* quad, GptTexture* texture, float alpha) {
    if (texture == nullptr) return;
    for (PrimVertex& v : quad->vertices)
        v.a = alpha;
    advSpriteSetRect(quad, 960.0f, 540.0f, 0.0f);
    advSpriteDraw(quad, texture);
}

}  // namespace

UiRecordFeelingWork* uiRecordFeelingGetWork(Task* task) {
    return advTaskWork<UiRecordFeelingWork>(task);
}

int32_t uiRecordFeelingOptionAt(float x, float y) {
    if (x < kLeft || x > kRight || y < kTop || y > kBottom) return -1;
    // The dividing line runs from the top left to the bottom right corner. At x 962.5, halfway
    // across, it is at 155 + 0.5 * 775 = 542.5: y 300 is above it and gives 1, the option of the
    // up and right keys; y 700 gives 0, as does a point on the line.
    const float diagonal = kTop + (x - kLeft) / (kRight - kLeft) * (kBottom - kTop);
    return y < diagonal ? 1 : 0;
}

Task* uiRecordFeelingCreateGauge1(Task* parent, uint32_t kind, int32_t) {
    return Create(parent, kind, 0);
}

Task* uiRecordFeelingCreateGauge2(Task* parent, uint32_t kind, int32_t) {
    return Create(parent, kind, 1);
}

int32_t uiRecordFeelingGetResult(Task* task, UiRecordChoice* choice) {
    UiRecordFeelingWork* work = uiRecordFeelingGetWork(task);
    if (work == nullptr) return -1;
    // The option is copied whether or not it has been decided; the returned result tells which, as
    // it is still 0 before a decision.
    if (choice != nullptr) {
        if (work->mode == 0) choice->feeling1 = work->chosen;
        else choice->feeling2 = work->chosen;
    }
    return work->result;
}

bool uiRecordFeelingIsLoading(Task* task) {
    const UiRecordFeelingWork* work = uiRecordFeelingGetWork(task);
    return work != nullptr && (work->step == kWaitData || work->step == kWaitTextures);
}

void uiRecordFeelingSetActive(Task* task, bool active) {
    UiRecordFeelingWork* work = uiRecordFeelingGetWork(task);
    if (uiRecordPageSetActive(task, work != nullptr ? &work->result : nullptr, active)) Step(work);
}

void uiRecordFeelingDraw(Task* task, float alpha) {
    UiRecordFeelingWork* work = uiRecordFeelingGetWork(task);
    // Before placing, the quads have no cut or position to draw with. The negated comparison also
    // turns away a NaN alpha.
    if (work == nullptr || !(alpha > 0.0f) || !work->placed) return;
    DrawQuad(&work->backgroundQuad, work->background, alpha);
    if (SlGetLanguage() == kLanguageEnglish) {
        uiDrawButtonIcon(2, 1664.0f, 952.0f, 0.0f, alpha);
        uiDrawButtonIcon(1, 1408.0f, 952.0f, 0.0f, alpha);
    } else {
        uiDrawButtonIcon(2, 1824.0f, 840.0f, 0.0f, alpha);
        uiDrawButtonIcon(1, 1824.0f, 648.0f, 0.0f, alpha);
    }
    // Reduces the cursor to 0 or 1, so it is a valid option index whatever it holds.
    const int32_t c = work->cursor == 1 ? 1 : 0;
    DrawQuad(&work->optionQuads[c], work->options[c], alpha);
}
