// The save-data utility: numbered save slots in cloud storage, saved, loaded,
// deleted and looked up on worker threads so that the frame loop runs on, either
// directly (the caller names the slot) or through the save/load list dialog. A
// slot is a pair of files (SaveSlotFile.h) that is never left half-written: a new
// pair is written whole under side names first, so a cut between the two files
// leaves either the old pair or the complete new one, which the next load, save or
// SlotVerify commits. A save never writes over a pair that holds bytes but is not a
// valid pair of its own size before a copy of it is kept ("<file>.damaged", earlier
// copies under numbers).
//
// The main thread starts requests and polls the state and result words; every
// file operation runs on a worker, in the order the requests were made.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "ApplicationLayer/Win32/SaveSlotFile.h"
#include "Game/AppServices.h"

// Request kinds; the list dialog adds kSaveRequestDialog.
constexpr int32_t kSaveRequestNone = 0;
constexpr int32_t kSaveRequestSave = 1;
constexpr int32_t kSaveRequestLoad = 2;
constexpr int32_t kSaveRequestDelete = 3;
constexpr int32_t kSaveRequestExist = 4;
constexpr int32_t kSaveRequestDialog = 0x10000;

// States.
constexpr int32_t kSaveStateIdle = 0;
constexpr int32_t kSaveStateWorking = 2;
constexpr int32_t kSaveStateLoaded = 3;
constexpr int32_t kSaveStateFinished = 4;  // finished or failed

// Result codes. A load that read another byte count than asked gives that count.
constexpr int32_t kSaveResultOk = 0;
constexpr int32_t kSaveResultMissing = -1;  // load: no data file
constexpr int32_t kSaveResultDeleteFailed =
    static_cast<int32_t>(0x80100641);  // delete or damaged-slot removal
constexpr int32_t kSaveResultWriteFailed =
    static_cast<int32_t>(0x80100643);  // extra: data size + 884
constexpr int32_t kSaveResultNoSuchFile = static_cast<int32_t>(0x80010002);   // exist: no data file
constexpr int32_t kSaveResultNothingRead = static_cast<int32_t>(0x80010009);  // load: no byte read
// Load: the slot file is missing or does not match the data, so nothing was copied.
constexpr int32_t kSaveResultDamaged = static_cast<int32_t>(0x80100645);

// SlotVerify's answers.
constexpr int32_t kSlotValid = 0;
constexpr int32_t kSlotMissing = 1;  // a file absent or empty
constexpr int32_t kSlotDamaged = 2;  // wrong size, version or digest

// Slots 0..9999; a prefix of this many bytes or more is refused.
constexpr int32_t kSaveSlotLimit = 10000;
constexpr size_t kSavePrefixSize = 64;
constexpr size_t kSaveIconPathSize = 64;

// The texts the caller gives a save (SaveText, Game/AppServices.h) fit the slot's fields.
static_assert(sizeof(SaveText::title) == kSlotTitleSize &&
              sizeof(SaveText::detail) == kSlotDetailSize &&
              sizeof(SaveText::third) == kSlotThirdSize);

// The caller's request block; text usually points at textRoom.
struct SaveDataParam {
    char prefix[kSavePrefixSize];
    int32_t slot;
    SaveText* text;
    SaveText textRoom;
};

// An entry of the slot array handed to the dialog: id i (-1 for entry 0) and,
// for a save, the request's texts.
struct SaveDataSlot {
    int32_t id;
    const SaveText* text;
};

class IWinSaveDataUtility {
public:
    IWinSaveDataUtility() = default;
    IWinSaveDataUtility(const IWinSaveDataUtility&) = delete;
    IWinSaveDataUtility& operator=(const IWinSaveDataUtility&) = delete;
    ~IWinSaveDataUtility();

    // Each starts a worker and answers 0, or -1 (nothing changed) for a missing
    // pointer, text, size or data, a slot outside 0..9999, a prefix of 64 bytes
    // or more, or a thread that cannot start. The request keeps its own copies.
    int32_t Save(const SaveDataParam* param, int32_t size, const void* data);
    int32_t Load(const SaveDataParam* param, int32_t size, void* buffer);
    int32_t Delete(const SaveDataParam* param);
    int32_t Exist(const SaveDataParam* param);
    // Opens the list dialog for kind 0x10001 (save), 0x10002 (load) or 0x10003
    // (delete) and registers "SaveDataDialog_CallbackFunc"; 0 or -1.
    int32_t StartDialog(int32_t kind, const SaveDataParam* param, int32_t size, void* data);

