/*
 * Starts the engine's global data without the game and answers the host's database questions from
 * the loaded database. StartSceneEngine has to succeed before the answers have a database to
 * search. InstallDatabaseHost then hooks the three answer functions into the host's callback
 * table. FindByName hands out an entry pointer, and Query later takes that pointer back to read
 * single fields from it.
 */
#include "advscene/AdvSceneRuntime.h"

#include "Game/AdvDataFlag.h"
#include "Game/AdvDataMain.h"
#include "Game/AdvDatabase.h"
#include "Game/AdvHost.h"
#include "Game/AdvSave.h"
#include "SystemLayer/highend/zel/MemoryAreas.h"

namespace advscene {
namespace {

// Database entry kinds and fields the commands ask for.
constexpr uint32_t kKindCharacter = 5;
constexpr uint32_t kFieldVariableKind = 4;
constexpr uint32_t kFieldVariableIndex = 5;
constexpr uint32_t kFieldCharacterWord = 1;

// An empty text counts as no text, so a request with a blank character name goes on to the pose
// lookup.
const char* Name(const AdvRequestBlock* request, int n) {
    const char* text = static_cast<const char*>(request->pointers[n]);
    return text && text[0] != '\0' ? text : nullptr;
}

// The character that a pose's text names.
const AdvDbChara* CharacterOfPose(const char* pose, const char* alias, int32_t* index) {
    // Takes the pose's own index, which is dropped; the caller's index receives the character's.
    int32_t at = -1;
    const AdvDbPose* entry = pose ? advDbFindPoseByName(pose, &at) : nullptr;
    if (!entry && alias) entry = advDbFindPose(nullptr, alias, &at);
    return entry ? advDbFindChara(entry->text, index) : nullptr;
}

}  // namespace

bool StartSceneEngine() {
    // The static runs the chain once and keeps its result, so after a failure later calls also
    // return false without a retry. The chain stops at the first step that fails.
    static const bool made = [] {
        const AdvEngineInitParams& p = kAdvGameInitParams;
        return MemoryAreas::Initialize() >= 0 && advDataMainCreateData(&p.pools) &&
               advSaveCreateSystemData(p.systemExtraSize, p.systemTailSize, p.systemSwitchCount,
                                       p.systemParamCount, p.readEntryCount) &&
               advSaveCreateGameData(p.gameExtraSize, p.gameSwitchCount, p.gameParamCount,
                                     p.systemSwitchCount, p.systemParamCount) &&
               advDataFlagWorkInit(p.systemSwitchCount, p.systemParamCount, p.gameSwitchCount,
                                   p.gameParamCount) &&
               advDbCreate();
    }();
    return made;
}

void InstallDatabaseHost() {
    AdvHostCallbacks* host = advHostGetCallbacks();
    if (!host) return;
    host->findPicture = FindPicture;
    host->findByName = FindByName;
    host->query = Query;
}

bool FindPicture(const char* name, uint32_t kind, int32_t* index, uint32_t* type) {
    if (!name || kind > 2) return false;
    // The kind only gates the call and is not part of the search, so kinds 0, 1 and 2 find the
    // same entry for one name.
    const uint32_t at = searchAdvDbBgIndex(name, 0);
    const AdvDbPicture* entry = advDbGetBg(at);
    if (!entry) return false;
    *index = static_cast<int32_t>(at);
    *type = static_cast<uint32_t>(advDbGetBgKind(entry));
    return true;
}

bool FindByName(uint32_t kind, AdvRequestBlock* request, AdvRequestBlock* answer) {
    int32_t index = -1;
    const void* entry = nullptr;
    if (kind == kAdvDbKindFlagDefinition) {
        const char* name = Name(request, 0);
        const uint32_t at = name ? advDbFindFlagDefIndex(name) : kAdvDbFlagDefCount;
        entry = advDbGetFlagDef(at);
        index = static_cast<int32_t>(at);
    } else if (kind == kKindCharacter) {
        const char* name = Name(request, 0);
        // The pose is tried only when no name was given; a name that finds nothing does not fall
        // back to it.
        entry = name ? advDbFindChara(name, &index)
                     : CharacterOfPose(Name(request, 1), Name(request, 2), &index);
    }
    if (!entry) return false;
    answer->words[0] = index;
    answer->pointers[0] = entry;
    return true;
}

bool Query(uint32_t kind, const void* entry, uint32_t field, AdvRequestBlock*,
           AdvRequestBlock* answer) {
    if (!entry) return false;
    if (kind == kAdvDbKindFlagDefinition &&
        (field == kFieldVariableKind || field == kFieldVariableIndex)) {
        // The cast relies on the kind alone, so the entry must be one that FindByName returned for
        // this same kind.
        const auto* def = static_cast<const AdvDbFlagDef*>(entry);
        answer->words[0] = field == kFieldVariableKind
                               ? static_cast<int32_t>(advDbGetFlagDefKind(def))
                               : advDbGetFlagDefIndex(def);
        return true;
    }
    if (kind == kKindCharacter && field == kFieldCharacterWord) {
        answer->words[0] = advDbGetCharaWord(static_cast<const AdvDbChara*>(entry));
        return true;
    }
    return false;
}

}  // namespace advscene
