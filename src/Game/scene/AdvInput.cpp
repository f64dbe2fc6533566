#include "Game/scene/AdvInput.h"

#include <cstring>
#include <iterator>

#include "DeviceLayer/HumanInterface/TouchEmulation.h"
#include "DeviceLayer/MkPad.h"
#include "SystemLayer/highend/zel/MemoryAreas.h"
#include "SystemLayer/highend/zel/TaskManager.h"

namespace {

AdvKeyBinding gBindings[kAdvKeyBindingCount];
// The press sequence of the left button's press that the scene read as it went down;
// 0 when its click has been used or no press was the scene's.
uint32_t gScenePress = 0;

// The stick directions in the order they are tried: the right stick's x and y, then
// the left stick's. Negative: the axis below -threshold.
struct StickDirection {
    uint32_t mask;
    uint32_t stick;  // MkPadState::stick index: 0 right, 1 left
    uint32_t axis;   // 0 x, 1 y
    bool below;
};
constexpr StickDirection kRightDirections[] = {
    {kAdvStickRightLeft, 0, 0, true},
    {kAdvStickRightRight, 0, 0, false},
    {kAdvStickRightUp, 0, 1, true},
    {kAdvStickRightDown, 0, 1, false},
};
constexpr StickDirection kLeftDirections[] = {
    {kAdvStickLeftLeft, 1, 0, true},
    {kAdvStickLeftRight, 1, 0, false},
    {kAdvStickLeftUp, 1, 1, true},
    {kAdvStickLeftDown, 1, 1, false},
};

template <size_t N>
bool AnyBeyond(const MkPadState& pad, const StickDirection (&directions)[N], uint32_t mask,
               float threshold) {
    for (const StickDirection& d : directions) {
        if (!(mask & d.mask)) continue;
        const float value = pad.GetStickAxis(d.stick, d.axis);
        if (d.below ? value < -threshold : value > threshold) return true;
    }
    return false;
}

bool StickBeyond(const MkPadState& pad, uint32_t mask, float threshold) {
    if (MkPadHasStick(0) && AnyBeyond(pad, kRightDirections, mask, threshold)) return true;
    return MkPadHasStick(1) && AnyBeyond(pad, kLeftDirections, mask, threshold);
}

bool Bound(uint32_t entry) {
    return advKeyBindTest(gBindings[entry]);
}

const TouchEmulation& Mouse() {
    return *GetTouchEmulation();
}

}  // namespace

bool advKeyBindTest(const AdvKeyBinding& binding) {
    const MkPadState* pad = MkPadGetState(0);
    if (pad == nullptr) return false;
    switch (binding.mode) {
        case kAdvBindButton:
            return pad->IsTriggered(binding.value) != 0;
        case kAdvBindStick:
            return StickBeyond(*pad, binding.value, binding.factor);
        default:
            return false;
    }
}

// The mouse advances on the release of a click, not on the press: a press may begin a
// flick, which asks for the menu or a quick save or load of the line shown; turning
// the page on its press would save or load the next line, or lose the flick while
// the page changes. Only a press that the scene itself saw go down counts: a question,
// the menu, a choice row or the backlog over the scene decide on the press, and the
// button comes up after they have closed, when the scene reads the mouse again.
bool advInputAdvance() {
    const TouchEmulation& mouse = Mouse();
    if (mouse.MouseTriggered(kMouseLeft)) gScenePress = mouse.pressSequence[kMouseLeft];
    bool click = false;
    if (mouse.MouseClickReleased(kMouseLeft) && gScenePress != 0 &&
        mouse.pressSequence[kMouseLeft] == gScenePress) {
        click = true;
        gScenePress = 0;  // one click turns one line
    }
    return Bound(kAdvBindAdvance) || click;
}

bool advInputCancel() {
    return Bound(kAdvBindCancel);
}

bool advInputToggleAuto() {
    return Bound(kAdvBindAuto);
}

bool advInputToggleSkip() {
    return Bound(kAdvBindSkip) || Mouse().MouseTriggered(kMouseMiddle) != 0;
}

bool advInputToggleSkipMode() {
    return Bound(kAdvBindSkipMode);
}

bool advInputOpenMenu() {
    return Bound(kAdvBindMenu) || Mouse().MouseFlick(kMouseLeft) == kFlickLeft;
}

bool advInputOpenBacklog() {
    return Bound(kAdvBindBacklog) || Mouse().MouseWheel() != 0;
}

bool advInputQuickLoad() {
    return Bound(kAdvBindQuickLoad) || Mouse().MouseFlick(kMouseLeft) == kFlickDown;
}

bool advInputQuickSave() {
    return Bound(kAdvBindQuickSave) || Mouse().MouseFlick(kMouseLeft) == kFlickUp;
}

AdvKeyBinding* advKeyBindGetTable() {
    return gBindings;
}

void advKeyBindInit() {
    std::memset(gBindings, 0, sizeof gBindings);
    const AdvKeyBinding start[kAdvKeyBindingCount] = {
        {kAdvBindButton, MkPadDecideMask, 0.0f},
        {kAdvBindButton, MkPadCancelMask, 0.0f},
        {kAdvBindButton, 0x10, 0.0f},
        {kAdvBindButton, 0x4000, 0.0f},
        {kAdvBindButton, 0x20, 0.0f},
        {kAdvBindButton, 0x8000, 0.0f},
        {kAdvBindStick, kAdvStickRightUp | kAdvStickRightLeft, 0.0f},
        {kAdvBindButton, 0x200, 0.0f},
        {kAdvBindButton, 0x100, 0.0f},
    };
    static_assert(std::size(start) == std::size(gBindings));
    std::memcpy(gBindings, start, sizeof gBindings);
}

