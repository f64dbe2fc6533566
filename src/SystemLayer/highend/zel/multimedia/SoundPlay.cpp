// The sound play API: the rules by which each group gives up a handle or stores a
// request, the starts of a handle, and the 256 sound instances.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "SystemLayer/highend/loader/FileService.h"
#include "SystemLayer/highend/zel/LibAmas.h"
#include "SystemLayer/highend/zel/multimedia/Multimedia.h"
#include "SystemLayer/highend/zel/multimedia/MultimediaInternal.h"
#include "platform/base/DebugPrint.h"
#include "platform/base/TextConvert.h"

namespace {

// The allocation kinds are used differently here: a kAllocAddress result is cast straight to a
// pointer, while kAllocHandle and kAllocHandleHigh results go through Lock before their memory is
// touched.
constexpr uint32_t kAllocAddress = 26;
constexpr uint32_t kAllocHandle = 1;
constexpr uint32_t kAllocHandleHigh = 9;
constexpr int32_t kAcfPriority = 2;
constexpr int32_t kRawRate = 48000;

// May be null, so entry points test it before they reach for handles or slots; helpers such as
// FirstFreeSe, TakeBgmHandle and EmptySlot rely on their caller having done so.
mm_core_con* Core() {
    return mmGetCore();
}
const MmSoundInterface* Players() {
    return mmSoundPlayers();
}

// The length of the character at text (a UTF-8 sequence, a code-page-932 pair, or one byte).
size_t CharacterLength(const unsigned char* text) {
    const unsigned char c = text[0];
    // Bytes 0x80 to 0xC1 cannot open a UTF-8 sequence, so they get 0 and fall through to the
    // code-page test. For example E3 81 82 gives 3 here, while 82 A0 gives 0 here and then 2 as a
    // pair.
    size_t length = c < 0x80 ? 1 : c >= 0xF0 && c < 0xF5 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 ? 2 : 0;
    if (length > 1 && c < 0xF5) {
        // A terminator fails the continuation test, and a length of 0 also ends the loop, so a
        // sequence cut short by the end of the string is not read beyond that end.
        for (size_t i = 1; i < length; ++i)
            if ((text[i] & 0xC0) != 0x80) length = 0;
    }
    if (length >= 1 && (length > 1 || c < 0x80)) return length;
    // A lead byte directly before the terminator counts as a single byte; taking two would step
    // over the end of the string.
    if (IsCp932LeadByte(c) && text[1] != 0) return 2;
    return 1;
}

// True when a loose-file path stays below the data folder: relative, no "..".
bool ConfinedPath(const char* path) {
    if (path[0] == '/' || path[0] == '\\') return false;
    // Whole components are compared, split at either kind of slash, so "a..b" passes while
    // "a/../b" is refused at its second component. Doubled slashes give an empty component and do
    // no harm.
    for (const char* p = path; *p != 0;) {
        const size_t part = std::strcspn(p, "/\\");
        if (part == 2 && p[0] == '.' && p[1] == '.') return false;
        p += part;
        if (*p != 0) ++p;
    }
    return true;
}

// The common steps of every start: the player waits paused at volume 0 until the
// update sees it playing.
void BeginHandle(mmHandle* h, float startVolume, float targetVolume, int32_t hold) {
    h->soundPlayer->pauseFlag = 1;
    Players()->pause(h->soundPlayer, 1);
    h->soundPlayer->volume = 0.0f;
    h->state = hold != 0 ? kMmStateHeld : kMmStateStartPending;
    h->keep = hold != 0 ? 1 : 0;
    h->currentVolume = mmVolumeOrSilence(startVolume);
    h->targetVolume = mmVolumeOrSilence(targetVolume);
    h->active = 1;
}

// A handle that is active or still has a source is refused, so a caller that wants to reuse a busy
// one has to release it first.
bool Startable(const mmHandle* h) {
    return h != nullptr && h->soundPlayer != nullptr && h->active == 0 && h->source == 0;
}

mmSEHandle* FirstFreeSe() {
    // The active flag is tested besides source because an effect started from an mmMemoryAcbWork
    // plays with source 0 and would otherwise look free.
    for (mmSEHandle& se : Core()->se)
        if (se.head.keep == 0 && se.head.source == 0 && se.head.active == 0) return &se;
    return nullptr;
}

// The active, unkept effect of the smallest priority, when that priority is below limit.
mmSEHandle* LowestSeBelow(int32_t limit) {
    mmSEHandle* lowest = nullptr;
    int32_t best = kMmSePriorityCeiling;
    for (mmSEHandle& se : Core()->se) {
        if (se.head.active != 0 && se.head.keep == 0 && se.priority < best) {
            best = se.priority;
            lowest = &se;
        }
    }
    return lowest != nullptr && lowest->priority < limit ? lowest : nullptr;
}

// Holds one request per handle, so a later one overwrites an earlier one that has not been
// replayed. Only the number or the id and path is kept, according to byNumber. The path is copied
// so that the caller's string need not outlive the call; fields particular to music or voice are
// filled in by the caller.
void StoreRequest(mmStoredRequest* r, bool byNumber, int32_t sndNo, int32_t id, const char* path,
                  float startVolume, float targetVolume, int32_t flagWord, int32_t hold) {
    r->pending = 1;
    r->byNumber = byNumber ? 1 : 0;
    r->sndNo = byNumber ? sndNo : 0;
    r->archiveId = byNumber ? 0 : id;
    mmCopyPath(r->path, sizeof r->path, byNumber || path == nullptr ? "" : path);
    r->startVolume = startVolume;
    r->targetVolume = targetVolume;
    r->flagWord = flagWord;
    r->hold = hold;
}

// The BGM handle a request may have: a free one (played on at once, *stored
// false), else one fading out, else an effect, whose request is then stored.
mmBGMHandle* TakeBgmHandle(bool* stored) {
    *stored = false;
    for (mmBGMHandle& b : Core()->bgm)
        if (b.head.keep == 0 && b.head.source == 0) return &b;
    // The first match wins, and the effect pass has a say only when no fading handle was found.
    // Music that is unkept but neither fading nor an effect is not interrupted, so with nothing
    // else to take the result is null.
    mmBGMHandle* taken = nullptr;
    for (mmBGMHandle& b : Core()->bgm)
        if (!taken && b.head.keep == 0 && b.head.source != 0 && b.head.state == kMmStateFadingOut)
            taken = &b;
    for (mmBGMHandle& b : Core()->bgm)
        if (!taken && b.head.keep == 0 && b.head.source != 0 && b.effect != 0) taken = &b;
    if (taken != nullptr) {
        // The play functions refuse a handle that has a source, so the new sound cannot start on
        // this one yet. Stopping the player lets the old sound go, and the request waits in the
        // handle meanwhile.
        Players()->stopRelease(taken->head.soundPlayer);
        *stored = true;
    }
    return taken;
}

// Shared by the number and path forms. Music started by number plays cue 0 of sound instance
// sndNo; music started by path is streamed from archive id.
mmHandle* PlayBgm(bool byNumber, int32_t sndNo, int32_t id, const char* path, int32_t effect,
                  float startVolume, float targetVolume, int32_t flagWord, int32_t hold,
                  int32_t channelMode) {
    if (Core() == nullptr) return nullptr;
    bool stored = false;
    mmBGMHandle* bgm = TakeBgmHandle(&stored);
    if (bgm == nullptr) {
        if (byNumber)
            DebugPrint("mmPlayBGM_Detailed( snd_no(%d) effect(%d) ) Can't Get FreeHandle\n", sndNo, effect);
        else
            DebugPrint("mmPlayBGM_Detailed( id(%d) path(%s) ) Can't Get FreeHandle\n", id, path);
        return nullptr;
    }
    // The caller gets the handle although it still belongs to the old sound; the new one begins
    // only when the stored request is replayed.
    if (stored) {
        StoreRequest(&bgm->request, byNumber, sndNo, id, path, startVolume, targetVolume, flagWord, hold);
        bgm->request.effect = effect;
        bgm->request.channelMode = channelMode;
        return &bgm->head;
    }
    bgm->effect = effect;
    // Drops a request left over from earlier use, so that it cannot be replayed after the sound
    // started here.
    bgm->request.pending = 0;
    if (byNumber)
        mmHandlePlayMemory(&bgm->head, sndNo, 0, startVolume, targetVolume, flagWord, hold, channelMode);
    else
        mmHandlePlayStream(&bgm->head, kMmStreamInArchive, id, path, startVolume, targetVolume,
                           flagWord, hold, channelMode);
    return &bgm->head;
}

// A channel of 0 or more names one fixed voice handle; a negative channel takes the first free,
// unkept one. Channels past the last handle are refused.
mmHandle* PlayVoice(bool byNumber, int32_t sndNo, int32_t id, const char* path, float startVolume,
                    float targetVolume, int32_t flagWord, int32_t hold, int32_t channel,
                    int32_t lead, int32_t channelMode) {
    if (Core() == nullptr || channel >= kMmVoiceHandleCount) return nullptr;
    mmVOICEHandle* voice = nullptr;
    if (channel >= 0) {
        voice = &Core()->voice[channel];
        // A named channel is taken over even when its handle is kept, since keep is not tested
        // here. Its player is stopped and the new line is stored in the same handle.
        if (voice->head.source != 0) {
            Players()->stopRelease(voice->head.soundPlayer);
            StoreRequest(&voice->request, byNumber, sndNo, id, path, startVolume, targetVolume,
                         flagWord, hold);
            voice->request.channel = channel;
            // The lead travels with the request and reaches voice->lead only when the replay comes
            // back through this function, so the line being stopped keeps its own value.
            voice->request.lead = lead;
            voice->request.channelMode = channelMode;
            return &voice->head;
        }
    } else {
        // Without a named channel nothing is interrupted: if all voices are busy or kept, the
        // request is dropped and null returned.
        for (mmVOICEHandle& v : Core()->voice)
            if (!voice && v.head.keep == 0 && v.head.source == 0) voice = &v;
        if (voice == nullptr) {
            if (byNumber)
                DebugPrint("mmPlayVOICE_Detailed( snd_no(%d) ) Can't Get FreeHandle\n", sndNo);
            else
                DebugPrint("mmPlayVOICE_Detailed( id(%d) path(%s) ) Can't Get FreeHandle\n", id, path);
            return nullptr;
        }
    }
    voice->request.pending = 0;
    voice->lead = lead;
    if (byNumber)
        mmHandlePlayMemory(&voice->head, sndNo, 0, startVolume, targetVolume, flagWord, hold, channelMode);
    else
        mmHandlePlayStream(&voice->head, kMmStreamInArchive, id, path, startVolume, targetVolume,
                           flagWord, hold, channelMode);
    return &voice->head;
}

// The number, cue and priority recorded here are what later searches go by: mmGetEffectHandle
// compares number and cue to find a repeat, and LowestSeBelow compares priorities to find a
// victim.
void PlaySeOn(mmSEHandle* se, int32_t sndNo, int32_t cueId, int32_t priority, int32_t repeatCount,
              float startVolume, float targetVolume, int32_t hold, int32_t channelMode) {
    se->soundNumber = sndNo;
    se->cueId = cueId;
    se->priority = priority;
    se->repeatCount = repeatCount;
    mmHandlePlayMemory(&se->head, sndNo, cueId, startVolume, targetVolume, 0, hold, channelMode);
}

mmSEHandle* SeOf(mmHandle* h) {
    return reinterpret_cast<mmSEHandle*>(h);  // the head is the first member
}

// Frees what a slot holds and empties it (its handles released first).
void EmptySlot(int32_t n) {
    mm_core_con* core = Core();
    mmSoundInstance& slot = core->instances[n];
    // Handles started from this slot carry its data value as their source, which is how they are
    // found. The search has to come before the block is freed, or they would go on playing from
    // memory that is gone.
    if (slot.data != 0) {
        for (mmSEHandle& se : core->se)
            if (se.head.source == slot.data) mmHandleRelease(&se.head);
        for (mmVOICEHandle& v : core->voice)
            if (v.head.source == slot.data) mmHandleRelease(&v.head);
        for (mmBGMHandle& b : core->bgm)
            if (b.head.source == slot.data) mmHandleRelease(&b.head);
        core->heapB->Free(slot.data);
    }
    if (slot.acb != nullptr) Players()->releaseAcb(slot.acb);
    if (slot.work != 0) core->heapB->Free(slot.work);
    // With the fields zeroed a second call finds nothing to free. The load word is not touched
    // here; callers deal with it before they empty the slot.
    slot.data = 0;
    slot.work = 0;
    slot.acb = nullptr;
    slot.fileType = 0;
}

// A completion is still the slot's when the slot's load word names its request; a
// slot released or reloaded meanwhile is left alone.
bool StillTheSlotsLoad(int32_t n, FsoLoadRequest* request) {
    return Core() != nullptr && n >= 0 && n < kMmSoundInstanceCount &&
           Core()->instances[n].loadRequest == reinterpret_cast<uintptr_t>(request);
}

// Completion of a loaded file other than a cue sheet: the allocation becomes the slot's data.
uint32_t InstFileDone(void* buffer, FsoLoadRequest* request) {
    const int32_t n = fsoGetLoadParam(request, 0);
    const uintptr_t allocation = fsoGetLoadUserData(request, 0);
    CLibAmasNamed* heap = mmGetHeapB();
    // A null buffer is treated as a failed load. In that case, or when the slot has moved on, the
    // allocation has no owner but this function and is freed here.
    if (buffer == nullptr || !StillTheSlotsLoad(n, request)) {
        if (heap != nullptr) heap->Free(allocation);
        return 1;
    }
    mmSoundInstance& slot = Core()->instances[n];
    slot.loadRequest = 0;
    // The old contents go only now that the new file is in. The new data and type have to be
    // written afterwards, because EmptySlot clears both fields.
    EmptySlot(n);
    slot.data = allocation;
    slot.fileType = fsoGetLoadParam(request, 3);
    // Matches the Lock in mmInstFile that gave the loader its address; mmHandlePlayMemory locks
    // the block again when raw audio is played.
    heap->Unlock(allocation);
    return 1;
}

// Completion of a loaded cue sheet: it becomes the slot's cue sheet, its buffer freed.
uint32_t InstFileAcbDone(void* buffer, FsoLoadRequest* request) {
    const int32_t n = fsoGetLoadParam(request, 0);
    if (buffer == nullptr || !StillTheSlotsLoad(n, request)) {
        // The buffer came from malloc, not from the heap, and its address was also saved as user
        // data, so it can be freed even when the load reports null.
        std::free(buffer != nullptr ? buffer : reinterpret_cast<void*>(fsoGetLoadUserData(request, 0)));
        return 1;
    }
    // mmInstMemoryACB below releases the slot first, and that aborts whatever request the load
    // word names. Clearing the word keeps it from aborting the very request whose completion is
    // running.
    Core()->instances[n].loadRequest = 0;
    char full[kFsoPathSize + 2];
    fsoGetLoadPath(request, full, sizeof full);
    char path[kMmPathSize];
    mmCopyPath(path, sizeof path, full);
    // The wave bank's name is built from the sheet's path without its extension: "sound/bgm.acb"
    // becomes "sound/bgm" and then "sound/bgm_streamfiles.awb". A path of just ".acb" leaves
    // nothing and is refused.
    char* dot = std::strrchr(path, '.');
    if (dot != nullptr) *dot = 0;
    if (path[0] == 0) {
        DebugPrint("mmInstFileAcbCB [ filepath invalid path=%s] Error!\n", path);
        std::free(buffer);
        return 1;
    }
    // The suffix adds 16 characters, so the 32 spare bytes hold it and the terminator even after
    // the longest path.
    char waveBank[kMmPathSize + 32];
    std::snprintf(waveBank, sizeof waveBank, "%s_streamfiles.awb", path);
    const auto size = static_cast<int32_t>(fsoGetLoadParam(request, 2));
    // The image is copied into the slot's own block, so the buffer can be freed below whether or
    // not this succeeds. The binder is that of the archive the sheet came from.
    mmInstMemoryACB(n, buffer, size, fsoGetArchiveBinder(fsoGetLoadParam(request, 1)), waveBank);
    if (AtomExAcbHandle* acb = Core()->instances[n].acb) acb->index = 0;
    std::free(buffer);
    return 1;
}

uint32_t AcfDone(void* buffer, FsoLoadRequest* request) {
    // Nothing reads the project settings; the buffer is let go as soon as it is in.
    std::free(buffer != nullptr ? buffer : reinterpret_cast<void*>(fsoGetLoadUserData(request, 0)));
    return 1;
}

}  // namespace

