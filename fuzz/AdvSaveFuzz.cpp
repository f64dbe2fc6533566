// The novel engine's save images as the save layer hands them over: the input is
// offered to both accept entries, and whatever was taken is read the way play reads
// it (the snapshot's lines, names and position, the variables, the read-text table and
// the configuration).
#include <cstring>
#include <string>

#include "FuzzTarget.h"
#include "Game/AdvConfig.h"
#include "Game/AdvDataBackLog.h"
#include "Game/AdvDataFlag.h"
#include "Game/AdvDataMain.h"
#include "Game/AdvSave.h"
#include "SystemLayer/highend/zel/MemoryAreas.h"
#include "advsave/AdvSaveWriter.h"

namespace {

bool MakeEngine() {
    static const bool made = [] {
        const AdvEngineInitParams& p = kAdvGameInitParams;
        return MemoryAreas::Initialize() >= 0 && advDataMainCreateData(&p.pools) &&
               advSaveCreateSystemData(p.systemExtraSize, p.systemTailSize, p.systemSwitchCount,
                                       p.systemParamCount, p.readEntryCount) &&
               advSaveCreateGameData(p.gameExtraSize, p.gameSwitchCount, p.gameParamCount,
                                     p.systemSwitchCount, p.systemParamCount) &&
               advDataFlagWorkInit(p.systemSwitchCount, p.systemParamCount, p.gameSwitchCount,
                                   p.gameParamCount) &&
               advDataBackLogCreate();
    }();
    return made;
}

// Reads every text of the snapshot with its field as the limit.
size_t ReadSnapshot(AdvStateSnapshot* state) {
    size_t total = 0;
    AdvImage image(AdvSnapBytes(state), advSaveGetGameStateSize());
    for (uint32_t slot = 0; slot < kAdvSlotCount; ++slot) {
        const int32_t window = image.S32(AdvSnapOffset(AdvSnapField::TextSlots) + slot * 392);
        if (const char* text = advDataBackLogGetSlotText(state, window)) {
            char plain[512];
            advDataBackLogMakePlainText(text, advDataBackLogGetSlotName(state, window), plain,
                                        sizeof plain);
            total += std::strlen(plain);
        }
    }
    for (int32_t i = 0; i < 8; ++i)
        total += std::strlen(advDataBackLogGetPlayerName(state, i));
    total += std::strlen(advDataBackLogGetSaveName(state));
    AdvScriptPosition position{};
    advDataBackLogGetScriptPosition(state, &position);
    total += std::strlen(position.label);
    return total;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!MakeEngine()) return 0;
    if (advSaveAcceptGameData(data, size)) {
        ReadSnapshot(advSaveGetGameState());
        advDataFlagLoadWork();
        AdvStateSnapshot* entry = advDataBackLogGetEntry(true);
        advDataBackLogStoreVariables(entry);
        advDataBackLogClose();
    }
    if (advSaveAcceptSystemData(data, size)) {
        advConfigApply();
        advConfigFindVoice(0);
        advConfigGetSkipSpeed();
        advSaveCheckReadFlag(1, "scene", 0, 0, 1);
        advSaveSetReadFlag(2, "scene", 0, 0, 3);
    }
    return 0;
}

void VelmoraFuzzSeeds(FuzzSeedList* seeds) {
    AdvSaveBytes game = AdvSaveWriteGame();
    AdvSaveSetPosition(game, 12, "scene_01");
    AdvSaveSetPage(game, 3);
    AdvSaveSetVariable(game, 3, 0, 41);
    seeds->push_back(game);
    // A line slot and a save name without their terminators.
    AdvSaveBytes unterminated = AdvSaveWriteGame();
    std::memset(unterminated.data() + 1576 + 84, '#', 392);
    std::memset(unterminated.data() + 1576 + 1688, 'n', 256 + 2 + 512);
    seeds->push_back(unterminated);
    AdvSaveBytes system = AdvSaveWriteSystem();
    AdvSaveSetConfigByte(system, 0, 250);
    AdvSaveSetConfigByte(system, 265, 7);
    AdvSaveSetReadEntry(system, 0, 1, std::string(80, 's'), 0, 2, 1);
    seeds->push_back(system);
    seeds->push_back(AdvSaveBytes(game.begin(), game.begin() + 100));
}
