/*
 * Carries achievement ids from the game to the storefront on a thread of their own. TrophyUnlock
 * puts an id in the ring under the ring lock and signals an event; UnlockThread drains the ring
 * and calls CSteamAchievements::Unlock, which reports the id and waits on two events that the
 * storefront callbacks set. Both sides share the achieved bytes under gTableLock.
 * AchievementsStart makes the object the thread reports to, and AchievementsStop waits for the
 * thread's end before it deletes anything.
 */
#include "DeviceLayer/Achievements.h"

#include <algorithm>
#include <cstdio>
#include <new>

#include "DeviceLayer/AllocHooks.h"
#include "DeviceLayer/SystemCallback.h"
#include "DeviceLayer/ThreadFactory.h"
#include "platform/base/DebugPrint.h"

namespace {

constexpr const char* kManagerName = "AchievementManagerInstance";
constexpr const char* kReadyCallbackName = "TrophyDialog_CallbackFunc";
constexpr uint32_t kUnlockThreadStack = 165;
// Marks a free slot and a drained ring; queued ids run from 0 to 35, so none can equal it.
constexpr uint32_t kEmptyEntry = 0xFFFFFFFFu;
// Waits are sliced so that a shutdown never waits out a whole bound.
constexpr uint64_t kWaitSliceMs = 20;

AchievementRecord gTable[kAchievementCount];
CSteamAchievements* gAchievements = nullptr;
ISteamAchievement* gManager = nullptr;
std::atomic<uint64_t> gWaitBound{kAchievementWaitMs};
std::atomic<ISteamUserStats*> gStatsOverride{nullptr};
// Set while the storefront shuts down: the unlock thread stops waiting.
std::atomic<bool> gStopping{false};
// The table's achieved bytes are written by the callbacks on the main thread and
// read by the unlock thread.
std::mutex gTableLock;

ISteamUserStats* Stats() {
    ISteamUserStats* stats = gStatsOverride.load();
    return stats != nullptr ? stats : SteamUserStats();
}

bool LoggedOn() {
    ISteamUser* user = SteamUser();
    return user != nullptr && user->BLoggedOn();
}

// Waits for an event for at most the bound; returns at once while stopping.
void WaitAnswer(HANDLE event) {
    const uint64_t bound = gWaitBound.load();
    // The default bound of 10000 ms makes up to 500 slices, and a bound of 50 gives slices of 20,
    // 20 and 10. The caller is not told whether the event came, so it has to check the state it
    // waited for.
    for (uint64_t waited = 0; waited < bound && !gStopping.load(); waited += kWaitSliceMs) {
        if (WaitForSingleObject64(event, std::min(kWaitSliceMs, bound - waited)) == WAIT_OBJECT_0)
            return;
    }
}

// Copies a storefront text into a field, cut to fit.
void CopyText(char* field, size_t size, const char* text) {
    std::snprintf(field, size, "%s", text != nullptr ? text : "");
}

void ResetTable() {
    std::lock_guard<std::mutex> hold(gTableLock);
    for (int32_t i = 0; i < kAchievementCount; ++i) {
        AchievementRecord& record = gTable[i];
        record = AchievementRecord{};
        record.id = i;
        std::snprintf(record.apiName, sizeof record.apiName, "ACHIEVEMENT_%03d", i);
        // The API name stands in as display name until the statistics bring the real one.
        CopyText(record.displayName, sizeof record.displayName, record.apiName);
    }
}

// Runs once, on the first frame after the manager was made.
int32_t ReadyCallback(uintptr_t) {
    // The manager can be null here: nothing in CreateAchievementManager takes the callback back
    // when the thread cannot be made.
    if (gManager != nullptr) gManager->ready.store(1);
    return kSystemCallbackDone;
}

// Takes the next id of the ring, kEmptyEntry when it is drained; the caller holds
// the ring lock.
uint32_t TakeId(ISteamAchievement* manager) {
    // Equal indexes mean empty, because a full ring has them 64 apart. Going back to 0 on every
    // drain keeps them small.
    if (manager->readIndex == manager->writeIndex) {
        manager->readIndex = manager->writeIndex = 0;
        return kEmptyEntry;
    }
    // The indexes run on past the ring's end and are reduced here: index 70 reads slot 6.
    uint32_t& entry = manager->ring[manager->readIndex % kAchievementRingSize];
    const uint32_t id = entry;
    entry = kEmptyEntry;
    ++manager->readIndex;
    --manager->count;
    return id;
}

int32_t UnlockThread(uint32_t /*argumentSize*/, void* argument) {
    auto* manager = *static_cast<ISteamAchievement**>(argument);
    manager->running = 1;
    for (;;) {
        // The event resets itself on each wake, and several signals may merge into one, so every
        // wake drains the whole ring.
        if (WaitForSingleObject64(manager->event, kInfiniteWait64) != WAIT_OBJECT_0) break;
        std::unique_lock<std::mutex> hold(manager->ringLock);
        for (uint32_t id = TakeId(manager); id != kEmptyEntry; id = TakeId(manager)) {
            // Unlock can wait for many seconds; without the lock held, TrophyUnlock can go on
            // queuing meanwhile.
            hold.unlock();
            if (gAchievements != nullptr)
                gAchievements->Unlock(static_cast<int32_t>(id), manager->stop.load());
            hold.lock();
        }
        // Tested only after the drain, so ids queued before the shutdown are still reported.
        if (manager->stop.load()) break;
    }
    return 0;
}

void DestroyManager(ISteamAchievement* manager) {
    if (manager->event != nullptr) CloseHandle(manager->event);
    // The manager was built by placement new in hook memory, so its destructor is called by hand
    // and the block goes back through the hooks.
    manager->~ISteamAchievement();
    gDefaultAllocHooks.free(manager);
}

}  // namespace

