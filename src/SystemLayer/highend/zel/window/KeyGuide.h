// The key guide: a one-line overlay that lists, in a window, the names of the buttons
// assigned to the functions the game asks it to show. It keeps its state in one named
// block and refreshes its text from a task that runs every frame. Nothing in this
// program gives it a window, request bits or names, so it stays empty.
#pragma once

#include <cstdint>

struct Task;
struct WindowRecord;

constexpr uint32_t kKeyGuideWords = 16;
constexpr uint32_t kKeyGuideTextSize = 2048;
constexpr uint32_t kKeyGuidePrefixSize = 512;
constexpr uint32_t kKeyGuideNameSize = 64;

// KeyGuide::flags.
enum KeyGuideFlags : uint32_t {
    kKeyGuideEnabled = 0x1,
    kKeyGuidePrefix = 0x2,   // the prefix text is shown before the names
    kKeyGuideRefresh = 0x4,  // the next frame refreshes whatever the requests
};

// The block "memKeyAssign".
struct KeyGuide {
    Task* task;
    WindowRecord* window;  // the window that shows the guide, or null
    float rect[4];         // x, y, width, height of the guide's window
    float fontSize;
    float spare;
    uint32_t flags;
    uint32_t request[kKeyGuideWords];  // bit b of word i: show button i x 32 + b
    uint32_t shown[kKeyGuideWords];    // the request words of the last refresh
    char text[kKeyGuideTextSize];
    char prefix[kKeyGuidePrefixSize];
};

// Writes the name of one assigned button into the buffer of that size.
using KeyGuideNameFn = void (*)(char* buffer, uint32_t size);

// Allocates the block and starts "keyAssignProcTask"; nothing when the block cannot
// be allocated.
void KeyGuideCreate();
// Flag 1 and a fresh start: no requests, no prefix, a refresh forced.
void KeyGuideEnable();
// Kills the task and frees the block; nothing without one.
void KeyGuideDestroy();
// The block, or null.
KeyGuide* KeyGuideGet();
// The name function of request bit n (0..511); out of range or null clears nothing.
void KeyGuideSetName(uint32_t n, KeyGuideNameFn name);
// One frame of the guide's task.
void KeyGuideStep();
