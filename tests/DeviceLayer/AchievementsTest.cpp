/*
 * Checks how achievement unlocks travel from TrophyUnlock through a queue to a worker thread and
 * on to the storefront. RecordingStats stands between that thread and the storefront: it logs
 * calls, keeps its own table of achieved names and can swallow requests or fail stores. The
 * fixture installs it before the start and removes it after the stop, so the thread never outlives
 * it. Callbacks arrive when a test pumps them through Frames, which lets a test decide when the
 * statistics count as delivered. The log and the table are shared with the thread under one lock.
 */
#include "DeviceLayer/Achievements.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "DeviceLayer/ProcessLocks.h"
#include "DeviceLayer/SystemCallback.h"
#include "DeviceLayer/ThreadFactory.h"
#include "platform/steam/SteamApi.h"
#include "support/StorefrontSandbox.h"

namespace {

// Records the calls of the unlock thread and answers from its own table; the
// requests and stores are passed on to the storefront, which then posts the
// callbacks, unless the storefront is told to stay silent.
class RecordingStats final : public ISteamUserStats {
public:
    // In silent mode the call reports success without reaching the storefront, so no callback
    // follows and the unlock thread is left waiting for one.
    bool RequestCurrentStats() override {
        Record("RequestCurrentStats");
        return silent || SteamUserStats()->RequestCurrentStats();
    }
    bool SetAchievement(const char* name) override {
        // Record takes the same lock and releases it before the next line takes it again. Calling
        // it while the lock is held would deadlock, since std::mutex is not recursive.
        Record(std::string("SetAchievement ") + name);
        std::lock_guard<std::mutex> hold(lock);
        achieved[name] = true;
        return true;
    }
    // A name that was never set is inserted as false by the map, so asking about it succeeds and
    // reads as not achieved.
    bool GetAchievement(const char* name, bool* value) override {
        std::lock_guard<std::mutex> hold(lock);
        *value = achieved[name];
        return true;
    }
    bool StoreStats() override {
        // The call is logged before the failure is decided, so a failed store still shows up in
        // the expected sequences.
        Record("StoreStats");
        if (failStore) return false;
        return silent || SteamUserStats()->StoreStats();
    }
    // The pointer handed out belongs to longName and stays valid because no test changes that
    // string. Its 300 characters exceed what a record keeps, which is 127.
    const char* GetAchievementDisplayAttribute(const char*, const char* key) override {
        return std::string(key) == "name" ? longName.c_str() : "desc";
    }

    // Returns a copy made under the lock, so a test can compare it while the thread goes on adding
    // calls.
    std::vector<std::string> Calls() {
        std::lock_guard<std::mutex> hold(lock);
        return calls;
    }
    bool Saw(const std::string& call) {
        for (const std::string& seen : Calls())
            if (seen == call) return true;
        return false;
    }

    std::mutex lock;
    std::vector<std::string> calls;
    std::map<std::string, bool> achieved;
    bool silent = false;
    bool failStore = false;
    std::string longName = std::string(300, 'N');

private:
    void Record(const std::string& call) {
        std::lock_guard<std::mutex> hold(lock);
        calls.push_back(call);
    }
};

class AchievementsTest : public testing::Test {
protected:
    void SetUp() override {
        InitializeProcessLocks();
        ASSERT_TRUE(InitThreadFactory());
        ASSERT_TRUE(SteamAPI_Init());
        AchievementsSetWaitBoundForTest(2000);
        AchievementsSetUserStatsForTest(&stats);
    }
    void TearDown() override {
        // The thread must have ended before the recorder is unplugged, as it calls into stats
        // until then. The wait bound is put back for tests outside this fixture.
        AchievementsStop();
        AchievementsSetUserStatsForTest(nullptr);
        AchievementsSetWaitBoundForTest(kAchievementWaitMs);
        SteamAPI_Shutdown();
    }
    void Start() {
        AchievementsStart();
        ASSERT_EQ(CreateAchievementManager(0, 0), 0);
        // Creating the manager returns 0 at once; its readiness is checked after the callbacks
        // have been polled.
        PollSystemCallbacks();
        ASSERT_TRUE(IsAchievementManagerReady());
    }
    // Runs frames (the storefront's callbacks) until the condition holds.
    template <typename Condition>
    bool Frames(Condition condition) {
        // Bounded at 4000 frames of 500 microseconds, so a condition that never holds fails after
        // about two seconds of sleep. The check after the loop catches what the last callbacks
        // brought.
        for (int frame = 0; frame < 4000; ++frame) {
            if (condition()) return true;
            SteamAPI_RunCallbacks();
            usleep(500);
        }
        return condition();
    }

