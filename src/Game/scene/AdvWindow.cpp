/*
 * Keeps the records of the message windows, each in a child task of one manager task, and runs two
 * batch codes on them: code 5 changes a window, code 6 writes its text, name and voice. A text
 * line goes into the record, the backlog entry and the engine's latest line together, and the
 * process's windowType decides whether a clear or a line concerns the talk window or the novel
 * page. Capture and restore move the records to and from a snapshot. The manager has to be created
 * first, as record lookups find nothing without it.
 */
#include "Game/scene/AdvWindow.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "Game/AdvDataBackLog.h"
#include "Game/AdvDataMain.h"
#include "Game/AdvHost.h"
#include "Game/AdvProc.h"
#include "Game/scene/AdvManagerTask.h"
#include "Game/scene/AdvNovel.h"
#include "Game/scene/AdvTalk.h"
#include "SystemLayer/highend/zel/AdvShared.h"
#include "SystemLayer/highend/zel/MemoryAreas.h"

namespace {

constexpr char kManageName[] = "AdvDataWindowManage";
constexpr uint32_t kWindowTalk = 0;
constexpr uint32_t kWindowNovel = 1;
constexpr size_t kBacklogLineChars = kAdvSlotTextSize - 1;  // 319
constexpr size_t kRecordTextChars = kAdvWindowTextSize - 1;  // 383

// Sub-ops of batch code 5.
enum : int32_t {
    kWinClear = 0,
    kWinOpen = 1,
    kWinHide = 2,
    kWinShow = 3,
    kWinMode = 4,
    kWinKind = 5,
    kWinPos = 6,
    kWinPosDefault = 7,
    kWinSize = 8,
    kWinExtra = 9,
};

// Sub-ops of batch code 6.
enum : int32_t {
    kMsgClear = 0,
    kMsgText = 1,
    kMsgName = 2,
    kMsgEvent = 3,
    kMsgVoice = 4,
};

struct AdvWindowManageWork {
    Task* task;
};
ADV_WORK_OPENS_WITH_TASK(AdvWindowManageWork);

Task* gManage = nullptr;

uint32_t WindowType() {
    const AdvProcParams* params = advProcGetParams();
    return params ? params->windowType : kWindowTalk;
}

// The next child is read after the visit, so visit must not kill the record's task. A child
// without a record is passed over.
template <typename Visit>
void ForEachRecord(Visit visit) {
    if (!gManage) return;
    for (Task* child = gManage->firstChild; child; child = child->next)
        if (auto* record = reinterpret_cast<AdvWindowRecord*>(GetTaskUserData(child)))
            visit(record);
}

// One record, or every record for a negative id.
template <typename Visit>
void ForIds(int32_t id, Visit visit) {
    if (id < 0) {
        ForEachRecord(visit);
        return;
    }
    if (AdvWindowRecord* record = advWindowGetRecord(id)) visit(record);
}

// Keeps windowId, kind, position, extra and the reserved bytes, so a cleared window stays in its
// place.
void ResetRecord(AdvWindowRecord* record) {
    record->width = 0;
    record->height = 0;
    record->text[0] = '\0';
    record->lineCount = 0;
    record->name[0] = '\0';
    record->nameWord = 0;
    record->flags = 0;
}

// Unlike ResetRecord this keeps the size and every flag but the name's.
void ClearMessage(AdvWindowRecord* record) {
    record->text[0] = '\0';
    record->lineCount = 0;
    record->name[0] = '\0';
    record->nameWord = 0;
    record->flags &= ~kAdvWindowNameShown;
}

// Copies at most room bytes of text, cut on a character boundary, terminated.
void CopyBounded(char* out, size_t outSize, const char* text) {
    const size_t take = advTextFitBytes(text ? text : "", outSize - 1);
    if (take) std::memcpy(out, text, take);
    out[take] = '\0';
}

// Every block deleted and the cursor zeroed; the window clear zeroes the page's flags too.
void ClearNovelPage(bool flagsToo) {
    advNovelDeleteBlock(-1);
    if (AdvNovelState* novel = advNovelManageGetWork()) {
        novel->cursorX = 0.0f;
        novel->cursorY = 0.0f;
        if (flagsToo) novel->flags = 0;
    }
}

// Owns one record's memory for the life of its task. The block is freed without a destructor call,
// so AdvWindowRecord must stay a type that needs none.
uint32_t RecordProc(TaskManager*, uint32_t message, Task* task) {
    switch (message) {
        case kTaskMsgCreate: {
            void* block = MemoryAreas::AllocInterfaceLow(sizeof(AdvWindowRecord),
                                                         GetTaskName(task));
            if (!block) return 1;
            SetTaskUserData(task, reinterpret_cast<uintptr_t>(new (block) AdvWindowRecord{}));
            return 0;
        }
        case kTaskMsgKill:
            if (void* work = reinterpret_cast<void*>(GetTaskUserData(task)))
                MemoryAreas::FreeInterface(work);
            SetTaskUserData(task, 0);
            return 0;
        default:
            return 0;
    }
}

uint32_t ManageProc(TaskManager*, uint32_t message, Task* task) {
    return advManagerTaskProc<AdvWindowManageWork>(message, task, kManageName, &gManage);
}

// The record's fields in snapshot order: seven words, the text, the name, the name
// word, the flags and the reserved bytes (500 bytes).
void WriteRecord(AdvImage& image, size_t at, const AdvWindowRecord& r) {
    // The seven words go to offsets 0 to 24 by count and the rest to the struct's own member
    // offsets, so moving or resizing a member of AdvWindowRecord changes the stored form.
    // ReadRecord lists the same fields in the same order and must change along with this.
    image.Clear(at, kAdvWindowSnapshotBytes);
    const int32_t words[7] = {r.windowId, r.kind, r.x, r.y, r.width, r.height, r.extra};
    for (size_t i = 0; i < 7; ++i)
        image.PutS32(at + 4 * i, words[i]);
    image.PutText(at + offsetof(AdvWindowRecord, text), kAdvWindowTextSize, r.text);
    image.PutText(at + offsetof(AdvWindowRecord, name), kAdvWindowNameSize, r.name);
    image.PutS32(at + offsetof(AdvWindowRecord, nameWord), r.nameWord);
    image.PutU32(at + offsetof(AdvWindowRecord, flags), r.flags);
    image.Copy(at + offsetof(AdvWindowRecord, reserved), r.reserved, sizeof r.reserved);
}

void ReadRecord(AdvImage& image, size_t at, AdvWindowRecord* r) {
    int32_t* words[7] = {&r->windowId, &r->kind, &r->x, &r->y, &r->width, &r->height, &r->extra};
    for (size_t i = 0; i < 7; ++i)
        *words[i] = image.S32(at + 4 * i);
    image.GetText(at + offsetof(AdvWindowRecord, text), kAdvWindowTextSize, r->text,
                  sizeof r->text);
    image.GetText(at + offsetof(AdvWindowRecord, name), kAdvWindowNameSize, r->name,
                  sizeof r->name);
    r->nameWord = image.S32(at + offsetof(AdvWindowRecord, nameWord));
    r->flags = image.U32(at + offsetof(AdvWindowRecord, flags));
    for (size_t i = 0; i < sizeof r->reserved; ++i)
        r->reserved[i] = image.U8(at + offsetof(AdvWindowRecord, reserved) + i);
}

// The plain text of the line just written into the engine's current-line buffer.
void WriteLatestLine(AdvStateSnapshot* entry, int32_t id, bool withName) {
    // Reads the slot back from the entry, so the text must have been appended to it before this is
    // called. The name joins in only for the talk window.
    AdvEngine_GlobalData* data = advDataMainGetData();
    if (!data) return;
    const char* text = advDataBackLogGetSlotText(entry, id);
    const char* name = withName ? advDataBackLogGetSlotName(entry, id) : nullptr;
    advDataBackLogMakePlainText(text, name, data->latestLine, sizeof data->latestLine);
}

// Code 6 sub-op 1: the line into the record and the backlog entry.
void MessageText(const char* text, int32_t id) {
    // The record gets the raw text, while the backlog gets a copy cut to 319 bytes with its names
    // expanded. Without a backlog entry the talk window drops the line altogether; the novel page
    // still updates the record.
    if (!text) return;
    const int32_t lines =
        static_cast<int32_t>(advDataBatchGetKeyValue(advDataBatchGetCurrent(), id));
    char expanded[kAdvSlotTextSize];
    CopyBounded(expanded, kBacklogLineChars + 1, text);
    advTalkExpandNames(expanded, sizeof expanded);
    const bool talk = WindowType() == kWindowTalk;
    AdvStateSnapshot* entry = advDataBackLogGetEntry(true);
    AdvWindowRecord* record = advWindowGetRecord(id);
    if (!entry && talk) return;
    if (record) {
        // The first line of a page replaces the record's text, later lines append.
        const char* slot = entry ? advDataBackLogGetSlotText(entry, id) : nullptr;
        // The backlog slot serves as the page marker: empty means the page has no line yet. It has
        // to be looked at before advDataBackLogAppendText fills it, or the record would keep the
        // former page's text and append to it. Without an entry each line replaces the record's
        // text.
        if (!slot || slot[0] == '\0') {
            record->text[0] = '\0';
        }
        advWindowAppendText(record, text);
        record->lineCount = lines;
    }
    if (!entry) return;
    advDataBackLogAppendText(entry, id, expanded);
    if (talk) {
        if (record) advDataBackLogSetSlotAttr(entry, id, static_cast<uint32_t>(record->kind));
        advDataBackLogSetWindowType(entry, kWindowTalk);
        const AdvProcParams* params = advProcGetParams();
        const uint32_t restriction = params ? params->restriction : 0;
        // With no restriction the entry gets both the listed and the jump-target flag;
        // kAdvRestrictJumpLine leaves it listed only. kAdvRestrictListLine sets neither, even when
        // jumping is not restricted.
        if (!(restriction & kAdvRestrictListLine)) {
            uint32_t flags = kAdvSnapListed;
            if (!(restriction & kAdvRestrictJumpLine)) flags |= kAdvSnapJumpTarget;
            advDataBackLogSetFlags(entry, flags);
        }
    } else {
        advDataBackLogSetWindowType(entry, kWindowNovel);
    }
    advDataBackLogStoreVariables(entry);
    WriteLatestLine(entry, id, talk);
}

// Code 6 sub-op 2: the speaker's name into the backlog entry and the record.
void MessageName(const char* text, int32_t id, int32_t word) {
    char name[kAdvWindowNameSize];
    CopyBounded(name, sizeof name, text);
    advTalkExpandNames(name, sizeof name);
    AdvStateSnapshot* entry = advDataBackLogGetEntry(true);
    if (!entry) return;
    advDataBackLogSetSlotName(entry, id, name);
    advDataBackLogSetFlags(entry, kAdvSnapNamed);
    if (AdvWindowRecord* record = advWindowGetRecord(id)) {
        std::memcpy(record->name, name, sizeof name);
        // An empty name does not raise the flag, nor does it lower one already set; ClearMessage
        // and ResetRecord do that.
        if (name[0] != '\0') record->flags |= kAdvWindowNameShown;
        record->nameWord = word;
    }
}

}  // namespace

