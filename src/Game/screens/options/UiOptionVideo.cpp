// The video category of the options: window size, screen mode and movie quality. The
// choices live in the options' video record while the window is open and are applied
// and written to the settings file only when the player leaves and confirms; the
// settings block is not touched, so they stand whatever the options end with.
#include <cstdint>
#include <cstdio>

#include "DeviceLayer/LibWin.h"
#include "Game/screens/data/StringList.h"
#include "Game/screens/options/OptionWindow.h"
#include "Game/screens/options/UiOption.h"
#include "Game/screens/ui/UiConf.h"
#include "Game/screens/ui/UiDraw.h"
#include "SystemLayer/highend/zel/multimedia/UtilMovie.h"
#include "SystemLayer/highend/zel/window/WindowApi.h"
#include "SystemLayer/highend/zel/window/WindowLife.h"
#include "SystemLayer/highend/zel/window/WindowSystem.h"
#include "platform/win32/Win32Window.h"

namespace {

// Browsing leads to kLeaving, and from there straight to kDone if nothing changed. Otherwise it
// goes through kAsking, then kApplying on a yes or kDone on any other answer. The value 1 has no
// name but is handled like kEntry.
enum VideoState : uint32_t {
    kEntry = 0,
    kBrowse = 2,
    kLeaving = 5,
    kAsking = 6,
    kApplying = 7,
    kDone = 8,
    kFinished = 9,
};
enum VideoRow : uint32_t {
    kRowSize = 0,
    kRowMode = 1,
    kRowMovie = 2,
    kRowBack = 3,
};
constexpr int32_t kVideoRows = 4;
// Stepping runs over five places so that the gap between the movie row and the back row counts as
// one; RowValid then turns that place down.
constexpr int32_t kVideoWrapRows = 5;  // the fifth row is empty
// The back row's 272 is the fifth place of the 68 spacing, 4 * 68, although its row number is 3.
constexpr int32_t kRowY[kVideoRows] = {0, 68, 136, 272};
constexpr int32_t kRowHelp[kVideoRows] = {183, 184, 188, 79};
// Each top is 165 plus the row's entry in kRowY, so the back row starts at 165 + 272 = 437. Both
// tables must change together.
constexpr OptionRect kRowRect[kVideoRows] = {
    {190, 165, 676, 240}, {190, 233, 676, 308}, {190, 301, 676, 376}, {190, 437, 676, 512}};
constexpr int32_t kValueX = 700;
constexpr uint32_t kFallbackIndex = 4;  // 1280 x 720
constexpr uint32_t kModeCount = 3;
constexpr uint32_t kModeFullScreen = 1;
// The labels of the three screen modes: window, full screen, borderless.
constexpr int32_t kModeLabel[kModeCount] = {180, 182, 181};

// Stays 0 until optionReadDesktopWidth is called, and with 0 every resolution counts as wider than
// the desktop. It must therefore be read before this window is opened.
int32_t gDesktopWidth = 0;

// The selections themselves are in the shared video record; this holds the cursor, the text and
// the question window. confMessage is the buffer handed to optionConfOpen with the question.
struct VideoWork {
    char text[512];
    uint32_t column, row;
    uint32_t confKind;
    WindowRecord* conf;
    char confMessage[512];
    uint32_t helpId;
    uint32_t state;
};

// Latches a pointer decision from VideoInput until VideoBrowse consumes it.
uint8_t gVideoPointerDecide = 0;

// Rebuilds the whole text from the video record, starting from an empty string so that it can be
// called after each change. Indexes outside their tables are shown as the first entry.
void VideoBuildText(VideoWork* work) {
    const OptionVideoState* video = optionVideoState();
    char* t = work->text;
    const size_t n = sizeof work->text;
    t[0] = '\0';
    const OptionResolution& size =
        OptionResolutionTable[video->sizeSelected < kOptionResolutionCount ? video->sizeSelected : 0];
    char value[64];
    // A size wider than the desktop is wrapped in font colour marks but can still be selected; the
    // height is not compared.
    if (size.width > gDesktopWidth)
        std::snprintf(value, sizeof value, "#FontColor[1]%d,%d#FontColor[0]", size.width, size.height);
    else
        std::snprintf(value, sizeof value, "%d,%d", size.width, size.height);
    optionAppendLabel(t, n, 0, kRowY[kRowSize], 178);
    optionAppendText(t, n, kValueX, kRowY[kRowSize], value);
    optionAppendLabel(t, n, 0, kRowY[kRowMode], 179);
    optionAppendLabel(t, n, kValueX, kRowY[kRowMode],
                      kModeLabel[video->modeSelected < kModeCount ? video->modeSelected : 0]);
    optionAppendLabel(t, n, 0, kRowY[kRowMovie], 185);
    // Quality 1 has its own label and every other value shares the second one, which matches the
    // toggle in VideoBrowse.
    optionAppendLabel(t, n, kValueX, kRowY[kRowMovie], video->movieSelected == 1 ? 187 : 186);
    optionAppendLabel(t, n, 0, kRowY[kRowBack], 78);
}

void VideoInit(void* raw, WindowRecord* window) {
    auto* work = static_cast<VideoWork*>(raw);
    OptionVideoState* video = optionVideoState();
    // Remembers the size the window opens with, so Unchanged can compare against it and a refused
    // change can go back to it.
    video->sizeEntry = video->sizeSelected;
    VideoBuildText(work);
    work->helpId = 183;
    work->confKind = 2;
    gVideoPointerDecide = 0;
    wndSetResult(window, static_cast<int32_t>(work->helpId));
}

// Turns down place 4, the empty one, so the row stays usable as an index into the four-entry
// tables.
bool RowValid(const void*, int32_t row) {
    return row < kVideoRows;
}

// The pointer may set the row first, then the pad steps it, and the help id is taken from the
// final row.
void VideoInput(VideoWork* work) {
    if (optionPointRow(&work->row, kRowRect, kVideoRows)) gVideoPointerDecide = 1;
    optionStepRow(&work->row, kVideoWrapRows, RowValid, nullptr);
    work->helpId = static_cast<uint32_t>(kRowHelp[work->row]);
}

// The remainder of a negative number is negative in C++, so the count is added and the remainder
// taken again: -1 with a count of 3 gives -1, then 2, then 2. The count must be above zero.
uint32_t Wrap(int32_t value, int32_t count) {
    return static_cast<uint32_t>(((value % count) + count) % count);
}

// Changes one selection in the video record and shows it; the screen itself is left alone until
// Apply.
void VideoBrowse(VideoWork* work, WindowRecord* window) {
    VideoInput(work);
    // Cancel goes the same way as the back row, so it does not drop the changes but leads to the
    // question about them.
    if (optionCancel()) {
        work->state = kLeaving;
        wndPlaySe(2);
        return;
    }
    const bool decide = optionDecide() || gVideoPointerDecide;
    if (decide) gVideoPointerDecide = 0;
    // A decision on a value row acts as one step forward, so a click or the decide button cycles
    // through all choices. On the back row a sideways step is ignored and a decision is needed.
    const int32_t step = decide ? 1 : optionHorizontal();
    if (step == 0) return;
    OptionVideoState* video = optionVideoState();
    switch (work->row) {
        case kRowSize:
            video->sizeSelected =
                Wrap(static_cast<int32_t>(video->sizeSelected) + step, kOptionResolutionCount);
            break;
        case kRowMode:
            video->modeSelected = Wrap(static_cast<int32_t>(video->modeSelected) + step, kModeCount);
            break;
        case kRowMovie:
            // Switches between 1 and 2; any other starting value becomes 1.
            video->movieSelected = video->movieSelected == 1 ? 2 : 1;
            break;
        default:
            if (decide) {
                work->state = kLeaving;
                wndPlaySe(0);
            }
            return;
    }
    // The text has to be rebuilt from the new selection before the window is told to take it over.
    VideoBuildText(work);
    optionWindowSetText(window);
    wndPlaySe(0);
}

// All three choices must equal their entry values; stepping away and back again therefore counts
// as no change and raises no question.
bool Unchanged(const OptionVideoState* video) {
    return video->sizeSelected == video->sizeEntry && video->modeSelected == video->modeEntry &&
           video->movieSelected == video->movieEntry;
}

// The chosen size, mode and movie quality made current and written to the settings.
void Apply() {
    OptionVideoState* video = optionVideoState();
    video->sizeEntry = video->sizeSelected;
    video->modeEntry = video->modeSelected;
    video->movieEntry = video->movieSelected;
    libWinChangeScreenMode(video->modeSelected);
    OptionResolution size = OptionResolutionTable[video->sizeSelected < kOptionResolutionCount
                                                      ? video->sizeSelected
                                                      : 0];
    if (size.width > gDesktopWidth) {
        video->sizeSelected = video->sizeEntry = kFallbackIndex;
        size = OptionResolutionTable[kOptionResolutionCount];
    }
    // Full screen keeps the size as a setting but does not resize the window with it; the other
    // two modes do.
    if (video->modeSelected != kModeFullScreen)
        libWinSetWindowSize(static_cast<float>(size.width), static_cast<float>(size.height), true);
    // The save takes no argument, so the quality has to be set first for the new choice to be the
    // one saved.
    UtilMovieSetResolution(video->movieSelected);
    UtilMovieSaveResolution();
    libWinIniSave();
}

// Handles one state per call and returns false when the window is done. As each state change waits
// for the next call, leaving takes several updates.
bool VideoUpdate(void* raw, WindowRecord* window) {
    auto* work = static_cast<VideoWork*>(raw);
    OptionVideoState* video = optionVideoState();
    switch (work->state) {
        case kEntry:
        case 1:
            work->state = kBrowse;
            return true;
        case kBrowse:
            VideoBrowse(work, window);
            return true;
        case kLeaving:
            if (Unchanged(video)) {
                work->state = kDone;
                return true;
            }
            optionConfOpen(&work->conf, work->confMessage, sizeof work->confMessage,
                           strOptionGet(189));
            work->state = kAsking;
            return true;
        case kAsking: {
            gVideoPointerDecide = 0;
            // An answer of 0 means the question is still open, so the state stays as it is. With 1
            // the changes are applied, and anything else takes them back.
            const int32_t answer = confPollAnswer(work->conf);
            if (answer == 0) return true;
            work->conf = wndClose(work->conf);
            if (answer == 1) {
                // Applying is left to the next update, after the question window has been closed
                // in this one.
                work->state = kApplying;
                return true;
            }
            // Refused changes are undone in the shared record, since it outlives this window and
            // would otherwise keep them.
            video->sizeSelected = video->sizeEntry;
            video->modeSelected = video->modeEntry;
            video->movieSelected = video->movieEntry;
            work->state = kDone;
            return true;
        }
        case kApplying:
            Apply();
            work->state = kDone;
            return true;
        case kDone:
            work->state = kFinished;
            return false;
        default:
            return false;
    }
}

void VideoDraw(void* raw, float x, float y, float, float width, float height, float alpha) {
    const auto* work = static_cast<const VideoWork*>(raw);
    optionDrawBackdrop(x, y, width, height, alpha);
    uiDrawCursor(x - 96.0f, y - 32.0f + static_cast<float>(kRowY[work->row]), alpha);
}

// Closes the question if the window is destroyed while it is still being asked.
void VideoDestroy(void* raw) {
    auto* work = static_cast<VideoWork*>(raw);
    if (work->conf != nullptr) work->conf = wndClose(work->conf);
}

const OptionWindowKind kVideoKind = {
    "uiOptionVideo", "UI_OPTION_VIDEO", sizeof(VideoWork), 192.0f, 162.0f, 1432.0f, 340.0f, 0.0f,
    optionWorkText<VideoWork>, VideoInit, VideoUpdate, optionWorkHelpId<VideoWork>, VideoDraw,
    VideoDestroy,
};

uint32_t VideoProc(WindowRecord* window, uint32_t message, uint32_t, uintptr_t) {
    return optionWindowProc(&kVideoKind, window, message);
}

}  // namespace

WindowRecord* uiOptionVideoCreate() {
    return optionWindowCreate(&kVideoKind, VideoProc);
}

int32_t optionDesktopWidth() {
    return gDesktopWidth;
}

// SM_CXSCREEN is the width of the primary display in pixels. It is stored once per call, so a
// later change of the desktop is not noticed until this runs again.
void optionReadDesktopWidth() {
    gDesktopWidth = GetSystemMetrics(SM_CXSCREEN);
}