// Cuts only between characters, so a path that is too long does not end in half a multi-byte
// character. With size 4, "ab" followed by a three-byte character gives "ab", since 2 + 3 exceeds
// the 3 usable bytes. Null text gives an empty string, and a size of 0 writes nothing. The two
// buffers must not overlap, as the bytes go through memcpy.
void mmCopyPath(char* out, size_t size, const char* text) {
    if (size == 0) return;
    size_t at = 0;
    const auto* in = reinterpret_cast<const unsigned char*>(text != nullptr ? text : "");
    while (in[at] != 0) {
        const size_t length = CharacterLength(in + at);
        if (at + length > size - 1) break;
        at += length;
    }
    std::memcpy(out, in, at);
    out[at] = 0;
}

// Goes by the text after the last dot, whatever its case. A null path, a missing dot or an empty
// extension gives kMmFileOther.
int32_t mmGetFileType(const char* path) {
    if (path == nullptr) return kMmFileOther;
    const char* dot = std::strrchr(path, '.');
    if (dot == nullptr || dot[1] == 0) return kMmFileOther;
    const char* ext = dot + 1;
    auto is = [ext](const char* name) {
        size_t i = 0;
        // The names passed in must be lower case, as only the path's side is folded. A shorter
        // extension stops at its terminator, and a longer one such as "acbx" fails the final test.
        for (; name[i] != 0; ++i)
            if (std::tolower(static_cast<unsigned char>(ext[i])) != name[i]) return false;
        return ext[i] == 0;
    };
    if (is("acb")) return kMmFileAcb;
    if (is("awb")) return kMmFileAwb;
    if (is("adx")) return kMmFileAdx;
    if (is("usm")) return kMmFileUsm;
    if (!is("hca")) return kMmFileOther;
    const char* slash = std::strrchr(path, '/');
    const char* base = slash != nullptr && slash < dot ? slash + 1 : path;
    // The two letters before the dot must belong to the file name itself: "voice_mx.hca" and
    // "mx.hca" count as kMmFileHcaMx, while "x.hca" has only one letter there and stays
    // kMmFileHca.
    if (dot - base >= 2 && std::tolower(static_cast<unsigned char>(dot[-2])) == 'm' &&
        std::tolower(static_cast<unsigned char>(dot[-1])) == 'x')
        return kMmFileHcaMx;
    return kMmFileHca;
}

