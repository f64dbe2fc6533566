/*
 * Puts the story's message, yes/no and name entry dialogs on screen, each owned by a task that
 * lives as long as its window. A create function makes the task, whose procedure allocates the
 * work on the create message, and then opens the window into that work before the first step. Each
 * step polls the window, and a null handle ends the task; killing the task takes a remaining
 * window with it. Callers poll advCstmUiSimpleWait or advUiConfGetAnswer and then call
 * advUiCloseWindow. The yes/no dialog comes in two forms sharing ConfProc: the screens' own
 * window, and a plain one built here from text windows.
 */
#include "Game/scene/AdvUiDialog.h"

#include <cstring>

#include "DeviceLayer/MkPad.h"
#include "DeviceLayer/SaveLanguage.h"
#include "Game/AdvDataBackLog.h"
#include "Game/AdvHost.h"
#include "Game/AdvProc.h"
#include "Game/scene/AdvSound.h"
#include "Game/screens/ui/UiConf.h"
#include "Game/screens/ui/UiDraw.h"
#include "Game/screens/ui/UiNameEntryOsk.h"
#include "Game/screens/ui/UiSimple.h"
#include "SystemLayer/highend/zel/AdvShared.h"
#include "SystemLayer/highend/zel/MemoryAreas.h"
#include "SystemLayer/highend/zel/window/WindowApi.h"
#include "SystemLayer/highend/zel/window/WindowInput.h"
#include "SystemLayer/highend/zel/window/WindowLife.h"
#include "SystemLayer/highend/zel/window/WindowList.h"