// Counts bytes, not characters, and avoids ending inside a UTF-8 character. For two three-byte
// characters and room 4 it starts at 4, finds text[4] a continuation byte, steps to 3 and stops,
// as text[3] begins the second character. It looks at no more than room + 1 bytes.
size_t advTextFitBytes(const char* text, size_t room) {
    if (!text) return 0;
    size_t length = strnlen(text, room + 1);
    if (length <= room) return length;
    length = room;
    while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80) --length;
    return length;
}

// Each record's task is named by its number in decimal, and advWindowGetRecord looks records up by
// that number, so the names must stay plain numbers. If a child or its record cannot be made, the
// manager is still returned and that id has no record.
Task* advWindowManageCreate(Task* parent, uint32_t id, uint32_t count) {
    if (!parent) parent = gTaskSystem.workRoot;
    Task* manager = CreateTask(parent, 0, kManageName, id, 0, ManageProc, 0);
    if (!manager) return nullptr;
    for (uint32_t i = 0; i < count; ++i) {
        char name[12];
        std::snprintf(name, sizeof name, "%u", i);
        Task* child = CreateTask(manager, 0, name, 0, 0, RecordProc, 0);
        if (auto* record = child ? reinterpret_cast<AdvWindowRecord*>(GetTaskUserData(child))
                                 : nullptr)
            record->windowId = static_cast<int32_t>(i);
    }
    return manager;
}

