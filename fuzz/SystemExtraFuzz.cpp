// What the game keeps in the system data's extra area, read back from a loaded file:
// the gallery, music, movie and glossary seen lists, the player names, the glossary
// copy the novel engine takes, the downloadable scenarios' marks and the start
// notice's flag. The input gives the extra area's size (a u32, taken modulo a little
// more than the game's size, so short areas that end inside a list come up), the
// marker-file answer (a byte), then patches of the area (a u32 offset taken modulo the
// size, a u8 length, the bytes). Every reader and registration runs over the game's
// tables; the bytes after the area are poisoned for AddressSanitizer while they run,
// and must come out unchanged. Seeds place the writer's table values in the lists.
#include <sanitizer/asan_interface.h>

#include <cstring>
#include <vector>

#include "FuzzDatabase.h"
#include "FuzzTarget.h"
#include "Game/AdvDatabase.h"
#include "Game/AdvEngineParams.h"
#include "Game/AdvSave.h"
#include "Game/screens/data/GameDatabase.h"
#include "Game/screens/data/GameGlobal.h"
#include "Game/screens/parts/PartDlcScript.h"
#include "Game/screens/parts/PartStart.h"

namespace {

constexpr uint32_t kSizeRange = 72192;  // the game's 71952 and a little more
constexpr uint32_t kTailSize = 64;      // after the area, poisoned while the readers run
constexpr uint8_t kTailByte = 0x5A;

int32_t IgnoreUnlock(int32_t) { return 0; }

bool MakeTables() {
    static const bool made = [] {
        if (!FuzzDatabaseStart()) return false;
        FuzzDatabaseInstall(FuzzDatabaseGameTables(false));
        awardSetUnlockForTest(IgnoreUnlock);
        return true;
    }();
    return made;
}

volatile uint64_t gSink = 0;
void Take(uint64_t value) { gSink = gSink + value; }

void RunReaders(bool markerPresent) {
    for (uint32_t n = 0; const void* record = dbLibPictureGet(n); ++n) {
        Take(dbLibPictureIsSeen(record));
        dbLibPictureRegister(record);
    }
    for (uint32_t n = 0; const void* record = dbLibMusicGet(n); ++n) {
        Take(dbLibMusicIsOpen(record));
        dbLibMusicMarkRecord(record);
    }
    for (uint32_t n = 0; const void* record = dbLibMovieGet(n); ++n) {
        Take(dbLibMovieIsSeen(record));
        dbLibMovieMarkSeen(dbLibMovieGetName(record));
    }
    for (uint32_t n = 0; const void* record = dbDictionaryGet(n); ++n) {
        Take(dbDictRecordSeen(record) + dbDictWordIsNew(record));
        dbDictWordRegister(record);
        Take(dbDictWordIsNew(record));
        dbDictWordClearNew(dbGetId16(record));
    }
    for (uint32_t id : {0u, 1u, 5u, 0xFFFFu, 0x10000u}) Take(dbDictWordSeen(id));
    Take(dbLibMovieAllSeen() + dbLibPictureAllSeen() + dbDictAllWordsSeen());
    Take(dbLibPictureUnlockBonus() != nullptr);

    for (uint32_t i = 0; i <= kAdvMyNameCount; ++i) {
        if (char* name = getAdvExSystemMyName(i)) {
            Take(strnlen(name, kAdvMyNameSize));
            setAdvExSystemMyName(i, "Aoi");
        }
    }
    uint16_t seen[kAdvSeenListCount];
    Take(advExCopySeenList(seen) ? seen[0] : 0);
    for (uint32_t n = 0; n <= kDlcScenarios + 1; ++n) Take(dlcScenarioCleared(n));
    if (uint8_t* flag = partStartNoticeFlag())
        Take(static_cast<uint64_t>(partStartNoticeText(markerPresent, flag)));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!MakeTables() || size < 5) return 0;
    uint32_t extraSize = 0;
    std::memcpy(&extraSize, data, 4);
    extraSize %= kSizeRange;
    const bool markerPresent = (data[4] & 1) != 0;
    const AdvEngineInitParams& p = kAdvGameInitParams;
    if (!advSaveCreateSystemData(extraSize, kTailSize, p.systemSwitchCount, p.systemParamCount, 0))
        return 0;
    uint8_t* extra = advSaveGetSystemExtra();
    for (size_t at = 5; at + 5 <= size;) {
        uint32_t offset = 0;
        std::memcpy(&offset, data + at, 4);
        const size_t length = data[at + 4];
        at += 5;
        const size_t take = length < size - at ? length : size - at;
        if (extraSize > 0) {
            offset %= extraSize;
            const size_t room = extraSize - offset;
            std::memcpy(extra + offset, data + at, take < room ? take : room);
        }
        at += take;
    }