// Type 0, the value of an emptied slot, is classed with cue sheets. The raw audio test is a range,
// so it depends on the order of the constants from kMmFileAdx to kMmFileHcaMx.
int32_t mmFileTypeClass(int32_t fileType) {
    if (fileType == 0 || fileType == kMmFileAcb) return kMmClassCueSheet;
    if (fileType >= kMmFileAdx && fileType <= kMmFileHcaMx) return kMmClassRawAudio;
    return kMmClassOther;
}

void mmLowSoundPlayMemoryAcb(AtomExPlayerRecord* player, AtomExAcbHandle* acb, int32_t cueId,
                             int32_t instance) {
    if (acb == nullptr) {
        DebugPrint("mmLowSound_PlayMemoryACB hAcb is NULL!\n");
        return;
    }
    Players()->setCueIdInstance(player, acb, cueId, instance);
    Players()->start(player);
}

void mmLowSoundPlayMemoryAcbWork(AtomExPlayerRecord* player, AtomExAcbHandle* acb, int32_t cueId) {
    if (acb == nullptr) {
        DebugPrint("mmLowSound_PlayMemoryACB hAcb is NULL!\n");
        return;
    }
    Players()->setCueId(player, acb, cueId);
    Players()->start(player);
}

void mmLowSoundPlayStream(AtomExPlayerRecord* player, int32_t streamTarget, int32_t id,
                          const char* path, int32_t fileType, int32_t channelMode) {
    (void)fileType, (void)channelMode;
    if (streamTarget == kMmStreamInArchive) {
        // The id picks the binder in which the path is looked up. A loose file has no binder and
        // must pass ConfinedPath first.
        Players()->setFile(player, fsoGetArchiveBinder(id), path);
    } else if (streamTarget == kMmStreamLooseFile && ConfinedPath(path)) {
        Players()->setFile(player, nullptr, path);
    } else {
        DebugPrint("mmLowSound_PlayStream Invalid StreamingTarget\n");
    }
    Players()->start(player);
}

