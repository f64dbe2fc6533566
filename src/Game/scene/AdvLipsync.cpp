/*
 * Loads a timed mouth-shape file for each voice and tells which entry fits the voice's current
 * playback time. A manager task owns one child task per voice, and the child's record holds the
 * read request, the parsed entries and the followed voice. advLipsyncCreate makes the task and
 * starts the read, whose completion parses the text into the record; the caller attaches the voice
 * separately with advLipsyncSetVoice. Until both have happened, advLipsyncGetEntry returns false.
 * The task ends itself when its voice stops, or earlier through advLipsyncKillAll.
 */
#include "Game/scene/AdvLipsync.h"

#include <cstring>
#include <new>

#include "Game/AdvUtility.h"
#include "Game/scene/AdvManagerTask.h"
#include "SystemLayer/highend/loader/FileService.h"
#include "SystemLayer/highend/zel/AdvShared.h"
#include "SystemLayer/highend/zel/MemoryAreas.h"
#include "SystemLayer/highend/zel/multimedia/Multimedia.h"
#include "platform/base/ByteReader.h"

namespace {

constexpr char kManageName[] = "AdvLipsyncManage";
constexpr char kLipsyncName[] = "AdvLipsync";
constexpr char kEntriesName[] = "ADV_LIP_DATA";
constexpr uint32_t kLipsyncKind = 0;

// Lines of the file, counted from 1.
constexpr uint32_t kStartTimeLine = 4;
constexpr uint32_t kCountLine = 6;
constexpr uint32_t kFirstEntryLine = 7;
// Columns of an entry line; the start-time line has the same three time fields.
constexpr size_t kTimeColumns[3] = {0, 3, 6};
// Two digits from columns 0, 3 and 6 leave columns 2 and 5 between the fields, which are never
// read.
constexpr size_t kTimeWidth = 2;
constexpr size_t kPhonemeColumn = 9;
constexpr size_t kPhonemeWidth = 3;
constexpr size_t kValueColumn = 21;
constexpr size_t kValueDigits = 5;

ADV_WORK_OPENS_WITH_TASK(AdvLipsyncManageWork);
ADV_WORK_OPENS_WITH_TASK(AdvLipsyncRecord);

// Null means that there is no manager; creating, finding and killing then do nothing. It also
// serves as the parent that a genuine lip-sync task must have.
Task* gManage = nullptr;

template <typename Work>
Work* WorkOf(Task* task) {
    return advTaskWork<Work>(task);
}

// One line of the file: a bounded view, never terminated.
struct Line {
    // Points into the buffer being parsed, so a Line must not outlive it.
    const uint8_t* text;
    size_t length;
};

// The next non-empty line after the reader's cursor; false at the end of the data.
bool NextLine(ByteReader& reader, Line* line) {
    // Skipping the whole run of CR and LF makes a CR LF pair one line end and drops empty lines. A
    // line holding only blanks still counts.
    while (reader.has(1)) {
        const uint8_t c = reader.data()[reader.offset()];
        if (c != '\r' && c != '\n') break;
        reader.skip(1);
    }
    if (!reader.has(1)) return false;
    const size_t start = reader.offset();
    // Stops on the line end without consuming it, as the next call skips it. A last line with no
    // line end is still returned.
    while (reader.has(1)) {
        const uint8_t c = reader.data()[reader.offset()];
        if (c == '\r' || c == '\n') break;
        reader.skip(1);
    }
    line->text = reader.data() + start;
    line->length = reader.offset() - start;
    return true;
}

// A decimal conversion of the line from the column: blanks and one sign, then digits
// up to the first other character or after maxDigits (0: no limit). A column past the
// line's end, or no digits, read 0; the value saturates at the 32-bit limits.
int32_t NumberAt(const Line& line, size_t column, size_t maxDigits = 0) {
    size_t at = column;
    while (at < line.length && (line.text[at] == ' ' || line.text[at] == '\t')) ++at;
    bool negative = false;
    if (at < line.length && (line.text[at] == '+' || line.text[at] == '-'))
        negative = line.text[at++] == '-';
    int64_t value = 0;
    size_t digits = 0;
    while (at < line.length && line.text[at] >= '0' && line.text[at] <= '9' &&
           (maxDigits == 0 || digits < maxDigits)) {
        // Once the value has passed the limit, further digits are consumed but no longer added, so
        // the 64-bit value cannot overflow. 9999999999 reads as 2147483647, and with a minus sign
        // as -2147483647.
        if (value < INT32_MAX) value = value * 10 + (line.text[at] - '0');
        ++at;
        ++digits;
    }
    if (value > INT32_MAX) value = INT32_MAX;
    return static_cast<int32_t>(negative ? -value : value);
}

// A fixed-width field of the line: the conversion reads nothing past its last column.
int32_t FieldAt(const Line& line, size_t column, size_t width) {
    // Cutting the view at column + width makes blanks and a sign count towards the width, whereas
    // maxDigits counts digits only. With width 2, "12345" reads 12 and " 7" reads 7.
    const Line field{line.text, line.length < column + width ? line.length : column + width};
    return NumberAt(field, column);
}

// The three two-digit time fields of a start-time or entry line.
void TimesAt(const Line& line, int32_t* times) {
    for (int i = 0; i < 3; ++i)
        times[i] = FieldAt(line, kTimeColumns[i], kTimeWidth);
}

int32_t PhonemeAt(const Line& line) {
    // The order must follow the kAdvLip values from 1 to 6, because the index plus one is
    // returned. The letters are right-aligned, so "A  " matches nothing and gives silence.
    static const char* const kCodes[] = {"  A", "  I", "  U", "  E", "  O", "SLT"};
    // A line is not terminated, so it must have at least 12 characters before three are compared
    // at column 9.
    if (line.length < kPhonemeColumn + kPhonemeWidth) return kAdvLipSilence;
    for (int32_t i = 0; i < 6; ++i)
        if (std::memcmp(line.text + kPhonemeColumn, kCodes[i], kPhonemeWidth) == 0) return i + 1;
    return kAdvLipSilence;
}

void FreeEntries(AdvLipsyncRecord* record) {
    if (record->entries) MemoryAreas::FreeInterface(record->entries);
    // Clearing the pointer and the count lets this run again without harm, and makes
    // advLipsyncGetEntry find nothing.
    record->entries = nullptr;
    record->entryCount = 0;
}

// The file service's completion: the loaded text parsed from the service's buffer. An
// aborted load (no data) or a record already gone (user word cleared) does nothing.
uint32_t LipsyncLoaded(void* data, FsoLoadRequest* request) {
    auto* record = reinterpret_cast<AdvLipsyncRecord*>(fsoGetLoadUserData(request, 0));
    if (!data || !record) return 1;
    record->read.fileSize = fsoGetLoadSize(request);
    const uint64_t size = record->read.fileSize;
    // An empty file, or one above the limit, leaves the record without entries. The parse result
    // is not needed, since a failed parse leaves it in the same state.
    if (size > 0 && size <= kMemResourceBytes)
        advLipsyncParse(record, static_cast<const uint8_t*>(data), static_cast<size_t>(size));
    return 1;
}

uint32_t LipsyncProc(TaskManager*, uint32_t message, Task* task) {
    switch (message) {
        case kTaskMsgCreate: {
            void* block = MemoryAreas::AllocInterfaceLow(sizeof(AdvLipsyncRecord), kLipsyncName);
            // The task gets no record in this case, which advLipsyncCreate notices and answers
            // with null.
            if (!block) return 1;
            // The braces zero the fields. The step relies on a null voice, and FreeEntries on null
            // entries.
            auto* record = new (block) AdvLipsyncRecord{};
            record->task = task;
            advResourceReadInit(&record->read);
            SetTaskUserData(task, reinterpret_cast<uintptr_t>(record));
            return 0;
        }
        case kTaskMsgKill: {
            AdvLipsyncRecord* record = WorkOf<AdvLipsyncRecord>(task);
            SetTaskUserData(task, 0);
            if (!record) return 0;
            // The request goes before the memory does, because its completion writes into this
            // record.
            freeAdvResource(&record->read);
            FreeEntries(record);
            MemoryAreas::FreeInterface(record);
            return 0;
        }
        case kTaskMsgStep: {
            AdvLipsyncRecord* record = WorkOf<AdvLipsyncRecord>(task);
            // A task without a voice yet stays alive, so it can wait for its file and for
            // advLipsyncSetVoice.
            if (!record || !record->voice || mmHandleIsPlaying(record->voice)) return 0;
            record->voice = nullptr;
            return kTaskStepKill;
        }
        default:
            return 0;
    }
}

uint32_t ManageProc(TaskManager*, uint32_t message, Task* task) {
    return advManagerTaskProc<AdvLipsyncManageWork>(message, task, kManageName, &gManage);
}

}  // namespace

