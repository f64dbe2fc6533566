/*
 * Supplies the novel engine with the game's answers through a table of callbacks that
 * advHostInstall fills. Requests arrive as blocks of words and pointers. Resource requests turn a
 * number or name into a volume and a path written to the caller's buffer, with some kinds checking
 * for a replacement file first. State queries read or change the shared configuration, and draw
 * requests are sorted into the solid background, screen or window front lists. Database lookups by
 * index, name and field, along with system events, go straight to the functions of the game
 * binding.
 */
#include "Game/AdvGameHost.h"

#include <cstdio>

#include "DeviceLayer/XactCore.h"
#include "Game/AdvConfig.h"
#include "Game/AdvDataFlag.h"
#include "Game/AdvDataMain.h"
#include "Game/AdvDatabase.h"
#include "Game/AdvGameBinding.h"
#include "Game/AdvSave.h"
#include "Game/screens/data/GameDatabase.h"
#include "Game/screens/data/StringList.h"
#include "SystemLayer/highend/loader/FileService.h"
#include "SystemLayer/highend/zel/GameCore.h"

namespace {

// ---- System texts ----

struct SystemTextRow {
    int32_t id;
    int32_t string;  // of the system string list
};
// An id without a row, such as 14, has no text and gives null. Two ids may share a string, as 7
// and 10 do.
constexpr SystemTextRow kSystemTexts[] = {
    {1, 1},  {2, 2},   {3, 41},  {4, 42},  {5, 43},  {6, 44},  {7, 47},
    {8, 46}, {10, 47}, {11, 52}, {12, 45}, {13, 50}, {15, 51},
};

// Text 9 asks whether to leave a replay; which question depends on where it started.
constexpr int32_t kLeaveReplayNoReplay = 38;
constexpr int32_t kLeaveReplayGallery = 39;
constexpr int32_t kLeaveReplayScenario = 40;

// The variable is tested first, so the saved origin byte counts only while a replay runs. A zero
// origin byte means the gallery; a non-zero byte, or no save area to read, means the scenario.
int32_t LeaveReplayString() {
    if (advDataFlagGetByName("scene_play") == 0) return kLeaveReplayNoReplay;
    const uint8_t* area = advSaveGetGameExtra();
    const AdvGameSaveLayout* layout = advSaveGetGameLayout();
    // The size must exceed the offset, not just equal it, for the origin byte to lie inside the
    // extra area.
    if (!area || !layout || layout->extraSize <= kAdvGameExtraReplayOrigin ||
        area[kAdvGameExtraReplayOrigin] != 0)
        return kLeaveReplayScenario;
    return kLeaveReplayGallery;
}

// ---- Resource paths ----

// A file exists in a volume when the file service reports a size for it there.
bool ExistsIn(uint32_t volume, const char* path) {
    // An empty file counts as absent, since its size is 0.
    return fsoGetFileSize(static_cast<int32_t>(volume), path, 0) > 0;
}

// Formats into the caller's buffer; false when the result does not fit.
template <typename... Args>
bool FormatPath(char* path, size_t size, const char* format, Args... args) {
    if (!path || size == 0) return false;
    const int length = std::snprintf(path, size, format, args...);
    // snprintf returns the full length without the terminator, so a length equal to the size was
    // already cut. "/hca/000123.hca" has 15 characters and needs a buffer of at least 16.
    return length >= 0 && static_cast<size_t>(length) < size;
}

// A path that a database entry gives: it must be non-empty and fit.
bool CopyEntryPath(char* path, size_t size, const char* text) {
    // The text goes through "%s" so that a percent sign in an entry's path is copied and not read
    // as a format.
    return text && text[0] != '\0' && FormatPath(path, size, "%s", text);
}

// The downloadable content's copy of a file replaces the entry's own archive's.
uint32_t DlcFirst(const char* path, uint32_t own) {
    return ExistsIn(kAdvVolumeDlc, path) ? kAdvVolumeDlc : own;
}

bool PicturePath(int32_t index, uint32_t* archive, char* path, size_t size) {
    const AdvDbCounts* counts = advDbGetCounts();
    // The sign is tested before the cast, because a negative index would turn into a huge unsigned
    // one.
    if (index < 0 || !counts || static_cast<uint32_t>(index) >= counts->pictures) return false;
    const AdvDbPicture* entry = advDbGetBg(static_cast<uint32_t>(index));
    // The path has to be in the buffer before DlcFirst runs, as that looks the same path up in the
    // other volume. On failure the archive is left unset.
    if (!entry || !CopyEntryPath(path, size, advDbGetBgPath(entry))) return false;
    *archive = DlcFirst(path, static_cast<uint32_t>(advDbGetBgArchive(entry)));
    return true;
}

bool CharaFilePath(int32_t index, int32_t slot, uint32_t* archive, char* path, size_t size) {
    const AdvDbCounts* counts = advDbGetCounts();
    // Only a negative slot is refused here; the upper bound comes from the character count and
    // applies to the index alone.
    if (index < 0 || slot < 0 || !counts || static_cast<uint32_t>(index) >= counts->charas)
        return false;
    const AdvDbChara* entry = advDbGetChara(static_cast<uint32_t>(index));
    if (!CopyEntryPath(path, size, advDbGetCharaPath(entry, static_cast<uint32_t>(slot))))
        return false;
    *archive = DlcFirst(path, kAdvVolumeGame);
    return true;
}

// Voice 123 is looked for as "/hca/000123.hca" in the voice volume, and otherwise becomes
// "/voice/000123.hca" in the sound volume. The second path is not checked for existence, so true
// means only that it fitted the buffer.
bool VoicePath(int32_t id, uint32_t* archive, char* path, size_t size) {
    if (FormatPath(path, size, "/hca/%06d.hca", id) && ExistsIn(kAdvVolumeVoice, path)) {
        *archive = kAdvVolumeVoice;
        return true;
    }
    *archive = kAdvVolumeSound;
    return FormatPath(path, size, "/voice/%06d.hca", id);
}

// Same order as for voices: the voice volume is probed first, and the fallback is returned
// unprobed. DlcScenarioFlag affects only the folder of the fallback.
bool LipsyncPath(int32_t id, uint32_t* archive, char* path, size_t size) {
    if (FormatPath(path, size, "/lip/%06d.lip", id) && ExistsIn(kAdvVolumeVoice, path)) {
        *archive = kAdvVolumeVoice;
        return true;
    }
    *archive = kAdvVolumeSound;
    return FormatPath(path, size,
                      DlcScenarioFlag != 0 ? "/lipsyncDLC/%06d.lip" : "/lipsync/%06d.lip", id);
}

bool MoviePath(const char* name, uint32_t* archive, char* path, size_t size) {
    const void* entry = dbEntryMovieFind(name);
    if (!entry || !CopyEntryPath(path, size, dbGetString4(entry))) return false;
    *archive = kAdvVolumeMovie;
    return true;
}

bool ScriptPath(int32_t id, uint32_t* archive, char* path, size_t size) {
    const void* entry = dbEntryScriptFind(static_cast<uint32_t>(id), nullptr);
    // The script's path comes from its entry, and the story volume is used unless the downloadable
    // content holds the same path.
    if (!entry || !CopyEntryPath(path, size, dbGetString4(entry))) return false;
    *archive = DlcFirst(path, kAdvVolumeStory);
    return true;
}

// A sound or effect file numbered by a non-negative id (printed alike by "%d" and "%u").
bool NumberedPath(int32_t id, const char* format, uint32_t volume, uint32_t* archive, char* path,
                  size_t size) {
    if (id < 0 || !FormatPath(path, size, format, static_cast<uint32_t>(id))) return false;
    *archive = volume;
    return true;
}

// ---- Game-state queries ----

// The voice entry of the character speaking a voice: the option-voice record of the
// voice's group (id / 10000), or the table's last record when none has that group.
// Null when the table is empty or the character has no entry.
uint8_t* SpeakerVoiceEntry(int32_t voiceId) {
    const uint32_t count = dbOptionVoiceCount();
    // Leaving here on an empty table also keeps count - 1 below from wrapping round.
    if (count == 0) return nullptr;
    // Integer division drops the last four digits: voice 1234567 belongs to group 123. A result at
    // or past the count is taken as not found.
    uint32_t owner = dbOptionVoiceFind(static_cast<uint32_t>(voiceId / 10000));
    if (owner >= count) owner = count - 1;
    return advConfigFindVoice(dbGetId16(dbOptionVoiceGet(owner)));
}

// The game's defaults over the engine's: voices of the option characters on at full
// volume, and the game's own levels.
void ResetConfig() {
    // The engine's reset has to come first so that the game's values set below are the ones that
    // remain.
    advConfigReset();
    for (uint32_t i = 0; i < dbOptionVoiceCount(); ++i) {
        // A character with no voice entry is skipped; entries are handed out in ApplyConfig, not
        // here.
        if (uint8_t* entry = advConfigFindVoice(dbGetId16(dbOptionVoiceGet(i)))) {
            entry[kAdvVoiceOn] = 1;
            entry[kAdvVoiceVolume] = 100;
        }
    }
    advConfigSetWindowAlpha(10);
    advConfigSetEffectSwitch(1);
    advConfigSetBgmVolume(25);
    advConfigSetVoiceVolume(75);
    advConfigSetMovieVolume(25);
    advConfigSetSeVolume(75);
}

// Every option character without a voice entry takes the first free one.
void ApplyConfig() {
    advConfigApply();
    for (uint32_t i = 0; i < dbOptionVoiceCount(); ++i) {
        const uint16_t id = dbGetId16(dbOptionVoiceGet(i));
        if (advConfigFindVoice(id)) continue;
        // Owner 0 marks a free entry, so searching for 0 finds one. When none is left the loop
        // ends, and the remaining characters stay without an entry.
        uint8_t* free = advConfigFindVoice(0);
        if (!free) break;
        // The owner is stored low byte first: id 0x0123 becomes 0x23, 0x01. Writing it at once
        // makes the entry taken before the next search; its switch and volume are not touched
        // here.
        free[kAdvVoiceOwner] = static_cast<uint8_t>(id);
        free[kAdvVoiceOwner + 1] = static_cast<uint8_t>(id >> 8);
    }
}

void SetAnswer(void* answer, int32_t value) {
    if (answer) *static_cast<int32_t*>(answer) = value;
}

// A missing request reads as word 0, so the voice queries then look up group 0.
int32_t RequestWord(const AdvRequestBlock* request) {
    return request ? request->words[0] : 0;
}

// ---- Draw registration ----

constexpr int32_t kDrawAboveSolidBg = 2000;    // kind 4: above this, the solid background
// Both limits are exclusive: priorities from -9999 to 2000 stay on the screen list.
constexpr int32_t kDrawBelowWinFront = -9999;  // kind 4: below this, the window front
constexpr int32_t kDrawWinFrontShift = 20000;
constexpr int32_t kDrawSolidBgLate = 3000;  // kind 5

}  // namespace