void mmLowSoundPlayData(AtomExPlayerRecord* player, const void* data, size_t size,
                        int32_t fileType, int32_t channelMode) {
    // The format (file type), channels (1 or 2 by the channel mode) and the rate
    // go to format settings that change nothing: no cue is selected, so it is silent.
    (void)data, (void)size, (void)fileType, (void)channelMode, (void)kRawRate;
    Players()->start(player);
}

// Starts a handle from a loaded sound instance. An unsuitable handle, a bad number or a slot
// without data, such as one whose file is still loading, is refused before BeginHandle, so the
// handle stays as it was.
bool mmHandlePlayMemory(mmHandle* h, int32_t instance, int32_t cueId, float startVolume,
                        float targetVolume, int32_t flagWord, int32_t hold, int32_t channelMode) {
    (void)flagWord;
    if (Core() == nullptr || !Startable(h) || instance < 0 || instance >= kMmSoundInstanceCount)
        return false;
    const mmSoundInstance& slot = Core()->instances[instance];
    if (slot.data == 0) return false;
    BeginHandle(h, startVolume, targetVolume, hold);
    h->sourceKind = kMmSourceMemory;
    h->streamTarget = kMmStreamMemory;
    h->archiveId = -1;
    // This value marks the handle as busy and is also what EmptySlot looks for when the slot is
    // released or reloaded.
    h->source = slot.data;
    h->fileType = slot.fileType;
    h->acb = slot.acb;
    h->channelMode = channelMode;
    h->cueId = cueId;
    h->instance = instance;
    switch (mmFileTypeClass(slot.fileType)) {
        case kMmClassCueSheet:
            mmLowSoundPlayMemoryAcb(h->soundPlayer, h->acb, cueId, instance);
            return true;
        case kMmClassRawAudio: {
            void* data = Core()->heapB->Lock(slot.data);
            mmLowSoundPlayData(h->soundPlayer, data, Core()->heapB->GetBlockSize(slot.data),
                               slot.fileType, channelMode);
            return true;
        }
        default:
            DebugPrint("mmHandlePlayMemory [Invalid Format] Error!\n");
            return false;
    }
}

