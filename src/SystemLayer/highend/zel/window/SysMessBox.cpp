/*
 * Shows the line being typed in a box window, with its caret and up to two buttons. Opening
 * creates the window, starts the entry on the main window and shows the first line. After that the
 * per-frame message updates the caret and the candidate window's place, while the text changes
 * only through SysMessBoxShowEntry or SysMessBoxSetText. The buttons open once, when the opening
 * animation ends, so they must be configured before that moment.
 */
#include "SystemLayer/highend/zel/window/SysMessBox.h"

#include <cstring>

#include "DeviceLayer/LibWin.h"
#include "DeviceLayer/SaveLanguage.h"
#include "SystemLayer/highend/zel/window/WindowApi.h"
#include "SystemLayer/highend/zel/window/WindowLife.h"
#include "SystemLayer/highend/zel/window/WindowList.h"
#include "platform/base/TextConvert.h"
#include "platform/win32/Win32Ime.h"

namespace {

constexpr uint32_t kBoxStyle = 0x40400180;
constexpr uint32_t kButtonStyle = 0x400000;
constexpr uint32_t kWndMsgFrame = 0;
constexpr uint32_t kTextPalette = 11;

// The window stores a pointer to this buffer, not a copy, so it has to outlive the window. The
// next SysMessBoxShowEntry overwrites it.
char gShown[kBoxTextBytes];

// The button windows open and close at once.
uint32_t FinishAtOnce(WindowRecord*, uint32_t) {
    return 1;
}

// The box whose window this is.
SysMessBox* BoxOf(WindowRecord* window) {
    return static_cast<SysMessBox*>(wndGetWork(window));
}

// Button 0 goes to the right end of the client area and button 1 to the left, both starting 64
// above the bottom edge. With x = 100 and w = 900, button 0 starts at 840 and button 1 at 100. A
// button that is not enabled, has a kind below 1 or is already open is passed over.
void OpenButtons(SysMessBox* box, WindowRecord* window) {
    const float x = wndClientX(window);
    const float y = wndClientY(window);
    const float w = wndClientW(window);
    const float h = wndClientH(window);
    for (int32_t i = 0; i < 2; ++i) {
        if (!(box->buttonFlags[i] & kBoxButtonEnabled) || box->buttonKind[i] < 1 ||
            (box->buttonFlags[i] & kBoxButtonOpened)) {
            continue;
        }
        SysButton* button = &box->button[i];
        if (i == 0) {
            wndButtonSetPos(button, static_cast<int32_t>(x - 160.0f + w),
                            static_cast<int32_t>(y + h - 64.0f));
        } else {
            wndButtonSetPos(button, static_cast<int32_t>(x), static_cast<int32_t>(y + h - 64.0f));
        }
        // The position must be set before this call, because the button's window takes its
        // rectangle from the record when it is created.
        wndButtonOpen(button, i, FinishAtOnce, kButtonStyle, nullptr);
        wndButtonMoveAfter(button, window);
        if (!(box->flags & kBoxButtonsPassive)) {
            wndButtonSetMark(button, false);
            // selectedButton is the index given in the latest SysMessBoxSetButton call.
            if (box->selectedButton == i) wndButtonSetSelect(button, true);
        }
        box->buttonFlags[i] |= kBoxButtonOpened;
    }
}

// The area last given to the input method, kept across boxes; PlaceCandidates compares against it.
RECT gCandidateArea = {-1, -1, -1, -1};

// The input method's candidate window goes beside the box, in client pixels of the
// main window (through the letterbox of the picture); it is told again only when
// the area moved (a new screen mode or window size).
void PlaceCandidates(WindowRecord* window, bool always) {
    HWND main = libWinGetWork()->window;
    HIMC context = ImmGetContext(main);
    if (!context) return;
    float centreX = 0.0f, centreY = 0.0f, drawnWidth = 0.0f, drawnHeight = 0.0f;
    float fullWidth = 0.0f, fullHeight = 0.0f;
    libWinGetLetterbox(&centreX, &centreY, &drawnWidth, &drawnHeight, &fullWidth, &fullHeight);
    // The letterbox is reported by its centre, so half the drawn size is taken off to reach the
    // picture's top-left corner.
    const float left = centreX - drawnWidth / 2.0f;
    const float top = centreY - drawnHeight / 2.0f;
    // Window coordinates count in a 1920 by 1080 picture. With a drawn size of 960 by 540 centred
    // on (480, 300), left is 0, top is 30 and both scales are 0.5, so a window at (1000, 800)
    // lands at (500, 430).
    const float sx = drawnWidth / 1920.0f;
    const float sy = drawnHeight / 1080.0f;
    CANDIDATEFORM form{};
    // CFS_EXCLUDE asks the input method to keep its list out of rcArea; the current position is
    // the lower left corner of the box.
    form.dwStyle = CFS_EXCLUDE;
    form.rcArea = {static_cast<LONG>(left + wndClientX(window) * sx),
                   static_cast<LONG>(top + wndClientY(window) * sy),
                   static_cast<LONG>(left + (wndClientX(window) + wndClientW(window)) * sx),
                   static_cast<LONG>(top + (wndClientY(window) + wndClientH(window)) * sy)};
    form.ptCurrentPos = {form.rcArea.left, form.rcArea.bottom};
    const RECT& a = form.rcArea;
    const RECT& b = gCandidateArea;
    if (always || a.left != b.left || a.top != b.top || a.right != b.right ||
        a.bottom != b.bottom) {
        ImmSetCandidateWindow(context, &form);
        gCandidateArea = form.rcArea;
    }
    ImmReleaseContext(main, context);
}

// A cut at or before `length` that splits no surrogate pair, no doubled "#" and no
// mark-up tag of the line.
size_t WholeCut(const std::u16string& line, size_t length) {
    // A high surrogate at the end of the cut has its partner beyond it, so it is dropped too.
    if (length > 0 && line[length - 1] >= 0xD800 && line[length - 1] <= 0xDBFF) --length;
    const std::u16string colour = u"#FontColorD[";
    const std::u16string plain = u"#FontColorB";
    // The scan has to start at the front, since only the preceding text tells whether a "#" opens
    // a pair or closes one. For "a##b" and length 2, the pair spans 1 to 3, passes the cut, and
    // the answer is 1.
    for (size_t i = 0; i < length;) {
        if (line[i] != u'#') {
            ++i;
            continue;
        }
        size_t end = i + 1;
        if (i + 1 < line.size() && line[i + 1] == u'#') {
            end = i + 2;
        } else if (line.compare(i, colour.size(), colour) == 0) {
            const size_t close = line.find(u']', i);
            // A colour tag without its "]" counts as running to the end of the line, so a cut
            // inside it moves back to its "#".
            end = close == std::u16string::npos ? line.size() : close + 1;
        } else if (line.compare(i, plain.size(), plain) == 0) {
            end = i + plain.size();
        }
        if (end > length) return i;
        i = end;
    }
    return length;
}

// The longest prefix of the line that converts into the buffer, cut where WholeCut
// allows.
bool ConvertCut(const std::u16string& line, char (&out)[kBoxTextBytes]) {
    auto fits = [&out](const std::u16string& prefix) {
        return Utf16ToUtf8(out, sizeof(out), prefix.c_str(), (prefix.size() + 1) * 2);
    };
    if (fits(line)) return true;
    size_t low = 0;  // the empty prefix always fits
    size_t high = line.size();
    // low stays a length that fitted and high one that did not, until they are neighbours. If only
    // one of three units fits, the tries are 1 (fits) and 2 (does not), which leaves low at 1.
    while (high - low > 1) {
        const size_t middle = (low + high) / 2;
        if (fits(line.substr(0, middle))) {
            low = middle;
        } else {
            high = middle;
        }
    }
    // The conversion is run again because the buffer holds the result of the last try, which may
    // have failed or been longer than the whole cut.
    return fits(line.substr(0, WholeCut(line, low)));
}

}  // namespace