    int32_t GetState() const { return state_.load(); }
    // The result of the request that ended last.
    int32_t GetResult() const { return result_.load(); }
    int32_t GetExtra() const { return extra_.load(); }
    int32_t GetRequestKind() const { return requestKind_.load(); }
    int32_t GetDialogStep() const { return step_.load(); }
    // The slot the dialog chose, -1 when cancelled or none yet.
    int32_t GetSelectedSlot() const { return slot_; }
    // True while a worker of this utility runs.
    bool IsBusy() const { return busy_.load() != 0; }

    void SetParams(const char* recordPrefix, int32_t slotCount, const char* iconPath);
    // Frees the slot array, closes the dialog when one ran, and clears the request
    // kind, state and step. A worker still running keeps its own copies.
    void Finish();

    // The dialog's per-frame step; kSystemCallbackDone when it has ended.
    int32_t DialogStep();

private:
    friend struct SaveRequest;
    int32_t Start(int32_t kind, const SaveDataParam* param, int32_t size, const void* data,
                  void* buffer);
    void CopyRequest(const SaveDataParam* param, int32_t size, const void* data, void* buffer);
    int32_t StartDialogWorker();

    std::atomic<int32_t> requestKind_{0};
    std::atomic<int32_t> state_{0};
    std::atomic<int32_t> step_{0};
    std::atomic<int32_t> result_{0};
    std::atomic<int32_t> extra_{0};
    std::atomic<int32_t> busy_{0};

    char iconPath_[kSaveIconPathSize] = {};
    char recordPrefix_[kSavePrefixSize] = {};
    int32_t slotCount_ = 0;
    SaveDataSlot* slots_ = nullptr;

    // The copy of the open request.
    SaveText text_ = {};
    char prefix_[kSavePrefixSize] = {};
    int32_t slot_ = -1;
    int32_t size_ = 0;
    const void* data_ = nullptr;
    void* buffer_ = nullptr;
    bool dialogOpen_ = false;
    // The free of the allocator that made this utility: start-up makes the direct
    // one before the engine heaps take over the hooks.
    void (*free_)(void*) = nullptr;
    friend IWinSaveDataUtility* SaveDataUtilityCreate();
    friend void SaveDataUtilityDestroy(IWinSaveDataUtility* utility);
};

// A utility from the engine-library allocator ("SaveDataUtilityIstance"); null
// when it cannot be allocated. Destroy waits for its workers.
IWinSaveDataUtility* SaveDataUtilityCreate();
void SaveDataUtilityDestroy(IWinSaveDataUtility* utility);
// The utility of direct requests, made with the lock; null outside its life.
IWinSaveDataUtility* SaveDataUtilityDirect();

// Checks slot n of the prefix in the language's folder: kSlotValid (the record
// copied out when record is not null), kSlotMissing or kSlotDamaged. What a save
// cut short left is settled first (as every load and save does): a whole, verifying
// side pair is committed when it is newer than the main pair or the main pair is
// not valid, and every other side file is removed.
int32_t SlotVerify(const char* prefix, int32_t slot, SlotRecord* record);

// Create and delete the utility lock and the direct-request utility (start-up,
// shutdown). Term first waits for every running worker.
void SaveDataUtilityLockInit();
void SaveDataUtilityLockTerm();
// What the two do; their own file keeps them apart, so the start-up tests can
// stand in for the pair alone.
void SaveDataUtilityCreateLock();
void SaveDataUtilityDeleteLock();

// The load-done flag: cleared when a load starts, raised by every load worker
// as its last step; the system-data load waits for it.
bool IsLoadWorkerDone();
void SetLoadWorkerDone();

// Test hook: while set, no worker thread can be started.
void SaveDataUtilityFailThreadsForTest(bool fail);

// The folder of the language code: "SaveData/JP/", "SaveData/NA/", "SaveData/CN/",
// else "SaveData/".
const char* SaveFolderForLanguage(int32_t language);