namespace {

constexpr uint32_t kTextStyle = 0x8001E1;     // centred lines, sized to the text, centred
constexpr uint32_t kConfFrameStyle = 0x800181;  // centred lines and position, no auto size
constexpr uint32_t kPadLeft = 0x4;
constexpr uint32_t kPadRight = 0x8;
constexpr size_t kLabelBytes = 64;

// Work of the message-dialog tasks.
struct DialogWork {
    // Has to stay the first member, as in SceneConfWork: advUiCloseWindow reaches the handle
    // through the task's user data without knowing which work it has.
    WindowRecord* window;  // null once closed
};

// Work of the yes/no tasks.
struct SceneConfWork {
    WindowRecord* window;  // null once closed
    // Keeps the first non-zero result; after that the window is no longer polled.
    int32_t answer;        // 0 while open
    // Selects how ConfProc polls: non-zero reads the pad here and takes the window's result, zero
    // asks confGetResult.
    uint8_t builtIn;       // the built-in window: its result once finished
};

// Work of the built-in yes/no window.
struct ConfDefaultWork {
    WindowRecord* question;
    WindowRecord* yes;
    WindowRecord* no;
    // The block opens with two labels of 64 bytes, yes at byte 0 and no at byte 64; the cancel
    // answer and the initial choice are words of the same block.
    int32_t param[kAdvUiConfParamWords];
    int32_t choice;  // 1 yes, -1 no, 0 none
};

template <typename Work>
Work* WorkOf(Task* task) {
    return advTaskWork<Work>(task);
}

// The zeroed block gives a null window and an answer of 0, the state the step messages rely on. On
// failure the create message returns 1 and the task is refused.
template <typename Work>
bool AllocWork(Task* task) {
    auto* work = static_cast<Work*>(MemoryAreas::AllocInterfaceLow(sizeof(Work), GetTaskName(task)));
    if (!work) return false;
    std::memset(work, 0, sizeof *work);
    SetTaskUserData(task, reinterpret_cast<uintptr_t>(work));
    return true;
}

template <typename Work>
void FreeWork(Task* task) {
    if (void* work = reinterpret_cast<void*>(GetTaskUserData(task))) MemoryAreas::FreeInterface(work);
    SetTaskUserData(task, 0);
}

void DestroyWindow(WindowRecord** slot) {
    // The handle may outlive its window, which can be closed elsewhere; only one still in the
    // window list is destroyed.
    if (*slot && wndInDrawList(*slot)) wndDestroy(*slot);
    *slot = nullptr;
}

// The message dialogs: the task ends once its window was closed.
uint32_t DialogProc(TaskManager*, uint32_t message, Task* task) {
    DialogWork* work = WorkOf<DialogWork>(task);
    switch (message) {
        case kTaskMsgCreate:
            return AllocWork<DialogWork>(task) ? 0 : 1;
        case kTaskMsgKill:
            if (work) DestroyWindow(&work->window);
            FreeWork<DialogWork>(task);
            return 0;
        case kTaskMsgStep:
            // A window that never opened counts as closed, so a failed open or a null message ends
            // the task at its next step.
            return !work || !work->window ? kTaskStepKill : kTaskStepWalkChildren;
        default:
            return 0;
    }
}

bool Pressed(uint32_t mask) {
    const MkPadState* pad = MkPadGetState(0);
    return pad && mask != 0 && pad->IsTriggered(mask) != 0;
}

// The built-in yes/no window's input: left yes, right no, decide the choice, cancel its
// answer unless that is 0 (then cancel does nothing).
void ConfDefaultInput(WindowRecord* window) {
    auto* work = static_cast<ConfDefaultWork*>(wndGetWork(window));
    // A finished window takes no more input, so its result cannot change while it is still on
    // screen.
    if (!work || wndIsFinished(window)) return;
    const int32_t cancelAnswer = work->param[kAdvUiConfCancelAnswer];
    // The keys are tried in this order and one is handled per step. Cancel with an answer of 0
    // falls through to the tests below, as does decide while nothing is chosen.
    if (Pressed(MkPadCancelMask) && cancelAnswer != 0) {
        wndSetResult(window, cancelAnswer);
        wndFinish(window);
    } else if (Pressed(MkPadDecideMask) && work->choice != 0) {
        wndSetResult(window, work->choice);
        wndFinish(window);
    } else if (Pressed(kPadLeft)) {
        work->choice = 1;
    } else if (Pressed(kPadRight)) {
        work->choice = -1;
    }
}

// The yes/no tasks poll their window into the answer and end once it was closed.
uint32_t ConfProc(TaskManager*, uint32_t message, Task* task) {
    SceneConfWork* work = WorkOf<SceneConfWork>(task);
    switch (message) {
        case kTaskMsgCreate:
            return AllocWork<SceneConfWork>(task) ? 0 : 1;
        case kTaskMsgKill:
            if (work) DestroyWindow(&work->window);
            FreeWork<SceneConfWork>(task);
            return 0;
        case kTaskMsgStep:
            if (!work || !work->window) return kTaskStepKill;
            if (work->answer == 0) {
                if (work->builtIn) {
                    // Input first, then the test, so a decision is picked up in the same step that
                    // made it.
                    ConfDefaultInput(work->window);
                    if (wndIsFinished(work->window)) work->answer = wndGetResult(work->window);
                } else {
                    work->answer = confGetResult(work->window);
                }
            }
            // The task stays after the answer is in, so that the caller can read it. It ends only
            // after advUiCloseWindow has cleared the handle.
            return kTaskStepWalkChildren;
        default:
            return 0;
    }
}

uint32_t NameEntryProc(TaskManager*, uint32_t message, Task* task) {
    // Here the user data is the window handle itself, not a work block holding one.
    // advUiCloseWindow expects such a block, so it must not be given this task.
    auto* slot = reinterpret_cast<WindowRecord*>(GetTaskUserData(task));
    switch (message) {
        case kTaskMsgCreate:
            slot = nameEntryOskOpenWindow(0);
            SetTaskUserData(task, reinterpret_cast<uintptr_t>(slot));
            return slot ? 0 : 1;
        case kTaskMsgKill:
            if (slot && wndInDrawList(slot)) wndClose(slot);
            SetTaskUserData(task, 0);
            return 0;
        case kTaskMsgStep: {
            if (!slot) return kTaskStepKill;
            // The window is driven from this step, before its result is read; 0 means that the
            // entry is still going on.
            wndUpdate(slot, nullptr);
            const int32_t result = nameEntryOskResult(slot);
            if (result == 0) return kTaskStepWalkChildren;
            wndClose(slot);
            // Cleared so that the kill message that follows does not close the window a second
            // time.
            SetTaskUserData(task, 0);
            // Only result 1 also asks the running procedure to exit; other non-zero results just
            // close the window.
            if (result == 1) advProcRequestExit(false);
            return kTaskStepKill;
        }
        default:
            return 0;
    }
}

// ---- Built-in windows ----

void FillRect(float left, float top, float right, float bottom, float grey, float alpha) {
    // uiDrawQuad takes left, right, top, bottom, unlike this function's own order. With a null
    // texture the coordinates are all 0 and the quad is plain grey.
    uiDrawQuad(left, right, top, bottom, wndDrawZ(), 0.0f, 0.0f, 0.0f, 0.0f, grey, grey, grey,
               alpha, nullptr);
}

uint32_t SimpleDefaultWndProc(WindowRecord* window, uint32_t message, uint32_t, uintptr_t) {
    if (message != kWndMsgDraw) return 0;
    float width = 0.0f, height = 0.0f;
    wndGetSize(window, &width, &height);
    const float x = wndClientX(window), y = wndClientY(window);
    // The backing follows the window's fade at three quarters of its strength: a window alpha of
    // 0.8 draws black at 0.6.
    FillRect(x, y, x + width, y + height, 0.0f, wndGetAlpha(window) * 0.75f);
    return 0;
}

// A separate table from advTextFontSlotForLanguage, with other slots for the same language codes
// (8 instead of 9 for code 0, 5 instead of 6 for code 4), so the two cannot replace each other.
int32_t ConfFontSlot() {
    switch (SlGetLanguage()) {
        case 0: return 8;
        case 4: return 5;
        default: return 0;
    }
}

// Opens one text window at a place given as fractions of the screen; on a screen 1920 wide, fx
// 0.35 is x 672. The size starts at 0 because the text style fits the window to its text. Null
// text becomes an empty string.
WindowRecord* OpenText(const char* name, float fx, float fy, uint32_t style, const char* text,
                       WindowProc proc, int32_t fontSlot, float fontHeight) {
    WindowDescriptor descriptor;
    wndInitDesc(&descriptor);
    descriptor.name = name;
    descriptor.style = style;
    descriptor.type = 0;
    descriptor.x = wndScreenX(fx);
    descriptor.y = wndScreenY(fy);
    descriptor.width = descriptor.height = 0.0f;
    descriptor.proc = proc;
    WindowRecord* window = wndCreate(&descriptor);
    if (!window) return nullptr;
    wndSetFontHeight(window, fontSlot, fontHeight);
    wndSetText(window, text ? text : "");
    return window;
}

void DrawChoiceFrame(const WindowRecord* label, float alpha) {
    if (!label) return;
    float width = 0.0f, height = 0.0f;
    wndGetSize(label, &width, &height);
    const float x = wndClientX(label), y = wndClientY(label);
    // A white box with a black one laid over it, 4 pixels in on each side, leaves a white border:
    // a label of 200 x 50 gets an inner box of 192 x 42.
    FillRect(x, y, x + width, y + height, 1.0f, alpha);
    FillRect(x + 4.0f, y + 4.0f, x + width - 4.0f, y + height - 4.0f, 0.0f, alpha);
}

uint32_t ConfDefaultWndProc(WindowRecord* window, uint32_t message, uint32_t, uintptr_t) {
    auto* work = static_cast<ConfDefaultWork*>(wndGetWork(window));
    switch (message) {
        case kWndMsgCreated:
            if (!work) {
                work = static_cast<ConfDefaultWork*>(
                    MemoryAreas::AllocInterfaceLow(sizeof(ConfDefaultWork), "ADV_UI_CONF_WND"));
                // The failure is not reported here; OpenConfDefault notices the missing work after
                // wndCreate and destroys the window.
                if (!work) return 0;
                std::memset(work, 0, sizeof *work);
                wndSetWork(window, work);
            }
            return 0;
        case kWndMsgClosed:
            if (work) {
                // The three texts are separate windows that do not close by themselves, so they
                // are closed along with the frame. Their handles are then dropped, and the freed
                // message finds nothing left to destroy.
                for (WindowRecord** text : {&work->question, &work->yes, &work->no})
                    if (*text && wndInDrawList(*text)) wndClose(*text);
                work->question = work->yes = work->no = nullptr;
            }
            return 0;
        case kWndMsgFreed:
            // Detached before the block is freed, so that a later message to this window finds no
            // work instead of freed memory. Texts are still open here only when the window was
            // destroyed without a close.
            wndSetWork(window, nullptr);
            if (work) {
                for (WindowRecord* text : {work->question, work->yes, work->no})
                    if (text && wndInDrawList(text)) wndDestroy(text);
                MemoryAreas::FreeInterface(work);
            }
            return 0;
        case kWndMsgDraw: {
            if (!work) return 0;
            const float alpha = wndGetAlpha(window);
            // Dims the whole screen at half the window's alpha, then frames the chosen label; with
            // a choice of 0 neither label is framed.
            FillRect(0.0f, 0.0f, wndScreenX(1.0f), wndScreenY(1.0f), 0.0f, alpha * 0.5f);
            if (work->choice == 1) DrawChoiceFrame(work->yes, alpha);
            if (work->choice == -1) DrawChoiceFrame(work->no, alpha);
            return 0;
        }
        default:
            return 0;
    }
}

const char* LabelOr(const int32_t* param, size_t offset, int32_t systemText) {
    // The offset is in bytes, hence the cast before the addition. An empty label falls back to the
    // host's system text, and to an empty string if there is none.
    const char* label = reinterpret_cast<const char*>(param) + offset;
    if (label[0] != '\0') return label;
    const char* fallback = advHostGetSystemText(systemText);
    return fallback ? fallback : "";
}

WindowRecord* OpenConfDefault(const char* question, const int32_t* param) {
    WindowDescriptor descriptor;
    wndInitDesc(&descriptor);
    descriptor.name = "AdvUiConfWnd";
    descriptor.style = kConfFrameStyle;
    descriptor.type = 0;
    descriptor.x = wndScreenX(0.5f);
    descriptor.y = wndScreenY(0.5f);
    descriptor.width = wndScreenX(1.0f);
    descriptor.height = wndScreenY(1.0f);
    descriptor.proc = ConfDefaultWndProc;
    WindowRecord* window = wndCreate(&descriptor);
    // The work exists already at this point because the created message allocates it during
    // wndCreate.
    auto* work = window ? static_cast<ConfDefaultWork*>(wndGetWork(window)) : nullptr;
    if (!work) return window ? wndDestroy(window) : nullptr;
    // Copies the full block, so param must not be null and must hold kAdvUiConfParamWords words.
    // The copy also keeps the cancel answer for ConfDefaultInput after the caller's block is gone.
    std::memcpy(work->param, param, sizeof work->param);
    // The labels are the block's own, always terminated within their 64 bytes.
    reinterpret_cast<char*>(work->param)[kLabelBytes - 1] = '\0';
    reinterpret_cast<char*>(work->param)[2 * kLabelBytes - 1] = '\0';
    // An initial choice of 0 leaves decide without effect until left or right has been pressed.
    work->choice = work->param[kAdvUiConfInitialChoice];
    const int32_t font = ConfFontSlot();
    work->question = OpenText("AdvUiConfWnd", 0.5f, 0.3f, kTextStyle, question, nullptr, font, 0);
    work->yes = OpenText("AdvUiConfWnd", 0.35f, 0.6f, kTextStyle, LabelOr(work->param, 0, 1),
                         nullptr, font, 0);
    work->no = OpenText("AdvUiConfWnd", 0.65f, 0.6f, kTextStyle,
                        LabelOr(work->param, kLabelBytes, 2), nullptr, font, 0);
    return window;
}

}  // namespace

