// The key configuration of the options: the thirteen actions of the game on two pages,
// rebound for one input device, the keyboard or the pad. On the keyboard each action
// shows its key's name and takes the next key pressed; on the pad each shows its
// button's picture and is rebound by choosing a picture in the picker, which swaps the
// two actions' buttons. The bindings go to the settings file when the window is left,
// whatever the options end with.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "DeviceLayer/HumanInterface/KeyAssign.h"
#include "DeviceLayer/HumanInterface/KeyBindings.h"
#include "DeviceLayer/HumanInterface/KeyConfig.h"
#include "DeviceLayer/HumanInterface/ctrl/Controller.h"
#include "Game/AdvHost.h"
#include "Game/screens/data/StringList.h"
#include "Game/screens/options/OptionWindow.h"
#include "Game/screens/options/UiOption.h"
#include "Game/screens/ui/UiConf.h"
#include "Game/screens/ui/UiDraw.h"
#include "Game/screens/ui/UiSimple.h"
#include "SystemLayer/highend/zel/TexturePool.h"
#include "SystemLayer/highend/zel/window/WindowApi.h"
#include "SystemLayer/highend/zel/window/WindowLife.h"
#include "SystemLayer/highend/zel/window/WindowSystem.h"

namespace {

constexpr const char* kPictureTexture = "/TITLE/controler.tid";
constexpr int32_t kPictureArchive = 2;
constexpr float kPictureSize = 70.0f;
constexpr int32_t kNameBytes = 128;

// ---- The pad pictures ----

constexpr int32_t kPictureCount = 16;
struct PadPicture {
    const char* name;  // the pad set's name of the input
    float x, y;        // source corner in the picture sheet
};
const PadPicture kPictures[kPictureCount] = {
    {"Button 4", 280, 0},          {"Button 3", 350, 0},          {"Button 5", 840, 0},
    {"Button 6", 910, 0},          {"Button 7", 700, 70},         {"Button 8", 630, 70},
    {"Button 1", 140, 0},          {"Button 2", 210, 0},          {"Negative y Axis", 420, 70},
    {"Positive y Axis", 490, 70},  {"Negative x Axis", 280, 70},  {"Positive x Axis", 350, 70},
    {"POV 1 Up", 1400, 0},         {"POV 1 Down", 1470, 0},       {"POV 1 Left", 1190, 0},
    {"POV 1 Right", 1260, 0},
};

void DrawPicture(GptTexture* texture, int32_t picture, float centreX, float centreY) {
    if (picture < 0 || picture >= kPictureCount) return;
    const PadPicture& p = kPictures[picture];
    uiDrawSprite(centreX - kPictureSize / 2.0f, centreY - kPictureSize / 2.0f, 0.0f, p.x, p.y,
                 kPictureSize, kPictureSize, 1.0f, texture);
}

GptTexture* LoadPictures() {
    return gptCreateTextureLoadTid(kPictureArchive, kPictureTexture, nullptr, 2, 0, 1);
}

bool Ready(const GptTexture* texture) {
    return texture != nullptr && gptIsTextureReady(texture);
}

// ---- Rows and their actions ----

// The assignment position of each row index: page 0's nine rows, page 1's four, then
// four that take part only in the pad swap.
constexpr int32_t kRowIndexCount = 17;
constexpr int32_t kPosition[kRowIndexCount] = {12, 18, 19, 13, 16, 17, 0, 14, 15,
                                               8,  9,  10, 11, 0,  1,  2,  3};
constexpr int32_t kPageActions[2] = {9, 4};
constexpr uint32_t kRowSwitchPage = 9;
constexpr uint32_t kRowDefaults = 10;
constexpr uint32_t kRowBack = 11;
constexpr int32_t kKeyRows = 12;

// 1 while the keyboard's set is edited, 0 while the pad's.
uint8_t gIsKeyboard = 1;

// The set that holds the keyboard's bindings: the mouse device's (the keyboard's keys
// live in it), or the first set when no set has the mouse.
int32_t KeyboardSet() {
    KeyConfigSets* sets = GetKeyConfigSets();
    for (int32_t i = 0; i < sets->sets.count; ++i)
        if (sets->sets.At(i)->device != nullptr && sets->sets.At(i)->device == GetMouseDevice())
            return i;
    return 0;
}

// The pad's set: the device list puts pads first.
constexpr int32_t kPadSet = 0;

void SelectEditedSet() {
    AssignKeySelectDevice(gIsKeyboard ? KeyboardSet() : kPadSet);
}

void BindingName(int32_t rowIndex, char* out, size_t size) {
    AssignKeyGetBindingName(kPosition[rowIndex] + kAssignEntryIdBase, 0, out, size);
}

// The picture of the input bound to a row index's action (slot 0); 0 for no match.
int32_t RowPicture(int32_t rowIndex) {
    char name[kNameBytes] = {};
    BindingName(rowIndex, name, sizeof name);
    for (int32_t p = 0; p < kPictureCount; ++p)
        if (std::strcmp(name, kPictures[p].name) == 0) return p;
    return 0;
}

// The format with each "%s" replaced by the next text (a missing one gives nothing);
// every other character copied, the result cut to the buffer.
void FormatNames(char* out, size_t size, const char* format, const char* first,
                 const char* second) {
    const char* texts[2] = {first, second};
    size_t used = 0, next = 0;
    for (const char* c = format; *c != '\0' && used + 1 < size; ++c) {
        if (c[0] == '%' && c[1] == 's') {
            const char* text = next < 2 ? texts[next] : nullptr;
            ++next;
            ++c;
            for (; text != nullptr && *text != '\0' && used + 1 < size; ++text)
                out[used++] = *text;
            continue;
        }
        out[used++] = *c;
    }
    out[used] = '\0';
}

// ---- The pad picker ----

constexpr uint32_t kPickerRowPage = 8;
constexpr uint32_t kPickerRowBack = 9;
constexpr int32_t kPickerRows = 10;

enum PickerState : uint32_t {
    kPickerEntry = 0,
    kPickerRunning = 2,
    kPickerPicked = 3,
    kPickerFinished = 4,
};

struct PickerWork {
    char text[512];
    uint8_t page;
    uint8_t pageCount;
    uint32_t row;
    GptTexture* pictures;
    int32_t pick;  // picture index, -1 none
    uint32_t state;
};

uint8_t gPickerPointerDecide = 0;

void PickerBuildText(PickerWork* work) {
    work->text[0] = '\0';
    optionAppendLabel(work->text, sizeof work->text, 0, 544, work->page == 0 ? 153 : 151);
    optionAppendLabel(work->text, sizeof work->text, 0, 612, 157);
}

void PickerInit(void* raw, WindowRecord*) {
    auto* work = static_cast<PickerWork*>(raw);
    work->pageCount = 2;
    work->pick = -1;
    work->pictures = LoadPictures();
    PickerBuildText(work);
    gPickerPointerDecide = 0;
}

void PickerInput(PickerWork* work) {
    if (optionPointerActive()) {
        for (uint32_t row = 0; row < static_cast<uint32_t>(kPickerRows); ++row) {
            const int32_t top = 115 + 68 * static_cast<int32_t>(row);
            const OptionRect rect = row < kPickerRowPage ? OptionRect{1250, top, 1500, top + 75}
                                                         : OptionRect{1250, top, 1370, top + 75};
            if (!optionPointerIn(rect)) continue;
            if (optionLeftPressed()) gPickerPointerDecide = 1;
            if (row != work->row) {
                work->row = row;
                wndPlaySe(3);
            }
            break;
        }
    }
    optionStepRow(&work->row, kPickerRows, nullptr, nullptr);
}

bool PickerUpdate(void* raw, WindowRecord* window) {
    auto* work = static_cast<PickerWork*>(raw);
    switch (work->state) {
        case kPickerEntry:
        case 1:
            work->state = kPickerRunning;
            break;
        case kPickerPicked:
            work->state = kPickerFinished;
            return false;
        case kPickerFinished:
            return false;
        default:
            break;
    }
    PickerInput(work);
    if (optionCancel()) {
        work->pick = -1;
        work->state = kPickerPicked;
        wndPlaySe(2);
        return true;
    }
    if (!optionDecide() && !gPickerPointerDecide) return true;
    gPickerPointerDecide = 0;
    if (work->row == kPickerRowPage) {
        work->page = static_cast<uint8_t>((work->page + 1) % work->pageCount);
        PickerBuildText(work);
        optionWindowSetText(window);
    } else {
        work->pick = work->row == kPickerRowBack
                         ? -1
                         : static_cast<int32_t>(work->page * kPickerRowPage + work->row);
        work->state = kPickerPicked;
    }
    wndPlaySe(0);
    return true;
}

void PickerDraw(void* raw, float x, float y, float, float width, float height, float alpha) {
    const auto* work = static_cast<const PickerWork*>(raw);
    optionDrawBackdrop(x, y, width, height, alpha);
    uiDrawCursor(x - 96.0f, y - 34.0f + 68.0f * static_cast<float>(work->row), alpha);
    if (gIsKeyboard || !Ready(work->pictures)) return;
    for (uint32_t row = 0; row < kPickerRowPage; ++row)
        DrawPicture(work->pictures, static_cast<int32_t>(work->page * kPickerRowPage + row), 1330.0f,
                    139.0f + 68.0f * static_cast<float>(row));
}

void PickerDestroy(void* raw) {
    auto* work = static_cast<PickerWork*>(raw);
    if (work->pictures != nullptr) gptReleaseTexture(work->pictures);
    work->pictures = nullptr;
}

const OptionWindowKind kPickerKind = {
    "uiOptionKeyConfigPad", "UI_OPTION_KEY_CONFIG_PAD", sizeof(PickerWork), 1248.0f, 108.0f, 576.0f,
    680.0f, 0.0f, optionWorkText<PickerWork>, PickerInit, PickerUpdate, nullptr, PickerDraw,
    PickerDestroy,
};

uint32_t PickerProc(WindowRecord* window, uint32_t message, uint32_t, uintptr_t) {
    return optionWindowProc(&kPickerKind, window, message);
}

WindowRecord* PickerCreate() {
    return optionWindowCreate(&kPickerKind, PickerProc);
}

int32_t PickerGetPick(WindowRecord* picker) {
    const auto* work = static_cast<const PickerWork*>(wndGetWork(picker));
    return work != nullptr ? work->pick : -1;
}

// ---- The key configuration ----

enum KeyState : uint32_t {
    kKeyStart = 0,
    kKeyAskDevice = 3,
    kKeyShow = 4,
    kKeyBrowse = 5,
    kKeyPicker = 6,
    kKeyDefaults = 7,
    kKeyCapture = 8,
    kKeyAskBound = 9,
    kKeyAssign = 10,
    kKeyLeave = 11,
    kKeyFinished = 12,
};
enum KeyCell : uint32_t {
    kCellNone = 0,
    kCellAction = 1,
    kCellSwitchPage = 2,
    kCellDefaults = 3,
    kCellBack = 4,
};

struct KeyWork {
    char text[576];
    uint8_t page;
    uint8_t pageCount;
    uint32_t column, row;
    WindowRecord* picker;
    WindowRecord* conf;
    WindowRecord* prompt;
    uint32_t deviceKind;
    WindowRecord* deviceQuestion;
    char deviceMessage[512];
    char confMessage[512];
    GptTexture* pictures;
    uint32_t helpId;
    uint32_t state;
    uint8_t skipInput;
};

uint8_t gKeyPointerDecide = 0;
uint8_t gKeyVisible = 0;

uint32_t CellOf(const KeyWork* work, uint32_t row) {
    if (row < static_cast<uint32_t>(kPageActions[work->page])) return kCellAction;
    if (row == kRowSwitchPage) return kCellSwitchPage;
    if (row == kRowDefaults) return kCellDefaults;
    if (row == kRowBack) return kCellBack;
    return kCellNone;
}

int32_t RowIndexOf(const KeyWork* work, uint32_t row) {
    return static_cast<int32_t>(row) + (work->page == 1 ? kPageActions[0] : 0);
}

uint32_t HelpOf(const KeyWork* work, uint32_t row) {
    switch (CellOf(work, row)) {
        case kCellAction:
            return static_cast<uint32_t>((work->page == 0 ? 126 : 144) + 2 * static_cast<int32_t>(row));
        case kCellSwitchPage:
            return work->page == 0 ? 154 : 152;
        case kCellDefaults:
            return 156;
        case kCellBack:
            return 79;
        default:
            return 0;
    }
}

void KeyBuildText(KeyWork* work) {
    char* t = work->text;
    const size_t n = sizeof work->text;
    t[0] = '\0';
    for (int32_t row = 0; row < kPageActions[work->page]; ++row) {
        const int32_t y = 68 * row;
        optionAppendLabel(t, n, 0, y, (work->page == 0 ? 125 : 143) + 2 * row);
        if (!gIsKeyboard) continue;
        char name[kNameBytes] = {};
        BindingName(RowIndexOf(work, static_cast<uint32_t>(row)), name, sizeof name);
        optionAppendText(t, n, 704, y, name);
    }
    optionAppendLabel(t, n, 0, 68 * static_cast<int32_t>(kRowSwitchPage), work->page == 0 ? 153 : 151);
    optionAppendLabel(t, n, 0, 68 * static_cast<int32_t>(kRowDefaults), 155);
    optionAppendLabel(t, n, 0, 68 * static_cast<int32_t>(kRowBack), 157);
}

void KeyRefresh(KeyWork* work, WindowRecord* window) {
    KeyBuildText(work);
    optionWindowSetText(window);
}

void KeyInit(void* raw, WindowRecord* window) {
    auto* work = static_cast<KeyWork*>(raw);
    work->pageCount = 2;
    work->deviceKind = 2;
    work->pictures = LoadPictures();
    work->helpId = HelpOf(work, 0);
    gKeyPointerDecide = 0;
    gKeyVisible = 0;
    wndSetResult(window, static_cast<int32_t>(work->helpId));
}

void KeyInput(KeyWork* work) {
    if (optionPointerActive()) {
        for (uint32_t row = 0; row < static_cast<uint32_t>(kKeyRows); ++row) {
            if (CellOf(work, row) == kCellNone) continue;
            const int32_t top = row < kRowSwitchPage ? 115 + 68 * static_cast<int32_t>(row)
                                                     : 727 + 68 * static_cast<int32_t>(row - kRowSwitchPage);
            const OptionRect rect = row < kRowSwitchPage ? OptionRect{190, top, 440, top + 75}
                                                         : OptionRect{190, top, 320, top + 75};
            if (!optionPointerIn(rect)) continue;
            if (optionLeftPressed()) gKeyPointerDecide = 1;
            if (row != work->row) {
                work->row = row;
                wndPlaySe(3);
            }
            break;
        }
    }
    const auto valid = [](const void* context, int32_t row) {
        return CellOf(static_cast<const KeyWork*>(context), static_cast<uint32_t>(row)) != kCellNone;
    };
    optionStepRow(&work->row, kKeyRows, valid, work);
    work->helpId = HelpOf(work, work->row);
}

bool PadWithoutItsOwnSet() {
    return !gIsKeyboard && AssignKeyGetDeviceCount() <= 1;
}

void OpenPrompt(KeyWork* work) {
    SimpleParam param;
    advCstmUiSimpleParamInit(&param);
    work->prompt = simpleOpenWindow(strOptionGet(171), &param);
}

void KeyBrowse(KeyWork* work, WindowRecord* window) {
    KeyInput(work);
    if (work->skipInput) {
        work->skipInput = 0;
        return;
    }
    if (optionCancel() || PadWithoutItsOwnSet()) {
        work->state = kKeyLeave;
        wndPlaySe(2);
        return;
    }
    if (!optionDecide() && !gKeyPointerDecide) return;
    gKeyPointerDecide = 0;
    switch (CellOf(work, work->row)) {
        case kCellAction:
            if (gIsKeyboard) {
                AssignKeyBeginCapture();
                OpenPrompt(work);
                work->state = kKeyCapture;
            } else {
                if (work->picker == nullptr) work->picker = PickerCreate();
                work->state = kKeyPicker;
            }
            break;
        case kCellSwitchPage:
            work->page = static_cast<uint8_t>((work->page + 1) % work->pageCount);
            KeyRefresh(work, window);
            break;
        case kCellDefaults:
            optionConfOpen(&work->conf, work->confMessage, sizeof work->confMessage,
                           strOptionGet(167), true);
            work->state = kKeyDefaults;
            break;
        case kCellBack:
            work->state = kKeyLeave;
            break;
        default:
            break;
    }
    wndPlaySe(0);
}

// The pick of the picker: the row's button changes places with that of the first
// other row index showing the picked picture; a pick no other row shows changes
// nothing.
void ApplyPick(const KeyWork* work, int32_t pick) {
    if (pick < 0) return;
    const int32_t i = RowIndexOf(work, work->row);
    if (RowPicture(i) == pick) return;
    int32_t partner = -1;
    for (int32_t j = 0; j < kRowIndexCount && partner < 0; ++j)
        if (j != i && RowPicture(j) == pick) partner = j;
    if (partner < 0) return;
    int32_t typeA = 0, indexA = 0, typeB = 0, indexB = 0;
    AssignKeyGetBinding(kPosition[i], 0, &typeA, &indexA);
    AssignKeyGetBinding(kPosition[partner], 0, &typeB, &indexB);
    AssignKeySetBinding(kPosition[i], 0, typeB, indexB);
    AssignKeySetBinding(kPosition[partner], 0, typeA, indexA);
}

// The device question: a yes/no dialog naming the keyboard and the pad, the pad
// preselected.
void AskDevice(KeyWork* work) {
    ConfParam param;
    confInitParam(&param);
    param.word[15] = static_cast<uint32_t>(-1);
    std::snprintf(work->deviceMessage, sizeof work->deviceMessage, "%s", strOptionGet(168));
    confOpenWindowLabelsOnce(&work->deviceQuestion, work->deviceMessage, &param,
                             strOptionGet(169), strOptionGet(170));
}

// The states' steps, one a function in state order; each stores the next state.

// 0, 1: with one set only the keyboard is edited; otherwise the device is asked.
void KeyStartStep(KeyWork* work, WindowRecord* window) {
    work->text[0] = '\0';
    optionWindowSetText(window);
    if (AssignKeyGetDeviceCount() <= 1) {
        gIsKeyboard = 1;
        SelectEditedSet();
        work->state = kKeyShow;
        return;
    }
    AskDevice(work);
    work->state = kKeyAskDevice;
}

// 3: the answer picks the keyboard (first button) or the pad.
void KeyPollDevice(KeyWork* work) {
    const int32_t answer = confPollAnswer(work->deviceQuestion);
    if (answer == 0) return;
    work->deviceQuestion = wndClose(work->deviceQuestion);
    gIsKeyboard = answer == 1 ? 1 : 0;
    SelectEditedSet();
    work->state = kKeyShow;
}

// 4: the page shows.
void KeyShow(KeyWork* work, WindowRecord* window) {
    gKeyVisible = 1;
    KeyRefresh(work, window);
    work->state = kKeyBrowse;
}

// 6: once the picker has finished, its pick is applied.
void KeyPadPoll(KeyWork* work, WindowRecord* window) {
    if (optionWindowRun(work->picker)) return;
    ApplyPick(work, PickerGetPick(work->picker));
    work->picker = wndClose(work->picker);
    KeyRefresh(work, window);
    work->state = kKeyBrowse;
}

// 7: yes resets every set to its defaults.
void KeyPollDefaults(KeyWork* work, WindowRecord* window) {
    const int32_t answer = confPollAnswer(work->conf);
    if (answer == 0) return;
    if (answer == 1) {
        advHostResetKeyAssign();
        AssignKeyResetAllToDefault();
        SelectEditedSet();
    }
    work->conf = wndClose(work->conf);
    KeyRefresh(work, window);
    work->state = kKeyBrowse;
}

// 8: a captured input is bound at once, or asked about when it is bound already.
void KeyCapture(KeyWork* work) {
    if (!AssignKeyPollCapture()) return;
    char name[kNameBytes] = {};
    AssignKeyGetCapturedName(name, sizeof name);
    if (work->prompt != nullptr) work->prompt = wndClose(work->prompt);
    if (!AssignKeyIsCapturedBound()) {
        work->state = kKeyAssign;
        return;
    }
    char question[256];
    FormatNames(question, sizeof question, strOptionGet(172), name, name);
    optionConfOpen(&work->conf, work->confMessage, sizeof work->confMessage, question, true);
    work->state = kKeyAskBound;
}

// 9: yes binds the input anyway; anything else goes back to browsing.
void KeyPollBound(KeyWork* work, WindowRecord* window) {
    const int32_t answer = confPollAnswer(work->conf);
    if (answer == 0) return;
    work->conf = wndClose(work->conf);
    if (answer == 1) {
        work->state = kKeyAssign;
        return;
    }
    KeyRefresh(work, window);
    work->state = kKeyBrowse;
}

// 10: the captured input goes to the row's action; the key just pressed is not taken
// as input in the next frame.
void KeyAssign(KeyWork* work, WindowRecord* window) {
    AssignKey(kPosition[RowIndexOf(work, work->row)], 0);
    KeyRefresh(work, window);
    work->state = kKeyBrowse;
    work->skipInput = 1;
}

// 11: the bindings are saved (unless the pad has no set of its own); the window finishes.
void KeyLeave(KeyWork* work) {
    if (!PadWithoutItsOwnSet()) KeyConfigSave();
    work->state = kKeyFinished;
}

bool KeyUpdate(void* raw, WindowRecord* window) {
    auto* work = static_cast<KeyWork*>(raw);
    wndSetResult(window, static_cast<int32_t>(work->helpId));
    switch (work->state) {
        case kKeyStart:
        case 1: KeyStartStep(work, window); return true;
        case kKeyAskDevice: KeyPollDevice(work); return true;
        case kKeyShow: KeyShow(work, window); return true;
        case kKeyBrowse: KeyBrowse(work, window); return true;
        case kKeyPicker: KeyPadPoll(work, window); return true;
        case kKeyDefaults: KeyPollDefaults(work, window); return true;
        case kKeyCapture: KeyCapture(work); return true;
        case kKeyAskBound: KeyPollBound(work, window); return true;
        case kKeyAssign: KeyAssign(work, window); return true;
        case kKeyLeave: KeyLeave(work); return false;
        default: return false;
    }
}

void KeyDraw(void* raw, float x, float y, float, float width, float height, float alpha) {
    const auto* work = static_cast<const KeyWork*>(raw);
    if (!gKeyVisible) return;
    optionDrawBackdrop(x, y, width, height, alpha);
    uiDrawCursor(x - 96.0f, y - 34.0f + 68.0f * static_cast<float>(work->row), alpha);
    if (gIsKeyboard || !Ready(work->pictures)) return;
    for (int32_t k = 0; k < kPageActions[work->page]; ++k)
        DrawPicture(work->pictures, RowPicture(RowIndexOf(work, static_cast<uint32_t>(k))), 1000.0f,
                    155.0f + 68.0f * static_cast<float>(k));
}

void KeyDestroy(void* raw) {
    auto* work = static_cast<KeyWork*>(raw);
    for (WindowRecord** slot : {&work->picker, &work->conf, &work->prompt, &work->deviceQuestion})
        if (*slot != nullptr) *slot = wndClose(*slot);
    if (work->pictures != nullptr) gptReleaseTexture(work->pictures);
    work->pictures = nullptr;
}

const OptionWindowKind kKeyKind = {
    "uiOptionKeyConfig", "UI_OPTION_KEY_CONFIG", sizeof(KeyWork), 192.0f, 108.0f, 1280.0f, 816.0f,
    0.0f, optionWorkText<KeyWork>, KeyInit, KeyUpdate, optionWorkHelpId<KeyWork>, KeyDraw,
    KeyDestroy,
};

uint32_t KeyProc(WindowRecord* window, uint32_t message, uint32_t, uintptr_t) {
    return optionWindowProc(&kKeyKind, window, message);
}

}  // namespace

WindowRecord* uiOptionKeyConfigCreate() {
    return optionWindowCreate(&kKeyKind, KeyProc);
}

bool optionKeyConfigIsKeyboard() {
    return gIsKeyboard != 0;
}