    StorefrontSandbox sandbox;
    RecordingStats stats;
};

TEST_F(AchievementsTest, RefusesIdsOutsideTheTableAndWithoutAManager) {
    EXPECT_EQ(TrophyUnlock(3), -1);
    Start();
    // The table holds ids 0 to 35, so -1 and 36 are the nearest values outside it.
    for (int32_t id : {-1, 36, 1000})
        EXPECT_EQ(TrophyUnlock(id), -1) << id;
    EXPECT_EQ(CreateAchievementManager(0, 0), 0);  // one manager
}

TEST_F(AchievementsTest, OneUnlockCallsTheStorefrontInOrder) {
    Start();
    ASSERT_TRUE(Frames([] { return SteamAchievements()->StatisticsReceived(); }));
    EXPECT_EQ(SteamAchievements()->Record(7).displayName, std::string(127, 'N'));
    ASSERT_EQ(TrophyUnlock(7), 0);
    // The first request belongs to the start-up. The unlock adds the other three calls: set,
    // store, then a fresh request for the statistics.
    ASSERT_TRUE(Frames([&] { return stats.Calls().size() >= 4; }));
    EXPECT_EQ(stats.Calls(),
              (std::vector<std::string>{"RequestCurrentStats", "SetAchievement ACHIEVEMENT_007",
                                        "StoreStats", "RequestCurrentStats"}));
}

TEST_F(AchievementsTest, AFailingStoreEndsTheUnlock) {
    Start();
    ASSERT_TRUE(Frames([] { return SteamAchievements()->StatisticsReceived(); }));
    stats.failStore = true;
    ASSERT_EQ(TrophyUnlock(2), 0);
    ASSERT_EQ(TrophyUnlock(3), 0);
    ASSERT_TRUE(Frames([&] { return stats.Saw("SetAchievement ACHIEVEMENT_003"); }));
    // The wait above ends as soon as achievement 3 is set, which may be before its store. Stopping
    // lets the thread finish, so the list can be compared whole. No request follows a failed
    // store, and the second id is still handled.
    AchievementsStop();
    EXPECT_EQ(stats.Calls(), (std::vector<std::string>{
                                 "RequestCurrentStats", "SetAchievement ACHIEVEMENT_002",
                                 "StoreStats", "SetAchievement ACHIEVEMENT_003", "StoreStats"}));
}

TEST_F(AchievementsTest, AnEarlyUnlockWaitsForTheStatisticsThenIsStored) {
    Start();
    ASSERT_EQ(TrophyUnlock(5), 0);  // the statistics have not been delivered yet
    // No callbacks run during this sleep, so the statistics cannot arrive and the thread has to
    // hold the id back.
    usleep(20000);
    EXPECT_FALSE(stats.Saw("SetAchievement ACHIEVEMENT_005"));
    ASSERT_TRUE(Frames([&] { return stats.Saw("SetAchievement ACHIEVEMENT_005"); }));
}

TEST_F(AchievementsTest, AnUnlockWhoseStatisticsNeverArriveIsDropped) {
    stats.silent = true;
    AchievementsSetWaitBoundForTest(30);
    Start();
    ASSERT_EQ(TrophyUnlock(5), 0);
    ASSERT_EQ(TrophyUnlock(6), 0);
    // The two ids can each use up the 30 ms bound in turn, about 60 ms together, so 200 ms leaves
    // ample room for both to be given up.
    usleep(200000);
    AchievementsStop();
    EXPECT_FALSE(stats.Saw("SetAchievement ACHIEVEMENT_005"));
    EXPECT_FALSE(stats.Saw("SetAchievement ACHIEVEMENT_006"));
}

TEST_F(AchievementsTest, TheLastOfTheOthersAlsoAwardsAchievementZero) {
    // Achievements 1 to 34 are held before the start, so unlocking 35 completes 1 to 35 and number
    // 0 must follow without being asked for.
    for (int i = 1; i < 35; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "ACHIEVEMENT_%03d", i);
        stats.achieved[name] = true;
    }
    Start();
    ASSERT_TRUE(Frames([] { return SteamAchievements()->StatisticsReceived(); }));
    ASSERT_EQ(TrophyUnlock(35), 0);
    ASSERT_TRUE(Frames([&] { return stats.Saw("SetAchievement ACHIEVEMENT_000"); }));
}