// Slot 0 is a real answer here, so callers must test for a negative value and not for zero.
int32_t SysMessBoxFontSlot(int32_t language) {
    switch (language) {
        case 0:
            return 8;
        case 1:
            return 0;
        case 4:
            return 5;
        default:
            return -1;
    }
}

const char* SysMessBoxShownText() {
    return gShown;
}

void SysMessBoxShowEntry(SysMessBox* box) {
    std::memset(gShown, 0, sizeof(gShown));
    // If even the shortened line fails to convert, the text is ended at its first byte, so no
    // partial result is shown.
    if (!ConvertCut(GetImeTextInput()->GetDisplayText(), gShown)) gShown[0] = 0;
    SysMessBoxSetText(box, gShown);
}

bool SysMessBoxOpen(SysMessBox* box, const ImeTextInputParams* entry, const char*, int32_t fontSize,
                    uint32_t extraStyle) {
    if (!box || box->window) return false;
    // This also clears kBoxButtonsPassive, so SysMessBoxSetButtonsPassive only has effect when
    // called after opening. buttonFlags are left alone, and buttons may be set up beforehand.
    box->flags = 0;
    WindowDescriptor descriptor;
    wndInitDesc(&descriptor);
    descriptor.name = "sys_mess_box";
    descriptor.style = extraStyle | kBoxStyle;
    descriptor.type = 0;
    descriptor.x = wndScreenX(0.55f);
    descriptor.y = wndScreenY(0.7f);
    descriptor.width = wndScreenX(0.5f);
    descriptor.height = wndScreenY(0.3f);
    descriptor.proc = SysMessBoxProc;
    descriptor.animProc = SysMessBoxOpenClose;
    WindowRecord* window = wndCreate(&descriptor);
    if (!window) return false;
    box->window = window;
    // BoxOf finds the box through this pointer; until it is set, both window procedures get null
    // and skip the box.
    wndSetWork(window, box);
    wndSetResult(window, box->result);
    wndSetTextColor(window, kTextPalette);
    wndSetLetterSpeed(window, 0);
    const int32_t slot = SysMessBoxFontSlot(SlGetLanguage());
    // The height is twice fontSize, so 24 gives 48, and the glyph width follows the font's
    // proportions.
    if (slot >= 0) wndSetFontHeight(window, slot, static_cast<float>(fontSize * 2));
    wndSetEdging(window, true);

    ImeTextInput* text = GetImeTextInput();
    text->Open(entry);
    if (!text->Attach(libWinGetWork()->window)) return false;
    wndSetCaret(window, text->GetDisplayCaret());
    // box->window has to be stored by now, as SysMessBoxSetText does nothing without it.
    SysMessBoxShowEntry(box);
    // Forced, because the area may equal the one remembered from an earlier box.
    PlaceCandidates(window, true);
    return true;
}