// Starts a handle from a bank the caller owns. The handle takes the bank's cue sheet pointer, and
// mmReleaseMemoryACB does not look for handles that use it, so the bank has to outlive the sound.
bool mmHandlePlayMemory(mmHandle* h, mmMemoryAcbWork* work, int32_t cueId, float startVolume,
                        float targetVolume, int32_t flagWord, int32_t hold, int32_t channelMode) {
    (void)flagWord;
    if (work == nullptr) {
        DebugPrint("mmHandlePlayMemory work == NULL Error\n");
        return false;
    }
    if (work->image == nullptr || work->work == nullptr || work->acb == nullptr) {
        DebugPrint("mmHandlePlayMemory no initialize Error\n");
        return false;
    }
    if (Core() == nullptr || !Startable(h)) return false;
    BeginHandle(h, startVolume, targetVolume, hold);
    h->sourceKind = kMmSourceMemory;
    h->streamTarget = kMmStreamMemory;
    h->archiveId = -1;
    // No slot stands behind this sound, so source stays 0. Only the active flag shows that the
    // handle is in use, and the replay search in mmGetEffectHandle passes it over.
    h->source = 0;
    // The bank's ready word doubles as the file type, so it must be a value that mmFileTypeClass
    // takes for a cue sheet.
    h->fileType = work->ready;
    h->acb = work->acb;
    h->channelMode = channelMode;
    h->cueId = cueId;
    if (mmFileTypeClass(h->fileType) != kMmClassCueSheet) {
        DebugPrint("mmHandlePlayMemory [Invalid Format] Error!\n");
        return false;
    }
    mmLowSoundPlayMemoryAcbWork(h->soundPlayer, h->acb, cueId);
    return true;
}

bool mmHandlePlayStream(mmHandle* h, int32_t streamTarget, int32_t id, const char* path,
                        float startVolume, float targetVolume, int32_t flagWord, int32_t hold,
                        int32_t channelMode) {
    (void)flagWord;
    if (Core() == nullptr || !Startable(h) || path == nullptr) return false;
    // The path copy lives as long as the handle plays it.
    char copy[kMmPathSize];
    mmCopyPath(copy, sizeof copy, path);
    const size_t length = std::strlen(copy) + 1;
    // Allocation and locking come before BeginHandle, so running out of memory leaves the handle
    // untouched and still free.
    const uintptr_t work = Core()->heapA->AllocNamed(kAllocHandleHigh, length, "mmHandleSoundPlayWork");
    void* at = work != 0 ? Core()->heapA->Lock(work) : nullptr;
    if (at == nullptr) {
        if (work != 0) Core()->heapA->Free(work);
        return false;
    }
    std::memcpy(at, copy, length);
    BeginHandle(h, startVolume, targetVolume, hold);
    // The source is the address of the copied path, which also marks the handle as busy, while
    // work keeps the allocation that the address belongs to.
    h->source = reinterpret_cast<uintptr_t>(at);
    h->work = work;
    h->sourceKind = kMmSourceStream;
    h->streamTarget = streamTarget;
    h->archiveId = id;
    h->channelMode = channelMode;
    h->fileType = mmGetFileType(copy);
    h->cueId = 0;
    h->acb = nullptr;
    mmLowSoundPlayStream(h->soundPlayer, streamTarget, id, static_cast<const char*>(at), h->fileType,
                         channelMode);
    return true;
}

// Tries a free handle, then a replay of the same cue, then the eviction of a lower priority. Null
// therefore has two meanings: the sound was replayed on a handle already playing it, or nothing
// could be had. As the replay comes second, the same cue can sound several times at once while
// free handles remain.
mmHandle* mmGetEffectHandle(int32_t sndNo, int32_t cueId, int32_t priNo) {
    if (Core() == nullptr) return nullptr;
    if (mmSEHandle* se = FirstFreeSe()) return &se->head;
    // A negative number, as mmPlaySEMemory passes, skips the replay, since such sounds have no
    // instance number to compare.
    if (sndNo >= 0) {
        for (mmSEHandle& se : Core()->se) {
            if (se.head.active != 0 && se.head.source != 0 && se.head.sourceKind == kMmSourceMemory &&
                se.head.keep == 0 && se.soundNumber == sndNo && se.cueId == cueId) {
                mmHandleReplay(&se.head);
                return nullptr;
            }
        }
    }
    if (mmSEHandle* se = LowestSeBelow(priNo)) {
        // Released before it is returned, because a start is refused on a handle that is still
        // active.
        mmHandleRelease(&se->head);
        return &se->head;
    }
    DebugPrint("mmGetEffectHandle( snd_no(%d) , cue_id(%d) , pri_no(%d) ) Can't Get FreeHandle\n",
               sndNo, cueId, priNo);
    return nullptr;
}

