// The text entry behind name entry and the other text fields: the committed text
// and its caret, the input method's composition and result, a filter by the
// field's kind, and the whole line as window-text mark-up with the composition in
// colour. The window procedure feeds it while it is attached; the text-entry box and
// the keyboard input screen read it. Texts are UTF-16; a surrogate pair is always
// handled as one character.
#pragma once

#include <cstdint>
#include <string>

#include "platform/win32/Win32Window.h"

// Character classes of the filter.
enum ImeTextFilter : uint32_t {
    kImeFilterPrintable = 0,  // every character but 0..31 and 127
    kImeFilterAscii = 1,      // 32..126
    kImeFilterDigits = 2,     // '0'..'9'
};

inline constexpr size_t kImeTextChars = 512;  // the title and initial-text buffers

// What the caller opens the entry with.
struct ImeTextInputParams {
    uint32_t maxLength;     // the most UTF-16 units the text may hold
    uintptr_t extra;        // copied and not read again
    const char16_t* title;  // at most 511 units are kept
    const char16_t* initialText;
    uint32_t filter;  // ImeTextFilter
};

// Called first for every character the attached entry takes.
using ImeCharHook = void (*)(char16_t character);

class ImeTextInput {
public:
    // False for null parameters. Detaches, takes the parameters, and starts with the
    // initial text and the caret after it.
    bool Open(const ImeTextInputParams* params);
    // Attaches to a window that has an input context and closes its input method;
    // for language 1 the window's context is taken away (remembered for the screen
    // that ends the entry) and the native, katakana and full-shape modes cleared.
    bool Attach(HWND window);
    bool IsAttached() const { return attached_ != 0; }

    std::u16string GetText() const { return text_; }
    std::u16string GetInitialText() const { return initialText_; }
    // The line as mark-up: every "#" doubled, the composition (while there is one)
    // between "#FontColorD[1.000000,0.300000,0.300000]" and "#FontColorB" at the caret.
    std::u16string GetDisplayText() const;
    // The caret in the display line: the caret plus the cursor inside the composition.
    int32_t GetDisplayCaret() const { return caret_ + compositionCursor_; }
    int32_t GetCaret() const { return caret_; }
    const std::u16string& GetComposition() const { return composition_; }

    // Message handlers, each true when it handled the message.
    bool OnStartComposition();
    bool OnEndComposition();
    bool OnComposition(WPARAM wParam, LPARAM lParam);
    bool OnChar(uint32_t character);
    bool OnKeyDown(uint32_t virtualKey);

private:
    bool Accepts(char32_t character) const;
    // Inserts a whole character (one or two units) when it fits and passes the filter.
    bool Insert(const std::u16string& character);
    // Removes the character at the caret.
    void DeleteAtCaret();
    int32_t Length() const { return static_cast<int32_t>(text_.size()); }

    uint32_t maxLength_ = 0;
    uintptr_t extra_ = 0;
    std::u16string text_;
    std::u16string composition_;
    std::u16string title_;
    std::u16string initialText_;
    uint32_t filter_ = kImeFilterPrintable;
    uint8_t attached_ = 0;
    HWND window_ = nullptr;
    int32_t caret_ = 0;
    int32_t compositionCursor_ = 0;
    uint8_t composing_ = 0;
    char16_t pendingHigh_ = 0;  // the first half of a pair typed as two characters
};

ImeTextInput* GetImeTextInput();

// The keyboard input screen's character hook; null removes it.
void ImeTextInputSetCharHook(ImeCharHook hook);

// The window and the context that Attach took away for language 1, for the screen
// that gives the association back.
HWND ImeTextInputDetachedWindow();
struct HIMC__;
HIMC__* ImeTextInputDetachedContext();
