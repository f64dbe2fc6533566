// The game's 36 achievements. Game code queues an achievement id (TrophyUnlock);
// the unlock thread takes ids from a 64-entry ring, reports each to the
// storefront, waits (bounded) for the store to be confirmed and the statistics to
// come back, and awards achievement 0 once every other one is held. The
// storefront's answers arrive as callbacks on the main thread and reach the
// thread through two events.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>

#include "platform/steam/SteamApi.h"
#include "platform/win32/Win32Sync.h"

constexpr int32_t kAchievementCount = 36;
constexpr int32_t kAchievementRingSize = 64;
constexpr size_t kAchievementNameSize = 128;
constexpr size_t kAchievementDescriptionSize = 256;
// How long the unlock thread waits for each answer of the storefront.
constexpr uint64_t kAchievementWaitMs = 10000;

struct AchievementRecord {
    int32_t id;
    char apiName[16];  // "ACHIEVEMENT_000" to "ACHIEVEMENT_035"
    char displayName[kAchievementNameSize];
    char description[kAchievementDescriptionSize];
    uint8_t achieved;
};

// The table of achievements and the storefront callbacks.
class CSteamAchievements {
public:
    CSteamAchievements(AchievementRecord* table, int32_t count);
    ~CSteamAchievements();
    CSteamAchievements(const CSteamAchievements&) = delete;
    CSteamAchievements& operator=(const CSteamAchievements&) = delete;

    // Reports achievement id to the storefront and waits for its answers; false
    // when it could not be reported. With noWait, nothing is waited for (the
    // storefront is shutting down and no callback runs any more).
    bool Unlock(int32_t id, bool noWait = false);
    // Statistics received, achievement 0 not held, every other one held.
    bool AllAchieved() const;
    bool StatisticsReceived() const { return statsReceived_.load() != 0; }
    const AchievementRecord& Record(int32_t id) const { return table_[id]; }

    void OnUserStatsReceived(UserStatsReceived_t* result);
    void OnUserStatsStored(UserStatsStored_t* result);
    void OnAchievementStored(UserAchievementStored_t* result);
    void OnDlcInstalled(DlcInstalled_t* result);

private:
    void RequestStats();
    bool SetAndStore(const char* apiName);

    uint64_t gameId_;
    AchievementRecord* table_;
    int32_t count_;
    std::atomic<uint8_t> statsReceived_{0};
    CCallback<CSteamAchievements, UserStatsReceived_t> received_;
    CCallback<CSteamAchievements, UserStatsStored_t> stored_;
    CCallback<CSteamAchievements, UserAchievementStored_t> achievementStored_;
    CCallback<CSteamAchievements, DlcInstalled_t> dlcInstalled_;
    HANDLE storedEvent_;
    HANDLE receivedEvent_;
};

// The achievement manager: the ring of queued ids and the unlock thread.
class ISteamAchievement {
public:
    virtual ~ISteamAchievement();

    std::atomic<uint8_t> ready{0};
    uint32_t ring[kAchievementRingSize];
    uint32_t writeIndex = 0;
    uint32_t readIndex = 0;
    uint32_t count = 0;
    HANDLE event = nullptr;
    uint32_t thread = 0;
    uint8_t running = 0;
    std::mutex ringLock;
    std::atomic<bool> stop{false};
};

// 0 when the manager exists or was made; -1 when it cannot be. The two words are
// not used.
int32_t CreateAchievementManager(uintptr_t first, uintptr_t second);
bool IsAchievementManagerReady();
// 0 when queued; -1 without a manager, for an id outside 0..35, or with 64 ids
// waiting.
int32_t TrophyUnlock(int32_t id);

// The achievements object, null outside the storefront's life.
CSteamAchievements* SteamAchievements();
// Makes the achievements object (storefront start-up), and ends the unlock
// thread, storing the ids still queued, before deleting the manager and the
// object (storefront shutdown).
void AchievementsStart();
void AchievementsStop();

// Test hooks: the bound of every wait, and the statistics interface the
// achievements talk to (null: the storefront's own).
void AchievementsSetWaitBoundForTest(uint64_t milliseconds);
void AchievementsSetUserStatsForTest(ISteamUserStats* stats);
