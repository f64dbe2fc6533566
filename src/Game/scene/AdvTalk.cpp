/*
 * Runs the novel's talk windows as child tasks of one manager task, and tells them apart by the
 * record's window id, stored as the task's kind. The public functions do not touch a window
 * themselves: they go through the create, destroy and event callbacks in the manager's work, with
 * an AdvRequestBlock carrying the arguments. The default callbacks give each task a text window
 * and, on demand, a name window, with curves for the auto and skip waits and the name's fade. Each
 * of the two windows owns its own view block, so it can finish closing after the talk task and its
 * work are gone. Until the manager exists, requests do nothing and queries return fixed answers.
 */
#include "Game/scene/AdvTalk.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "DeviceLayer/FrameRate.h"
#include "DeviceLayer/VectorMath.h"
#include "Game/AdvConfig.h"
#include "Game/AdvProc.h"
#include "Game/AdvUtility.h"
#include "Game/scene/AdvManagerTask.h"
#include "Game/scene/AdvTextItem.h"
#include "SystemLayer/highend/zel/AdvShared.h"
#include "SystemLayer/highend/zel/MemoryAreas.h"
#include "SystemLayer/highend/zel/MkPrim.h"
#include "SystemLayer/highend/zel/text/TextObject.h"
#include "SystemLayer/highend/zel/window/WindowApi.h"
#include "SystemLayer/highend/zel/window/WindowDraw.h"
#include "SystemLayer/highend/zel/window/WindowLife.h"