AdvWindowRecord* advWindowGetRecord(int32_t id) {
    if (!gManage) return nullptr;
    Task* child = advTaskFindChildNamed(&gManage, id);
    return child ? reinterpret_cast<AdvWindowRecord*>(GetTaskUserData(child)) : nullptr;
}

void advWindowResetAll() {
    ForEachRecord(ResetRecord);
}

// Lines are joined by #n only when both sides have text, so A then B gives A#nB and an empty line
// adds nothing. Marker and text each get just the room still left, which keeps the terminator at
// index 383 or below.
void advWindowAppendText(AdvWindowRecord* record, const char* text) {
    if (!record || !text) return;
    size_t length = strnlen(record->text, kRecordTextChars);
    if (length != 0 && text[0] != '\0') {
        const size_t join = advTextFitBytes("#n", kRecordTextChars - length);
        std::memcpy(record->text + length, "#n", join);
        length += join;
    }
    const size_t take = advTextFitBytes(text, kRecordTextChars - length);
    std::memcpy(record->text + length, text, take);
    record->text[length + take] = '\0';
    if (text[0] != '\0') record->flags |= kAdvWindowTextAdded;
}

// The talk branch closes the window and resets the records the id selects. The novel branch
// ignores the id, clears the whole page and leaves the records alone. Other window types do
// nothing.
void advWindowClear(int32_t id) {
    const uint32_t type = WindowType();
    if (type == kWindowTalk) {
        if (advTalkManageGetWork()) advTalkCloseWindow(id);
        ForIds(id, ResetRecord);
    } else if (type == kWindowNovel) {
        ClearNovelPage(true);
    }
}

