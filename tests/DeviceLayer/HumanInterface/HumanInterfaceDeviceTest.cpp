/*
 * Checks start-up of the device layer and its update callback. Record and RecordingAligned are
 * plain functions, so they leave what they saw in file-level lists for the tests to compare. Those
 * lists only grow, so the exact comparisons in the first test count on nothing having been added
 * before it.
 */
#include "DeviceLayer/HumanInterface/HumanInterfaceDevice.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DeviceLayer/AllocHooks.h"

namespace {

struct Message {
    int32_t message;
    uintptr_t user;
};
std::vector<Message> gMessages;

int32_t Record(int32_t message, uintptr_t user, int32_t a, int32_t b) {
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 0);
    gMessages.push_back({message, user});
    return 0;
}
int32_t Other(int32_t, uintptr_t, int32_t, int32_t) {
    return 0;
}

std::vector<std::string> gAllocations;
const char* gRefused = nullptr;

// Notes the name and alignment of a request before deciding on it, so refused requests are listed
// too. Setting gRefused to a block's name makes that one allocation fail.
void* RecordingAligned(size_t size, size_t alignment, const char* name) {
    gAllocations.push_back(std::string(name) + " " + std::to_string(alignment));
    if (gRefused && std::string(name) == gRefused) return nullptr;
    return DefaultAlignedAlloc(size, alignment, name);
}

TEST(HumanInterfaceDeviceTest, UpdateSendsMessagesZeroThenOneToTheCallback) {
    ASSERT_TRUE(SetDefaultAllocHooks(DefaultAlloc, RecordingAligned, DefaultFree));
    const HIDDesc desc = {306, 1};
    ASSERT_TRUE(HIDInitialize(&desc));
    EXPECT_EQ(gAllocations,
              (std::vector<std::string>{"HIDGlobalInstance 16", "HIDNativeInstance 16"}));

    HIDUpdate();  // no callback: nothing
    EXPECT_TRUE(gMessages.empty());
    // The user value is pointer-sized.
    const uintptr_t user = static_cast<uintptr_t>(0x123456789ABCull);
    EXPECT_EQ(HIDSetCallback(Record, user), nullptr);
    // The return value is the callback in force before the call, so Record shows up here and again
    // when Other replaces it.
    EXPECT_EQ(HIDSetCallback(nullptr, 7), Record);  // null changes nothing
    HIDUpdate();
    HIDUpdate();
    ASSERT_EQ(gMessages.size(), 4u);
    for (size_t i = 0; i < gMessages.size(); ++i) {
        EXPECT_EQ(gMessages[i].message, static_cast<int32_t>(i % 2));
        EXPECT_EQ(gMessages[i].user, user);
    }
    EXPECT_EQ(HIDSetCallback(Other, 0), Record);
}

TEST(HumanInterfaceDeviceTest, InitializeFailsWithoutDescriptionOrMemory) {
    EXPECT_FALSE(HIDInitialize(nullptr));
    ASSERT_TRUE(SetDefaultAllocHooks(DefaultAlloc, RecordingAligned, DefaultFree));
    const HIDDesc desc = {306, 1};
    // Refusing the blocks one at a time covers a failure at the first allocation and one after the
    // first has succeeded.
    for (const char* refused : {"HIDGlobalInstance", "HIDNativeInstance"}) {
        gRefused = refused;
        EXPECT_FALSE(HIDInitialize(&desc)) << refused;
    }
    gRefused = nullptr;
}

}  // namespace
