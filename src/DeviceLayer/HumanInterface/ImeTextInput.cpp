/*
 * Edits one line of UTF-16 text at a caret, fed by window messages for keys, characters and
 * input-method compositions. Open clears the attached mark and Attach refuses while it is set, so
 * a new entry goes through Open and then Attach. Typed characters and finished compositions pass
 * the filter and the length limit before they enter text_; an unfinished composition stays in
 * composition_ and is merged only for display. The caret counts units, not characters.
 */
#include "DeviceLayer/HumanInterface/ImeTextInput.h"

#include <cstdio>
#include <vector>

#include "DeviceLayer/SaveLanguage.h"
#include "platform/win32/Win32Ime.h"

namespace {

ImeCharHook gCharHook = nullptr;
// Written only when Attach takes a window's context away. Open leaves both alone, so they go on
// naming the last such pair.
HWND gDetachedWindow = nullptr;
HIMC gDetachedContext = nullptr;

// The language whose input method the entry switches off (English).
constexpr int32_t kLanguageWithoutIme = 1;
constexpr char16_t kCarriageReturn = 13;
constexpr char16_t kBackspace = 8;

bool IsHigh(char16_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}
bool IsLow(char16_t c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}

// At most kImeTextChars - 1 units of a terminated text.
std::u16string Bounded(const char16_t* text) {
    std::u16string copy;
    // The bound stops the copy at 511 units, and text is tested first so that a null pointer gives
    // an empty string.
    for (size_t i = 0; text && text[i] && i + 1 < kImeTextChars; ++i)
        copy += text[i];
    // Never half a pair at the cut.
    if (!copy.empty() && IsHigh(copy.back())) copy.pop_back();
    return copy;
}

// A composition string of the context: the composition or the result.
std::u16string CompositionString(HIMC context, DWORD index) {
    // Without a buffer the call only reports the size, in bytes even for the wide version, hence
    // the divisions by the unit size. Zero is an empty string and a negative value an error; both
    // come back as an empty text.
    const LONG bytes = ImmGetCompositionStringW(context, index, nullptr, 0);
    if (bytes <= 0) return {};
    std::vector<char16_t> units(static_cast<size_t>(bytes) / sizeof(char16_t));
    const LONG copied = ImmGetCompositionStringW(
        context, index, units.data(), static_cast<DWORD>(units.size() * sizeof(char16_t)));
    if (copied <= 0) return {};
    return std::u16string(units.data(), static_cast<size_t>(copied) / sizeof(char16_t));
}

// Every "#" doubled: the window text reads "##" as a plain "#".
void AppendEscaped(std::u16string& out, const std::u16string& text) {
    for (char16_t c : text) {
        out += c;
        if (c == u'#') out += u'#';
    }
}

std::u16string ColourTag() {
    char tag[64];
    std::snprintf(tag, sizeof(tag), "#FontColorD[%f,%f,%f]", 1.0, 0.3, 0.3);
    return std::u16string(tag, tag + std::char_traits<char>::length(tag));
}

}  // namespace

ImeTextInput* GetImeTextInput() {
    static ImeTextInput instance;
    return &instance;
}

void ImeTextInputSetCharHook(ImeCharHook hook) {
    gCharHook = hook;
}

HWND ImeTextInputDetachedWindow() {
    return gDetachedWindow;
}

HIMC__* ImeTextInputDetachedContext() {
    return gDetachedContext;
}

bool ImeTextInput::Open(const ImeTextInputParams* params) {
    if (!params) return false;
    maxLength_ = params->maxLength;
    extra_ = params->extra;
    filter_ = params->filter;
    attached_ = 0;
    title_ = Bounded(params->title);
    initialText_ = Bounded(params->initialText);
    window_ = nullptr;
    text_ = initialText_;
    composition_.clear();
    // Length() measures text_, so this has to follow the assignment of the initial text.
    caret_ = Length();
    compositionCursor_ = 0;
    composing_ = 0;
    pendingHigh_ = 0;
    return true;
}

bool ImeTextInput::Attach(HWND window) {
    if (attached_ || !window) return false;
    HIMC context = ImmGetContext(window);
    if (!context) return false;
    // From here each way out must release the context that ImmGetContext handed over, including
    // this failure, which leaves the entry unattached.
    if (!ImmSetOpenStatus(context, FALSE)) {
        ImmReleaseContext(window, context);
        return false;
    }
    if (SlGetLanguage() == kLanguageWithoutIme) {
        gDetachedWindow = window;
        // Associating null leaves the window without an input method and returns the context it
        // had. The handle fetched above is still held, so its conversion mode can be changed
        // afterwards.
        gDetachedContext = ImmAssociateContext(window, nullptr);
        DWORD conversion = 0;
        DWORD sentence = 0;
        if (ImmGetConversionStatus(context, &conversion, &sentence)) {
            // Only these three bits are cleared; the other conversion bits and the sentence mode
            // are written back as read.
            const DWORD off = IME_CMODE_NATIVE | IME_CMODE_KATAKANA | IME_CMODE_FULLSHAPE;
            ImmSetConversionStatus(context, conversion & ~off, sentence);
        }
    }
    ImmReleaseContext(window, context);
    window_ = window;
    attached_ = 1;
    return true;
}

std::u16string ImeTextInput::GetDisplayText() const {
    std::u16string line;
    // The text is split at the caret so the composition shows where it would go in. Each part is
    // escaped by itself, which keeps the tags' own "#" single: text "a#b", caret 1 and composition
    // "x" give "a", the colour tag, "x", "#FontColorB" and "##b".
    AppendEscaped(line, text_.substr(0, static_cast<size_t>(caret_)));
    if (!composition_.empty()) {
        line += ColourTag();
        AppendEscaped(line, composition_);
        line += u"#FontColorB";
    }
    AppendEscaped(line, text_.substr(static_cast<size_t>(caret_)));
    return line;
}

