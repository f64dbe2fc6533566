// The shared UI resources and the achievement awards. The "GameGlobal" task holds
// the textures every screen draws its skin ("/GLOBAL/COMMON.tid") and its digits
// ("/GLOBAL/NUMBER.tid") from, and the loading animation ("/GLOBAL/LOADING.CL3")
// the start part waits for; it lives at the root of the work tree for the life of
// the process. awardAchievementIf is the one way the game asks for an achievement:
// some are granted at once, the collection ones only when their completion test
// holds.
#pragma once

#include <cstdint>

struct GptTexture;
struct LrlWork;

// Texture slots of the task's work.
enum : uint32_t {
    kGameGlobalUnusedSlot = 0,  // never filled
    kGameGlobalCommon = 1,      // "/GLOBAL/COMMON.tid"
    kGameGlobalNumber = 2,      // "/GLOBAL/NUMBER.tid"
    kGameGlobalTextureSlots = 3,
};

// Load states of the task: 0 and 1 pass at once, 2 waits for the loads, 3 is done.
enum : uint32_t {
    kGameGlobalStateStart = 0,
    kGameGlobalStateQueued = 1,
    kGameGlobalStateLoading = 2,
    kGameGlobalStateReady = 3,
};

// Everything comes from the game archive.
constexpr int32_t kGameGlobalArchive = 2;

// The task's work ("GAME_GLOBAL", interface heap).
struct GameGlobalWork {
    GptTexture* textures[kGameGlobalTextureSlots];
    LrlWork* loading;
    uint32_t state;
};

// Creates "GameGlobal" at the work root; the start-up sequence calls it once,
// before the first part. A failed work allocation ends the task at once, and every
// accessor then answers null.
void gameGlobalCreate();
// The texture of slot 0..2, or null: no task, slot 0 or 3 and above, a texture not
// made or whose load failed. Callers test readiness before drawing.
GptTexture* gameGlobalTexture(uint32_t slot);
// The loading animation for index 0, else null; null without a task or when the
// file is absent.
LrlWork* gameGlobalLoadingAnim(uint32_t index);
// True once every load has ended (state 3); false without a task.
bool gameGlobalIsReady();

// Achievement ids the game asks for.
enum : int32_t {
    kAwardAtOnceFirst = 14,  // 14, 15 and 16 are granted when asked
    kAwardAtOnceLast = 16,
    kAwardAllMovies = 33,    // when every counted movie was watched
    kAwardAllPictures = 34,  // when every gallery picture was seen
    kAwardAllWords = 35,     // when the glossary is complete
};
// Queues the achievement for unlocking when its condition holds; any other id does
// nothing. Asking again for one already unlocked is the unlock service's to settle.
void awardAchievementIf(int32_t id);

// Tests: the unlock service the awards go to (null: TrophyUnlock).
using AwardUnlockFn = int32_t (*)(int32_t id);
void awardSetUnlockForTest(AwardUnlockFn unlock);