    uint8_t* tail = extra + extraSize;
    std::memset(tail, kTailByte, kTailSize);
    ASAN_POISON_MEMORY_REGION(tail, kTailSize);
    RunReaders(markerPresent);
    ASAN_UNPOISON_MEMORY_REGION(tail, kTailSize);
    for (uint32_t i = 0; i < kTailSize; ++i)
        if (tail[i] != kTailByte) __builtin_trap();
    return 0;
}

namespace {

void Put16(std::vector<uint8_t>* seed, uint32_t offset, uint16_t value) {
    const uint8_t patch[] = {static_cast<uint8_t>(offset), static_cast<uint8_t>(offset >> 8),
                             static_cast<uint8_t>(offset >> 16), static_cast<uint8_t>(offset >> 24),
                             2, static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)};
    seed->insert(seed->end(), patch, patch + sizeof patch);
}

std::vector<uint8_t> Start(uint32_t extraSize, bool markerPresent) {
    return {static_cast<uint8_t>(extraSize), static_cast<uint8_t>(extraSize >> 8),
            static_cast<uint8_t>(extraSize >> 16), static_cast<uint8_t>(extraSize >> 24),
            static_cast<uint8_t>(markerPresent ? 1 : 0)};
}

}  // namespace

void VelmoraFuzzSeeds(FuzzSeedList* seeds) {
    const uint32_t full = kAdvGameInitParams.systemExtraSize;
    // Lists holding what the game's tables hold: picture 1/0/0, music 1, movie 0 (+ 1),
    // the word 5 with its new mark, a player name without its terminator, the notice
    // flag and a scenario's mark.
    std::vector<uint8_t> lists = Start(full, true);
    Put16(&lists, kDbSeenPictureOffset, 0x0001);
    Put16(&lists, kDbSeenMusicOffset, 1);
    Put16(&lists, kDbSeenMovieOffset, 1);
    Put16(&lists, kDbSeenGlossaryOffset, 5);
    Put16(&lists, kDbSeenGlossaryOffset + 2, kDbGlossaryNewMark);
    const uint8_t name[] = {64, 0, 0, 0, 64};
    lists.insert(lists.end(), name, name + sizeof name);
    lists.insert(lists.end(), 64, 'n');
    Put16(&lists, kPartStartNoticeFlag, 1);
    Put16(&lists, kDlcClearedByte, 1);
    seeds->push_back(lists);
    // Areas that end inside a list, inside a name, before the marks and before the flag.
    for (uint32_t size : {0u, 100u, kDbSeenMusicOffset - 2, kDbSeenGlossaryOffset + 6,
                          kDbSeenGlossaryOffset + kDbSeenGlossaryCount * 4 - 1, kDlcClearedByte + 3,
                          kPartStartNoticeFlag, kPartStartNoticeFlag + 1}) {
        std::vector<uint8_t> seed = Start(size, size % 2 == 0);
        Put16(&seed, kDbSeenGlossaryOffset, 6);
        seeds->push_back(seed);
    }
}
