// The call log of the tests' stand-ins: each stand-in records its call here, so a test
// can read the order in which start-up and the frame loop reach them, and can make a
// named call fail.
#pragma once

#include <string>
#include <vector>

// Recording is off until a test turns it on, so a long run keeps no log.
void StubRecordCalls(bool on);

// Records the call; returns true when the test asked this call to fail.
bool StubCall(const char* name);

// The calls recorded since the last clear, in order.
const std::vector<std::string>& StubCalls();
void StubClearCalls();

// The named call answers as failed until the failures are cleared.
void StubFailCall(const char* name);
void StubClearFailures();

// Called after each call is recorded (a test uses it to request a quit, raise a
// signal...). Null removes it.
using StubCallHook = void (*)(const char* name);
void StubSetCallHook(StubCallHook hook);