namespace {

constexpr char kManageName[] = "AdvTalkManage";
constexpr char kTextWindowName[] = "adv_disp_text";
constexpr char kNameWindowName[] = "advTalkNameDefault";
constexpr char kTextFontName[] = "advTalkTextFont";
constexpr uint32_t kTextWindowStyle = 129;  // typed out, centred on x
constexpr uint32_t kTextWindowType = 0;
constexpr uint32_t kNameWindowStyle = 0x1 | 0x800000;
constexpr float kNameWidth = 250.0f;
constexpr float kNameHeight = 40.0f;
constexpr float kNameSlide = 50.0f;
constexpr float kScreenCentreX = 960.0f;
constexpr float kOpenFrames = 16.0f;
constexpr float kCloseFrames = 8.0f;
// The text window's panel colour, at half the window's alpha.
constexpr float kPanelRed = 0.0f, kPanelGreen = 0.25f, kPanelBlue = 0.5f;
constexpr float kShadowOffset = 2.0f;
constexpr int32_t kTextSpeedMax = 10;
constexpr size_t kPlayerNameSize = 64;

ADV_WORK_OPENS_WITH_TASK(AdvTalkManageWork);

Task* gManage = nullptr;

// Null until the manager task exists. Callers test this one result instead of gManage and the work
// separately.
AdvTalkManageWork* ManageWork() {
    return gManage ? reinterpret_cast<AdvTalkManageWork*>(GetTaskUserData(gManage)) : nullptr;
}

uint32_t ManageProc(TaskManager*, uint32_t message, Task* task) {
    return advManagerTaskProc<AdvTalkManageWork>(message, task, kManageName, &gManage,
                                                 [](AdvTalkManageWork* work) {
                                                     work->create = advTalkCreateDefault;
                                                     work->destroy = advTalkDestroyDefault;
                                                     work->event = advTalkEventDefault;
                                                     work->fade.type = kEaseLinear;
                                                 });
}

// The event to one window: its answer, or -1 when there is no callback.
int32_t Send(Task* window, uint32_t event, AdvRequestBlock* params) {
    AdvTalkManageWork* work = ManageWork();
    if (!work || !work->event || !window) return -1;
    // A callback gets a zeroed block instead of null when the event has no arguments. The block
    // lives on this stack frame, so a callback must not keep its address.
    AdvRequestBlock cleared{};
    return work->event(window, event, params ? params : &cleared, 0);
}

// The event to every window in child order (a negative id), or to the one with the id.
template <typename Fill>
void SendTo(int32_t windowId, uint32_t event, Fill fill) {
    if (!gManage) return;
    for (Task* child = gManage->firstChild; child;) {
        // The sibling is read before the event goes out, so the walk does not depend on the child
        // after its callback has run.
        Task* next = child->next;
        if (windowId < 0 || GetTaskKind(child) == static_cast<uint32_t>(windowId)) {
            // Each window gets a fresh block, filled anew, so whatever one callback writes into it
            // cannot reach the next window.
            AdvRequestBlock params{};
            fill(&params);
            Send(child, event, &params);
        }
        child = next;
    }
}

void NoParams(AdvRequestBlock*) {}

// True when every window answers non-zero (and none lacks a callback).
bool AllAnswer(uint32_t event) {
    // With no manager or no windows there is nothing to wait for, so the answer is yes. The walk
    // stops at the first window that answers 0 or -1, and later windows are then not asked, so
    // these events must stay pure queries.
    if (!gManage) return true;
    for (Task* child = gManage->firstChild; child; child = child->next)
        if (Send(child, event, nullptr) <= 0) return false;
    return true;
}

// True as soon as one window answers non-zero; windows without a callback count as no.
bool AnyAnswers(uint32_t event) {
    // The reverse of AllAnswer for the empty case: without windows nothing is waiting, so the
    // answer is no.
    if (!gManage) return false;
    for (Task* child = gManage->firstChild; child; child = child->next)
        if (Send(child, event, nullptr) > 0) return true;
    return false;
}

void SendRecord(AdvWindowRecord* record, uint32_t event, const AdvTalkLayout* layout) {
    // A negative id has to be refused here, because SendTo would take it as "every window" and
    // give one record's text or name to all of them.
    if (!record || record->windowId < 0) return;
    SendTo(record->windowId, event, [&](AdvRequestBlock* params) {
        params->pointers[0] = record;
        params->pointers[1] = layout;
    });
}

// ---- The default talk window ----

// What the text window draws, owned by the window: it outlives the talk task for the
// window's closing animation and is freed with the window.
struct TalkTextView {
    // Null until the first text is set, and again after the clear event; the has-text event
    // answers from this pointer alone.
    TextObject* text;
};

// The name window's text, which the window keeps by pointer.
struct TalkNameView {
    char name[kAdvWindowNameSize];
    float x;  // where it stands once opened
};

struct TalkDefaultWork {
    Task* task;
    WindowRecord* textWindow;
    WindowRecord* nameWindow;
    TalkTextView* view;  // the text window's, while it is open
    int32_t nameFontSlot;
    int32_t nameGlyphHeight;
    AdvTextParam param;
    EaseCurve autoWait;
    EaseCurve skipWait;
    EaseCurve nameFade;
};
ADV_WORK_OPENS_WITH_TASK(TalkDefaultWork);

TalkDefaultWork* DefaultWork(Task* window) {
    return window ? reinterpret_cast<TalkDefaultWork*>(GetTaskUserData(window)) : nullptr;
}

bool Ended(const EaseCurve& curve) {
    // A curve whose time and duration are both 0 counts as ended, since 0 >= 0. The wait events
    // answer 1 only while this is false.
    return curve.time >= curve.duration;
}

// The panel over the client area and the text with its shadow, at the window's alpha.
void DrawTextWindow(WindowRecord* w, float heightFactor, float alphaFactor) {
    const auto* view = static_cast<const TalkTextView*>(wndGetWork(w));
    const float alpha = wndGetAlpha(w) * alphaFactor;
    const float x = wndClientX(w), y = wndClientY(w);
    const float width = wndClientW(w), height = wndClientH(w) * heightFactor;
    const float z = wndDrawZ();
    // The panel takes half of the combined alpha, the text all of it. With the window at 1.0 and a
    // closing factor of 0.5, the text is drawn at 0.5 and the panel at 0.25. The height factor
    // shrinks the panel only; the text keeps its place and size.
    const float panel = alpha * 0.5f;
    // The corners run round the rectangle, as a triangle fan needs; in row order the two triangles
    // would not cover it.
    const PrimVertex quad[4] = {
        {x, y, z, 1.0f, kPanelRed, kPanelGreen, kPanelBlue, panel, 0.0f, 0.0f},
        {x + width, y, z, 1.0f, kPanelRed, kPanelGreen, kPanelBlue, panel, 0.0f, 0.0f},
        {x + width, y + height, z, 1.0f, kPanelRed, kPanelGreen, kPanelBlue, panel, 0.0f, 0.0f},
        {x, y + height, z, 1.0f, kPanelRed, kPanelGreen, kPanelBlue, panel, 0.0f, 0.0f},
    };
    gptDrawPrimitive(kPrimTriangleFan, quad, 2, nullptr);
    // The panel stays on screen while there is no text, as after a clear event, so this test comes
    // after it is drawn.
    if (!view || !view->text) return;
    // The shadow is an extra pass, so the typewriter clock advances once a frame.
    TextDrawEx(kTextDrawExtraPass, view->text, 0.0f, 0.0f, 0.0f, alpha, 0,
               BuildTransformMatrix(x + kShadowOffset, y + kShadowOffset, 0.0f, 0.0f, 0.0f, 0.0f,
                                    1.0f, 1.0f, 1.0f));
    TextDraw(view->text, 1.0f, 1.0f, 1.0f, alpha, 0,
             BuildTransformMatrix(x, y, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f));
}

uint32_t TextWindowProc(WindowRecord* w, uint32_t message, uint32_t, uintptr_t) {
    if (message == kWndMsgDraw) {
        DrawTextWindow(w, 1.0f, 1.0f);
    } else if (message == kWndMsgFreed) {
        if (auto* view = static_cast<TalkTextView*>(wndGetWork(w))) {
            // The text goes before the block that holds its pointer. This message is where an open
            // window's view is released, so code that closes the window must not free it as well.
            TextDestroy(view->text);
            MemoryAreas::FreeInterface(view);
        }
    }
    return 0;
}

// Opening: the panel grows by the square of the opened fraction over 16 frames;
// closing: its alpha falls by an eighth a frame. Both end at once while skipping.
uint32_t TextWindowAnim(WindowRecord* w, uint32_t mode) {
    const bool skipping = advProcIsSkipping();
    switch (mode) {
        case kWndAnimOpened:
            return skipping || w->animTime >= kOpenFrames ? 1 : 0;
        case kWndAnimClosed:
            return skipping || w->animTime >= kCloseFrames ? 1 : 0;
        case kWndAnimDrawOpening: {
            // Halfway, at frame 8 of 16, the fraction is 0.5 and the panel has 0.25 of its height.
            // The cap keeps a late frame from drawing it taller than the client area.
            const float opened = std::fmin(w->animTime / kOpenFrames, 1.0f);
            DrawTextWindow(w, opened * opened, 1.0f);
            return 0;
        }
        case kWndAnimDrawClosing:
            DrawTextWindow(w, 1.0f, std::fmax(1.0f - w->animTime / kCloseFrames, 0.0f));
            return 0;
        default:
            return 0;
    }
}

uint32_t NameWindowProc(WindowRecord* w, uint32_t message, uint32_t, uintptr_t) {
    if (message == kWndMsgFreed)
        if (void* view = wndGetWork(w)) MemoryAreas::FreeInterface(view);
    return 0;
}

// The name window slides in from 50 pixels further out (right of the centre: from the
// right) and back out the same way; its alpha stays.
uint32_t NameWindowAnim(WindowRecord* w, uint32_t mode) {
    if (mode == kWndAnimOpened || mode == kWndAnimClosed) return wndAnimDone(w, mode) ? 1 : 0;
    if (mode != kWndAnimDrawOpening && mode != kWndAnimDrawClosing) return 0;
    const float out = 1.0f - wndAnimProgress(w, mode);
    // The window's centre decides the side. A plate at x 560 and 250 wide has its centre at 685,
    // left of 960, so the direction is -1 and it starts from 510.
    const float direction = w->frame.x + w->frame.width * 0.5f > kScreenCentreX ? 1.0f : -1.0f;
    const float x = w->frame.x;
    // The frame is moved only for this one draw and put back right after it. Left in place, the
    // offset would add up from frame to frame and could also turn the side test above.
    w->frame.x = x + direction * kNameSlide * out;
    wndDrawWindow(w, gfxGetFrameRate());
    w->frame.x = x;
    return 0;
}

void CloseNameWindow(TalkDefaultWork* work) {
    if (work->nameWindow) work->nameWindow = wndClose(work->nameWindow);
}

void CloseTextWindow(TalkDefaultWork* work) {
    if (work->textWindow) work->textWindow = wndClose(work->textWindow);
    // The window still owns the view and frees it when it is itself freed, so the work only
    // forgets it here. From now on SetRecordText returns early and the shared events see no text.
    work->view = nullptr;
}

WindowRecord* OpenTextWindow(TalkDefaultWork* work, const AdvWindowRecord& record) {
    // The view is allocated before the window, so that a failure at either step leaves nothing
    // half made: without memory no window is created, and without a window the block is given back
    // below.
    void* block = MemoryAreas::AllocInterfaceLow(sizeof(TalkTextView), kTextWindowName);
    if (!block) return nullptr;
    auto* view = new (block) TalkTextView{};
    WindowDescriptor d{};
    wndInitDesc(&d);
    d.name = kTextWindowName;
    d.style = kTextWindowStyle;
    d.type = kTextWindowType;
    d.x = static_cast<float>(record.x);
    d.y = static_cast<float>(record.y);
    d.width = static_cast<float>(record.width);
    d.height = static_cast<float>(record.height);
    d.proc = TextWindowProc;
    d.animProc = TextWindowAnim;
    WindowRecord* w = wndCreate(&d);
    if (!w) {
        // No window exists to receive the freed message, so the block must be released here. Once
        // wndSetWork has run, that duty passes to TextWindowProc.
        MemoryAreas::FreeInterface(view);
        return nullptr;
    }
    wndSetWork(w, view);
    wndSendToBack(w);
    work->view = view;
    return w;
}

// Event 5: the whole text laid out at once, typed out unless skipping; both waits
// start again from their full length.
void SetRecordText(TalkDefaultWork* work, const AdvWindowRecord* record, const AdvTalkLayout* layout) {
    if (!record || !work->view) return;
    // The text object is made once and then reused for later texts. The layout's font and glyph
    // height are read only at this point, so a changed layout shows only after a clear event has
    // removed the object.
    if (!work->view->text) {
        // A copy, so that the layout's values do not stay behind in the work's own parameters.
        AdvTextParam param = work->param;
        if (layout) {
            param.fontType = layout->fontSlot;
            // A layout the game has not filled keeps the parameters' glyph height.
            if (layout->glyphHeight > 0) param.fontSize = layout->glyphHeight;
        }
        param.revealDelay = 1.0f;
        work->view->text = advTextObjectCreate(&param, kTextFontName);
    }
    if (TextObject* text = work->view->text) {
        TextSetSpeed(text, advTalkRevealDelay());
        SetText(text, record->text);
        // This has to follow SetText, because it reveals the text that was just set.
        if (advProcIsSkipping()) TextRevealAll(text);
    }
    EaseCurveStart(&work->autoWait, 0.0f, 1.0f, kAdvTalkAutoWaitSeconds);
    EaseCurveStart(&work->skipWait, 0.0f, 1.0f, kAdvTalkSkipWaitSeconds);
}

// Event 13: the name plate at (560, 340); one standing elsewhere is made again.
void ShowName(TalkDefaultWork* work, const AdvWindowRecord* record) {
    if (!record) return;
    if (work->nameWindow) {
        float x = 0.0f;
        wndGetPos(work->nameWindow, &x, nullptr);
        // Only x is compared, because event 15 moves the plate along x and keeps its y. The exact
        // float comparison relies on the plate having been created with this same constant.
        if (x != kAdvTalkNameDefaultX) CloseNameWindow(work);
    }
    if (!work->nameWindow) {
        void* block = MemoryAreas::AllocInterfaceLow(sizeof(TalkNameView), kNameWindowName);
        if (!block) return;
        auto* view = new (block) TalkNameView{};
        WindowDescriptor d{};
        wndInitDesc(&d);
        d.name = kNameWindowName;
        d.style = kNameWindowStyle;
        d.x = kAdvTalkNameDefaultX;
        d.y = kAdvTalkNameDefaultY;
        d.width = kNameWidth;
        d.height = kNameHeight;
        d.proc = NameWindowProc;
        d.animProc = NameWindowAnim;
        work->nameWindow = wndCreate(&d);
        if (!work->nameWindow) {
            MemoryAreas::FreeInterface(view);
            return;
        }
        wndSetWork(work->nameWindow, view);
        wndSetFontHeight(work->nameWindow, work->nameFontSlot,
                         static_cast<float>(work->nameGlyphHeight));
    }
    auto* view = static_cast<TalkNameView*>(wndGetWork(work->nameWindow));
    if (!view) return;
    // The full array size is copied whatever the name's length, so record->name must hold at least
    // that many bytes. The last byte is then forced to zero, which cuts a name that fills the
    // array by one byte. The window keeps this pointer, so the buffer has to be the view's and not
    // the record's.
    std::memcpy(view->name, record->name, sizeof view->name);
    view->name[sizeof view->name - 1] = '\0';
    wndSetText(work->nameWindow, view->name);
}

uint32_t DefaultProc(TaskManager*, uint32_t message, Task* task) {
    switch (message) {
        case kTaskMsgCreate: {
            void* block = MemoryAreas::AllocInterfaceLow(sizeof(TalkDefaultWork), GetTaskName(task));
            if (!block) return 1;
            auto* work = new (block) TalkDefaultWork{};
            work->task = task;
            advTextParamInit(&work->param);
            work->autoWait.type = work->skipWait.type = work->nameFade.type = kEaseLinear;
            SetTaskUserData(task, reinterpret_cast<uintptr_t>(work));
            return 0;
        }
        case kTaskMsgKill: {
            TalkDefaultWork* work = DefaultWork(task);
            // The user data is cleared first, so an event that reaches this task during the
            // teardown finds no work and does nothing.
            SetTaskUserData(task, 0);
            if (!work) return 0;
            // Both windows are closed while the work is still there, since the close helpers read
            // and write its pointers. The views are not freed here: they belong to the windows,
            // which may still be playing their closing animation.
            CloseNameWindow(work);
            CloseTextWindow(work);
            MemoryAreas::FreeInterface(work);
            return 0;
        }
        case kTaskMsgStep: {
            TalkDefaultWork* work = DefaultWork(task);
            if (!work) return 0;
            // The name window goes once its fade has ended; an idle fade has ended.
            EaseCurveStep(&work->nameFade);
            if (work->nameWindow && Ended(work->nameFade)) CloseNameWindow(work);
            return 0;
        }
        default:
            return 0;
    }
}

// The number of a name tag at text (just after "#Name["), its digits bounded; false
// when the tag does not close with "]" after at least one digit.
bool ParseTag(const char* text, size_t length, size_t* consumed, uint32_t* number) {
    size_t at = 0;
    uint64_t value = 0;
    while (at < length && text[at] >= '0' && text[at] <= '9') {
        // Masking at every digit keeps the value within 32 bits, so the next multiplication by ten
        // cannot overflow 64 bits however long the digits run. "4294967297]" therefore gives 1.
        value = (value * 10 + static_cast<uint64_t>(text[at] - '0')) & 0xFFFFFFFFu;
        ++at;
    }
    // On failure neither output is written, so the caller's values stay. For "12]" the loop stops
    // at 2, and the result is number 12 with 3 characters consumed, the bracket included.
    if (at == 0 || at >= length || text[at] != ']') return false;
    *consumed = at + 1;
    *number = static_cast<uint32_t>(value);
    return true;
}

}  // namespace

