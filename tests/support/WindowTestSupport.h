// The window system as the suites of window owners see it: brought up once on a work
// area of its own, emptied between tests, with a sound hook that records, and the
// lookups those suites need (a window by its name, a list row's composed text).
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "SystemLayer/highend/zel/window/WindowLife.h"
#include "SystemLayer/highend/zel/window/WindowSystem.h"
#include "support/ChildProcess.h"
#include "support/TestHeap.h"

namespace velmora::test {

// Runs body in a child of its own with the window system brought up on a heap of
// heapBytes (its start-up registers the text tags); the child's failures fail the test.
inline void RunWithWindowSystem(void (*body)(), size_t heapBytes, const char* heapName) {
    const testchild::Result run = testchild::Run([body, heapBytes, heapName] {
        static std::vector<uint8_t> work(wndWorkSize(nullptr));
        static TestHeap heap(kAmasKindPlain, heapBytes, 64, heapName);
        WindowSystemInit init{};
        init.work = work.data();
        init.size = static_cast<uint32_t>(work.size());
        init.heap = &heap.heap;
        EXPECT_TRUE(wndInit(&init));
        body();
        return std::string(::testing::Test::HasFailure() ? "failed" : "passed");
    });
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.output, "passed");
}

// The system sounds played since the last WindowsReset.
inline std::vector<int32_t>& SoundsPlayed() {
    static std::vector<int32_t> sounds;
    return sounds;
}

inline uint32_t RecordSound(uint32_t id, uint32_t) {
    SoundsPlayed().push_back(static_cast<int32_t>(id));
    return 0;
}

// Destroys every window and forgets the sounds; brings the window system up on a
// buffer of its own when nothing has, and installs the recording sound hook.
inline void WindowsReset() {
    if (wndWork() == nullptr) {
        static std::vector<uint8_t> work(wndWorkSize(nullptr));
        static TestHeap heap(kAmasKindPlain, 8 << 20, 64, "windowtest");
        WindowSystemInit init{};
        init.work = work.data();
        init.size = static_cast<uint32_t>(work.size());
        init.heap = &heap.heap;
        init.screenWidth = 1920.0f;
        init.screenHeight = 1080.0f;
        wndInit(&init);
    }
    while (wndWork()->drawList != nullptr) wndDestroy(wndWork()->drawList);
    SoundsPlayed().clear();
    wndSetSoundHook(RecordSound);
}

// Linked and not closing.
inline bool WindowOpen(const WindowRecord* window) {
    return window != nullptr && wndInDrawList(window) && !(window->state & kWndStateClosing);
}

// The open window of that name created last (the latest in the draw list), or null.
inline WindowRecord* FindWindow(const char* name) {
    WindowRecord* found = nullptr;
    for (WindowRecord* w = wndWork()->drawList; w != nullptr; w = w->next)
        if (WindowOpen(w) && std::strcmp(w->name, name) == 0) found = w;
    return found;
}

// What the window's procedure writes for list item `item` (0-based) on message 9.
inline std::string ComposeRow(WindowRecord* window, int32_t item) {
    static WindowComposeRecord compose;
    compose.text[0] = '\0';
    compose.row = ListRowRecord{};
    compose.row.itemNumber = item + 1;
    window->proc(window, kWndMsgCompose, 0, reinterpret_cast<uintptr_t>(&compose));
    return compose.text;
}

// The window's own text, or "" without one.
inline std::string OwnText(const WindowRecord* window) {
    return window != nullptr && window->textEntry.text != nullptr ? window->textEntry.text : "";
}

}  // namespace velmora::test