Task* advLipsyncManageCreate(Task* parent, uint32_t id) {
    if (!parent) parent = gTaskSystem.workRoot;
    return CreateTask(parent, 0, kManageName, id, 0, ManageProc, 0);
}

AdvLipsyncManageWork* advLipsyncManageGetWork() {
    return WorkOf<AdvLipsyncManageWork>(gManage);
}

Task* advLipsyncCreate(int32_t voiceId, const char* name) {
    if (!gManage) return nullptr;
    Task* task = CreateTask(gManage, 0, kLipsyncName, kLipsyncKind, 0, LipsyncProc, 0);
    AdvLipsyncRecord* record = WorkOf<AdvLipsyncRecord>(task);
    if (!record) return nullptr;
    record->voiceId = voiceId;
    if (name) {
        std::strncpy(record->name, name, kAdvLipNameSize - 1);
        record->name[kAdvLipNameSize - 1] = '\0';
    }
    uint32_t archive = 0;
    char path[kAdvResourcePathSize] = {};
    // A missing path or a failed read does not fail the creation. The task is still returned and
    // follows its voice, but has no entries to serve.
    if (advGetResourcePath(voiceId, kAdvPathLipsync, &archive, path, sizeof path))
        readAdvLipsync(record, static_cast<int32_t>(archive), path, kAdvResourceModeDefault);
    return task;
}