// ---- Event parameters ----

float advTalkParamFloat(const AdvRequestBlock* params) {
    // The float travels as raw bits in one of the block's words, and memcpy moves them without
    // breaking the aliasing rules. A null block reads as 0, which the alpha event takes as "close
    // at once".
    float value = 0.0f;
    if (params) std::memcpy(&value, &params->words[kAdvTalkParamFloatWord], sizeof value);
    return value;
}

void advTalkParamSetFloat(AdvRequestBlock* params, float value) {
    if (params) std::memcpy(&params->words[kAdvTalkParamFloatWord], &value, sizeof value);
}

AdvWindowRecord* advTalkParamRecord(const AdvRequestBlock* params) {
    // The block holds const pointers, but the functions here that fill this slot take a non-const
    // record, so casting the const away again is valid.
    return params ? static_cast<AdvWindowRecord*>(const_cast<void*>(params->pointers[0]))
                  : nullptr;
}

const AdvTalkLayout* advTalkParamLayout(const AdvRequestBlock* params) {
    return params ? static_cast<const AdvTalkLayout*>(params->pointers[1]) : nullptr;
}

// ---- Manager ----

Task* advTalkManageCreate(Task* parent, uint32_t id) {
    if (!parent) parent = gTaskSystem.workRoot;
    return CreateTask(parent, 0, kManageName, id, 0, ManageProc, 0);
}