TEST_F(AchievementsTest, QueuesSixtyFourWaitingIdsAndRefusesTheNext) {
    Start();
    ASSERT_TRUE(Frames([] { return SteamAchievements()->StatisticsReceived(); }));
    stats.silent = true;  // the thread now waits out its bounds on the first id
    ASSERT_EQ(TrophyUnlock(1), 0);
    // Seeing the first id set proves that the thread has taken it off the queue, so all the places
    // are free for the loop. The ids run from 2 to 31 and then repeat: waiting duplicates take a
    // place each.
    ASSERT_TRUE(Frames([&] { return stats.Saw("SetAchievement ACHIEVEMENT_001"); }));
    for (int i = 0; i < kAchievementRingSize; ++i)
        EXPECT_EQ(TrophyUnlock(i % 30 + 2), 0) << i;
    EXPECT_EQ(TrophyUnlock(2), -1);
}

TEST_F(AchievementsTest, ShutdownStoresTheQueuedIdsAndJoinsTheThread) {
    Start();
    ASSERT_TRUE(Frames([] { return SteamAchievements()->StatisticsReceived(); }));
    stats.silent = true;
    AchievementsSetWaitBoundForTest(60000);  // a silent storefront: shutdown must not wait it out
    ASSERT_EQ(TrophyUnlock(1), 0);
    ASSERT_TRUE(Frames([&] { return stats.Saw("SetAchievement ACHIEVEMENT_001"); }));
    ASSERT_EQ(TrophyUnlock(8), 0);
    ASSERT_EQ(TrophyUnlock(9), 0);
    // The thread is waiting for an answer that will not come, with a bound of a minute. The stop
    // has to break that wait and still work through 8 and 9 before it returns.
    AchievementsStop();
    EXPECT_TRUE(stats.Saw("SetAchievement ACHIEVEMENT_008"));
    EXPECT_TRUE(stats.Saw("SetAchievement ACHIEVEMENT_009"));
    EXPECT_EQ(SteamAchievements(), nullptr);
}

TEST_F(AchievementsTest, AnAchievementStoredInOneRunIsHeldInTheNext) {
    AchievementsSetUserStatsForTest(nullptr);  // the storefront's own statistics
    Start();
    ASSERT_TRUE(Frames([] { return SteamAchievements()->StatisticsReceived(); }));
    ASSERT_EQ(TrophyUnlock(12), 0);
    // The first run may end once the record shows the unlock as achieved. The sandbox is a member
    // of the fixture and spans both runs, so the second one can read what the first one stored.
    ASSERT_TRUE(Frames([] { return SteamAchievements()->Record(12).achieved != 0; }));
    AchievementsStop();
    SteamAPI_Shutdown();

    ASSERT_TRUE(SteamAPI_Init());
    AchievementsStart();
    ASSERT_TRUE(Frames([] { return SteamAchievements()->StatisticsReceived(); }));
    EXPECT_EQ(SteamAchievements()->Record(12).achieved, 1);
    EXPECT_EQ(SteamAchievements()->Record(13).achieved, 0);
}

}  // namespace