const char* AdvGameSystemText(AdvRequestBlock* request) {
    if (!request) return nullptr;
    const int32_t id = request->words[0];
    // Handled ahead of the table because its string depends on the replay state and cannot be a
    // fixed row.
    if (id == kAdvSystemTextLeaveReplay) return strSystemGet(LeaveReplayString());
    for (const SystemTextRow& row : kSystemTexts)
        if (row.id == id) return strSystemGet(row.string);
    return nullptr;
}

// Kinds 0 to 2 look the name up among the backgrounds. Kind 3 takes a pose name, follows the
// pose's text to its character, and returns the character's index and word, not the pose's. The
// type is written only on success.
bool AdvGameFindPicture(const char* name, uint32_t kind, int32_t* index, uint32_t* type) {
    if (!name || !index || !type) return false;
    if (kind <= 2) {
        const AdvDbPicture* entry = advDbFindBg(name, index);
        if (!entry) return false;
        *type = static_cast<uint32_t>(advDbGetBgKind(entry));
        return true;
    }
    if (kind == 3) {
        const AdvDbPose* pose = advDbFindPoseByName(name, nullptr);
        const AdvDbChara* chara = pose ? advDbFindChara(pose->text, index) : nullptr;
        if (!chara) return false;
        *type = static_cast<uint32_t>(advDbGetCharaWord(chara));
        return true;
    }
    return false;
}