void advLipsyncSetVoice(Task* lipsync, mmHandle* voice) {
    // Attach a voice that is already playing: the next step ends the task if the handle is not.
    if (AdvLipsyncRecord* record = advLipsyncGetRecord(lipsync)) record->voice = voice;
}

AdvLipsyncRecord* advLipsyncGetRecord(Task* lipsync) {
    // The parent is read through the pointer, so a non-null task must still exist. A task under
    // another parent gives null.
    return lipsync && gManage && lipsync->parent == gManage ? WorkOf<AdvLipsyncRecord>(lipsync)
                                                             : nullptr;
}

void advLipsyncKillAll() {
    if (!gManage) return;
    for (Task* child = gManage->firstChild; child;) {
        // The sibling is fetched first, because the child's links cannot be relied on after the
        // kill.
        Task* next = child->next;
        KillTask(child);
        child = next;
    }
}

AdvLipsyncRecord* advLipsyncFind(int32_t voiceId) {
    if (!gManage) return nullptr;
    // If two tasks share a voice id, the first child in the list is the one found.
    for (Task* child = gManage->firstChild; child; child = child->next)
        if (AdvLipsyncRecord* record = WorkOf<AdvLipsyncRecord>(child))
            if (record->voiceId == voiceId) return record;
    return nullptr;
}

bool readAdvLipsync(AdvLipsyncRecord* record, int32_t archive, const char* path, int32_t mode) {
    if (!record || !path) return false;
    record->read.archive = archive;
    std::strncpy(record->read.path, path, kAdvResourcePathSize - 1);
    record->read.path[kAdvResourcePathSize - 1] = '\0';
    record->read.mode = mode;
    FsoCallbackBlock block{};
    // LipsyncLoaded gets the record back from this word, so the record must stay in place until
    // the completion has run or the request is freed.
    block.user[0] = reinterpret_cast<uintptr_t>(record);
    block.completion = LipsyncLoaded;
    block.flags = 2;  // the completion runs on the main thread
    return readAdvResource(&record->read.request, &block, archive, record->read.path, mode);
}

bool advLipsyncParse(AdvLipsyncRecord* record, const uint8_t* data, size_t size) {
    if (!record) return false;
    // Old entries and the start time are dropped before anything is read, so an early return
    // leaves an empty record rather than stale data.
    FreeEntries(record);
    std::memset(record->startTime, 0, sizeof record->startTime);
    ByteReader reader(data, size);
    Line line{};
    uint32_t number = 0;
    int32_t count = 0;
    while (number < kCountLine && NextLine(reader, &line)) {
        ++number;
        if (number == kStartTimeLine) TimesAt(line, record->startTime);
        if (number == kCountLine) count = NumberAt(line, 0);
    }
    // A file that is too short, or a count of zero or less, is a success without entries.
    if (number < kCountLine || count <= 0) return true;
    // The count is cut to the lines that follow and to one hour of frames, so a damaged
    // count never asks for more than the file can fill.
    uint32_t lines = 0;
    {
        // Counting on a copy leaves the real reader at the first entry line for the filling loop
        // below.
        ByteReader rest = reader;
        Line skipped{};
        while (lines < kAdvLipMaxEntries && NextLine(rest, &skipped)) ++lines;
    }
    // The count is above 0 here, so the cast keeps its value. A count of 500 with 320 lines
    // following gives 320 entries.
    uint32_t wanted = static_cast<uint32_t>(count);
    if (wanted > kAdvLipMaxEntries) wanted = kAdvLipMaxEntries;
    if (wanted > lines) wanted = lines;
    if (wanted == 0) return true;
    void* block = MemoryAreas::AllocInterfaceLow(sizeof(AdvLipEntry) * wanted, kEntriesName);
    if (!block) return false;
    // Zero is kAdvLipNone, so an entry that no line filled can be told from silence.
    std::memset(block, 0, sizeof(AdvLipEntry) * wanted);
    record->entries = static_cast<AdvLipEntry*>(block);
    record->entryCount = wanted;
    for (uint32_t i = 0; i < wanted && NextLine(reader, &line); ++i) {
        AdvLipEntry& entry = record->entries[i];
        TimesAt(line, entry.time);
        entry.phoneme = PhonemeAt(line);
        entry.value = NumberAt(line, kValueColumn, kValueDigits);
    }
    return true;
}

bool advLipsyncGetEntry(const AdvLipsyncRecord* record, AdvLipEntry* out) {
    if (!record || !record->voice || !out) return false;
    const int32_t t = mmHandleGetTime(record->voice);
    if (t <= 0) return false;
    // The 50 ms added are three entries at 60 a second. At t = 1010 this is 1060 / 1000 x 60 =
    // 63.6, cut to entry 63; at t = 1 it is already entry 3.
    const double frame = (static_cast<double>(t) + 50.0) / 1000.0 * 60.0;
    const uint64_t n = static_cast<uint64_t>(frame);
    // No entries yet, or a time past the last one, leaves the caller's output untouched.
    if (!record->entries || n >= record->entryCount) return false;
    *out = record->entries[n];
    return true;
}