// ---- Touch ----

namespace {

// The work of "AdvTouch-Start": the touch state block and the tracked two-point
// gesture.
struct AdvTouchState {
    TouchStateBlock block;
    int32_t pinchId;  // -1 none
    float centreX, centreY;
    float value;
};

constexpr int32_t kTouchStartPriority = 100;
constexpr int32_t kTouchEndPriority = -1;
constexpr int32_t kPinchKind = 5;
constexpr int32_t kNoPinch = -1;
constexpr int32_t kPinchLost = -2;

AdvTouchState* gTouch = nullptr;

uint32_t TouchStartProc(TaskManager*, uint32_t message, Task* task) {
    switch (message) {
        case kTaskMsgCreate: {
            auto* state = static_cast<AdvTouchState*>(
                MemoryAreas::AllocResourceLow(sizeof(AdvTouchState), "ADV_TOUCH"));
            if (state == nullptr) return 0;
            std::memset(state, 0, sizeof *state);
            TouchStateInit(&state->block);
            state->pinchId = kNoPinch;
            SetTaskUserData(task, reinterpret_cast<uintptr_t>(state));
            gTouch = state;
            return 0;
        }
        case kTaskMsgStep:
            if (gTouch == nullptr) return 0;
            TouchStateBuildKindLists();
            TouchStateEndFrame();
            return 0;
        case kTaskMsgKill: {
            auto* state = reinterpret_cast<AdvTouchState*>(GetTaskUserData(task));
            if (state == nullptr) return 0;
            TouchStateFinalize();
            if (gTouch == state) gTouch = nullptr;
            MemoryAreas::FreeResource(state);
            SetTaskUserData(task, 0);
            return 0;
        }
        default:
            return 0;
    }
}

uint32_t TouchEndProc(TaskManager*, uint32_t message, Task* task) {
    if (message == kTaskMsgKill) SetTaskUserData(task, 0);
    return 0;
}

}  // namespace

int32_t advTouchGetState() {
    const TouchPanel* panel = GetTouchPanel(0);
    return panel != nullptr ? panel->GetState() : kAdvTouchIdle;
}

bool advTouchGetPos(float* x, float* y, int32_t state) {
    const TouchPanel* panel = GetTouchPanel(0);
    if (panel == nullptr || state == kAdvTouchIdle || panel->GetState() != state) return false;
    const TouchPanelVector at = state == kAdvTouchPress || state == kAdvTouchHold
                                    ? panel->GetStartPos()
                                    : panel->GetCurrentPos();
    if (x != nullptr) *x = at.x;
    if (y != nullptr) *y = at.y;
    return true;
}

bool advTouchGetDrag(float* x, float* y, float* startX, float* startY) {
    const TouchPanel* panel = GetTouchPanel(0);
    if (panel == nullptr || panel->GetState() == kAdvTouchIdle) return false;
    const TouchPanelVector now = panel->GetCurrentPos();
    const TouchPanelVector start = panel->GetStartPos();
    if (x != nullptr) *x = now.x;
    if (y != nullptr) *y = now.y;
    if (startX != nullptr) *startX = start.x;
    if (startY != nullptr) *startY = start.y;
    return true;
}

namespace {
int32_t Flick(float axis, float threshold) {
    if (axis > threshold) return 1;
    if (axis < -threshold) return -1;
    return 0;
}
}  // namespace

int32_t advTouchFlickX(float threshold) {
    const TouchPanel* panel = GetTouchPanel(0);
    return panel != nullptr ? Flick(panel->GetAxisX(), threshold) : 0;
}

int32_t advTouchFlickY(float threshold) {
    const TouchPanel* panel = GetTouchPanel(0);
    return panel != nullptr ? Flick(panel->GetAxisY(), threshold) : 0;
}

bool advTouchGetPinch(float* value, float* centreX, float* centreY) {
    if (gTouch == nullptr) return false;
    TouchSlot* slot = nullptr;
    if (gTouch->pinchId == kNoPinch) {
        slot = TouchStateGetByKind(kPinchKind, 0, 0);
        if (slot != nullptr) gTouch->pinchId = TouchSlotGetId(slot);
    } else if (gTouch->pinchId != kPinchLost) {
        slot = TouchStateFindByKind(kPinchKind, 0, gTouch->pinchId);
    }
    if (slot == nullptr) {
        gTouch->pinchId = kNoPinch;
        return false;
    }
    gTouch->value = TouchSlotGetTwoPointValue(slot);
    TouchSlotGetTwoPointCenter(slot, &gTouch->centreX, &gTouch->centreY);
    if (value != nullptr) *value = gTouch->value;
    if (centreX != nullptr) *centreX = gTouch->centreX;
    if (centreY != nullptr) *centreY = gTouch->centreY;
    return true;
}

void advTouchCreateTasks() {
    Task* root = gTaskSystem.workRoot;
    CreateTask(root, kTaskOptRefuseDuplicate, "AdvTouch-Start", 0, kTouchStartPriority,
               TouchStartProc, 0);
    CreateTask(root, kTaskOptRefuseDuplicate, "AdvTouch-End", 0, kTouchEndPriority, TouchEndProc,
               0);
}