CSteamAchievements::CSteamAchievements(AchievementRecord* table, int32_t count)
    : gameId_(0),
      table_(table),
      count_(count),
      received_(this, &CSteamAchievements::OnUserStatsReceived),
      stored_(this, &CSteamAchievements::OnUserStatsStored),
      achievementStored_(this, &CSteamAchievements::OnAchievementStored),
      dlcInstalled_(this, &CSteamAchievements::OnDlcInstalled) {
    SteamAPI_RegisterCallback(&received_, UserStatsReceived_t::k_iCallback);
    SteamAPI_RegisterCallback(&stored_, UserStatsStored_t::k_iCallback);
    SteamAPI_RegisterCallback(&achievementStored_, UserAchievementStored_t::k_iCallback);
    SteamAPI_RegisterCallback(&dlcInstalled_, DlcInstalled_t::k_iCallback);
    if (ISteamUtils* utils = SteamUtils()) gameId_ = utils->GetAppID();
    // Both events stay set until reset by hand and start out set, so a wait with no request under
    // way returns at once.
    storedEvent_ = CreateEventW(nullptr, TRUE, TRUE, nullptr);
    receivedEvent_ = CreateEventW(nullptr, TRUE, TRUE, nullptr);
    RequestStats();
}

CSteamAchievements::~CSteamAchievements() {
    CloseHandle(storedEvent_);
    CloseHandle(receivedEvent_);
    SteamAPI_UnregisterCallback(&received_);
    SteamAPI_UnregisterCallback(&stored_);
    SteamAPI_UnregisterCallback(&achievementStored_);
    SteamAPI_UnregisterCallback(&dlcInstalled_);
}

void CSteamAchievements::RequestStats() {
    // Nobody would answer without a logon; leaving the event set spares the unlock thread a full
    // wait.
    if (!LoggedOn()) return;
    // The reset has to come before the request, or it could wipe out an answer that had already
    // arrived.
    ResetEvent(receivedEvent_);
    if (ISteamUserStats* stats = Stats()) stats->RequestCurrentStats();
}

bool CSteamAchievements::SetAndStore(const char* apiName) {
    ISteamUserStats* stats = Stats();
    if (stats == nullptr) return false;
    ResetEvent(storedEvent_);
    stats->SetAchievement(apiName);
    return stats->StoreStats();
}

bool CSteamAchievements::AllAchieved() const {
    std::lock_guard<std::mutex> hold(gTableLock);
    // Once achievement 0 is held the answer is false, which keeps Unlock from storing it again
    // after each later id. The count test guards the read of entry 0.
    if (!StatisticsReceived() || count_ < 1 || table_[0].achieved) return false;
    for (int32_t i = 1; i < count_; ++i)
        if (!table_[i].achieved) return false;
    return true;
}

bool CSteamAchievements::Unlock(int32_t id, bool noWait) {
    if (id < 0 || id >= count_) return false;
    if (!StatisticsReceived() && !noWait) WaitAnswer(receivedEvent_);
    // Tested again because the wait also ends when its bound runs out or the shutdown begins.
    if (!StatisticsReceived()) {
        DebugPrint("achievement %d dropped: the statistics never arrived\n", id);
        return false;
    }
    if (!SetAndStore(table_[id].apiName)) return false;
    DebugPrint("Achievement_OK\r\n");
    if (!noWait) {
        WaitAnswer(storedEvent_);
        // Storing does not change the table. Only fresh statistics bring in the new achieved byte,
        // which AllAchieved needs below to see that the last one is held.
        RequestStats();
        WaitAnswer(receivedEvent_);
    }
    if (AllAchieved()) SetAndStore(table_[0].apiName);
    return true;
}