bool AdvGameResourcePath(AdvRequestBlock* request, uint32_t* archive, char* path, size_t size) {
    if (!request || !archive || !path || size == 0) return false;
    const int32_t id = request->words[0];
    // Word 2 selects the kind of resource and word 0 is its number. Character files also take a
    // slot from word 3, while movies ignore the number and use the name at pointer 0.
    switch (request->words[2]) {
        case kAdvPathPicture:
        case kAdvPathPicture + 1:
        case kAdvPathPicture + 2:
            return PicturePath(id, archive, path, size);
        case kAdvPathCharaFile:
            return CharaFilePath(id, request->words[3], archive, path, size);
        case kAdvPathEffect:
            return NumberedPath(id, "/ADV/EFFECT/%u.CL3", kAdvVolumeGame, archive, path, size);
        case kAdvPathMusic:
            return NumberedPath(id, "/bgm/BGM%02d.hca", kAdvVolumeSound, archive, path, size);
        case kAdvPathSoundEffect:
            return NumberedPath(id, "/sse/%d.hca", kAdvVolumeSound, archive, path, size);
        case kAdvPathLoopEffect:
            return NumberedPath(id, "/loopse/%d.hca", kAdvVolumeSound, archive, path, size);
        case kAdvPathVoice:
            // Voice and lipsync numbers start at 1, whereas the effect and sound kinds above also
            // accept 0.
            return id >= 1 && VoicePath(id, archive, path, size);
        case kAdvPathLipsync:
            return id >= 1 && LipsyncPath(id, archive, path, size);
        case kAdvPathMovie:
            return MoviePath(static_cast<const char*>(request->pointers[0]), archive, path, size);
        case kAdvPathScript:
            return ScriptPath(id, archive, path, size);
        default:
            return false;
    }
}