void advWindowClearScreen() {
    advWindowClear(-1);
}

void advWindowCaptureState(AdvStateSnapshot* snapshot) {
    if (!snapshot) return;
    AdvImage image(AdvSnapBytes(snapshot), kAdvSnapshotFixedSize);
    const size_t base = AdvSnapOffset(AdvSnapField::Windows);
    // Cleared before gManage is checked, so a capture without a manager stores zeros instead of
    // what the snapshot held before.
    image.Clear(base, AdvSnapRowOf(AdvSnapField::Windows).size);
    if (!gManage) return;
    uint32_t i = 0;
    for (Task* child = gManage->firstChild; child && i < kAdvWindowRecordCount;
         child = child->next, ++i) {
        const auto* record = reinterpret_cast<const AdvWindowRecord*>(GetTaskUserData(child));
        if (!record) break;
        WriteRecord(image, base + i * kAdvWindowSnapshotBytes, *record);
    }
}

void advWindowRestoreState(AdvStateSnapshot* snapshot) {
    if (!snapshot) return;
    // Records that no slot names must not keep their present text.
    advWindowResetAll();
    AdvImage image(AdvSnapBytes(snapshot), kAdvSnapshotFixedSize);
    const size_t base = AdvSnapOffset(AdvSnapField::Windows);
    for (uint32_t i = 0; i < kAdvWindowRecordCount; ++i) {
        const size_t at = base + i * kAdvWindowSnapshotBytes;
        // The slot's first word is the window id, so the record is found by id and not by the
        // slot's position. A stored id without a record is skipped.
        AdvWindowRecord* record = advWindowGetRecord(image.S32(at));
        if (!record) continue;
        *record = AdvWindowRecord{};
        ReadRecord(image, at, record);
    }
}

