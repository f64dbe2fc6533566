#include "ApplicationLayer/Win32/stubs/DemoMenuStub.h"

#include "SystemLayer/highend/zel/TaskManager.h"
#include "SystemLayer/highend/zel/window/WindowApi.h"
#include "SystemLayer/highend/zel/window/WindowCompose.h"
#include "SystemLayer/highend/zel/window/WindowInput.h"
#include "SystemLayer/highend/zel/window/WindowLife.h"
#include "SystemLayer/highend/zel/window/WindowList.h"

namespace {

constexpr uint32_t kMenuSkinType = 4;  // skin 0, the system skin
constexpr uint32_t kMenuStyle = kWndStyleList | kWndStyleNumbered | kWndStyleAutoHeight;
// In the 960 x 540 space: left of the logo still's plate, in the lower half.
constexpr float kMenuLeft = 40.0f, kMenuTop = 340.0f, kMenuWidth = 280.0f;
constexpr int32_t kMenuFontSlot = 0;
constexpr int32_t kMenuRows = 0;  // every item shows
// After the tick broadcast (-1), before the windows' per-frame step (-900).
constexpr int32_t kMenuTaskPriority = -2;

const char* const kItems[] = {"#Icon[5] Start", "#Icon[11] Load", "#Icon[61] Options"};
constexpr int32_t kItemCount = static_cast<int32_t>(sizeof kItems / sizeof kItems[0]);

struct DemoMenu {
    WindowRecord* window;
    WindowTextEntry items[kItemCount];
};
DemoMenu gMenu;

// The items as the window's entry chain after its own (empty) text.
void LinkItems(WindowRecord* w) {
    WindowTextEntry* previous = &w->textEntry;
    for (int32_t i = 0; i < kItemCount; ++i) {
        WindowTextEntry& item = gMenu.items[i];
        item = WindowTextEntry{};
        item.scale = 1.0f;
        item.text = kItems[i];
        item.prev = previous;
        previous->next = &item;
        previous = &item;
    }
}

WindowRecord* OpenMenu() {
    WindowDescriptor d{};
    wndInitDesc(&d);
    d.name = "DemoMenu";
    d.style = kMenuStyle;
    d.type = kMenuSkinType;
    d.x = kMenuLeft;
    d.y = kMenuTop;
    d.width = kMenuWidth;
    d.height = 0.0f;
    d.halfScreen = 1;
    WindowRecord* w = wndCreate(&d);
    if (w == nullptr) return nullptr;
    wndSetFont(w, kMenuFontSlot, 0.0f, 0.0f);
    w->rowsWanted = kMenuRows;
    LinkItems(w);
    wndListLayout(w);
    return w;
}

uint32_t DemoMenuProc(TaskManager*, uint32_t message, Task*) {
    switch (message) {
        case kTaskMsgCreate:
            gMenu = DemoMenu{};
            return 0;
        case kTaskMsgStep:
            if (gMenu.window == nullptr) gMenu.window = OpenMenu();
            // The window system's input hook reads the pad: up and down move the cursor.
            if (gMenu.window != nullptr) wndUpdate(gMenu.window, nullptr);
            return 0;
        case kTaskMsgKill:
            if (gMenu.window != nullptr) wndDestroy(gMenu.window);
            gMenu.window = nullptr;
            return 0;
        default:
            return 0;
    }
}

}  // namespace

Task* DemoMenuStart() {
    return CreateTask(gTaskSystem.workRoot, 0, "DemoMenu", 0, kMenuTaskPriority, DemoMenuProc, 0);
}

WindowRecord* DemoMenuWindow() {
    return gMenu.window;
}
