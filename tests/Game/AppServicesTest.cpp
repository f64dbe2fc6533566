/*
 * Checks that the save and exit calls forward to an installed table of function pointers, and give
 * fixed answers when there is no table or its entries are null. The table is shared by the whole
 * process, so the fixture removes it after each test.
 */
#include "Game/AppServices.h"

#include <gtest/gtest.h>

namespace {

// Only compared as an address; no task lies there, so table entries must not dereference it.
Task* const kTask = reinterpret_cast<Task*>(0x10);
int gExitCode = -1;
const SlSaveImages* gImages = nullptr;

// What a null task gets from the save layer, and what every call answers without it.
void ExpectNotDone() {
    EXPECT_EQ(SlGameDataLoad(nullptr, 0), nullptr);
    EXPECT_EQ(SlGameDataSave(nullptr, 0, nullptr), nullptr);
    EXPECT_FALSE(SlGameDataIsBusy(kTask));
    // The fallback results differ: 1 here, but 0 for system data below.
    EXPECT_EQ(SlGameDataGetResult(kTask), 1);
    EXPECT_EQ(SlGameDataGetFlag(kTask), 0);
    EXPECT_EQ(SlSystemDataLoad(nullptr, 0), nullptr);
    EXPECT_EQ(SlSystemDataSave(nullptr, 0), nullptr);
    EXPECT_FALSE(SlSystemDataIsBusy(kTask));
    EXPECT_EQ(SlSystemDataGetResult(kTask), 0);
    EXPECT_FALSE(SlLoadNewestGameData());
    // These three return nothing, so the check is just that they come back without an entry to
    // call.
    SlSystemDataWrite();
    SlSetSaveImages(nullptr);
    AppRequestExit(2);
}

class AppServicesCalls : public ::testing::Test {
protected:
    void TearDown() override { AppServicesInstall(nullptr); }
};

TEST_F(AppServicesCalls, WithoutTheApplicationNothingIsDone) {
    AppServicesInstall(nullptr);
    ExpectNotDone();
    static const AppServices empty{};
    AppServicesInstall(&empty);
    ExpectNotDone();
}

TEST_F(AppServicesCalls, InstalledEntriesAnswer) {
    // Static because the table is installed by address and stays installed until TearDown, after
    // this body ends.
    static const AppServices services = [] {
        AppServices s{};
        s.gameDataLoad = [](Task*, int32_t kind) { return kind == 7 ? kTask : nullptr; };
        s.gameDataGetResult = [](Task*) { return int32_t{3}; };
        s.systemDataIsBusy = [](Task* task) { return task == kTask; };
        s.setSaveImages = [](const SlSaveImages* images) { gImages = images; };
        s.requestExit = [](int code) { gExitCode = code; };
        return s;
    }();
    AppServicesInstall(&services);
    EXPECT_EQ(AppServicesGet(), &services);
    // The entry yields kTask only for kind 7, which proves the argument arrives unchanged.
    EXPECT_EQ(SlGameDataLoad(nullptr, 7), kTask);
    EXPECT_EQ(SlGameDataGetResult(kTask), 3);
    EXPECT_TRUE(SlSystemDataIsBusy(kTask));
    static const SlSaveImages images{};
    SlSetSaveImages(&images);
    EXPECT_EQ(gImages, &images);
    AppRequestExit(5);
    EXPECT_EQ(gExitCode, 5);
    // The entries left out still answer "not done".
    EXPECT_EQ(SlSystemDataSave(nullptr, 0), nullptr);
    EXPECT_EQ(SlGameDataGetFlag(kTask), 0);
}

}  // namespace
