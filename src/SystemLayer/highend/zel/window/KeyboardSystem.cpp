/*
 * Runs a modal text entry from opening to result: starting opens a title window and an entry box,
 * each update mirrors the entry's text into the box, and ending copies the result out and closes
 * both. Enter and Escape arrive through a character hook that only records them; the next update
 * acts on the record, then looks at the pad. The outcome is kept as UTF-16 in a buffer allocated
 * at start, which also tells the end call whether there is anything to undo. The key state,
 * display buffer and wait counter are shared globals, so two screens cannot run side by side.
 */
#include "SystemLayer/highend/zel/window/KeyboardSystem.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "DeviceLayer/HumanInterface/KeyBindings.h"
#include "DeviceLayer/MkPad.h"
#include "DeviceLayer/SaveLanguage.h"
#include "SystemLayer/highend/zel/MemoryAreas.h"
#include "SystemLayer/highend/zel/window/WindowApi.h"
#include "SystemLayer/highend/zel/window/WindowLife.h"
#include "SystemLayer/highend/zel/window/WindowList.h"
#include "platform/base/DebugPrint.h"
#include "platform/base/TextConvert.h"

int32_t keyboardWait = 0;

namespace {

// What the key hook saw.
enum KeyState : uint32_t { kKeyNone = 0, kKeyEnter = 1, kKeyEscape = 2 };

constexpr char16_t kEnter = 13, kEscape = 27;
constexpr size_t kWideBufferBytes = 1024;
constexpr uint32_t kTitleStyle =
    kWndStyleAutoWidth | kWndStyleAutoHeight | kWndStyleCentreX | kWndStyleCentreY;
constexpr int32_t kTitlePalette = 11;
constexpr float kTitleGlyphHeight = 38.0f;
constexpr int32_t kBoxFontSize = 38;
constexpr int32_t kDecideButtonKind = 4, kCancelButtonKind = 5;

// The last of Enter or Escape seen by the hook, held until an update consumes it; a later key
// overwrites an earlier one.
uint32_t gKeyState = kKeyNone;
char gDisplay[kKeyboardDisplayBytes];

uint32_t NoAnimation(WindowRecord*, uint32_t) {
    return 1;
}

uint32_t TitleProc(WindowRecord*, uint32_t, uint32_t, uintptr_t) {
    return 0;
}

void KeyHook(char16_t c) {
    // A key that arrives during the wait is dropped, not kept for later.
    if (keyboardWait > 0) return;
    if (c == kEnter) {
        DebugPrint("VK_RETURN :Keybord Input Screen\r\n");
        gKeyState = kKeyEnter;
    } else if (c == kEscape) {
        DebugPrint("VK_ESCAPE :Keybord Input Screen\r\n");
        gKeyState = kKeyEscape;
    }
}

// The length of the longest prefix of the UTF-8 text of at most `bytes` bytes that
// ends on a character boundary.
size_t Utf8Cut(const char* text, size_t bytes) {
    // Looks at no more than bytes + 1 bytes, enough to tell whether the text is too long. When it
    // is, the cut moves back while the first byte left out is a continuation byte: C3 A9 with a
    // limit of 1 starts at length 1, sees A9 and ends at 0, so the character is dropped whole.
    size_t length = strnlen(text, bytes + 1);
    if (length <= bytes) return length;
    length = bytes;
    while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80)
        --length;
    return length;
}

// The UTF-16 text as UTF-8, whole.
std::string ToUtf8(const std::u16string& text) {
    // Three bytes per unit are enough: a single UTF-16 unit needs at most three in UTF-8, and a
    // surrogate pair needs four for its two units. A failed conversion gives an empty string.
    std::string out(text.size() * 3 + 1, '\0');
    if (!Utf16ToUtf8(out.data(), out.size(), text.c_str(), (text.size() + 1) * 2)) return {};
    out.resize(std::strlen(out.c_str()));
    return out;
}

