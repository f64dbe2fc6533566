// Stand-in for the screens and the game flow until they land: the first tasks of the
// game, which stand in the tree and do nothing yet.
#pragma once


// The yes/no windows, until the screens land.
// The stand-in's windows are fake windows of the window-system stand-in.
#include <cstdint>

struct WindowRecord;

// The 25-word block of the yes/no windows (floats in words 17 to 20, 23 and 24).
constexpr int kConfParamWords = 25;
struct ConfParam {
    uint32_t word[kConfParamWords];
};
// Fills words 0 to 13, the text parameters of the current language.
void confTextParam(ConfParam* param);
// Opens the second-layout yes/no window ("uiConfWnd") into the slot unless it
// holds one.
void confOpenWindowAltOnce(WindowRecord** slot, const char* message, const ConfParam* param);
// Runs the window for this frame: 0 while open, else the answer.
int32_t confGetResult(WindowRecord* window);

// Test hooks: the answer confGetResult gives from now on, and the last block and
// message opened.
void StubConfSetAnswer(int32_t answer);
const ConfParam& StubConfLastParam();
const char* StubConfLastMessage();

// The low yes/no window ("uiConfWnd") into the slot unless it holds one.
void confOpenWindowLowOnce(WindowRecord** slot, const char* message, const ConfParam* param);
// The low two-button window ("uiConfWnd").
WindowRecord* confOpenWindowLow(const char* message, const ConfParam* param, const char* first,
                                const char* second);
