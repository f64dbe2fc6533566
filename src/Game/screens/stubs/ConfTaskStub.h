// Stand-in for the task form of the yes/no dialog until it lands: a task "UiConf"
// with the caller's kind that answers 1 on a new press of decide and -1 on cancel
// (or whatever a test sets), and draws nothing.
#pragma once

#include <cstdint>

#include "ApplicationLayer/Win32/stubs/ScreensStub.h"

struct Task;

Task* confTaskCreate(Task* parent, uint32_t kind, const char* message, const ConfParam* param);
void confTaskCreateDraw(Task* task, int32_t priority);
// -1 for no task; 0 until answered; then the answer.
int32_t confTaskGetResult(Task* task);
void confTaskSetAlpha(Task* task, float alpha);
void confTaskSetPos(Task* task, float x, float y);

// Test hooks: the answer every dialog gives from now on (0: the pad decides), whether
// creation fails, and what the last dialog was opened with.
void StubConfTaskSetAnswer(int32_t answer);
void StubConfTaskRefuse(bool refuse);
const char* StubConfTaskLastMessage();
const ConfParam& StubConfTaskLastParam();
