// Stand-ins for the input side of the window procedure until those modules land:
// the pad start-up that a device change runs again, and the text-entry object that
// takes key, character and IME messages while it is attached. Both record what
// they receive, for tests.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/win32/Win32Window.h"

// The pad start-up: sets the input devices up anew and resets the pad state.
int32_t stmCtrlSetSamplingMode();
int PadStartupStubCallCount();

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