mmHandle* mmPlaySE(int32_t sndNo, int32_t cueId, int32_t repeatCount, int32_t priNo) {
    mmHandle* h = mmGetEffectHandle(sndNo, cueId, priNo);
    if (h != nullptr) PlaySeOn(SeOf(h), sndNo, cueId, priNo, repeatCount, 1.0f, 1.0f, 0, 0);
    return h;
}

mmHandle* mmPlaySEMemory(mmMemoryAcbWork* work, int32_t cueId, int32_t repeatCount, int32_t priNo) {
    mmHandle* h = mmGetEffectHandle(-1, cueId, priNo);
    if (h == nullptr) return nullptr;
    mmSEHandle* se = SeOf(h);
    // Recorded as -1 so that a later request for a numbered instance cannot match this effect and
    // replay it by mistake.
    se->soundNumber = -1;
    se->cueId = cueId;
    se->priority = priNo;
    se->repeatCount = repeatCount;
    mmHandlePlayMemory(h, work, cueId, 1.0f, 1.0f, 0, 0, 0);
    return h;
}

// Plays at priority 0 and evicts only effects of negative priority. A cue already playing is not
// replayed; without a handle the call fails.
bool mmGetSystemEffectHandle(int32_t sndNo, int32_t cueId) {
    if (Core() == nullptr) return false;
    mmSEHandle* se = FirstFreeSe();
    if (se == nullptr) {
        se = LowestSeBelow(0);
        if (se != nullptr) mmHandleRelease(&se->head);
    }
    if (se == nullptr) {
        DebugPrint("mmGetSystemEffectHandle( snd_no(%d) , cue_id(%d) , pri_no(%d) ) Can't Get FreeHandle\n",
                   sndNo, cueId, 0);
        return false;
    }
    // Start and target are the same, so the effect has no ramp between two volumes.
    const float volume = mmGetSystemSEVolume();
    se->soundNumber = sndNo;
    se->cueId = cueId;
    se->priority = 0;
    se->repeatCount = 0;
    return mmHandlePlayMemory(&se->head, sndNo, cueId, volume, volume, 0, 0, 0);
}

mmHandle* mmGetSystemEffectHandleEx(int32_t sndNo, int32_t cueId, int32_t priNo, int32_t freeOnly,
                                    float startVolume, float targetVolume, int32_t repeatCount,
                                    int32_t hold, int32_t channelMode) {
    if (Core() == nullptr) return nullptr;
    mmHandle* h = nullptr;
    // Despite its name, a nonzero freeOnly still allows a lower priority to be evicted. What it
    // leaves out is the replay of a matching cue, so null then means that no handle was found.
    if (freeOnly != 0) {
        mmSEHandle* se = FirstFreeSe();
        if (se == nullptr) {
            se = LowestSeBelow(priNo);
            if (se != nullptr) mmHandleRelease(&se->head);
        }
        if (se == nullptr) {
            DebugPrint("mmGetSystemEffectHandle( snd_no(%d) , cue_id(%d) , pri_no(%d) ) Can't Get FreeHandle\n",
                       sndNo, cueId, priNo);
            return nullptr;
        }
        h = &se->head;
    } else {
        h = mmGetEffectHandle(sndNo, cueId, priNo);
        if (h == nullptr) return nullptr;
    }
    PlaySeOn(SeOf(h), sndNo, cueId, priNo, repeatCount, startVolume, targetVolume, hold, channelMode);
    return h;
}

mmHandle* mmPlayBGM(int32_t sndNo, int32_t effect, int32_t channelMode) {
    return mmPlayBGM_Detailed(sndNo, effect, 1.0f, 1.0f, 0, 0, channelMode);
}

mmHandle* mmPlayBGM_Detailed(int32_t sndNo, int32_t effect, float startVolume, float targetVolume,
                             int32_t flagWord, int32_t hold, int32_t channelMode) {
    return PlayBgm(true, sndNo, 0, nullptr, effect, startVolume, targetVolume, flagWord, hold, channelMode);
}

mmHandle* mmPlayBGM_DetailedPath(int32_t id, const char* path, int32_t effect, float startVolume,
                                 float targetVolume, int32_t flagWord, int32_t hold,
                                 int32_t channelMode) {
    // Refused before a handle is looked for, as that search may already stop a sound that is
    // playing.
    if (path == nullptr) return nullptr;
    return PlayBgm(false, 0, id, path, effect, startVolume, targetVolume, flagWord, hold, channelMode);
}

// Goes through the normal search again, so the music may land on a different handle or be stored
// once more.
void mmReplayBgmRequest(mmBGMHandle* bgm) {
    // Works from a copy, and clears pending before playing, because the call below may write a new
    // request into this same handle. Clearing it afterwards would lose that request.
    const mmStoredRequest r = bgm->request;
    bgm->request.pending = 0;
    if (r.byNumber != 0)
        mmPlayBGM_Detailed(r.sndNo, r.effect, r.startVolume, r.targetVolume, r.flagWord, r.hold, r.channelMode);
    else
        mmPlayBGM_DetailedPath(r.archiveId, r.path, r.effect, r.startVolume, r.targetVolume,
                               r.flagWord, r.hold, r.channelMode);
}