// Copies the UTF-8 text into out (n bytes), cut on a character boundary, terminated.
void CopyCut(char* out, size_t n, const std::string& text) {
    // With n = 0 there is no room even for the NUL, and n - 1 would wrap to a huge limit.
    if (n == 0) return;
    const size_t length = Utf8Cut(text.c_str(), n - 1);
    std::memcpy(out, text.data(), length);
    out[length] = '\0';
}

// result := the text, at most maxChars units without splitting a surrogate pair.
void StoreResult(KeyboardSystem* k, const std::u16string& text) {
    if (k->result == nullptr) return;
    // The buffer holds maxChars + 1 units, so the NUL fits after a full-length text. With maxChars
    // 3 and the units a, b, high, low, the cut at 3 would end on the high surrogate, so only a and
    // b are stored.
    size_t length = std::min<size_t>(text.size(), k->maxChars);
    if (length > 0 && length < text.size() && text[length - 1] >= 0xD800 &&
        text[length - 1] <= 0xDBFF)
        --length;
    std::memcpy(k->result, text.data(), length * sizeof(char16_t));
    k->result[length] = 0;
}

void OpenTitle(KeyboardSystem* k) {
    WindowDescriptor d{};
    wndInitDesc(&d);
    d.name = "sys_keyboard_title";
    d.style = kTitleStyle;
    d.type = 0;
    d.x = wndScreenX(0.5f);
    d.y = wndScreenY(0.2f);
    d.proc = TitleProc;
    d.animProc = NoAnimation;
    k->titleWindow = wndCreate(&d);
    if (k->titleWindow == nullptr) return;
    wndSetTextColor(k->titleWindow, kTitlePalette);
    wndSetLetterSpeed(k->titleWindow, 0);
    const int32_t slot = SysMessBoxFontSlot(SlGetLanguage());
    if (slot >= 0) wndSetFontHeight(k->titleWindow, slot, kTitleGlyphHeight);
    wndSetTextAt(k->titleWindow, k->title, 0.0f, 0.0f, 0);
}

}  // namespace

bool KeyboardSystemInit(KeyboardSystem* k) {
    if (k == nullptr) return false;
    std::memset(static_cast<void*>(k), 0, sizeof *k);
    gKeyState = kKeyNone;
    ImeTextInputSetCharHook(KeyHook);
    return true;
}

void KeyboardSystemSetMaxLength(KeyboardSystem* k, uint32_t maxChars) {
    if (k != nullptr) k->maxChars = std::min(maxChars, kKeyboardMaxChars);
}

void KeyboardSystemSetText(KeyboardSystem* k, const char* text) {
    if (k == nullptr) return;
    if (text == nullptr) text = "";
    const size_t length = Utf8Cut(text, sizeof k->initialText - 1);
    std::memcpy(k->initialText, text, length);
    k->initialText[length] = '\0';
}

