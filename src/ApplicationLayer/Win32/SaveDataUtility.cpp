#include "ApplicationLayer/Win32/SaveDataUtility.h"

#include <pthread.h>

#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <iterator>
#include <map>
#include <mutex>
#include <new>
#include <vector>

#include "ApplicationLayer/Win32/SaveLayer.h"
#include "ApplicationLayer/Win32/SaveListDialog.h"
#include "DeviceLayer/AllocHooks.h"
#include "DeviceLayer/CloudStorage.h"
#include "DeviceLayer/Cp932Convert.h"
#include "DeviceLayer/Format.h"
#include "DeviceLayer/LibWin.h"
#include "DeviceLayer/LkFs.h"
#include "DeviceLayer/ProcessLocks.h"
#include "DeviceLayer/SystemCallback.h"
#include "DeviceLayer/ThreadFactory.h"

namespace {

constexpr const char* kUtilityName = "SaveDataUtilityIstance";
constexpr const char* kDialogCallbackName = "SaveDataDialog_CallbackFunc";
// Worker threads: the stack word and priority the handheld gave them.
constexpr uint32_t kWorkerStack = 159;
constexpr int32_t kWorkerPriority = kKernelPriorityNormal;
// A cloud name (folder, prefix, slot, extension and a side suffix) fits easily.
constexpr size_t kSaveNameSize = 192;

// The utility lock: requests take a ticket when they are made and run their file
// work in ticket order, so two quick saves of one slot leave the newer. It also
// keeps the worker threads, which are joined once they have ended.
struct UtilityLock {
    std::mutex mutex;
    std::condition_variable turn;
    uint64_t nextTicket = 0;
    uint64_t serving = 0;
    struct Worker {
        uint32_t threadId;
        bool ended;
    };
    std::vector<Worker> workers;
    std::condition_variable workerEnded;
};

UtilityLock* gLock = nullptr;
IWinSaveDataUtility* gDirect = nullptr;
std::atomic<uint8_t> gLoadWorkerDone{0};
std::atomic<bool> gFailThreads{false};

// One slot's cloud names in the language's folder.
struct SlotNames {
    char data[kSaveNameSize];
    char slot[kSaveNameSize];
    char dataSide[kSaveNameSize];
    char slotSide[kSaveNameSize];
};

void BuildSlotNames(const char* prefix, int32_t slot, int32_t language, SlotNames* names) {
    FormatText(names->data, sizeof names->data, "%s%s_%04d.%s", SaveFolderForLanguage(language),
               prefix, slot, "sav");
    FormatText(names->slot, sizeof names->slot, "%sslot", names->data);
    FormatText(names->dataSide, sizeof names->dataSide, "%s.new", names->data);
    FormatText(names->slotSide, sizeof names->slotSide, "%s.new", names->slot);
}

// A cloud name as the storefront takes it; false when it cannot be converted.
bool WideName(const char* name, char16_t (&wide)[kSaveNameSize]) {
    return Cp932Convert(wide, name);
}

// Every cloud-file call of the utility holds FileAccessLock, so pack reads and
// save files never run at once.
struct FileLockGuard {
    FileLockGuard() { EnterCriticalSection(&FileAccessLock); }
    ~FileLockGuard() { LeaveCriticalSection(&FileAccessLock); }
};

bool CloudWriteNamed(const char* name, const void* data, size_t size) {
    char16_t wide[kSaveNameSize];
    if (!WideName(name, wide) || size > INT32_MAX) return false;
    FileLockGuard guard;
    return CloudWrite(wide, data, static_cast<int32_t>(size));
}

bool CloudDeleteNamed(const char* name) {
    char16_t wide[kSaveNameSize];
    if (!WideName(name, wide)) return false;
    FileLockGuard guard;
    return CloudDelete(wide);
}

bool CloudExistsNamed(const char* name) {
    char16_t wide[kSaveNameSize];
    if (!WideName(name, wide)) return false;
    FileLockGuard guard;
    return CloudExists(wide);
}

// A whole cloud file; empty when it is missing, empty or unreadable.
std::vector<uint8_t> CloudReadNamed(const char* name) {
    std::vector<uint8_t> bytes;
    char16_t wide[kSaveNameSize];
    if (!WideName(name, wide)) return bytes;
    uint8_t* buffer = nullptr;
    int32_t read = 0;
    bool whole;
    {
        FileLockGuard guard;
        whole = CloudReadWhole(wide, &buffer, &read);
    }
    if (whole) bytes.assign(buffer, buffer + read);
    delete[] buffer;
    return bytes;
}

// One pair of files as read from cloud storage, with what its checks found.
struct SlotPair {
    std::vector<uint8_t> header;
    std::vector<uint8_t> data;
    bool missing = true;  // a file absent or empty
    SlotCheck check = SlotCheck::kBadSize;
    SlotRecord record = {};