// Leaves the record ready for another SysMessBoxOpen. Button kinds and flags are wiped, so the
// buttons must be set up again for the next opening, and so must the draw callback.
void SysMessBoxClose(SysMessBox* box) {
    if (!box) return;
    box->window = wndClose(box->window);
    box->flags = 0;
    box->result = 0;
    box->drawCallback = nullptr;
    for (int32_t i = 0; i < 2; ++i) {
        box->buttonKind[i] = 0;
        box->buttonFlags[i] = 0;
        wndButtonClose(&box->button[i]);
    }
}

void SysMessBoxSetText(SysMessBox* box, const char* text) {
    if (box && box->window) wndSetTextAt(box->window, text, 0.0f, 0.0f, 0);
}

// The last call decides the selection: setting button 0 and then button 1 leaves 1 selected. A
// kind below 1 enables the button but keeps it from being opened.
void SysMessBoxSetButton(SysMessBox* box, int32_t i, int32_t kind) {
    if (!box || i < 0 || i > 1) return;
    box->buttonFlags[i] |= kBoxButtonEnabled;
    box->buttonKind[i] = kind;
    box->selectedButton = i;
}

void SysMessBoxSetButtonsPassive(SysMessBox* box) {
    if (box) box->flags |= kBoxButtonsPassive;
}

uint32_t SysMessBoxProc(WindowRecord* window, uint32_t message, uint32_t, uintptr_t) {
    if (message != kWndMsgFrame) return 0;
    // Reading the caret every frame does not disturb its blink, since wndSetCaret restarts the
    // clock only on a new index.
    wndSetCaret(window, GetImeTextInput()->GetDisplayCaret());
    PlaceCandidates(window, false);
    SysMessBox* box = BoxOf(window);
    if (box && box->drawCallback) {
        box->drawCallback(wndClientX(window), wndClientY(window), wndDrawZ(), wndClientW(window),
                          wndClientH(window), box->drawArguments[0], box->drawArguments[1]);
    }
    return 0;
}

uint32_t SysMessBoxOpenClose(WindowRecord* window, uint32_t phase) {
    const bool done = wndGetAnimTime(window) >= kBoxAnimFrames;
    switch (phase) {
        case 0: {
            if (!done) return 0;
            SysMessBox* box = BoxOf(window);
            // The flag is set even when no button was enabled, so a button configured later stays
            // closed until the box is opened again.
            if (box && !(box->flags & kBoxButtonsOpened)) {
                OpenButtons(box, window);
                box->flags |= kBoxButtonsOpened;
            }
            return 1;
        }
        case 1:
            return done ? 1 : 0;
        default:
            return 0;
    }
}
