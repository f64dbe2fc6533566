#include "ApplicationLayer/Win32/stubs/WindowSystemStub.h"

#include <cstdio>
#include <cstring>

#include "ApplicationLayer/Win32/stubs/StubLog.h"

bool wndExecAll(float) {
    StubCall("wndExecAll");
    return true;
}
bool wndBroadcastTick() {
    StubCall("wndBroadcastTick");
    return true;
}
bool wndDrawAll(float) {
    StubCall("wndDrawAll");
    return true;
}

void wndLoadTexture(int32_t slot, int32_t volume, const char* path) {
    char line[192];
    std::snprintf(line, sizeof(line), "wndLoadTexture %d %d %s", slot, volume, path ? path : "");
    StubCall(line);
}
bool wndSetupSystemStyles() {
    StubCall("wndSetupSystemStyles");
    return true;
}

void KeyGuideCreate() {
    StubCall("KeyGuideCreate");
}
void KeyGuideEnable() {
    StubCall("KeyGuideEnable");
}
void KeyGuideDestroy() {
    StubCall("KeyGuideDestroy");
}

namespace {

struct StubWindow {
    StubWindowInfo info;
    WindowComposeRecord compose;
};
constexpr int kStubWindowCount = 16;
StubWindow gWindows[kStubWindowCount];
std::vector<int32_t> gSounds;

StubWindow* Slot(WindowRecord* window) {
    auto* slot = reinterpret_cast<StubWindow*>(window);
    for (StubWindow& candidate : gWindows)
        if (&candidate == slot && candidate.info.open) return slot;
    return nullptr;
}

WindowRecord* Record(StubWindow* slot) {
    return reinterpret_cast<WindowRecord*>(slot);
}

}  // namespace

WindowRecord* wndCreate(const WindowDescriptor* descriptor) {
    char line[64];
    std::snprintf(line, sizeof line, "wndCreate %s", descriptor->name ? descriptor->name : "");
    if (StubCall(line)) return nullptr;
    for (StubWindow& slot : gWindows) {
        if (slot.info.open) continue;
        slot = StubWindow{};
        std::snprintf(slot.info.name, sizeof slot.info.name, "%s",
                      descriptor->name ? descriptor->name : "unknown");
        slot.info.style = descriptor->style;
        slot.info.x = descriptor->x;
        slot.info.y = descriptor->y;
        slot.info.width = descriptor->width;
        slot.info.height = descriptor->height;
        slot.info.proc = descriptor->proc;
        slot.info.animProc = descriptor->animProc;
        slot.info.fontSlot = -1;
        slot.info.open = true;
        if (slot.info.proc) slot.info.proc(Record(&slot), kWndMsgCreated, 0, 0);
        return Record(&slot);
    }
    return nullptr;
}

WindowRecord* wndClose(WindowRecord* window) {
    if (StubWindow* slot = Slot(window)) slot->info.open = false;
    return nullptr;
}

void wndDestroy(WindowRecord* window) {
    wndClose(window);
}

void wndUpdate(WindowRecord* window, WndInputHook) {
    if (Slot(window)) StubCall("wndUpdate");
}

void wndSetText(WindowRecord* window, const char* text) {
    if (StubWindow* slot = Slot(window))
        std::snprintf(slot->info.text, sizeof slot->info.text, "%s", text ? text : "");
}

void* wndSetWork(WindowRecord* window, void* work) {
    StubWindow* slot = Slot(window);
    if (!slot) return nullptr;
    void* previous = slot->info.work;
    slot->info.work = work;
    return previous;
}
void* wndGetWork(WindowRecord* window) {
    StubWindow* slot = Slot(window);
    return slot ? slot->info.work : nullptr;
}
uint32_t wndSetResult(WindowRecord* window, uint32_t value) {
    StubWindow* slot = Slot(window);
    if (!slot) return 0;
    const uint32_t previous = slot->info.result;
    slot->info.result = value;
    return previous;
}
uint32_t wndGetResult(WindowRecord* window) {
    StubWindow* slot = Slot(window);
    return slot ? slot->info.result : 0;
}
void wndSetTextColor(WindowRecord* window, uint32_t palette) {
    if (StubWindow* slot = Slot(window)) slot->info.textColor = palette;
}
void wndSetLetterSpeed(WindowRecord* window, int32_t frames) {
    if (StubWindow* slot = Slot(window)) slot->info.letterSpeed = frames;
}
void wndSetFontHeight(WindowRecord* window, int32_t fontSlot, float height) {
    if (StubWindow* slot = Slot(window)) {
        slot->info.fontSlot = fontSlot;
        slot->info.fontHeight = height;
    }
}
void wndSetCaret(WindowRecord* window, int32_t glyph) {
    if (StubWindow* slot = Slot(window)) slot->info.caret = glyph;
}
void wndSetTextAt(WindowRecord* window, const char* text, float, float, uint32_t) {
    wndSetText(window, text);
}
// The stand-in's windows have no margins: the client rectangle is the window's.
static float ClientField(WindowRecord* window, float StubWindowInfo::*field) {
    StubWindow* slot = Slot(window);
    return slot ? slot->info.*field : 0.0f;
}
float wndClientX(WindowRecord* window) {
    return ClientField(window, &StubWindowInfo::x);
}
float wndClientY(WindowRecord* window) {
    return ClientField(window, &StubWindowInfo::y);
}
float wndClientW(WindowRecord* window) {
    return ClientField(window, &StubWindowInfo::width);
}
float wndClientH(WindowRecord* window) {
    return ClientField(window, &StubWindowInfo::height);
}
int32_t wndGetAnimTime(WindowRecord* window) {
    StubWindow* slot = Slot(window);
    return slot ? slot->info.animTime : 0;
}
float wndDrawZ() {
    return 0.0f;
}
float wndScreenX(float fraction) {
    return fraction * 1920.0f;
}
float wndScreenY(float fraction) {
    return fraction * 1080.0f;
}
void wndKerningOn(WindowRecord*) {}
void wndSetClip(WindowRecord*, bool) {}
void wndSetEdging(WindowRecord* window, bool on) {
    if (StubWindow* slot = Slot(window)) slot->info.edging = on;
}

