// The first part of the game: it brings up the achievement manager, shows the shared
// loading animation for at least three seconds however fast the loads end, loads the
// system data (the boot questions and messages are the save layer's), tells the
// player once that downloadable content was added or removed, and hands over to the
// logo part. It is a root task of its own under the work root, like every part.
#pragma once

#include <cstdint>

struct Task;

// Steps of the part's machine.
enum : uint32_t {
    kPartStartAskManager = 0,    // 0 and 1: one request a frame; the second finds it made
    kPartStartWaitManager = 2,
    kPartStartWaitShared = 3,    // the common texture and the loading animation
    kPartStartShowing = 4,       // the animation's minimum time
    kPartStartFadingOut = 5,
    kPartStartLoadSystem = 6,
    kPartStartWaitSystem = 7,
    kPartStartNotice = 8,
    kPartStartWaitNotice = 9,
    kPartStartEnd = 10,
};

// Timings in seconds.
constexpr float kPartStartFadeIn = 0.15f;
constexpr float kPartStartMinimumShow = 3.0f;
constexpr float kPartStartFadeOut = 0.2f;
constexpr float kPartStartNoticeClose = 3.0f;

// The notice: the marker file in the game archive and the flag byte of the system
// data's extra area that remembers the player was told.
constexpr int32_t kPartStartMarkerVolume = 2;
constexpr char kPartStartMarker[] = "DlcInfo.txt";
constexpr uint32_t kPartStartNoticeFlag = 71827;
constexpr int32_t kPartStartTextAdded = 65;    // strSystem: the content was added
constexpr int32_t kPartStartTextRemoved = 66;  // strSystem: the content was removed

// Creates "PartStart" under the work root (priority 0); true.
bool partStartStart();

// The notice flag in the system data's extra area, or null without the system data or
// where its extra area ends before the flag.
uint8_t* partStartNoticeFlag();

// The notice rule: the strSystem text to show, or 0 for none, and the flag's new
// value: present with the flag 0 tells "added" and sets it; absent with the flag 1
// tells "removed" and clears it; anything else shows nothing and leaves the flag.
int32_t partStartNoticeText(bool markerPresent, uint8_t* flag);

// What the part calls outside itself, replaceable by tests (null members keep the
// game's own call).
struct PartStartHooks {
    void (*createManager)();           // the achievement manager, asked once a frame
    bool (*managerReady)();
    Task* (*loadSystem)(Task* parent);  // the system-data load task
    bool (*loadBusy)(Task* load);
    bool (*markerPresent)();           // the marker file lies in the game archive
};
// Null restores every call.
void partStartSetHooksForTest(const PartStartHooks* hooks);

// Tests: the step of the running part, or -1 when there is none.
int32_t partStartStep();