mmHandle* mmPlayVOICE(int32_t sndNo, int32_t channel, int32_t lead, int32_t channelMode) {
    return mmPlayVOICE_Detailed(sndNo, 1.0f, 1.0f, 0, 0, channel, lead, channelMode);
}

mmHandle* mmPlayVOICE_Detailed(int32_t sndNo, float startVolume, float targetVolume,
                               int32_t flagWord, int32_t hold, int32_t channel, int32_t lead,
                               int32_t channelMode) {
    return PlayVoice(true, sndNo, 0, nullptr, startVolume, targetVolume, flagWord, hold, channel,
                     lead, channelMode);
}

mmHandle* mmPlayVOICE_DetailedPath(int32_t id, const char* path, float startVolume,
                                   float targetVolume, int32_t flagWord, int32_t hold,
                                   int32_t channel, int32_t lead, int32_t channelMode) {
    if (path == nullptr) return nullptr;
    return PlayVoice(false, 0, id, path, startVolume, targetVolume, flagWord, hold, channel, lead,
                     channelMode);
}

void mmReplayVoiceRequest(mmVOICEHandle* voice) {
    // Copied for the same reason as in mmReplayBgmRequest. Voice requests are stored only for a
    // named channel, so the replay returns to that handle, and is stored again if the handle still
    // has a source.
    const mmStoredRequest r = voice->request;
    voice->request.pending = 0;
    if (r.byNumber != 0)
        mmPlayVOICE_Detailed(r.sndNo, r.startVolume, r.targetVolume, r.flagWord, r.hold, r.channel,
                             r.lead, r.channelMode);
    else
        mmPlayVOICE_DetailedPath(r.archiveId, r.path, r.startVolume, r.targetVolume, r.flagWord,
                                 r.hold, r.channel, r.lead, r.channelMode);
}

void mmStopVOICE(int32_t fade, int32_t channel) {
    if (Core() == nullptr || channel >= kMmVoiceHandleCount) return;
    for (int32_t i = 0; i < kMmVoiceHandleCount; ++i) {
        mmHandle* h = &Core()->voice[i].head;
        // A named channel is stopped even if it is kept; a negative channel means all voices
        // except the kept ones.
        if (channel >= 0 ? i != channel : h->keep != 0) continue;
        if (h->source == 0) continue;
        // A fade only sets the state and a target of 0, leaving the sound playing for now; without
        // one the player is stopped at once.
        if (fade != 0) {
            h->state = kMmStateFadingOut;
            h->targetVolume = 0.0f;
        } else {
            Players()->stopRelease(h->soundPlayer);
        }
    }
}

// False means only that the number is out of range. With no core there is nothing to release, and
// that counts as success.
bool mmReleaseInstance(int32_t n) {
    if (n < 0 || n >= kMmSoundInstanceCount) return false;
    if (Core() == nullptr) return true;
    mmSoundInstance& slot = Core()->instances[n];
    if (slot.loadRequest != 0) {
        // The abort waits while a completion runs; the completion frees its own buffer.
        const uintptr_t request = slot.loadRequest;
        // Zeroed before the abort, so a completion that runs in the meantime fails
        // StillTheSlotsLoad and leaves the slot alone.
        slot.loadRequest = 0;
        fsoLoadAbort(reinterpret_cast<FsoLoadRequest*>(request), 1);
    }
    EmptySlot(n);
    return true;
}

bool mmInstMemoryACB(int32_t n, const void* image, int32_t size, const void* binder,
                     const char* waveBankName) {
    if (n < 0 || n >= kMmSoundInstanceCount || Core() == nullptr) return false;
    // Empties the slot before the image is copied, so the image must not be the slot's own data.
    // It also aborts a file load still under way for this slot.
    mmReleaseInstance(n);
    mmSoundInstance& slot = Core()->instances[n];
    char name[48];
    std::snprintf(name, sizeof name, "mmInstMemoryAcbData_%02d", n);
    slot.data = image != nullptr && size > 0
                    ? Core()->heapB->AllocNamed(kAllocAddress, static_cast<size_t>(size), name)
                    : 0;
    if (slot.data == 0) {
        DebugPrint("mmInstMemoryACB pInst->hData [ Memory alloc failed ] Error!\n");
        return false;
    }
    std::memcpy(reinterpret_cast<void*>(slot.data), image, static_cast<size_t>(size));
    const int32_t workSize = MD_tbxAtomExAcb_CalculateWorkSizeForLoadAcbData();
    std::snprintf(name, sizeof name, "mmInstMemoryAcbWork_%02d", n);
    // From here on the slot owns both blocks. If a later step fails they stay in it until the slot
    // is released or filled again.
    slot.work = Core()->heapB->AllocNamed(kAllocAddress, static_cast<size_t>(workSize), name);
    if (slot.work == 0) {
        DebugPrint("mmInstMemoryACB pInst->hWork [ Memory alloc failed ] Error!\n");
        return false;
    }
    slot.acb = Players()->loadAcb(reinterpret_cast<void*>(slot.data), size, binder, waveBankName,
                                  reinterpret_cast<void*>(slot.work), workSize);
    if (slot.acb == nullptr) {
        DebugPrint("mmInstMemoryACB [ AcbHandle Create failed ] Error!\n");
        return false;
    }
    slot.fileType = kMmFileAcb;
    return true;
}