AdvTalkManageWork* advTalkManageGetWork() {
    return ManageWork();
}

uint32_t advTalkGetWindowCount() {
    return gManage ? CountChildTasks(gManage) : 0;
}

Task* advTalkFindWindow(int32_t windowId) {
    // Elsewhere a negative id means every window; here it finds none.
    if (!gManage || windowId < 0) return nullptr;
    for (Task* child = gManage->firstChild; child; child = child->next)
        if (GetTaskKind(child) == static_cast<uint32_t>(windowId)) return child;
    return nullptr;
}

Task* advTalkOpenWindow(AdvWindowRecord* record) {
    AdvTalkManageWork* work = ManageWork();
    if (!work || !record || record->windowId < 0) return nullptr;
    // An open window is returned as it stands. The record's text is not sent to it, so a caller
    // who wants new text must use advTalkSetText.
    if (Task* open = advTalkFindWindow(record->windowId)) return open;
    if (!work->create) return nullptr;
    AdvRequestBlock params{};
    // The same two slots that SendRecord fills, so a create callback can read them with
    // advTalkParamRecord and advTalkParamLayout.
    params.pointers[0] = record;
    params.pointers[1] = &work->textLayout;
    Task* window = work->create(work->task, &params);
    // The kind is set here for whatever callback made the window, because finding, messaging and
    // closing by id all compare it.
    if (window) SetTaskKind(window, static_cast<uint32_t>(record->windowId));
    return window;
}

