/*
 * Checks the polled callback list with scripted callbacks that write their names into a shared
 * log, so one vector shows both the order and the end of the calls. Each test adds callbacks,
 * polls a fixed number of times and compares the log; a callback that answers -1 is not called
 * again.
 */
#include "DeviceLayer/SystemCallback.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A callback's script: the results it gives on its successive calls (the last
// one repeats), and a log of the calls shared by all.
struct Script {
    std::string name;
    std::vector<int32_t> results;
    std::vector<std::string>* log;
    size_t calls = 0;
};

int32_t Scripted(uintptr_t argument) {
    auto* script = reinterpret_cast<Script*>(argument);
    script->log->push_back(script->name);
    // The index stops at the last result, so a script must hold at least one.
    size_t i = std::min(script->calls++, script->results.size() - 1);
    return script->results[i];
}

uintptr_t Arg(Script& script) {
    return reinterpret_cast<uintptr_t>(&script);
}

TEST(SystemCallbacks, RunInOrderUntilTheyReportDone) {
    std::vector<std::string> log;
    Script a{"A", {0, 0, -1}, &log};
    Script b{"B", {-2, -1}, &log};
    Script once{"once", {-1}, &log};
    Script c{"C", {5, 1, -1}, &log};
    ASSERT_TRUE(AddSystemCallback("A", Scripted, Arg(a)));
    ASSERT_TRUE(AddSystemCallback("B", Scripted, Arg(b)));
    ASSERT_TRUE(AddSystemCallback("once", Scripted, Arg(once)));
    ASSERT_TRUE(AddSystemCallback(std::string(400, 'c').c_str(), Scripted, Arg(c)));

    for (int frame = 0; frame < 4; ++frame)
        PollSystemCallbacks();
    // Only -1 ends a callback: B goes on after -2, and C after 5 and 1. Poll 1 calls A, B, once,
    // C; poll 2 A, B, C; poll 3 A, C; poll 4 none.
    EXPECT_EQ(log, (std::vector<std::string>{"A", "B", "once", "C", "A", "B", "C", "A", "C"}));
    EXPECT_EQ(once.calls, 1u);
    EXPECT_EQ(c.calls, 3u);
}

// AppendsAndEnds gets just its own script as argument, so the script to add travels through this
// global.
Script* gAppended = nullptr;

int32_t AppendsAndEnds(uintptr_t argument) {
    AddSystemCallback("late", Scripted, Arg(*gAppended));
    return Scripted(argument);
}

TEST(SystemCallbacks, ANodeAddedDuringAPollRunsInThatPoll) {
    std::vector<std::string> log;
    Script first{"first", {-1}, &log};
    Script late{"late", {-1}, &log};
    gAppended = &late;
    ASSERT_TRUE(AddSystemCallback("first", AppendsAndEnds, Arg(first)));
    PollSystemCallbacks();
    PollSystemCallbacks();
    EXPECT_EQ(log, (std::vector<std::string>{"first", "late"}));
}

}  // namespace