    bool Valid() const { return !missing && check == SlotCheck::kValid; }
    bool Present() const { return !header.empty() || !data.empty(); }
};

SlotPair ReadPair(const char* slotName, const char* dataName) {
    SlotPair pair;
    pair.header = CloudReadNamed(slotName);
    pair.data = CloudReadNamed(dataName);
    pair.missing = pair.header.empty() || pair.data.empty();
    if (!pair.missing)
        pair.check = SlotHeaderCheck(pair.header.data(), pair.header.size(), pair.data.data(),
                                     pair.data.size(), &pair.record);
    return pair;
}

// Writes a pair under the given names: the slot file, then the data file.
bool WritePair(const char* slotName, const char* dataName, const void* header, const void* data,
               size_t dataSize) {
    return CloudWriteNamed(slotName, header, kSlotHeaderSize) &&
           CloudWriteNamed(dataName, data, dataSize);
}

void RemoveSide(const SlotNames& names) {
    if (CloudExistsNamed(names.slotSide)) CloudDeleteNamed(names.slotSide);
    if (CloudExistsNamed(names.dataSide)) CloudDeleteNamed(names.dataSide);
}

// What is wrong with a pair that holds bytes but is not a valid pair of
// expectedSize data bytes (0: of any size); null when nothing is.
const char* PairFault(const SlotPair& pair, size_t expectedSize, char (&text)[96]) {
    if (!pair.Present()) return nullptr;
    if (pair.header.empty()) return "the slot file is missing or empty";
    if (pair.data.empty()) return "the data file is missing or empty";
    if (pair.check != SlotCheck::kValid) return SlotCheckName(pair.check);
    if (expectedSize == 0 || pair.data.size() == expectedSize) return nullptr;
    std::snprintf(text, sizeof text, "%zu bytes, not the %zu of this save", pair.data.size(),
                  expectedSize);
    return text;
}

// Damaged files are kept beside the slot: the newest copy as "<file>.damaged", the
// earlier ones as "<file>.damaged.1" (the one before) to ".damaged.7", after which
// the oldest goes. A pair's two files move together, so the copies of one number
// belong to one damage.
constexpr int kDamagedCopies = 8;
using CopyName = char[kSaveNameSize + 16];

void DamagedName(const char* file, int number, CopyName& out) {
    if (number == 0)
        FormatText(out, sizeof out, "%s.damaged", file);
    else
        FormatText(out, sizeof out, "%s.damaged.%d", file, number);
}

// Moves copy number `from` of the file to number from + 1, or removes that one when
// there is no copy to move.
bool ShiftDamagedCopy(const char* file, int from) {
    CopyName newer, older;
    DamagedName(file, from, newer);
    DamagedName(file, from + 1, older);
    const std::vector<uint8_t> bytes = CloudReadNamed(newer);
    if (bytes.empty()) return !CloudExistsNamed(older) || CloudDeleteNamed(older);
    return CloudWriteNamed(older, bytes.data(), bytes.size());
}

// Keeps the damaged pair's files (those with bytes) as the newest copies, or finds
// them kept already; false when a copy could not be written. Each file copied is said
// on standard error once its copy exists, or with the copy that could not be made.
bool KeepDamagedPair(const SlotNames& names, const SlotPair& pair, const char* fault) {
    const char* files[2] = {names.slot, names.data};
    const std::vector<uint8_t>* bytes[2] = {&pair.header, &pair.data};
    CopyName copy;
    bool kept = true;
    for (int f = 0; f < 2 && kept; ++f) {
        DamagedName(files[f], 0, copy);
        kept = CloudReadNamed(copy) == *bytes[f];
    }
    if (kept) return true;  // kept (and said) when it was found
    int free = kDamagedCopies - 1;  // all taken: the oldest is written over
    for (int number = 0; number < kDamagedCopies - 1; ++number) {
        CopyName slotCopy, dataCopy;
        DamagedName(names.slot, number, slotCopy);
        DamagedName(names.data, number, dataCopy);
        if (!CloudExistsNamed(slotCopy) && !CloudExistsNamed(dataCopy)) {
            free = number;
            break;
        }
    }
    kept = true;
    for (int number = free - 1; number >= 0 && kept; --number)
        kept = ShiftDamagedCopy(names.slot, number) && ShiftDamagedCopy(names.data, number);
    for (int f = 0; f < 2 && kept; ++f) {
        DamagedName(files[f], 0, copy);
        kept = bytes[f]->empty() ? !CloudExistsNamed(copy) || CloudDeleteNamed(copy)
                                 : CloudWriteNamed(copy, bytes[f]->data(), bytes[f]->size());
    }
    for (int f = 0; f < 2; ++f) {
        if (bytes[f]->empty()) continue;
        DamagedName(files[f], 0, copy);
        if (kept)
            std::fprintf(stderr, "save: %s is damaged (%s); a copy is kept as %s\n", files[f],
                         fault, copy);
        else
            std::fprintf(stderr,
                         "save: %s is damaged (%s) and no copy could be kept as %s; it is left "
                         "as it is and nothing is saved over it\n",
                         files[f], fault, copy);
    }
    return kept;
}

// True when save time a is the same as b or later, to the millisecond.
bool NewerOrSame(const SlotSaveTime& a, const SlotSaveTime& b) {
    const uint64_t keyA = SlotSaveTimeKey(a), keyB = SlotSaveTimeKey(b);
    return keyA != keyB ? keyA > keyB : a.millisecondsX1000 >= b.millisecondsX1000;
}

// Settles the side files of a save that was cut short, and gives the main pair as it
// then stands. A whole, verifying side pair newer than a valid main pair, or beside
// one that is not valid, is committed over it (a main pair damaged by anything other
// than that cut is kept as a copy first); every other side file is removed. Nothing
// is removed or written over while a step before it failed.
SlotPair SettleSlot(const SlotNames& names) {
    SlotPair main = ReadPair(names.slot, names.data);
    if (!CloudExistsNamed(names.slotSide) && !CloudExistsNamed(names.dataSide)) return main;
    SlotPair side = ReadPair(names.slotSide, names.dataSide);
    const bool commit =
        side.Valid() && (!main.Valid() || (main.header != side.header &&
                                           NewerOrSame(side.record.time, main.record.time)));
    if (commit) {
        // A cut between the two files leaves the new slot file beside the old data:
        // that is the save's own state, not damage.
        char text[96];
        const char* fault = PairFault(main, 0, text);
        if (fault != nullptr && main.header != side.header && !KeepDamagedPair(names, main, fault))
            return main;
        if (!WritePair(names.slot, names.data, side.header.data(), side.data.data(),
                       side.data.size()))
            return ReadPair(names.slot, names.data);
        main = std::move(side);
    }
    RemoveSide(names);
    return main;
}

// SlotVerify's work: the slot settled, then judged.
int32_t VerifySlot(const char* prefix, int32_t slot, int32_t language, SlotRecord* record) {
    SlotNames names;
    BuildSlotNames(prefix, slot, language, &names);
    const SlotPair main = SettleSlot(names);
    if (main.Valid()) {
        if (record != nullptr) *record = main.record;
        return kSlotValid;
    }
    return main.missing ? kSlotMissing : kSlotDamaged;
}

void CurrentSaveTime(SlotSaveTime* time) {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    tm local{};
    localtime_r(&now.tv_sec, &local);
    time->year = static_cast<uint16_t>(local.tm_year + 1900);
    time->month = static_cast<uint16_t>(local.tm_mon + 1);
    time->day = static_cast<uint16_t>(local.tm_mday);
    time->hour = static_cast<uint16_t>(local.tm_hour);
    time->minute = static_cast<uint16_t>(local.tm_min);
    time->second = static_cast<uint16_t>(local.tm_sec);
    time->millisecondsX1000 = static_cast<uint32_t>(now.tv_nsec / 1000000) * 1000;
}

bool ValidPrefix(const char* prefix) {
    return prefix != nullptr && strnlen(prefix, kSavePrefixSize) < kSavePrefixSize;
}

bool ValidSlot(int32_t slot) {
    return slot >= 0 && slot < kSaveSlotLimit;
}

void CopyText(char* out, size_t outSize, const char* text) {
    const size_t length = text == nullptr ? 0 : strnlen(text, outSize - 1);
    if (length != 0) std::memcpy(out, text, length);
    out[length] = '\0';
}

}  // namespace