Task* advTalkOpenWindowFor(AdvWindowRecord* record) {
    return advTalkManageGetWork() ? advTalkOpenWindow(record) : nullptr;
}

void advTalkCloseWindow(int32_t windowId) {
    AdvTalkManageWork* work = ManageWork();
    if (!work || !work->destroy) return;
    for (Task* child = gManage->firstChild; child;) {
        // Destroying the child may unlink or free it, so its sibling has to be read first.
        Task* next = child->next;
        if (windowId < 0 || GetTaskKind(child) == static_cast<uint32_t>(windowId))
            work->destroy(child, 0);
        child = next;
    }
}

void advTalkCloseAll() {
    advTalkCloseWindow(-1);
}

// ---- Events ----

void advTalkSetVisible(int32_t windowId, bool visible) {
    SendTo(windowId, kAdvTalkShowHide,
           [&](AdvRequestBlock* params) { params->words[0] = visible ? 1 : 0; });
}

void advTalkBroadcastEvent3() {
    SendTo(-1, kAdvTalkEvent3, NoParams);
}

void advTalkClear(int32_t windowId) {
    SendTo(windowId, kAdvTalkClearText, NoParams);
}

void advTalkSetText(AdvWindowRecord* record) {
    if (AdvTalkManageWork* work = ManageWork()) SendRecord(record, kAdvTalkSetText, &work->textLayout);
}

