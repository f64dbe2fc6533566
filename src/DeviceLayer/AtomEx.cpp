/*
 * Plays sounds by turning an acb image and a cue id into a name that XactCore can play. Loading an
 * acb looks up the image's MD5 digest in the hash list and keeps the index found there; selecting
 * a cue adds the cue id to that index and takes the entry from the name list. Players are slots of
 * the fixed array gPlayers. MD_tbxAtomEx_Initialize has to run first: without a core the selection
 * calls return at once, and without the tables no digest is found.
 */
#include "DeviceLayer/AtomEx.h"

#include <cstring>

#include "DeviceLayer/PackArchive.h"
#include "DeviceLayer/TimeFPS.h"
#include "DeviceLayer/XactCore.h"
#include "platform/base/ByteReader.h"
#include "platform/base/DebugPrint.h"
#include "platform/win32/Win32Thread.h"

namespace {

constexpr char kTableArchive[] = "data/SYSTEM";
// 16 digest bytes followed by a 16-bit index.
constexpr size_t kHashRecordSize = 18;
constexpr size_t kNameEntrySize = 64;
// This is 16777216 bytes; a larger file is not read and counts as empty.
constexpr uint32_t kMaxTableFile = 16u << 20;

AtomExPlayerRecord gPlayers[kAtomExPlayerCount];
AtomExCueTables gTables;

// "thread id:operation" on entry to every operation.
void Enter(const char* operation) {
    DebugPrint("%08lX:FUNC:%s\r\n", static_cast<unsigned long>(GetCurrentThreadId()), operation);
}

// The 16 digest bytes as 32 hexadecimal digits.
std::string DigestText(const uint8_t* digest) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string text;
    for (size_t i = 0; i < kMd5DigestSize; ++i) {
        // High half first, so the byte 0xA7 becomes "A7".
        text += kHex[digest[i] >> 4];
        text += kHex[digest[i] & 15];
    }
    return text;
}

// The whole file of the archive; empty when it is absent or cannot be read.
std::vector<uint8_t> ReadTableFile(CPackArchiveHandle& archive, const char* name) {
    std::vector<uint8_t> bytes;
    uint32_t file = 0, size = 0, got = 0;
    if (!archive.OpenFile(name, &file)) return bytes;
    if (archive.GetFileSize(file, &size) && size <= kMaxTableFile) {
        bytes.resize(size);
        // A short read is thrown away whole, so the parser does not see a table padded with zeros.
        if (!archive.ReadFile(file, bytes.data(), size, &got) || got != size) bytes.clear();
    }
    archive.CloseFile(file);
    return bytes;
}

// Every selection first forgets the previous one (the caller stopped its cue).
void ResetSelection(AtomExPlayerRecord* player) {
    player->status = kAtomExStatusStop;
    // Set here as well as on start, so a player does not report the time of its previous sound.
    player->startTime = GetActiveTimeMs();
    player->XactIndex = kXactNoCue;
    player->Cue = nullptr;
    player->acb = nullptr;
    player->bank = kXactBankBgm;
}

}  // namespace

const AtomExCueTables& AtomExTables() {
    return gTables;
}

AtomExPlayerRecord* AtomExPlayers() {
    return gPlayers;
}

void MD_tbxAtomEx_Initialize() {
    Enter("MD_tbxAtomEx_Initialize");
    // The core is made once; calling this again only reloads the tables.
    if (XactCoreInstance() == nullptr) {
        XactCoreSetInstance(new XactCore);  // lives as long as the process
        XactCoreInstance()->Init();
    }
    MD_tbxAtomEx_LoadTables();
}

void MD_tbxAtomEx_LoadTables() {
    Enter("MD_tbxAtomEx_LoadTables");
    // Cleared first, so a missing archive leaves empty tables and not the previous ones.
    gTables = {};
    CPackArchiveHandle archive;
    if (!archive.Open(kTableArchive)) return;

    const std::vector<uint8_t> index = ReadTableFile(archive, "SeHashIndex.dat");
    const std::vector<uint8_t> list = ReadTableFile(archive, "SeHashList.dat");
    const std::vector<uint8_t> names = ReadTableFile(archive, "WavNameList.dat");
    archive.Close();
    gTables = AtomExParseTables(index, list, names);
}