void CSteamAchievements::OnUserStatsReceived(UserStatsReceived_t* result) {
    if (result->m_nGameID == gameId_) {
        if (result->m_eResult == k_EResultOK) {
            DebugPrint("Received stats and achievements from Steam\n");
            ISteamUserStats* stats = Stats();
            // Held over the whole refill, so AllAchieved cannot see a table that is half old and
            // half new.
            std::lock_guard<std::mutex> hold(gTableLock);
            for (int32_t i = 0; i < count_ && stats != nullptr; ++i) {
                AchievementRecord& record = table_[i];
                bool achieved = false;
                stats->GetAchievement(record.apiName, &achieved);
                record.achieved = achieved ? 1 : 0;
                CopyText(record.displayName, sizeof record.displayName,
                         stats->GetAchievementDisplayAttribute(record.apiName, "name"));
                CopyText(record.description, sizeof record.description,
                         stats->GetAchievementDisplayAttribute(record.apiName, "desc"));
            }
            // Set once the table is filled and not cleared by a later failure, which leaves the
            // earlier statistics in use.
            statsReceived_.store(1);
        } else {
            DebugPrint("RequestStats - failed, %d\n", static_cast<int>(result->m_eResult));
        }
    }
    // Set for a failure or another game's answer too, so the unlock thread goes on instead of
    // sitting out its bound.
    SetEvent(receivedEvent_);
}

void CSteamAchievements::OnUserStatsStored(UserStatsStored_t* result) {
    if (result->m_nGameID == gameId_) {
        if (result->m_eResult == k_EResultOK)
            DebugPrint("Stored stats for Steam\n");
        else
            DebugPrint("StatsStored - failed, %d\n", static_cast<int>(result->m_eResult));
    }
    SetEvent(storedEvent_);
}

void CSteamAchievements::OnAchievementStored(UserAchievementStored_t* result) {
    if (result->m_nGameID == gameId_) DebugPrint("Stored Achievement for Steam\n");
}

void CSteamAchievements::OnDlcInstalled(DlcInstalled_t*) {}

ISteamAchievement::~ISteamAchievement() = default;

int32_t CreateAchievementManager(uintptr_t, uintptr_t) {
    if (gManager != nullptr) return 0;
    void* memory = gDefaultAllocHooks.aligned(sizeof(ISteamAchievement), 16, kManagerName);
    if (memory == nullptr) return -1;
    auto* manager = new (memory) ISteamAchievement();
    std::fill(std::begin(manager->ring), std::end(manager->ring), kEmptyEntry);
    // Starts unset and resets itself, so the new thread sleeps until TrophyUnlock or
    // AchievementsStop signals it.
    manager->event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (manager->event == nullptr || !AddSystemCallback(kReadyCallbackName, ReadyCallback, 0) ||
        !stmKernelCreateThread(&manager->thread, "TrophyUnlockThread", UnlockThread,
                               kUnlockThreadStack, kKernelPriorityNormal)) {
        DestroyManager(manager);
        return -1;
    }
    if (!stmKernelStartThread(&manager->thread, sizeof manager, &manager)) {
        stmKernelWaitThreadEnd(&manager->thread);
        DestroyManager(manager);
        return -1;
    }
    // Published last: until the thread has started, TrophyUnlock finds no manager and returns -1.
    gManager = manager;
    return 0;
}

bool IsAchievementManagerReady() {
    return gManager != nullptr && gManager->ready.load() != 0;
}

int32_t TrophyUnlock(int32_t id) {
    if (gManager == nullptr || id < 0 || id >= kAchievementCount) return -1;
    {
        std::lock_guard<std::mutex> hold(gManager->ringLock);
        // A 65th waiting id is refused; writing it would overwrite the oldest one.
        if (gManager->count >= static_cast<uint32_t>(kAchievementRingSize)) return -1;
        gManager->ring[gManager->writeIndex % kAchievementRingSize] = static_cast<uint32_t>(id);
        ++gManager->writeIndex;
        ++gManager->count;
    }
    SetEvent(gManager->event);
    return 0;
}

CSteamAchievements* SteamAchievements() {
    return gAchievements;
}

void AchievementsStart() {
    if (gAchievements != nullptr) return;
    // An earlier AchievementsStop leaves this set, and every wait would then return at once.
    gStopping.store(false);
    // The table has to be filled before the object is made, because the constructor already asks
    // for statistics.
    ResetTable();
    gAchievements = new CSteamAchievements(gTable, kAchievementCount);
}

void AchievementsStop() {
    // The order matters: gStopping cuts short a wait in progress, stop makes the remaining ids go
    // out without waiting, and the event wakes an idle thread. The thread uses both objects, so
    // they go only after it has ended.
    gStopping.store(true);
    if (gManager != nullptr) {
        gManager->stop.store(true);
        SetEvent(gManager->event);
        stmKernelWaitThreadEnd(&gManager->thread);
        DestroyManager(gManager);
        gManager = nullptr;
    }
    delete gAchievements;
    gAchievements = nullptr;
}

void AchievementsSetWaitBoundForTest(uint64_t milliseconds) {
    gWaitBound.store(milliseconds);
}

void AchievementsSetUserStatsForTest(ISteamUserStats* stats) {
    gStatsOverride.store(stats);
}