Task* AdvCstmUiSimple(Task* parent, uint32_t id, const char* message, const int32_t* options) {
    if (!parent) parent = gTaskSystem.workRoot;
    Task* task = CreateTask(parent, 0, "AdvCstmUiSimple", id, 0, DialogProc, 0);
    DialogWork* work = WorkOf<DialogWork>(task);
    // No work means that the creation was refused; the caller gets null and no window is opened.
    if (!work) return nullptr;
    if (message) {
        SimpleParam param;
        advCstmUiSimpleParamInit(&param);
        param.frame = 1;
        param.dimRed = 0.0f;
        param.dimBlue = 0.0f;
        param.dimAlpha = 0.5f;
        // The option is in milliseconds: 2500 becomes 2.5 s. Without options the timeout set by
        // advCstmUiSimpleParamInit stays.
        if (options) param.timeout = static_cast<float>(options[kAdvUiSimpleTimeoutWord]) / 1000.0f;
        work->window = simpleOpenWindow(message, &param);
    }
    return task;
}

bool advCstmUiSimpleWait(Task* task, uint32_t keyMask, int32_t touchClose) {
    DialogWork* work = WorkOf<DialogWork>(task);
    // A task without work counts as finished, so a caller waiting on it does not wait forever.
    return !work || simpleWait(work->window, keyMask, touchClose);
}

