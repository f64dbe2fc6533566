// The sound category of the options: the four volumes of the settings block (music
// and effects heard at once when changed with the pad), and the character window with
// each voiced character's own voice volume over pages of eight and its test voice.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "Game/AdvConfig.h"
#include "Game/scene/AdvSound.h"
#include "Game/screens/data/GameDatabase.h"
#include "Game/screens/data/StringList.h"
#include "Game/screens/options/OptionCharaPages.h"
#include "Game/screens/options/OptionWindow.h"
#include "Game/screens/options/UiOption.h"
#include "Game/screens/ui/UiDraw.h"
#include "SystemLayer/highend/zel/TexturePool.h"
#include "SystemLayer/highend/zel/multimedia/Multimedia.h"
#include "SystemLayer/highend/zel/window/WindowApi.h"
#include "SystemLayer/highend/zel/window/WindowLife.h"
#include "SystemLayer/highend/zel/window/WindowSystem.h"

namespace {

// Volumes are whole percentages from 0 to this value. A pad step and a character's slider result
// are clamped to it before being stored.
constexpr int32_t kVolumeMax = 100;
constexpr int32_t kVolumeStep = 5;
constexpr float kSoundLift = 15.0f;
constexpr const char* kIconTexture = "/TITLE/controler.tid";
constexpr int32_t kIconArchive = 2;

// Works on signed values with both bounds inclusive, so a step below zero is caught before a
// caller narrows the result to a byte: 0 - 5 gives -5, which becomes 0 and not 251. The low bound
// must not exceed the high one.
int32_t Clamp(int32_t value, int32_t low, int32_t high) {
    return value < low ? low : value > high ? high : value;
}

// ---- The sound window ----

enum SoundRow : uint32_t {
    kRowCharacters = 4,
    kRowBack = 5,
};
// The four arrays below are all indexed by the same row number, so a new row needs an entry in
// each, and kRowCharacters and kRowBack must still match their places.
constexpr int32_t kSoundRows = 6;
// Rows stand 68 apart, but the back row leaves one step empty: 272 is followed by 408 instead of
// 340.
constexpr int32_t kSoundRowY[kSoundRows] = {0, 68, 136, 204, 272, 408};
constexpr int32_t kSoundRowLabel[kSoundRows] = {83, 87, 85, 89, 91, 78};
constexpr int32_t kSoundRowHelp[kSoundRows] = {84, 88, 86, 90, 92, 94};
// Each rectangle's top is 165 plus the row's entry in kSoundRowY, and each is 75 high: row 5 runs
// from 165 + 408 = 573 to 648. Moving a row means changing both tables.
constexpr OptionRect kSoundRowRect[kSoundRows] = {
    {190, 165, 440, 240}, {190, 233, 440, 308}, {190, 301, 440, 376},
    {190, 369, 440, 444}, {190, 437, 440, 512}, {190, 573, 440, 648},
};

// The volume of a row 0..3: music, effects, movies, voices.
struct Volume {
    uint32_t (*get)();
    void (*set)(int32_t);
    void (*applyNow)(float);  // the sound layer's level, or null
};
// SoundUpdate and SoundDraw index this table directly with the row, so its order must match the
// first four rows of the window.
const Volume kVolumes[4] = {
    {advConfigGetBgmVolume, advConfigSetBgmVolume, mmSetBGMVolume},
    {advConfigGetSeVolume, advConfigSetSeVolume, mmSetSEVolume},
    {advConfigGetMovieVolume, advConfigSetMovieVolume, nullptr},
    {advConfigGetVoiceVolume, advConfigSetVoiceVolume, nullptr},
};

// Columns 1 and 3 hold the labels at the two ends of a slider and column 2 the slider itself. The
// language is asked on each call, and a column above 3 falls back to 0 instead of reading past the
// table.
int32_t SoundColumnX(uint32_t column) {
    static constexpr int32_t kJapanese[4] = {0, 500, 600, 1160};
    static constexpr int32_t kEnglish[4] = {0, 440, 580, 1110};
    return (optionIsEnglish() ? kEnglish : kJapanese)[column < 4 ? column : 0];
}

// The value 1 has no name here, but UpdateOpens treats it like kEntry.
enum PageState : uint32_t {
    kEntry = 0,
    kRunning = 2,
    kLeaving = 3,
    kFinished = 4,
};

// The chara pointer is non-null while the character window is open on top of this one; SoundUpdate
// then hands it the input, and SoundDestroy closes it if it is still there.
struct SoundWork {
    char text[512];
    uint32_t column, row;
    WindowRecord* chara;
    uint32_t helpId;
    uint32_t state;
};

// Latches a pointer decision between SoundInput, which sets it, and SoundTakeDecide, which
// consumes it. It lives outside the work record, so SoundInit has to clear what an earlier opening
// left behind.
uint8_t gSoundPointerDecide = 0;
OptionSlider gVolumeSliders[4] = {};

// Builds the text once by appending to work->text, which must therefore start out empty. The end
// labels 81 and 82 are added for the four volume rows alone.
void SoundInit(void* raw, WindowRecord* window) {
    auto* work = static_cast<SoundWork*>(raw);
    for (uint32_t row = 0; row < kSoundRows; ++row) {
        optionAppendLabel(work->text, sizeof work->text, 0, kSoundRowY[row], kSoundRowLabel[row]);
        if (row >= 4) continue;
        optionAppendLabel(work->text, sizeof work->text, SoundColumnX(1), kSoundRowY[row], 81);
        optionAppendLabel(work->text, sizeof work->text, SoundColumnX(3), kSoundRowY[row], 82);
    }
    work->helpId = 84;
    gSoundPointerDecide = 0;
    wndSetResult(window, static_cast<int32_t>(work->helpId));
}

// Merges the pad's decision with the latched pointer one and clears the latch, so a single press
// cannot act in two updates.
bool SoundTakeDecide() {
    const bool decide = optionDecide() || gSoundPointerDecide;
    if (decide) gSoundPointerDecide = 0;
    return decide;
}

// The pointer is handled before the pad step, and the help id is looked up last so that it belongs
// to the row finally chosen. The row must stay below kSoundRows, as it indexes the help table.
void SoundInput(SoundWork* work) {
    if (optionPointRow(&work->row, kSoundRowRect, kSoundRows)) gSoundPointerDecide = 1;
    optionStepRow(&work->row, kSoundRows, nullptr, nullptr);
    work->helpId = static_cast<uint32_t>(kSoundRowHelp[work->row]);
}

// The states both windows' updates open with: entering goes on running, leaving ends;
// false once the window is done.
bool UpdateOpens(uint32_t* state) {
    // Leaving takes two stages: the update that sets kLeaving still returns true, and the next one
    // moves to kFinished and returns false. Further calls keep returning false.
    switch (*state) {
        case kEntry:
        case 1:
            *state = kRunning;
            return true;
        case kLeaving:
            *state = kFinished;
            return false;
        case kFinished:
            return false;
        default:
            return true;
    }
}

// Handles one update in a fixed order: the open character window first, then row movement, cancel,
// a volume change on rows 0 to 3, and finally a decision on the two lower rows.
bool SoundUpdate(void* raw, WindowRecord*) {
    auto* work = static_cast<SoundWork*>(raw);
    if (!UpdateOpens(&work->state)) return false;
    // While the character window runs, this window takes no input of its own and passes on the
    // child's result as its help id. Once the child ends it is closed, and the same update goes on
    // with this window's input.
    if (work->chara != nullptr) {
        if (optionWindowRun(work->chara)) {
            work->helpId = static_cast<uint32_t>(wndGetResult(work->chara));
            return true;
        }
        work->chara = wndClose(work->chara);
    }
    SoundInput(work);
    if (optionCancel()) {
        work->state = kLeaving;
        wndPlaySe(2);
        return true;
    }
    if (work->row < 4) {
        const int32_t dir = optionHorizontal();
        if (dir == 0) return true;
        const Volume& volume = kVolumes[work->row];
        // The getter is unsigned, so the value is made signed before the step is added; otherwise
        // 0 - 5 would wrap to a huge number and be handled as such.
        const int32_t before = static_cast<int32_t>(volume.get());
        volume.set(Clamp(before + dir * kVolumeStep, 0, kVolumeMax));
        // Read back through the getter, so the comparison uses what the settings really hold. At
        // 100 a further step up is clamped to 100 again, and neither the level nor the sound
        // effect follows.
        const int32_t after = static_cast<int32_t>(volume.get());
        if (after == before) return true;
        // The sound layer is given a fraction instead of a percentage: 75 becomes 0.75.
        if (volume.applyNow != nullptr) volume.applyNow(static_cast<float>(after) * 0.01f);
        wndPlaySe(3);
        return true;
    }
    if (!SoundTakeDecide()) return true;
    if (work->row == kRowCharacters) {
        // The window is created here, but it first runs in the next update, through the branch at
        // the top.
        if (work->chara == nullptr) work->chara = uiOptionSoundCharaCreate();
    } else {
        work->state = kLeaving;
    }
    wndPlaySe(0);
    return true;
}

// Drawing also takes the pointer's input for the sliders, so it changes settings and is not a pure
// paint step.
void SoundDraw(void* raw, float x, float y, float, float width, float height, float alpha) {
    const auto* work = static_cast<const SoundWork*>(raw);
    optionDrawBackdrop(x, y, width, height, alpha);
    for (uint32_t row = 0; row < 4; ++row) {
        OptionSlider* slider = &gVolumeSliders[row];
        optionSliderPlace(slider, x + static_cast<float>(SoundColumnX(2)),
                          y + static_cast<float>(kSoundRowY[row]) + 8.0f, kVolumeMax);
        const Volume& volume = kVolumes[row];
        // The value is passed both as the current position and as the output, so it keeps the
        // stored volume if the slider writes nothing. It is then stored each time the window is
        // drawn.
        int32_t value = static_cast<int32_t>(volume.get());
        optionSliderPointer(slider, value, &value);
        volume.set(value);
        optionSliderDraw(slider, static_cast<int32_t>(volume.get()), alpha);
    }
    uiDrawCursor(x - 96.0f + static_cast<float>(SoundColumnX(work->column)),
                 y - 32.0f + static_cast<float>(kSoundRowY[work->row]), alpha);
}

// Covers the case where this window is destroyed while the character window is still open, which
// SoundUpdate would otherwise close.
void SoundDestroy(void* raw) {
    auto* work = static_cast<SoundWork*>(raw);
    if (work->chara != nullptr) work->chara = wndClose(work->chara);
}

const OptionWindowKind kSoundKind = {
    "uiOptionSound", "UI_OPTION_SOUND", sizeof(SoundWork), 192.0f, 162.0f, 1232.0f, 476.0f,
    kSoundLift, optionWorkText<SoundWork>, SoundInit, SoundUpdate, optionWorkHelpId<SoundWork>,
    SoundDraw, SoundDestroy,
};

// Binds the shared option window procedure to this window's kind; the two message parameters are
// not used.
uint32_t SoundProc(WindowRecord* window, uint32_t message, uint32_t, uintptr_t) {
    return optionWindowProc(&kSoundKind, window, message);
}

// ---- The character window ----

constexpr uint32_t kPageRows = kOptionCharaPageRows;
constexpr uint32_t kRowPage = kOptionCharaRowPage;
constexpr uint32_t kRowCharaBack = kOptionCharaRowBack;
constexpr int32_t kHelpCharaVolume = 109;

// The page is counted from 0 and row is the place within that page, so optionCharaIndex needs both
// to find a character. The record owns the icon texture until CharaDestroy.
struct CharaWork {
    char text[1024];
    uint8_t page;
    uint8_t pageCount;
    uint32_t column, row;
    uint32_t helpId;
    uint32_t state;
    GptTexture* icons;
};

// Set when optionCharaPointer reports a decision and cleared by the update that handles it;
// CharaInit clears it for a new opening.
uint8_t gCharaPointerDecide = 0;
OptionSlider gCharaSliders[kPageRows] = {};

// Here column 3 is the slider, between the end labels in columns 2 and 4. Columns above 4 fall
// back to 0.
int32_t CharaColumnX(uint32_t column) {
    static constexpr int32_t kJapanese[5] = {0, 256, 576, 660, 1192};
    static constexpr int32_t kEnglish[5] = {0, 384, 496, 620, 1152};
    return (optionIsEnglish() ? kEnglish : kJapanese)[column < 5 ? column : 0];
}

uint32_t CharaHelp(const CharaWork* work) {
    static constexpr OptionCharaHelps kHelps = {kHelpCharaVolume, 111, 113, 115};
    return optionCharaHelp(work, kHelps);
}

// Also serves as the callback with which optionCharaSetPage rebuilds the text for another page.
void CharaBuildText(CharaWork* work) {
    optionCharaBuildText(work, {CharaColumnX(2), 81, CharaColumnX(4), 82, true});
    // Entry 116 carries its own positions.
    const char* extra = strOptionGet(116);
    char* t = work->text;
    const size_t n = sizeof work->text;
    if (extra != nullptr && extra[0] != '\0') {
        // The entry is appended after the text already built. It needs room for at least one
        // character and the terminator, and snprintf cuts off what does not fit. Passing it
        // through "%s" keeps a percent sign in it from being read as a format.
        const size_t used = std::strlen(t);
        if (used + 1 < n) std::snprintf(t + used, n - used, "%s", extra);
    }
}

// The page count has to be known before the text and the help are built from the record. The
// texture may not be usable yet on return, so CharaDraw asks whether it is ready.
void CharaInit(void* raw, WindowRecord* window) {
    auto* work = static_cast<CharaWork*>(raw);
    work->pageCount = optionCharaPageCount();
    work->icons = gptCreateTextureLoadTid(kIconArchive, kIconTexture, nullptr, 2, 0, 1);
    CharaBuildText(work);
    work->helpId = CharaHelp(work);
    gCharaPointerDecide = 0;
    wndSetResult(window, static_cast<int32_t>(work->helpId));
}

void CharaSetPage(CharaWork* work, uint32_t page, WindowRecord* window) {
    optionCharaSetPage(work, page, window, CharaBuildText);
}

// With no page or a single one there is nowhere to turn to, so the button changes nothing.
void CharaPageButton(CharaWork* work, WindowRecord* window) {
    if (work->pageCount <= 1) return;
    CharaSetPage(work, optionCharaButtonPage(work), window);
}

// Plays the voice the database gives for the character on the cursor's row. A negative index, for
// a row without a character, and an id of 0 or less both end it silently.
void CharaVoiceTest(const CharaWork* work) {
    const int32_t index = optionCharaIndex(work, work->row);
    if (index < 0) return;
    const int32_t id = dbGetField8(dbOptionVoiceGet(static_cast<uint32_t>(index)));
    if (id <= 0) return;
    advSoundPlayVoice(id, true, 0.0f, 0);
}

// The checks form a priority chain, and each one that acts ends the update: cancel, decision,
// volume step, then the voice and page buttons.
bool CharaUpdate(void* raw, WindowRecord* window) {
    auto* work = static_cast<CharaWork*>(raw);
    // Published before the input is read, so this hands out the help id left by the previous
    // update.
    wndSetResult(window, static_cast<int32_t>(work->helpId));
    if (!UpdateOpens(&work->state)) return false;
    if (optionCharaPointer(work)) gCharaPointerDecide = 1;
    optionCharaMove(work);
    work->helpId = CharaHelp(work);
    if (optionCancel()) {
        work->state = kLeaving;
        wndPlaySe(2);
        return true;
    }
    // A decision on a character row does nothing, but its latch is still cleared here, so it
    // cannot fire later when the cursor reaches a button.
    if (optionDecide() || gCharaPointerDecide) {
        gCharaPointerDecide = 0;
        if (work->row == kRowPage) {
            CharaPageButton(work, window);
            work->helpId = CharaHelp(work);
            wndPlaySe(0);
        } else if (work->row == kRowCharaBack) {
            work->state = kLeaving;
            wndPlaySe(0);
        }
        return true;
    }
    const int32_t step = optionHorizontal();
    // A sideways step counts only on a row that has a character; on other rows the voice and page
    // buttons below are still tried.
    if (work->row < kPageRows && optionCharaIndex(work, work->row) >= 0 && step != 0) {
        if (uint8_t* entry = optionCharaVoiceEntry(work, work->row))
            entry[kAdvVoiceVolume] = static_cast<uint8_t>(
                Clamp(entry[kAdvVoiceVolume] + step * kVolumeStep, 0, kVolumeMax));
        return true;
    }
    if (work->row < kPageRows && optionTriggered(kOptionPadTestVoice)) {
        // Running voices are stopped first, so the test voice is not mixed with them; in the
        // reverse order the new voice would be stopped as well.
        optionStopVoices();
        CharaVoiceTest(work);
    } else if (optionTriggered(kOptionPadStopVoice)) {
        optionStopVoices();
    } else if (work->pageCount > 0 &&
               (optionTriggered(kOptionPadPrevPage) || optionTriggered(kOptionPadNextPage))) {
        const uint32_t count = work->pageCount;
        // Adding the count before subtracting keeps the unsigned sum from going below zero: from
        // page 0 of 3, back gives (0 + 3 - 1) % 3 = 2. If both buttons are triggered, back wins.
        const uint32_t page = optionTriggered(kOptionPadPrevPage) ? (work->page + count - 1) % count
                                                                  : (work->page + 1) % count;
        if (page != work->page) {
            // The cursor returns to the first row because the new page may hold fewer characters
            // than the row it stood on. The help id is worked out again afterwards, since it
            // depends on the record.
            work->column = 0;
            work->row = 0;
            CharaSetPage(work, page, window);
            work->helpId = CharaHelp(work);
            wndPlaySe(3);
        }
    }
    return true;
}

// Like SoundDraw, this lets the pointer change the volumes while drawing, here straight in the
// voice entries.
void CharaDraw(void* raw, float x, float y, float, float width, float height, float alpha) {
    auto* work = static_cast<CharaWork*>(raw);
    optionDrawBackdrop(x, y, width, height, alpha);
    for (uint32_t row = 0; row < kPageRows; ++row) {
        uint8_t* entry = optionCharaVoiceEntry(work, row);
        // The characters fill a page from the top, so the first row without an entry ends the
        // list.
        if (entry == nullptr) break;
        OptionSlider* slider = &gCharaSliders[row];
        optionSliderPlace(slider, x + static_cast<float>(CharaColumnX(3)),
                          y + 8.0f + 68.0f * static_cast<float>(row), kVolumeMax);
        int32_t value = entry[kAdvVoiceVolume];
        optionSliderPointer(slider, value, &value);
        // Clamped while still an int, because the entry is a single byte.
        entry[kAdvVoiceVolume] = static_cast<uint8_t>(Clamp(value, 0, kVolumeMax));
        optionSliderDraw(slider, entry[kAdvVoiceVolume], alpha);
    }
    if (work->icons != nullptr && gptIsTextureReady(work->icons)) {
        const bool english = optionIsEnglish();
        // iconX and upperY are the centre of the upper icon: 35 is half its size of 70, and the
        // second icon stands 70 below. These positions do not move with the window's x and y.
        const float iconX = english ? 945.0f : 960.0f;
        const float upperY = english ? 760.0f : 755.0f;
        uiDrawSprite(iconX - 35.0f, upperY - 35.0f, 0.0f, 350.0f, 0.0f, 70.0f, 70.0f, 1.0f,
                     work->icons);
        uiDrawSprite(iconX - 35.0f, upperY + 70.0f - 35.0f, 0.0f, 280.0f, 0.0f, 70.0f, 70.0f,
                     1.0f, work->icons);
    }
    uiDrawCursor(x - 96.0f + static_cast<float>(CharaColumnX(work->column)),
                 y - 32.0f + 68.0f * static_cast<float>(work->row), alpha);
}

// The texture is released once and the pointer cleared, so a second call would do nothing.
void CharaDestroy(void* raw) {
    auto* work = static_cast<CharaWork*>(raw);
    if (work->icons != nullptr) gptReleaseTexture(work->icons);
    work->icons = nullptr;
}

const OptionWindowKind kCharaKind = {
    "uiOptionSoundChara", "UI_OPTION_SOUND_CHARA", sizeof(CharaWork), 192.0f, 162.0f, 1256.0f,
    680.0f, kSoundLift, optionWorkText<CharaWork>, CharaInit, CharaUpdate,
    optionWorkHelpId<CharaWork>, CharaDraw, CharaDestroy,
};

uint32_t CharaProc(WindowRecord* window, uint32_t message, uint32_t, uintptr_t) {
    return optionWindowProc(&kCharaKind, window, message);
}

}  // namespace

WindowRecord* uiOptionSoundCreate() {
    return optionWindowCreate(&kSoundKind, SoundProc);
}

// SoundUpdate calls this for the character row and keeps the window in its own work record.
WindowRecord* uiOptionSoundCharaCreate() {
    return optionWindowCreate(&kCharaKind, CharaProc);
}