AtomExCueTables AtomExParseTables(const std::vector<uint8_t>& index,
                                  const std::vector<uint8_t>& list,
                                  const std::vector<uint8_t>& names) {
    AtomExCueTables tables;
    ByteReader indexIn(index.data(), index.size());
    for (size_t i = 0; i < index.size() / 2; ++i) tables.hashIndex.push_back(indexIn.u16());

    ByteReader listIn(list.data(), list.size());
    // The division drops an incomplete record at the end: 40 bytes give two records and 4 bytes
    // are ignored.
    for (size_t i = 0; i < list.size() / kHashRecordSize; ++i) {
        AtomExCueTables::HashRecord record{};
        listIn.bytes(record.digest, kMd5DigestSize);
        record.index = listIn.u16();
        tables.hashList.push_back(record);
    }

    ByteReader namesIn(names.data(), names.size());
    for (size_t i = 0; i < names.size() / kNameEntrySize; ++i)
        tables.names.emplace_back(namesIn.fixedString(kNameEntrySize));
    return tables;
}

void MD_tbxAtomEx_DoWork() {
    if (XactCore* core = XactCoreInstance()) core->DoWork();
}

int32_t MD_tbxAtomExAcb_CalculateWorkSizeForLoadAcbData(const void*, const void*) {
    Enter("MD_tbxAtomExAcb_CalculateWorkSizeForLoadAcbData");
    // Loading allocates its own handle and ignores the work area, so a token size is enough.
    return 1;
}

AtomExAcbHandle* MD_tbxAtomExAcb_LoadAcbData(const void* image, int32_t size, const void* binder,
                                             const char* waveBankName, void* work,
                                             int32_t workSize) {
    (void)binder, (void)waveBankName, (void)work, (void)workSize;
    Enter("MD_tbxAtomExAcb_LoadAcbData");
    auto* acb = new AtomExAcbHandle{};
    static const uint8_t kEmpty = 0;
    const bool whole = image != nullptr && size > 0;
    // A null image or a size of 0 or less is digested as zero bytes, with kEmpty there to supply a
    // valid pointer.
    Md5Digest(whole ? image : &kEmpty, whole ? static_cast<size_t>(size) : 0, acb->digest);
    // Stays -1 when no record matches. The caller still gets a handle, and the cue selections test
    // the index before using it.
    acb->index = -1;
    for (const AtomExCueTables::HashRecord& record : gTables.hashList) {
        // The first match wins if the list holds a digest twice.
        if (std::memcmp(record.digest, acb->digest, kMd5DigestSize) == 0) {
            acb->index = record.index;
            break;
        }
    }
    DebugPrint(acb->index < 0 ? "Not Found Acb Hash :%s\r\n" : "Found! Acb Hash :%s\r\n",
               DigestText(acb->digest).c_str());
    return acb;
}

void MD_tbxAtomExAcb_Release(AtomExAcbHandle* acb) {
    Enter("MD_tbxAtomExAcb_Release");
    if (acb == nullptr) return;
    XactCore* core = XactCoreInstance();
    for (AtomExPlayerRecord& player : gPlayers) {
        if (player.inUse == 0 || player.acb != acb) continue;
        // Idle players lose the handle too, so none keeps a pointer to freed memory.
        player.acb = nullptr;
        if (core != nullptr && player.status != kAtomExStatusStop) core->Stop(&player, 1);
    }
    delete acb;
}

int32_t MD_tbxAtomExPlayer_CalculateWorkSize(const void*) {
    Enter("MD_tbxAtomExPlayer_CalculateWorkSize");
    // Players come from gPlayers, so the caller's work area is not used.
    return 1;
}

AtomExPlayerRecord* MD_tbxAtomExPlayer_Create(const void*, void*, int32_t) {
    Enter("MD_tbxAtomExPlayer_Create");
    for (AtomExPlayerRecord& player : gPlayers) {
        if (player.inUse != 0) continue;
        // Wipes what the slot held before. This clears inUse too, so the flag is set afterwards,
        // and XactIndex needs its no-cue value put back. Null is returned when every slot is
        // taken.
        player = {};
        player.inUse = 1;
        player.XactIndex = kXactNoCue;
        return &player;
    }
    return nullptr;
}

