/*
 * Appends each message to one list in order of arrival, without consulting the attached flag.
 */
#include "ApplicationLayer/Win32/stubs/InputStub.h"

bool ImeTextInput::OnStartComposition() {
    calls_.push_back({WM_IME_STARTCOMPOSITION, 0, 0});
    return true;
}

bool ImeTextInput::OnEndComposition() {
    calls_.push_back({WM_IME_ENDCOMPOSITION, 0, 0});
    return true;
}

bool ImeTextInput::OnComposition(WPARAM wParam, LPARAM lParam) {
    calls_.push_back({WM_IME_COMPOSITION, wParam, lParam});
    return true;
}

bool ImeTextInput::OnChar(uint32_t character) {
    calls_.push_back({WM_CHAR, character, 0});
    return true;
}

// False, unlike the other handlers, though the key is recorded all the same.
bool ImeTextInput::OnKeyDown(uint32_t virtualKey) {
    calls_.push_back({WM_KEYDOWN, virtualKey, 0});
    return false;
}

// One instance for the whole process, so its calls pile up until a caller clears the list.
ImeTextInput* GetImeTextInput() {
    static ImeTextInput instance;
    return &instance;
}