void advTalkShowAllText() {
    SendTo(-1, kAdvTalkShowAll, NoParams);
}

void advTalkTickTimers() {
    SendTo(-1, kAdvTalkTickTimers, NoParams);
}

// The value sent is a time in seconds, not an alpha. In the default window it concerns only the
// name plate: a positive time starts its fade, at the end of which the task's step closes the
// plate, and 0 closes it at once.
void advTalkSetAlpha(int32_t windowId, float seconds) {
    SendTo(windowId, kAdvTalkAlpha,
           [&](AdvRequestBlock* params) { advTalkParamSetFloat(params, seconds); });
}

void advTalkSetNamePlate(AdvWindowRecord* record) {
    if (AdvTalkManageWork* work = ManageWork())
        SendRecord(record, kAdvTalkNamePlate, &work->nameLayout);
}

// The default window does not read the value; it moves its name plate to a fixed x whatever is
// sent.
void advTalkSendEvent15(int32_t windowId, int32_t value) {
    SendTo(windowId, kAdvTalkEvent15, [&](AdvRequestBlock* params) { params->words[0] = value; });
}

bool advTalkAllHaveText() {
    return AllAnswer(kAdvTalkHasText);
}

bool advTalkIsTextComplete() {
    return AllAnswer(kAdvTalkTextComplete);
}