// What p1 means depends on the sub-op: a window id for most, the window type for kWinMode, and
// nothing for hide and show, which pass -1. Unknown sub-ops and ids without a record change no
// record and still return true, as every path does.
bool advDataBatchProcWindow(Batch_item* item) {
    if (!advDataBatchGetCurrent()) return true;
    const int32_t p1 = advDataBatchGetItemParam(item, 1);
    const int32_t p2 = advDataBatchGetItemParam(item, 2);
    const int32_t p3 = advDataBatchGetItemParam(item, 3);
    AdvWindowRecord* record = nullptr;
    switch (advDataBatchGetItemParam(item, 0)) {
        case kWinClear:
            advWindowClear(p1);
            break;
        case kWinOpen:
            if ((record = advWindowGetRecord(p1))) {
                record->text[0] = '\0';
                record->name[0] = '\0';
                record->flags |= kAdvWindowWritten;
            }
            advTalkOpenWindowFor(record);
            break;
        case kWinHide:
            advTalkSetVisible(-1, false);
            break;
        case kWinShow:
            advTalkSetVisible(-1, true);
            break;
        case kWinMode:
            if (AdvProcParams* params = advProcGetParams())
                params->windowType = static_cast<uint32_t>(p1);
            // The novel page takes its orientation from p2 and its shadow from p3, and its cursor
            // returns to zero. Its blocks are not deleted here; that is left to the clears.
            if (p1 == static_cast<int32_t>(kWindowNovel)) {
                if (AdvNovelState* novel = advNovelManageGetWork()) {
                    novel->layout.orientation = static_cast<uint32_t>(p2);
                    novel->cursorX = 0.0f;
                    novel->cursorY = 0.0f;
                    if (p3 != 0)
                        novel->layout.flags |= kAdvNovelShadow;
                    else
                        novel->layout.flags &= ~kAdvNovelShadow;
                    novel->flags |= kAdvNovelActive | kAdvNovelVisible;
                }
                // A resumed novel page has its line from the resume already; the
                // replayed set-up of the saved page must not add it twice.
                if (!advProcIsCueing())
                    advDataBackLogAddSystemLine(advHostGetSystemText(kAdvSystemTextNovelRestore));
            } else if (p1 == static_cast<int32_t>(kWindowTalk)) {
                // Only the two flags drop; the page's blocks and cursor stay as they are.
                if (AdvNovelState* novel = advNovelManageGetWork())
                    novel->flags &= ~(kAdvNovelActive | kAdvNovelVisible);
            }
            break;
        case kWinKind:
            if ((record = advWindowGetRecord(p1))) record->kind = p2;
            break;
        case kWinPos:
            if ((record = advWindowGetRecord(p1))) {
                record->x = p2;
                record->y = p3;
            }
            break;
        case kWinPosDefault:
            if ((record = advWindowGetRecord(p1)))
                if (const AdvTalkManageWork* talk = advTalkManageGetWork()) {
                    record->x = talk->textLayout.x;
                    record->y = talk->textLayout.y;
                }
            break;
        case kWinSize:
            if ((record = advWindowGetRecord(p1))) {
                record->width = p2;
                record->height = p3;
            }
            break;
        case kWinExtra:
            if ((record = advWindowGetRecord(p1))) record->extra = p2;
            break;
        default:
            break;
    }
    return true;
}

bool advDataBatchProcMessage(Batch_item* item) {
    if (!advDataBatchGetCurrent()) return true;
    const int32_t p1 = advDataBatchGetItemParam(item, 1);
    const int32_t p2 = advDataBatchGetItemParam(item, 2);
    const char* text = advDataBatchGetItemText(item, 0);
    switch (advDataBatchGetItemParam(item, 0)) {
        case kMsgClear:
            // Passing false keeps the novel page's flags, so a page that was active and visible
            // stays so for the next text, whereas a window clear zeroes them. The records are
            // cleared for either type, all of them for a negative p1.
            if (WindowType() == kWindowTalk)
                advTalkClear(p1);
            else if (WindowType() == kWindowNovel)
                ClearNovelPage(false);
            ForIds(p1, ClearMessage);
            break;
        case kMsgText:
            MessageText(text, p1);
            break;
        case kMsgName:
            MessageName(text, p1, p2);
            break;
        case kMsgEvent:
            advTalkSendEvent15(0, p1);
            break;
        case kMsgVoice: {
            // A voice goes into the backlog entry only; no window record holds it.
            AdvStateSnapshot* entry = advDataBackLogGetEntry(true);
            advDataBackLogAddVoice(entry, p1);
            advDataBackLogSetFlags(entry, kAdvSnapVoiced);
            break;
        }
        default:
            break;
    }
    return true;
}