// True means that the load was started, not that the sound is ready: the slot has no data until
// the completion has run. The old contents are released before the file is looked up, so a missing
// file still leaves the slot empty.
bool mmInstFile(int32_t n, int32_t id, const char* path, int32_t priority) {
    if (n < 0 || n >= kMmSoundInstanceCount || Core() == nullptr || path == nullptr) return false;
    mmSoundInstance& slot = Core()->instances[n];
    if (slot.data != 0 || slot.loadRequest != 0) mmReleaseInstance(n);
    const uint64_t size = fsoGetFileSize(id, path, 0);
    // The size travels in a 32-bit signed parameter, hence the upper limit; a size of 0 counts as
    // failure.
    if (size == 0 || size > 0x7FFFFFFF) return false;
    const int32_t type = mmGetFileType(path);
    FsoCallbackBlock block{};
    // The completions read these by position: 0 is the slot, 1 the archive, 2 the size and, for
    // files other than cue sheets, 3 the file type.
    block.param[0] = n;
    block.param[1] = id;
    block.param[2] = static_cast<int32_t>(size);
    void* buffer = nullptr;
    // Such a file is loaded straight into the heap block that becomes the slot's data. A cue sheet
    // goes to a temporary buffer instead, because mmInstMemoryACB makes its own copy.
    if (type != kMmFileAcb) {
        char name[32];
        std::snprintf(name, sizeof name, "mmInstFile%02d", n);
        const uintptr_t allocation = Core()->heapB->AllocNamed(kAllocHandle, size, name);
        buffer = allocation != 0 ? Core()->heapB->Lock(allocation) : nullptr;
        if (buffer == nullptr) {
            if (allocation != 0) Core()->heapB->Free(allocation);
            return false;
        }
        block.param[3] = type;
        block.user[0] = allocation;
        block.completion = InstFileDone;
    } else {
        buffer = std::malloc(size);
        if (buffer == nullptr) return false;
        block.user[0] = reinterpret_cast<uintptr_t>(buffer);
        block.completion = InstFileAcbDone;
    }
    if (!fsoLoadFileHandleSafe(&slot.loadRequest, id, path, buffer, &block, priority)) {
        DebugPrint("mmInstFile fsoLoadFileHandleSafe failed\n");
        // The load did not start, so the buffer is still this function's to free, each kind with
        // its own allocator.
        if (type != kMmFileAcb)
            Core()->heapB->Free(block.user[0]);
        else
            std::free(buffer);
        mmReleaseInstance(n);
        return false;
    }
    return true;
}

// Fills a bank that the caller owns, working on a copy of the image. The structure is cleared
// without being released, so a bank already in use has to go through mmReleaseMemoryACB first.
bool mmCreateMemoryACB(mmMemoryAcbWork* work, const void* image, int32_t size) {
    if (work == nullptr || Core() == nullptr) return false;
    *work = {};
    const uintptr_t copy = image != nullptr && size > 0
                               ? Core()->heapB->AllocNamed(kAllocAddress, static_cast<size_t>(size), nullptr)
                               : 0;
    if (copy == 0) {
        DebugPrint("mmCreateMemoryACB work->pBinary[ Memory alloc failed ] Error!\n");
        return false;
    }
    std::memcpy(reinterpret_cast<void*>(copy), image, static_cast<size_t>(size));
    // Recorded before the next allocation so that mmReleaseMemoryACB can free it if a later step
    // fails.
    work->image = reinterpret_cast<void*>(copy);
    const int32_t workSize = MD_tbxAtomExAcb_CalculateWorkSizeForLoadAcbData();
    const uintptr_t acbWork = Core()->heapB->AllocNamed(kAllocAddress, static_cast<size_t>(workSize), nullptr);
    if (acbWork == 0) {
        DebugPrint("mmInstMemoryACB work->pWork [ Memory alloc failed ] Error!\n");
        mmReleaseMemoryACB(work);  // a failed bank keeps none of its blocks
        return false;
    }
    work->work = reinterpret_cast<void*>(acbWork);
    work->acb = Players()->loadAcb(work->image, size, nullptr, nullptr, work->work, workSize);
    if (work->acb == nullptr) {
        DebugPrint("mmCreateMemoryACB [ AcbHandle Create failed ] Error!\n");
        mmReleaseMemoryACB(work);
        return false;
    }
    // Set last, so only a fully loaded bank is marked ready.
    work->ready = 1;
    return true;
}

// Copes with a half-built bank by skipping what is null. The cue sheet goes first, because it was
// loaded from the image and work blocks freed after it. Cleared fields make a second call do
// nothing.
void mmReleaseMemoryACB(mmMemoryAcbWork* work) {
    if (work == nullptr || Core() == nullptr) return;
    if (work->acb != nullptr) Players()->releaseAcb(work->acb);
    if (work->work != nullptr) Core()->heapB->Free(reinterpret_cast<uintptr_t>(work->work));
    if (work->image != nullptr) Core()->heapB->Free(reinterpret_cast<uintptr_t>(work->image));
    work->acb = nullptr;
    work->work = nullptr;
    work->image = nullptr;
    work->ready = 0;
}

// True means that the load was accepted; from then on the buffer belongs to AcfDone, which frees
// it. If the load is refused, it is freed here.
bool mmLoadAcfFile(int32_t id, const char* path) {
    if (path == nullptr) return false;
    const uint64_t size = fsoGetFileSize(id, path, 0);
    if (size == 0 || size > 0x7FFFFFFF) return false;
    void* buffer = std::malloc(size);
    if (buffer == nullptr) return false;
    FsoCallbackBlock block{};
    block.user[0] = reinterpret_cast<uintptr_t>(buffer);
    block.completion = AcfDone;
    if (fsoLoadFile(id, path, buffer, &block, kAcfPriority) == nullptr) {
        std::free(buffer);
        return false;
    }
    return true;
}