bool ImeTextInput::Accepts(char32_t c) const {
    switch (filter_) {
        case kImeFilterPrintable:
            return c >= 32 && c != 127;
        case kImeFilterAscii:
            return c >= 32 && c <= 126;
        case kImeFilterDigits:
            return c >= U'0' && c <= U'9';
        // An unknown filter value refuses every character.
        default:
            return false;
    }
}

bool ImeTextInput::Insert(const std::u16string& character) {
    // Expects one unit, or a high and a low half in that order, and joins a pair so the filter
    // judges the whole character: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
    const char32_t c = character.size() == 2
                           ? 0x10000 + ((character[0] - 0xD800) << 10) + (character[1] - 0xDC00)
                           : character[0];
    // The limit counts units, so a pair is refused when 9 of 10 are used.
    if (!Accepts(c) || text_.size() + character.size() > maxLength_) return false;
    text_.insert(static_cast<size_t>(caret_), character);
    composition_.clear();
    caret_ += static_cast<int32_t>(character.size());
    return true;
}

void ImeTextInput::DeleteAtCaret() {
    if (text_.empty() || caret_ >= Length()) return;
    // Relies on the caret standing at the start of a character; both halves must go together or a
    // lone half would stay in the text.
    const bool pair = IsHigh(text_[caret_]) && caret_ + 1 < Length() && IsLow(text_[caret_ + 1]);
    text_.erase(static_cast<size_t>(caret_), pair ? 2 : 1);
    composition_.clear();
}

bool ImeTextInput::OnStartComposition() {
    composing_ = 1;
    composition_.clear();
    compositionCursor_ = 0;
    return true;
}

bool ImeTextInput::OnEndComposition() {
    composing_ = 0;
    composition_.clear();
    compositionCursor_ = 0;
    return true;
}

bool ImeTextInput::OnComposition(WPARAM, LPARAM lParam) {
    HIMC context = ImmGetContext(window_);
    if (!context) return false;
    if (lParam & GCS_COMPSTR) composition_ = CompositionString(context, GCS_COMPSTR);
    if (lParam & GCS_CURSORPOS) {
        // For the cursor the call returns the position itself in its low word, not a size, and
        // needs no buffer.
        compositionCursor_ = static_cast<int32_t>(
            static_cast<uint16_t>(ImmGetCompositionStringW(context, GCS_CURSORPOS, nullptr, 0)));
    }
    if (lParam & GCS_RESULTSTR) {
        // composition_ also serves as the buffer for the result, so it is emptied below whether or
        // not the result was taken.
        composition_ = CompositionString(context, GCS_RESULTSTR);
        // A result is taken whole or not at all: every character must pass the
        // filter (half a pair never does), and the whole must fit.
        bool accepted = !composition_.empty();
        for (size_t i = 0; accepted && i < composition_.size(); ++i) {
            const char16_t unit = composition_[i];
            if (IsHigh(unit) && i + 1 < composition_.size() && IsLow(composition_[i + 1])) {
                accepted =
                    Accepts(0x10000 + ((unit - 0xD800) << 10) + (composition_[i + 1] - 0xDC00));
                ++i;
            } else {
                accepted = !IsHigh(unit) && !IsLow(unit) && Accepts(unit);
            }
        }
        if (accepted && text_.size() + composition_.size() <= maxLength_) {
            text_.insert(static_cast<size_t>(caret_), composition_);
            caret_ += static_cast<int32_t>(composition_.size());
        }
        composition_.clear();
        compositionCursor_ = 0;
    }
    ImmReleaseContext(window_, context);
    return true;
}

bool ImeTextInput::OnChar(uint32_t character) {
    const auto c = static_cast<char16_t>(character);
    // The hook sees raw units before any test: carriage return, backspace, each half of a pair,
    // and characters the filter then refuses.
    if (gCharHook) gCharHook(c);
    if (c == kCarriageReturn) return true;
    if (c == kBackspace) {
        pendingHigh_ = 0;
        if (caret_ > 0) {
            // Deletion works forwards, so the caret first steps back over the previous character.
            // With a letter and a pair before caret 3, it moves to 1 and both halves are erased.
            OnKeyDown(VK_LEFT);
            DeleteAtCaret();
        }
        return true;
    }
    // A character beyond the first plane comes as two messages.
    if (IsHigh(c)) {
        pendingHigh_ = c;
        return true;
    }
    if (IsLow(c)) {
        // A low half with no high half waiting is dropped, and any other character makes a waiting
        // high half forgotten.
        if (pendingHigh_) Insert(std::u16string{pendingHigh_, c});
        pendingHigh_ = 0;
        return true;
    }
    pendingHigh_ = 0;
    Insert(std::u16string(1, c));
    return true;
}

bool ImeTextInput::OnKeyDown(uint32_t virtualKey) {
    // True when the position falls between the halves of a pair, where the caret must not rest;
    // the arrow keys then go one unit further the same way.
    const auto inPair = [this](int32_t at) {
        return at > 0 && at < Length() && IsLow(text_[at]) && IsHigh(text_[at - 1]);
    };
    switch (virtualKey) {
        case VK_LEFT:
            if (caret_ > 0) --caret_;
            if (inPair(caret_)) --caret_;
            return true;
        case VK_RIGHT:
            if (caret_ < Length()) ++caret_;
            if (inPair(caret_)) ++caret_;
            return true;
        case VK_HOME:
            caret_ = 0;
            return true;
        case VK_END:
            caret_ = Length();
            return true;
        case VK_DELETE:
            DeleteAtCaret();
            return true;
        default:
            return false;
    }
}