void wndButtonSetPos(SysButton* button, float x, float y) {
    button->x = x;
    button->y = y;
}
void wndButtonOpen(SysButton* button, int32_t id, WindowAnimProc animProc, uint32_t style,
                   const char*) {
    char line[64];
    std::snprintf(line, sizeof line, "wndButtonOpen %d", id);
    if (StubCall(line)) return;
    WindowDescriptor descriptor;
    wndInitDesc(&descriptor);
    descriptor.name = "sys_btn_win";
    descriptor.style = style;
    descriptor.x = button->x;
    descriptor.y = button->y;
    descriptor.animProc = animProc;
    button->id = id;
    button->window = wndCreate(&descriptor);
    wndSetResult(button->window, static_cast<uint32_t>(id));
}
void wndButtonMoveAfter(SysButton* button, WindowRecord* window) {
    if (StubWindow* slot = Slot(button->window)) slot->info.after = window;
}
void wndButtonSetMark(SysButton* button, bool on) {
    button->flags = on ? button->flags | kSysButtonMark : button->flags & ~kSysButtonMark;
}
void wndButtonSetSelect(SysButton* button, bool on) {
    button->flags = on ? button->flags | kSysButtonSelected : button->flags & ~kSysButtonSelected;
}
void wndButtonClose(SysButton* button) {
    button->window = wndClose(button->window);
}

int32_t wndGetItemIndex(WindowRecord* window) {
    StubWindow* slot = Slot(window);
    return slot ? slot->info.cursor : 0;
}

void wndScrollItems(WindowRecord* window, int32_t rows) {
    if (StubWindow* slot = Slot(window)) slot->info.scrolled += rows;
}

void wndSetItemCount(WindowRecord* window, int32_t count) {
    if (StubWindow* slot = Slot(window)) slot->info.itemCount = count;
}

void wndSetCursorItem(WindowRecord* window, int32_t index) {
    if (StubWindow* slot = Slot(window)) slot->info.cursor = index;
}

StubWindowInfo* StubWindowFind(const char* name) {
    for (int i = kStubWindowCount; i-- > 0;)
        if (gWindows[i].info.open && std::strcmp(gWindows[i].info.name, name) == 0)
            return &gWindows[i].info;
    return nullptr;
}

StubWindowInfo* StubWindowInfoOf(WindowRecord* window) {
    StubWindow* slot = Slot(window);
    return slot ? &slot->info : nullptr;
}

const char* StubWindowComposeRow(const char* name, int32_t item) {
    StubWindowInfo* info = StubWindowFind(name);
    if (!info || !info->proc) return "";
    auto* slot = reinterpret_cast<StubWindow*>(info);  // info is the slot's first member
    WindowRecord* window = Record(slot);
    slot->compose.text[0] = '\0';
    slot->compose.row = ListRowRecord{};
    slot->compose.row.itemNumber = item + 1;
    slot->info.proc(window, kWndMsgCompose, 0, reinterpret_cast<uintptr_t>(&slot->compose));
    return slot->compose.text;
}

const std::vector<int32_t>& StubSoundsPlayed() {
    return gSounds;
}

namespace {

uint32_t RecordSound(uint32_t id, uint32_t) {
    gSounds.push_back(static_cast<int32_t>(id));
    return 0;
}

}  // namespace

void StubWindowsReset() {
    for (StubWindow& slot : gWindows) slot.info.open = false;
    gSounds.clear();
    if (wndWork() == nullptr) {
        static std::vector<uint8_t> work(wndWorkSize(nullptr));
        WindowSystemInit init{};
        init.work = work.data();
        init.size = static_cast<uint32_t>(work.size());
        init.screenWidth = 1920.0f;
        init.screenHeight = 1080.0f;
        wndInit(&init);
    }
    wndSetSoundHook(RecordSound);
}