// The return value tells whether there is an answer, or is itself the yes or no. The reset and
// apply codes return 0 even though they have done their work.
uint32_t AdvGameStateQuery(uint32_t code, AdvRequestBlock* request, void* answer) {
    switch (code) {
        case kAdvQueryEffectSwitch:
            // The switch is reported only when word 0 is 1 and there is somewhere to store it.
            if (RequestWord(request) != 1 || !answer) return 0;
            SetAnswer(answer, static_cast<int32_t>(advConfigGetEffectSwitch()));
            return 1;
        case kAdvQueryResetKeyAssign:
            advConfigResetKeyAssign();
            return 0;
        case kAdvQueryResetConfig:
            ResetConfig();
            return 0;
        case kAdvQueryApplyConfig:
            ApplyConfig();
            return 0;
        case kAdvQueryVoiceEnabled: {
            const uint8_t* entry = SpeakerVoiceEntry(RequestWord(request));
            return entry && entry[kAdvVoiceOn] != 0 ? 1 : 0;
        }
        case kAdvQueryVoiceVolume: {
            const uint8_t* entry = SpeakerVoiceEntry(RequestWord(request));
            if (!entry) return 0;
            // The volume byte is widened to a full 32-bit value, so the answer must have room for
            // four bytes.
            SetAnswer(answer, entry[kAdvVoiceVolume]);
            return 1;
        }
        case kAdvQueryCharaDisplay:
            return advConfigGetCharaDisplay() != 0 ? 1 : 0;
        default:
            return 0;
    }
}

// Kinds 1 and 2 pass the caller's priority on, kinds 3, 5 and 6 replace it with a fixed one, and
// kind 4 uses it to choose the list. An unknown kind registers nothing and returns null.
Task* AdvGameDrawRegister(uint32_t kind, const char* name, int32_t priority, TaskCallback draw,
                          uintptr_t user) {
    switch (kind) {
        case 1:
            return RegisterDrawSolidBGTask(name, priority, draw, user);
        case 2:
            return RegisterDrawScreenTask(name, priority, draw, user);
        case 3:
            return RegisterDrawWinFrontTask(name, 1, draw, user);
        case 4:
            if (priority > kDrawAboveSolidBg) return RegisterDrawSolidBGTask(name, -1, draw, user);
            // The shift moves these low priorities up while keeping their order: -10000 becomes
            // 10000 and -10001 becomes 9999.
            if (priority < kDrawBelowWinFront)
                return RegisterDrawWinFrontTask(name, priority + kDrawWinFrontShift, draw, user);
            return RegisterDrawScreenTask(name, priority, draw, user);
        case 5:
            return RegisterDrawSolidBGTask(name, kDrawSolidBgLate, draw, user);
        case 6:
            return RegisterDrawScreenTask(name, -1, draw, user);
        default:
            return nullptr;
    }
}

// Call this before the engine needs any of these answers. Without a callback table nothing is
// installed and no error is reported. The page hook is not set here; advGameInstallPageHook does
// that separately.
void advHostInstall() {
    AdvHostCallbacks* host = advHostGetCallbacks();
    if (!host) return;
    host->systemText = AdvGameSystemText;
    host->findPicture = AdvGameFindPicture;
    host->resourcePath = AdvGameResourcePath;
    host->findByIndex = AdvDbGetByIndex;
    host->findByName = AdvDbFindByName;
    host->query = AdvDbQuery;
    host->systemEvent = AdvSystemEvent;
    host->gameQuery = AdvGameStateQuery;
    host->drawRegister = AdvGameDrawRegister;
}
