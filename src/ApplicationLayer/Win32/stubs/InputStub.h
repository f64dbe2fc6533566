// Stand-in for the text-entry object until its module lands: it takes the key,
// character and IME messages of the window procedure while it is attached, and
// records what it receives, for tests.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/win32/Win32Window.h"

class ImeTextInput {
public:
    struct Call {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
    };

    bool IsAttached() const { return attached_; }
    bool OnStartComposition();
    bool OnEndComposition();
    bool OnComposition(WPARAM wParam, LPARAM lParam);
    bool OnChar(uint32_t character);
    bool OnKeyDown(uint32_t virtualKey);

    // Test controls of the stand-in.
    void SetAttachedForTest(bool attached) { attached_ = attached; }
    std::vector<Call>& Calls() { return calls_; }

private:
    bool attached_ = false;
    std::vector<Call> calls_;
};

ImeTextInput* GetImeTextInput();