Task* AdvUiConf(Task* parent, uint32_t id, const char* question, const ConfParam* param) {
    if (!parent) parent = gTaskSystem.workRoot;
    Task* task = CreateTask(parent, 0, "AdvUiConf", id, 0, ConfProc, 0);
    SceneConfWork* work = WorkOf<SceneConfWork>(task);
    if (!work) return nullptr;
    ConfParam block;
    confInitParam(&block);
    if (param) block = *param;
    // The handle is written straight into the work, where ConfProc polls it. builtIn stays 0 from
    // the cleared block, which selects confGetResult.
    confOpenWindowOnce(&work->window, question, &block);
    return task;
}

int32_t advUiConfGetAnswer(Task* task) {
    SceneConfWork* work = WorkOf<SceneConfWork>(task);
    // Without work the answer is -1, the same as a no in the built-in window; 0 means still open.
    return work ? work->answer : -1;
}

void advUiCloseWindow(Task* task) {
    // Both dialog works begin with the window handle.
    auto* slot = task ? reinterpret_cast<WindowRecord**>(GetTaskUserData(task)) : nullptr;
    if (!slot || !*slot) return;
    // Closes rather than destroys, unlike the kill message. Clearing the handle makes the task end
    // at its next step, so the answer should be read before this call and the task pointer not
    // kept after it.
    if (wndInDrawList(*slot)) wndClose(*slot);
    *slot = nullptr;
}