bool advTalkIsAutoWaiting() {
    return AnyAnswers(kAdvTalkAutoWaiting);
}

bool advTalkIsSkipWaiting() {
    return AnyAnswers(kAdvTalkSkipWaiting);
}

// ---- Shared text operations ----

float advTalkRevealDelay() {
    const int32_t speed = static_cast<int32_t>(advConfigGetTextSpeed());
    // A higher speed gives a shorter delay: speed 3 gives 7, and 10 or more gives 0, never a
    // negative delay.
    return static_cast<float>(speed < kTextSpeedMax ? kTextSpeedMax - speed : 0);
}

void advTalkExpandNames(char* text, size_t capacity) {
    if (!text || capacity == 0) return;
    static constexpr char kTag[] = "#Name[";
    constexpr size_t kTagLength = sizeof kTag - 1;
    // The scan stops one byte short of the capacity, so a buffer without a terminator is not read
    // past its end.
    const size_t length = strnlen(text, capacity - 1);
    // The result is built apart from the input, because a name can be longer than its tag and
    // would overwrite text not yet read.
    std::string out;
    out.reserve(length);
    // Kept across the loop because number 0 repeats the name fetched last: in "#Name[3] and
    // #Name[0]" both tags become name 3. A 0 before any other tag inserts nothing.
    char last[kPlayerNameSize] = {};
    for (size_t at = 0; at < length;) {
        size_t consumed = 0;
        uint32_t number = 0;
        // The strict comparison guarantees at least one character after the opening for ParseTag
        // to look at. A tag that does not parse falls through and is copied byte by byte as
        // ordinary text.
        if (length - at > kTagLength && std::memcmp(text + at, kTag, kTagLength) == 0 &&
            ParseTag(text + at + kTagLength, length - at - kTagLength, &consumed, &number)) {
            // Only the low 16 bits count, so 65536 acts like 0 and repeats the last name.
            const int32_t n = static_cast<int32_t>(number & 0xFFFFu);
            if (n != 0) advHostGetPlayerName(n, last, sizeof last);
            out += last;
            at += kTagLength + consumed;
            // The output already fills the buffer, so whatever follows would be cut off anyway.
            if (out.size() >= capacity) break;
            continue;
        }
        out += text[at++];
    }
    // One byte is held back for the terminator written below. Names can make the text longer than
    // it was, so its end may be lost here.
    const size_t keep = advTextFitBytes(out.c_str(), capacity - 1);
    std::memcpy(text, out.data(), keep);
    text[keep] = '\0';
}

// ---- The default windows ----

Task* advTalkCreateDefault(Task* manager, AdvRequestBlock* params) {
    const AdvWindowRecord* record = advTalkParamRecord(params);
    if (!manager || !record) return nullptr;
    char name[kTaskNameSize];
    std::snprintf(name, sizeof name, "AdvTalk_%d", record->windowId);
    Task* task = CreateTask(manager, 0, name, static_cast<uint32_t>(record->windowId), 0,
                            DefaultProc, 0);
    // DefaultWork accepts a null task, so this one test covers a task that was not created as well
    // as one without work; either is returned as it is.
    TalkDefaultWork* work = DefaultWork(task);
    if (!work) return task;
    work->textWindow = OpenTextWindow(work, *record);
    // The first text is set as part of opening, so no separate event 5 is needed. If the text
    // window could not be made, the view is null and this does nothing.
    SetRecordText(work, record, advTalkParamLayout(params));
    return task;
}