bool KeyboardSystemStart(KeyboardSystem* k, uint32_t extra) {
    if (k == nullptr) return false;
    DebugPrint("Start Initialize :Keybord Input Screen\r\n");
    // The limit has to be set before this point, since it fixes the buffer's size: 255 characters
    // take 256 units, or 512 bytes. StoreResult relies on the same limit later, so it must not
    // grow while the screen is started.
    const size_t bytes = (size_t{k->maxChars} + 1) * sizeof(char16_t);
    k->result = static_cast<char16_t*>(MemoryAreas::AllocInterfaceLow(bytes, "memKeyboardBuffer"));
    if (k->result == nullptr) return false;
    std::memset(k->result, 0, bytes);
    k->title[sizeof k->title - 1] = '\0';
    // Each buffer has 512 units for a source of at most 255 bytes, and UTF-8 never yields more
    // units than it has bytes, so both texts fit with their NUL.
    char16_t title16[kWideBufferBytes / 2] = {};
    char16_t initial16[kWideBufferBytes / 2] = {};
    Utf8ToUtf16(title16, sizeof title16, k->title);
    Utf8ToUtf16(initial16, sizeof initial16, k->initialText);
    k->params = ImeTextInputParams{k->maxChars, extra, title16, initial16, kImeFilterPrintable};
    OpenTitle(k);
    SysMessBoxSetButton(&k->box, 0, kDecideButtonKind);
    SysMessBoxSetButton(&k->box, 1, kCancelButtonKind);
    // A box that fails to open does not stop the function: the result is still seeded and the keys
    // are still ignored, so the owner has to call KeyboardSystemEnd to release the buffer, close
    // the title and restore the keys.
    const bool ok = SysMessBoxOpen(&k->box, &k->params, k->initialText, kBoxFontSize, 0);
    if (ok) SysMessBoxSetButtonsPassive(&k->box);
    // Seeds the result, so that ending the screen before any decision hands back the starting
    // text.
    StoreResult(k, initial16);
    k->params.title = k->params.initialText = nullptr;  // the buffers end here
    // Keys now type into the entry: none of them drives an action (the letters K and L
    // and Backspace would decide or cancel), only the pad's buttons do.
    InputSetKeysIgnored(true);
    DebugPrint("Complete Initialize :Keybord Input Screen\r\n");
    return ok;
}

bool KeyboardSystemUpdate(KeyboardSystem* k) {
    if (k == nullptr) return false;
    ImeTextInput* entry = GetImeTextInput();
    CopyCut(gDisplay, sizeof gDisplay, ToUtf8(entry->GetDisplayText()));
    SysMessBoxSetText(&k->box, gDisplay);
    // The recorded key is handled before the pad, so it wins when both come in the same frame.
    // Each closing branch stores its text first, because KeyboardSystemEnd reads only the result
    // buffer.
    if (gKeyState == kKeyEnter && keyboardWait <= 0) {
        DebugPrint("Keybord Dicide End\r\n");
        StoreResult(k, entry->GetText());
        gKeyState = kKeyNone;
        return false;
    }
    if (gKeyState == kKeyEscape) {
        DebugPrint("Keybord Cancel End\r\n");
        StoreResult(k, entry->GetInitialText());
        gKeyState = kKeyNone;
        return false;
    }
    // The pad buttons are not held back by keyboardWait.
    const MkPadState* pad = MkPadGetState(0);
    if (pad != nullptr && pad->IsTriggered(MkPadDecideMask)) {
        DebugPrint("Push Enter Key :Keybord Input Screen\r\n");
        StoreResult(k, entry->GetText());
        return false;
    }
    if (pad != nullptr && pad->IsTriggered(MkPadCancelMask)) {
        DebugPrint("Push Back Key :Keybord Input Screen\r\n");
        StoreResult(k, entry->GetInitialText());
        return false;
    }
    // Reached only when the screen stays open. A wait of 3 is used up by three such updates, after
    // which Enter and Escape count again.
    --keyboardWait;
    return true;
}

uint32_t KeyboardSystemEnd(KeyboardSystem* k, char* out, size_t n) {
    if (k == nullptr || k->result == nullptr) return 1;
    uint32_t answer = 1;
    // An empty result is reported as 1 and leaves out alone, so the caller's previous text
    // survives. The copy has to come before the buffer is freed below.
    if (k->result[0] != 0 && out != nullptr) {
        CopyCut(out, n, ToUtf8(std::u16string(k->result)));
        answer = 0;
    }
    MemoryAreas::FreeInterface(k->result);
    // Null marks the screen as ended, so a second call returns 1 at the top without closing
    // anything twice.
    k->result = nullptr;
    SysMessBoxClose(&k->box);
    if (k->titleWindow != nullptr) k->titleWindow = wndClose(k->titleWindow);
    InputSetKeysIgnored(false);
    return answer;
}

bool KeyboardScreenIsOpen() {
    // Reads the flag that KeyboardSystemStart sets and KeyboardSystemEnd clears, so a screen that
    // is only initialised does not count as open.
    return GetKeyConfigSets()->keysIgnored != 0;
}
