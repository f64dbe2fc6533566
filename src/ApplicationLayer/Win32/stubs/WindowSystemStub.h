// Stand-in for the window system's start-up until it lands.
#pragma once

#include <cstdint>
#include <vector>

class CLibAmasNamed;

struct WndInitParam {
    void* work;
    uint32_t workSize;
    CLibAmasNamed* firstHeap;
    CLibAmasNamed* secondHeap;
    float screenWidth;
    float screenHeight;
    uint32_t utf8;
};

uint32_t wndWorkSize(const WndInitParam* param);
bool wndInit(const WndInitParam* param);

// The input word and the system sound effects come to the window system through
// hooks that the "Window" task installs.
using WndInputHook = uint32_t (*)();
using WndSoundHook = int32_t (*)(int32_t index);
void wndSetInputHook(WndInputHook hook);
void wndSetSoundHook(WndSoundHook hook);
WndInputHook wndGetInputHook();
WndSoundHook wndGetSoundHook();

// Per-frame steps, timed by 60 / framesPerSecond.
bool wndExecAll(float framesPerSecond);
bool wndBroadcastTick();
bool wndDrawAll(float framesPerSecond);

// Queues the font file's load (file-service priority 2); whether it was queued. The
// stand-in reads the file and drops it: fonts are installed once the text system lands.
bool LoadFontFile(int32_t slot, uint32_t width, uint32_t height, uint32_t flag, int32_t volume,
                  const char* path);
bool wndFontFree(int32_t slot);
void wndLoadTexture(int32_t slot, int32_t volume, const char* path);
bool wndSetupSystemStyles();

void KeyGuideCreate();
void KeyGuideEnable();
void KeyGuideDestroy();

// Windows, until the window system lands: the records and calls that the save and
// load list dialog uses. The stand-in keeps a small table of fake windows whose
// text, cursor, item count and scrolling tests can read and set.
struct WindowRecord;

// (window, message, a, b): b carries a record's address for some messages.
using WindowProc = uint32_t (*)(WindowRecord* window, uint32_t message, uint32_t a, uintptr_t b);
// Mode 0: opened? 1: closed? 2 and 3: draw while opening or closing.
using WindowAnimProc = uint32_t (*)(WindowRecord* window, uint32_t mode);

struct WindowDescriptor {
    const char* name;
    uint32_t style;
    uint32_t type;
    uint32_t palette;
    WindowRecord* window;
    float x;
    float y;
    float width;
    float height;
    WindowProc proc;
    WindowAnimProc animProc;
    uint8_t halfScreen;
};

struct ListRowRecord {
    float x;
    float y;
    int32_t itemNumber;
    int32_t rowIndex;
    void* entry;
};

// Message 9 hands this record; the procedure appends its row's text.
struct WindowComposeRecord {
    char text[16384];
    ListRowRecord row;
};

constexpr uint32_t kWndMsgCompose = 9;
constexpr uint32_t kWndMsgCreated = 12;

void wndInitDesc(WindowDescriptor* descriptor);
WindowRecord* wndCreate(const WindowDescriptor* descriptor);
// Starts closing; always null, which callers store in place of the handle.
WindowRecord* wndClose(WindowRecord* window);
void wndDestroy(WindowRecord* window);
void wndUpdate(WindowRecord* window, WndInputHook input);
void wndSetText(WindowRecord* window, const char* text);
void* wndSetWork(WindowRecord* window, void* work);
void wndKerningOn(WindowRecord* window);
void wndSetClip(WindowRecord* window, bool on);
void wndSetEdging(WindowRecord* window, bool on);
int32_t wndGetItemIndex(WindowRecord* window);
void wndScrollItems(WindowRecord* window, int32_t rows);
void wndSetItemCount(WindowRecord* window, int32_t count);
void wndSetCursorItem(WindowRecord* window, int32_t index);
void wndPlaySe(int32_t index);

// What tests read and set of the fake windows.
struct StubWindowInfo {
    char name[32];
    char text[1024];
    uint32_t style;
    float x, y, width, height;
    int32_t itemCount;
    int32_t cursor;
    int32_t scrolled;  // rows scrolled in all
    bool open;
    WindowProc proc;
};
// The open window of that name created last, or null.
StubWindowInfo* StubWindowFind(const char* name);
StubWindowInfo* StubWindowInfoOf(WindowRecord* window);
// Asks the procedure of the open window of that name for row i's text (message 9).
const char* StubWindowComposeRow(const char* name, int32_t item);
// The system sounds played since the last reset.
const std::vector<int32_t>& StubSoundsPlayed();
// Closes every fake window and forgets the sounds.
void StubWindowsReset();