// One request as its worker runs it: copies of everything it needs, so the game
// may change its image, or the utility may finish, while the worker writes.
struct SaveRequest {
    IWinSaveDataUtility* owner;
    int32_t kind;  // without the dialog bit
    bool dialog;
    char name[32];  // the worker's full name
    char prefix[kSavePrefixSize];
    char recordPrefix[kSavePrefixSize];
    int32_t slot;
    int32_t language;
    SaveText text;
    std::vector<uint8_t> data;  // save: the image as it was given
    void* buffer;               // load: the caller's buffer
    int32_t size;
    uint64_t ticket;
    uint32_t threadId;

    void Run();
    int32_t RunSave();
    int32_t RunLoad();
    int32_t RunDelete();
    int32_t RunExist();
    void End(int32_t result, int32_t extra, int32_t finalState);
};

namespace {

int32_t WorkerMain(uint32_t /*argumentSize*/, void* argument) {
    SaveRequest* request = *static_cast<SaveRequest**>(argument);
    char systemName[16];
    CopyText(systemName, sizeof systemName, request->name);  // the system keeps 15 bytes
    pthread_setname_np(pthread_self(), systemName);
    request->Run();
    const uint32_t self = request->threadId;
    delete request;
    {
        std::lock_guard<std::mutex> hold(gLock->mutex);
        for (UtilityLock::Worker& worker : gLock->workers)
            if (worker.threadId == self) worker.ended = true;
    }
    gLock->workerEnded.notify_all();
    return 0;
}

// Joins the workers that have ended; with all set, waits for every worker.
void ReapWorkers(bool all) {
    std::vector<uint32_t> ended;
    {
        std::unique_lock<std::mutex> hold(gLock->mutex);
        if (all)
            gLock->workerEnded.wait(hold, [] {
                for (const UtilityLock::Worker& worker : gLock->workers)
                    if (!worker.ended) return false;
                return true;
            });
        for (auto it = gLock->workers.begin(); it != gLock->workers.end();) {
            if (it->ended) {
                ended.push_back(it->threadId);
                it = gLock->workers.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (uint32_t id : ended)
        stmKernelWaitThreadEnd(&id);
}

// Holds the utility lock for one request's turn.
class TicketTurn {
public:
    explicit TicketTurn(uint64_t ticket) : ticket_(ticket) {
        std::unique_lock<std::mutex> hold(gLock->mutex);
        gLock->turn.wait(hold, [this] { return gLock->serving == ticket_; });
    }
    ~TicketTurn() {
        {
            std::lock_guard<std::mutex> hold(gLock->mutex);
            gLock->serving = ticket_ + 1;
        }
        gLock->turn.notify_all();
    }

private:
    uint64_t ticket_;
};

// Starts a worker for the request; false (the request freed) when it cannot.
bool StartWorker(SaveRequest* request) {
    if (gLock == nullptr || gFailThreads.load()) {
        delete request;
        return false;
    }
    ReapWorkers(false);
    uint32_t threadId = 0;
    if (!stmKernelCreateThread(&threadId, request->name, WorkerMain, kWorkerStack,
                               kWorkerPriority)) {
        delete request;
        return false;
    }
    {
        std::lock_guard<std::mutex> hold(gLock->mutex);
        request->ticket = gLock->nextTicket++;
        gLock->workers.push_back({threadId, false});
    }
    request->threadId = threadId;
    if (!stmKernelStartThread(&threadId, sizeof request, &request)) {
        // The thread never ran: its turn passes at once, and it is dropped.
        {
            std::lock_guard<std::mutex> hold(gLock->mutex);
            for (auto it = gLock->workers.begin(); it != gLock->workers.end(); ++it)
                if (it->threadId == threadId) {
                    gLock->workers.erase(it);
                    break;
                }
        }
        { TicketTurn skip(request->ticket); }
        stmKernelWaitThreadEnd(&threadId);
        delete request;
        return false;
    }
    return true;
}

const char* WorkerName(int32_t kind) {
    switch (kind) {
        case kSaveRequestSave:
            return "SaveDataWorkingThread_Save";
        case kSaveRequestLoad:
            return "SaveDataWorkingThread_Load";
        case kSaveRequestDelete:
            return "SaveDataWorkingThread_Delete";
        default:
            return "SaveDataWorkingThread_Exist";
    }
}

// The failure code of a request kind whose worker could not start in the dialog.
int32_t DialogFailure(int32_t kind) {
    switch (kind) {
        case kSaveRequestSave:
            return kSaveResultWriteFailed;
        case kSaveRequestLoad:
            return kSaveResultNothingRead;
        default:
            return kSaveResultDeleteFailed;
    }
}

}  // namespace

void SaveRequest::Run() {
    TicketTurn turn(ticket);
    switch (kind) {
        case kSaveRequestSave:
            RunSave();
            break;
        case kSaveRequestLoad:
            RunLoad();
            break;
        case kSaveRequestDelete:
            RunDelete();
            break;
        default:
            RunExist();
            break;
    }
}

void SaveRequest::End(int32_t result, int32_t extra, int32_t finalState) {
    owner->result_.store(result);
    owner->extra_.store(extra);
    owner->state_.store(dialog ? finalState : kSaveStateIdle);
    owner->busy_.fetch_sub(1);
}

int32_t SaveRequest::RunSave() {
    SlotNames names;
    BuildSlotNames(prefix, slot, language, &names);
    const int32_t extra = static_cast<int32_t>(data.size() + kSlotHeaderSize);

    // A pair that holds bytes but is not a valid pair of this save's size (damaged,
    // half there, or of another size) is kept as a copy before it is removed; when no
    // copy can be made, nothing is written over it.
    const SlotPair old = SettleSlot(names);
    char faultText[96];
    if (const char* fault = PairFault(old, data.size(), faultText)) {
        const bool removed = KeepDamagedPair(names, old, fault) &&
                             (!CloudExistsNamed(names.slot) || CloudDeleteNamed(names.slot)) &&
                             (!CloudExistsNamed(names.data) || CloudDeleteNamed(names.data));
        if (!removed) {
            End(kSaveResultDeleteFailed, 0, kSaveStateFinished);
            return kSaveResultDeleteFailed;
        }
    }
    const std::vector<uint8_t> oldHeader = old.Valid() ? old.header : std::vector<uint8_t>();

    SlotRecord record = {};
    FormatText(record.name, sizeof record.name, "%s%d", recordPrefix, slot);
    CopyText(record.title, sizeof record.title, text.title);
    CopyText(record.detail, sizeof record.detail, text.detail);
    CopyText(record.third, sizeof record.third, text.third);
    CurrentSaveTime(&record.time);
    uint8_t header[kSlotHeaderSize];
    SlotHeaderBuild(record, data.data(), data.size(), header);

    // The whole new pair under side names first, then over the old pair.
    bool written = WritePair(names.slotSide, names.dataSide, header, data.data(), data.size());
    if (written && !CloudWriteNamed(names.slot, header, kSlotHeaderSize)) written = false;
    if (written && !CloudWriteNamed(names.data, data.data(), data.size())) {
        // The slot file is new but the data is old: put the old slot file back
        // when there was one; otherwise the side pair stays for SlotVerify.
        if (!oldHeader.empty() && CloudWriteNamed(names.slot, oldHeader.data(), oldHeader.size()))
            RemoveSide(names);
        End(kSaveResultWriteFailed, extra, kSaveStateFinished);
        return kSaveResultWriteFailed;
    }
    if (!written) {
        RemoveSide(names);
        End(kSaveResultWriteFailed, extra, kSaveStateFinished);
        return kSaveResultWriteFailed;
    }
    RemoveSide(names);
    End(kSaveResultOk, 0, kSaveStateFinished);
    return kSaveResultOk;
}

int32_t SaveRequest::RunLoad() {
    SlotNames names;
    BuildSlotNames(prefix, slot, language, &names);
    int32_t result = kSaveResultOk;
    // What a save cut short left is settled first, so its whole new pair is loaded; a
    // pair that cannot be loaded but holds bytes is kept as a copy at once, before the
    // game starts anew and saves over it.
    {
        const SlotPair main = SettleSlot(names);
        char faultText[96];
        if (const char* fault = PairFault(main, static_cast<size_t>(size), faultText))
            KeepDamagedPair(names, main, fault);
    }

    char devicePath[kSaveNameSize + 16];
    FormatText(devicePath, sizeof devicePath, "savedata0:%s", names.data);
    char hostPath[kLkFsHostPathSize];
    char16_t hostWide[kLkFsHostPathSize];
    bool present = ConvertDevicePath(devicePath, hostPath, hostWide);
    int32_t fileSize = 0;
    if (present) {
        FileLockGuard guard;
        present = CloudExists(hostWide);
        fileSize = present ? CloudGetFileSize(hostWide) : 0;
    }
    if (!present) {
        result = kSaveResultMissing;
    } else if (fileSize <= 0) {
        result = kSaveResultNothingRead;
    } else if (fileSize != size) {
        result = fileSize;  // another size than asked: refused, its size is the answer
    } else {
        // Only verified bytes reach the game's image.
        std::vector<uint8_t> image = CloudReadNamed(names.data);
        std::vector<uint8_t> header = CloudReadNamed(names.slot);
        if (image.empty()) {
            result = kSaveResultNothingRead;
        } else if (image.size() != static_cast<size_t>(size)) {
            result = static_cast<int32_t>(image.size());
        } else if (SlotHeaderCheck(header.data(), header.size(), image.data(), image.size(),
                                   nullptr) != SlotCheck::kValid) {
            result = kSaveResultDamaged;
        } else {
            std::memcpy(buffer, image.data(), image.size());
        }
    }
    End(result, 0, result == kSaveResultOk ? kSaveStateLoaded : kSaveStateFinished);
    SetLoadWorkerDone();
    return result;
}

int32_t SaveRequest::RunDelete() {
    SlotNames names;
    BuildSlotNames(prefix, slot, language, &names);
    const bool slotDeleted = CloudDeleteNamed(names.slot);
    const bool dataDeleted = CloudDeleteNamed(names.data);
    RemoveSide(names);
    const int32_t result = slotDeleted && dataDeleted ? kSaveResultOk : kSaveResultDeleteFailed;
    End(result, 0, kSaveStateFinished);
    return result;
}

int32_t SaveRequest::RunExist() {
    SlotNames names;
    BuildSlotNames(prefix, slot, language, &names);
    char devicePath[kSaveNameSize + 16];
    FormatText(devicePath, sizeof devicePath, "savedata0:%s", names.data);
    char hostPath[kLkFsHostPathSize];
    char16_t hostWide[kLkFsHostPathSize];
    bool present = ConvertDevicePath(devicePath, hostPath, hostWide);
    if (present) {
        FileLockGuard guard;
        present = CloudExists(hostWide);
        if (present) CloudGetFileSize(hostWide);
    }
    const int32_t result = present ? kSaveResultOk : kSaveResultNoSuchFile;
    End(result, 0, kSaveStateIdle);
    return result;
}

const char* SaveFolderForLanguage(int32_t language) {
    switch (language) {
        case 0:
            return "SaveData/JP/";
        case 1:
            return "SaveData/NA/";
        case 4:
            return "SaveData/CN/";
        default:
            return "SaveData/";
    }
}

IWinSaveDataUtility::~IWinSaveDataUtility() {
    delete[] slots_;
}

void IWinSaveDataUtility::CopyRequest(const SaveDataParam* param, int32_t size, const void* data,
                                      void* buffer) {
    CopyText(prefix_, sizeof prefix_, param->prefix);
    slot_ = param->slot;
    if (param->text != nullptr) {
        CopyText(text_.title, sizeof text_.title, param->text->title);
        CopyText(text_.detail, sizeof text_.detail, param->text->detail);
        CopyText(text_.third, sizeof text_.third, param->text->third);
    }
    size_ = size;
    data_ = data;
    buffer_ = buffer;
}

int32_t IWinSaveDataUtility::Start(int32_t kind, const SaveDataParam* param, int32_t size,
                                   const void* data, void* buffer) {
    auto* request = new (std::nothrow) SaveRequest{};
    if (request == nullptr) return -1;
    request->owner = this;
    request->kind = kind & ~kSaveRequestDialog;
    request->dialog = (kind & kSaveRequestDialog) != 0;
    CopyText(request->name, sizeof request->name, WorkerName(request->kind));
    CopyText(request->prefix, sizeof request->prefix, param->prefix);
    CopyText(request->recordPrefix, sizeof request->recordPrefix, recordPrefix_);
    request->slot = param->slot;
    request->language = SlGetLanguage();
    request->size = size;
    request->buffer = buffer;
    if (param->text != nullptr) request->text = text_;
    if (request->kind == kSaveRequestSave) {
        try {
            const auto* bytes = static_cast<const uint8_t*>(data);
            request->data.assign(bytes, bytes + size);
        } catch (const std::bad_alloc&) {
            delete request;
            return -1;
        }
    }

    // The state says "working" before the worker exists, so a poll right after
    // the request never reads the idle state of a request not yet begun.
    const int32_t oldState = state_.exchange(kSaveStateWorking);
    busy_.fetch_add(1);
    if (request->kind == kSaveRequestLoad) gLoadWorkerDone.store(0);
    if (!StartWorker(request)) {
        busy_.fetch_sub(1);
        state_.store(oldState);
        return -1;
    }
    return 0;
}

int32_t IWinSaveDataUtility::Save(const SaveDataParam* param, int32_t size, const void* data) {
    if (param == nullptr || param->text == nullptr || size <= 0 || data == nullptr ||
        !ValidPrefix(param->prefix) || !ValidSlot(param->slot))
        return -1;
    CopyRequest(param, size, data, nullptr);
    if (Start(kSaveRequestSave, param, size, data, nullptr) != 0) return -1;
    requestKind_.store(kSaveRequestSave);
    return 0;
}

int32_t IWinSaveDataUtility::Load(const SaveDataParam* param, int32_t size, void* buffer) {
    if (param == nullptr || size <= 0 || buffer == nullptr || !ValidPrefix(param->prefix) ||
        !ValidSlot(param->slot))
        return -1;
    CopyRequest(param, size, nullptr, buffer);
    if (Start(kSaveRequestLoad, param, size, nullptr, buffer) != 0) return -1;
    requestKind_.store(kSaveRequestLoad);
    return 0;
}

int32_t IWinSaveDataUtility::Delete(const SaveDataParam* param) {
    if (param == nullptr || !ValidPrefix(param->prefix) || !ValidSlot(param->slot)) return -1;
    CopyRequest(param, 0, nullptr, nullptr);
    if (Start(kSaveRequestDelete, param, 0, nullptr, nullptr) != 0) return -1;
    requestKind_.store(kSaveRequestDelete);
    return 0;
}

int32_t IWinSaveDataUtility::Exist(const SaveDataParam* param) {
    if (param == nullptr || !ValidPrefix(param->prefix) || !ValidSlot(param->slot)) return -1;
    CopyRequest(param, 0, nullptr, nullptr);
    if (Start(kSaveRequestExist, param, 0, nullptr, nullptr) != 0) return -1;
    requestKind_.store(kSaveRequestExist);
    return 0;
}

void IWinSaveDataUtility::SetParams(const char* recordPrefix, int32_t slotCount,
                                    const char* iconPath) {
    CopyText(recordPrefix_, sizeof recordPrefix_, recordPrefix);
    CopyText(iconPath_, sizeof iconPath_, iconPath);
    slotCount_ = slotCount;
}

void IWinSaveDataUtility::Finish() {
    delete[] slots_;
    slots_ = nullptr;
    if (dialogOpen_) {
        SaveListClose();
        dialogOpen_ = false;
    }
    requestKind_.store(kSaveRequestNone);
    state_.store(kSaveStateIdle);
    step_.store(0);
}

namespace {

// Dialogs whose per-frame callback is registered, by a number of their own: a
// utility destroyed while its dialog runs leaves its callback nothing to call.
std::map<uintptr_t, IWinSaveDataUtility*> gDialogs;
uintptr_t gLastDialog = 0;

void ForgetDialog(IWinSaveDataUtility* utility) {
    for (auto it = gDialogs.begin(); it != gDialogs.end();)
        it = it->second == utility ? gDialogs.erase(it) : std::next(it);
}

int32_t DialogCallback(uintptr_t dialog) {
    const auto found = gDialogs.find(dialog);
    if (found == gDialogs.end()) return kSystemCallbackDone;
    const int32_t result = found->second->DialogStep();
    if (result == kSystemCallbackDone) gDialogs.erase(dialog);
    return result;
}

}  // namespace

int32_t IWinSaveDataUtility::StartDialog(int32_t kind, const SaveDataParam* param, int32_t size,
                                         void* data) {
    const int32_t base = kind & ~kSaveRequestDialog;
    if ((kind & kSaveRequestDialog) == 0 || base < kSaveRequestSave || base > kSaveRequestDelete ||
        param == nullptr || !ValidPrefix(param->prefix))
        return -1;
    if (base == kSaveRequestSave && (param->text == nullptr || size <= 0 || data == nullptr))
        return -1;
    if (base == kSaveRequestLoad && (size <= 0 || data == nullptr)) return -1;

    const int32_t count = slotCount_ > 0 ? slotCount_ : 1;
    auto* slots = new (std::nothrow) SaveDataSlot[static_cast<size_t>(count)];
    if (slots == nullptr) return -1;
    CopyRequest(param, size, data, data);
    for (int32_t i = 0; i < count; ++i)
        slots[i] = {i == 0 ? -1 : i, base == kSaveRequestSave ? &text_ : nullptr};
    const uintptr_t dialog = ++gLastDialog;
    if (!AddSystemCallback(kDialogCallbackName, DialogCallback, dialog)) {
        delete[] slots;
        return -1;
    }
    ForgetDialog(this);
    gDialogs[dialog] = this;
    delete[] slots_;
    slots_ = slots;
    slot_ = -1;
    requestKind_.store(kind);
    SaveListOpen(base == kSaveRequestSave, prefix_);
    dialogOpen_ = true;
    step_.store(1);
    return 0;
}

int32_t IWinSaveDataUtility::StartDialogWorker() {
    const int32_t kind = requestKind_.load();
    SaveDataParam param = {};
    CopyText(param.prefix, sizeof param.prefix, prefix_);
    param.slot = slot_;
    param.text = &param.textRoom;
    param.textRoom = text_;
    if (Start(kind, &param, size_, data_, buffer_) == 0) return 0;
    result_.store(DialogFailure(kind & ~kSaveRequestDialog));
    extra_.store(0);
    state_.store(kSaveStateFinished);
    return -1;
}

int32_t IWinSaveDataUtility::DialogStep() {
    const int32_t kind = requestKind_.load() & ~kSaveRequestDialog;
    switch (step_.load()) {
        case 1: {
            const int32_t chosen = libWinIsQuitRequested() ? -2 : SaveListUpdate();
            if (chosen == -1) return 0;  // the player is still choosing
            const int32_t check = chosen < 0 ? kSlotMissing : SlotVerify(prefix_, chosen, nullptr);
            if (chosen < 0 || (kind == kSaveRequestLoad && check == kSlotDamaged)) {
                slot_ = -1;
                step_.store(6);
                return 0;
            }
            slot_ = chosen;
            if (kind == kSaveRequestSave || check != kSlotMissing) {
                step_.store(2);
            } else {
                state_.store(kSaveStateFinished);
                step_.store(5);
            }
            return 0;
        }
        case 2:
            step_.store(StartDialogWorker() == 0 ? 3 : 5);
            return 0;
        case 3:
            if (IsBusy()) return 0;
            step_.store(5);
            return 0;
        case 5:
            step_.store(6);
            return 0;
        default:
            Finish();
            return kSystemCallbackDone;
    }
}

IWinSaveDataUtility* SaveDataUtilityCreate() {
    void (*free)(void*) = gDefaultAllocHooks.free;
    void* memory = LibAlloc(sizeof(IWinSaveDataUtility), 0, __LINE__, kUtilityName);
    if (memory == nullptr) return nullptr;
    auto* utility = new (memory) IWinSaveDataUtility();
    utility->free_ = free;
    return utility;
}

void SaveDataUtilityDestroy(IWinSaveDataUtility* utility) {
    if (utility == nullptr) return;
    while (utility->IsBusy()) {
        if (gLock == nullptr) break;
        std::unique_lock<std::mutex> hold(gLock->mutex);
        gLock->workerEnded.wait_for(hold, std::chrono::milliseconds(10));
    }
    ForgetDialog(utility);
    void (*free)(void*) = utility->free_;
    utility->~IWinSaveDataUtility();
    free(utility);
}

IWinSaveDataUtility* SaveDataUtilityDirect() {
    return gDirect;
}

int32_t SlotVerify(const char* prefix, int32_t slot, SlotRecord* record) {
    if (!ValidPrefix(prefix) || !ValidSlot(slot)) return kSlotMissing;
    return VerifySlot(prefix, slot, SlGetLanguage(), record);
}

void SaveDataUtilityCreateLock() {
    if (gLock != nullptr) return;
    gLock = new UtilityLock();
    gDirect = SaveDataUtilityCreate();
}

void SaveDataUtilityDeleteLock() {
    if (gLock == nullptr) return;
    ReapWorkers(true);
    SaveDataUtilityDestroy(gDirect);
    gDirect = nullptr;
    delete gLock;
    gLock = nullptr;
}

void SaveDataUtilityFailThreadsForTest(bool fail) {
    gFailThreads.store(fail);
}

bool IsLoadWorkerDone() {
    return gLoadWorkerDone.load() != 0;
}

void SetLoadWorkerDone() {
    gLoadWorkerDone.store(1);
}