Task* AdvUiNameEntry(Task* parent, uint32_t kind) {
    if (!parent) parent = gTaskSystem.workRoot;
    return CreateTask(parent, 0, "AdvUiNameEntry", kind, 0, NameEntryProc, 0);
}

Task* advUiSimpleDefaultCreate(Task* parent, uint32_t id, const char* message,
                               const int32_t* font) {
    if (!parent) parent = gTaskSystem.workRoot;
    Task* task = CreateTask(parent, 0, "AdvUiSimpleDefault", id, 0, DialogProc, 0);
    DialogWork* work = WorkOf<DialogWork>(task);
    if (!work) return nullptr;
    // font points at two words, the slot and the glyph height; null passes 0 for both.
    work->window = OpenText("advUiSimpleWnd", 0.5f, 0.5f, kTextStyle, message, SimpleDefaultWndProc,
                            font ? font[0] : 0, font ? static_cast<float>(font[1]) : 0.0f);
    return task;
}

Task* advUiConfDefaultCreate(Task* parent, uint32_t id, const char* question,
                             const int32_t* param) {
    if (!parent) parent = gTaskSystem.workRoot;
    Task* task = CreateTask(parent, 0, "AdvUiConfDefault", id, 0, ConfProc, 0);
    SceneConfWork* work = WorkOf<SceneConfWork>(task);
    if (!work) return nullptr;
    // Only the cancel answer and the initial choice are taken over. The labels stay empty, so
    // LabelOr supplies system texts 1 and 2. Without param, cancel answers -1 and nothing is
    // chosen at first.
    int32_t block[kAdvUiConfParamWords] = {};
    block[kAdvUiConfCancelAnswer] = param ? param[kAdvUiConfCancelAnswer] : -1;
    block[kAdvUiConfInitialChoice] = param ? param[kAdvUiConfInitialChoice] : 0;
    // Without this flag ConfProc would ask confGetResult about a window that this file built, and
    // the pad would not be read.
    work->builtIn = 1;
    work->window = OpenConfDefault(question, block);
    return task;
}

int32_t advBackLogPlayVoice(AdvStateSnapshot* entry, int32_t slot) {
    const int32_t id = advDataBackLogGetVoice(entry, slot);
    // Ids below 1 stand for no voice and play nothing. The return value is -1 in both cases, so it
    // does not tell whether a voice was started.
    if (id >= 1) advSoundPlayVoice(id, true, 0.0f, 0);
    return -1;
}