void advTalkDestroyDefault(Task* window, uintptr_t) {
    if (window) KillTask(window);
}

bool advTalkAnswerShared(const AdvTalkWindowParts& parts, uint32_t event,
                         const AdvRequestBlock* params, int32_t* answer) {
    // parts.text points at the owner's own pointer and is null when there is no view. Going
    // through it lets the clear event null the owner's pointer too, so the destroyed object is not
    // drawn or used again.
    TextObject* text = parts.text ? *parts.text : nullptr;
    *answer = 0;
    switch (event) {
        case kAdvTalkClearText:
            if (text) {
                TextDestroy(text);
                *parts.text = nullptr;
            }
            return true;
        case kAdvTalkHasText:
            *answer = text ? 1 : 0;
            return true;
        // A window without text counts as complete, so it does not hold up advTalkIsTextComplete
        // for the others.
        case kAdvTalkTextComplete:
            *answer = !text || TextRevealRemaining(text) == 0 ? 1 : 0;
            return true;
        case kAdvTalkShowAll:
            TextRevealAll(text);
            return true;
        case kAdvTalkTickTimers:
            EaseCurveStep(parts.autoWait);
            EaseCurveStep(parts.skipWait);
            return true;
        case kAdvTalkAutoWaiting:
            *answer = Ended(*parts.autoWait) ? 0 : 1;
            return true;
        case kAdvTalkSkipWaiting:
            *answer = Ended(*parts.skipWait) ? 0 : 1;
            return true;
        case kAdvTalkAlpha: {
            const float seconds = advTalkParamFloat(params);
            // Zero, negative, infinite and NaN times all go to the immediate close. An infinite
            // fade would never reach its end, and the plate would stay up.
            if (seconds > 0.0f && std::isfinite(seconds))
                EaseCurveStart(parts.nameFade, 1.0f, 0.0f, seconds);
            else
                parts.closeName(parts.window);
            return true;
        }
        default:
            return false;
    }
}

int32_t advTalkEventDefault(Task* window, uint32_t event, AdvRequestBlock* params, uintptr_t) {
    TalkDefaultWork* work = DefaultWork(window);
    if (!work) return 0;
    // The parts point into this work and are good only for this call. The lambda captures nothing
    // and gets the work back through its argument, which is why work is also passed as the last
    // member.
    const AdvTalkWindowParts parts{
        work->view ? &work->view->text : nullptr, &work->autoWait, &work->skipWait,
        &work->nameFade,
        [](void* w) { CloseNameWindow(static_cast<TalkDefaultWork*>(w)); }, work};
    int32_t answer = 0;
    // The shared events are tried first, and one handled there never reaches the switch below. The
    // return value says whether the event was known, while the result itself comes back in answer.
    if (advTalkAnswerShared(parts, event, params, &answer)) return answer;
    switch (event) {
        case kAdvTalkShowHide: {
            const float alpha = params && params->words[0] != 0 ? 1.0f : 0.0f;
            wndSetAlpha(work->textWindow, alpha);
            wndSetAlpha(work->nameWindow, alpha);
            return 0;
        }
        case kAdvTalkSetText:
            SetRecordText(work, advTalkParamRecord(params), advTalkParamLayout(params));
            return 0;
        case kAdvTalkNamePlate:
            ShowName(work, advTalkParamRecord(params));
            return 0;
        case kAdvTalkEvent15:
            if (work->nameWindow) {
                float y = kAdvTalkNameDefaultY;
                // The current y is read back so that only x changes. A later name event then finds
                // the plate away from its default x and closes it to make a new one.
                wndGetPos(work->nameWindow, nullptr, &y);
                wndSetPos(work->nameWindow, kAdvTalkNameEvent15X, y, false);
            }
            return 0;
        default:
            return 0;
    }
}