void MD_tbxAtomExPlayer_SetCueId(AtomExPlayerRecord* player, AtomExAcbHandle* acb, int32_t cueId) {
    Enter("MD_tbxAtomExPlayer_SetCueId");
    XactCore* core = XactCoreInstance();
    // A null argument or a missing core leaves the old selection in place; a failure after the
    // reset below leaves the player without a cue.
    if (player == nullptr || acb == nullptr || core == nullptr) return;
    ResetSelection(player);
    const std::string digest = DigestText(acb->digest);
    if (acb->index < 0) {
        DebugPrint("SOUND: ERROR!! (ID:%d) (HASH:%s)\r\n", cueId, digest.c_str());
        return;
    }
    // Index 120 with cue 3 picks name 123. The sum is made in 64 bits because a large cue id could
    // overflow 32 before the range test.
    const int64_t entry = int64_t{acb->index} + cueId;
    if (cueId < 0 || entry >= static_cast<int64_t>(gTables.names.size())) return;
    const std::string& name = gTables.names[static_cast<size_t>(entry)];
    DebugPrint("SOUND: %s(ID:%d) (HASH:%s)\r\n", name.c_str(), cueId, digest.c_str());
    core->SetCueByName(player, name.c_str());
    // Ties the player to the acb, so that MD_tbxAtomExAcb_Release can find and stop it before the
    // handle is freed.
    player->acb = acb;
}

void MD_tbxAtomExPlayer_SetCueId(AtomExPlayerRecord* player, AtomExAcbHandle* acb, int32_t cueId,
                                 int32_t instance) {
    Enter("MD_tbxAtomExPlayer_SetCueId");
    XactCore* core = XactCoreInstance();
    if (player == nullptr || acb == nullptr || core == nullptr) return;
    ResetSelection(player);
    // The index only shows that the acb is known; here the core gets the cue id and instance
    // number directly, without the name list.
    if (acb->index < 0) return;
    DebugPrint("SOUND:(ID:%d)(inst_no:%d)\r\n", cueId, instance);
    core->SetFile(player, cueId, instance);
    player->acb = acb;
}

void MD_tbxAtomExPlayer_SetFile(AtomExPlayerRecord* player, const void* binder, const char* path) {
    Enter("MD_tbxAtomExPlayer_SetFile");
    XactCore* core = XactCoreInstance();
    if (player == nullptr || path == nullptr || core == nullptr) return;
    ResetSelection(player);
    DebugPrint("%s\r\n", path);
    // No acb is recorded for a player that takes its sound from a path.
    core->SetFile(player, binder, path);
}

int32_t MD_tbxAtomExPlayer_Start(AtomExPlayerRecord* player) {
    Enter("MD_tbxAtomExPlayer_Start");
    XactCore* core = XactCoreInstance();
    if (player == nullptr || core == nullptr) return 0;
    core->Play(player);
    // Taken after Play, so the time counts from the start and not from the selection. The result
    // is 0 whether or not anything was played.
    player->startTime = GetActiveTimeMs();
    return 0;
}

void MD_tbxAtomExPlayer_Stop(AtomExPlayerRecord* player) {
    Enter("MD_tbxAtomExPlayer_Stop");
    if (XactCore* core = XactCoreInstance()) core->Stop(player, 1);
}

int32_t MD_tbxAtomExPlayer_GetStatus(AtomExPlayerRecord* player) {
    Enter("MD_tbxAtomExPlayer_GetStatus");
    if (player == nullptr) return kAtomExStatusStop;
    XactCore* core = XactCoreInstance();
    // Without a core the status kept in the record is the answer.
    return core != nullptr ? core->GetCueState(player) : player->status;
}

uint32_t MD_tbxAtomExPlayer_GetTime(AtomExPlayerRecord* player) {
    Enter("MD_tbxAtomExPlayer_GetTime");
    // Counts from the last selection or start. A player that was only created has start time 0 and
    // gets the whole active time.
    return player != nullptr ? GetActiveTimeMs() - player->startTime : 0;
}

void MD_tbxAtomExPlayer_UpdateVolume(AtomExPlayerRecord* player) {
    Enter("MD_tbxAtomExPlayer_UpdateVolume");
    if (XactCore* core = XactCoreInstance()) core->SetVolume(player);
}
