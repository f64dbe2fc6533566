/*
 * Holds the tables by which scripts name characters, poses, faces, pictures, colours and
 * variables, and answers lookups in them. Opcode 820 feeds it: the command gathers fourteen
 * parameters, the sub-operation in the first picks a definition, and that definition fills an
 * entry of a fixed table. The tables sit in one heap block while their fill counts sit beside it,
 * so creation must come first and destruction resets both. Definitions that find no room are
 * dropped silently. The player names and the seen list live elsewhere, in the extra areas of the
 * save images, and are reached here by index.
 */
#include "Game/AdvDatabase.h"

#include <cstring>
#include <new>

#include "DeviceLayer/Format.h"
#include "Game/AdvDataFlag.h"
#include "Game/AdvDataMain.h"
#include "Game/AdvHost.h"
#include "Game/AdvSave.h"
#include "SystemLayer/highend/zel/MemoryAreas.h"
#include "SystemLayer/highend/zel/Stcm2Vm.h"
#include "platform/base/DebugPrint.h"

namespace {

ADV_DATABASE* gDb = nullptr;
// Kept outside the heap block, so it has to be cleared together with it; stale counts would make a
// new database append past entries that were never filled.
AdvDbCounts gCounts{};

constexpr uint32_t kBackgroundRepeatId = 50000;
constexpr uint32_t kEffectId = 100000;
constexpr uint16_t kScreenWidth = 1920;
constexpr uint16_t kScreenHeight = 1080;

// Host event of sub-operation 2.
constexpr uint32_t kDbNameEvent = 8;

// Copies a text cut to the field, the empty text for null.
void CopyField(char* field, size_t size, const char* text) {
    // A name longer than its field is stored cut, and a later lookup with the full name then fails
    // to match it.
    FormatText(field, size, "%s", text ? text : "");
}

template <size_t N>
void CopyField(char (&field)[N], const char* text) {
    CopyField(field, N, text);
}

// Equal non-empty texts: an empty name matches no entry.
bool SameName(const char* field, const char* name) {
    // Unused entries have an empty name, so refusing the empty name lets callers scan a whole
    // table without stopping at its fill count.
    return name && name[0] != '\0' && std::strcmp(field, name) == 0;
}

bool Equal(const char* field, const char* text) {
    // Unlike SameName, null counts as the empty text and two empty texts are equal.
    return std::strcmp(field, text ? text : "") == 0;
}

template <typename T>
T* Entry(T* table, uint32_t capacity, uint32_t i) {
    // Bounded by capacity, not by fill count: an index past the last definition gives an unfilled
    // entry, and only one outside the table gives null.
    return gDb && i < capacity ? &table[i] : nullptr;
}

void SetIndex(int32_t* index, int32_t value) {
    if (index) *index = value;
}

// Offsets of the picture parts, by layout and part.
struct PartOffset {
    int16_t x;
    int16_t y;
};
// Layout 0 splits a picture into two parts 1080 apart in y, layout 1 into two parts 1920 apart in
// x, layout 2 into four quarters, and layout 3 into three parts one screen height apart in y.
// Parts that a layout lacks stay at 0, 0.
constexpr PartOffset kPartOffsets[4][4] = {
    {{0, -540}, {0, 540}, {0, 0}, {0, 0}},
    {{-960, 0}, {960, 0}, {0, 0}, {0, 0}},
    {{-960, -540}, {960, -540}, {-960, 540}, {960, 540}},
    {{0, -1080}, {0, 0}, {0, 1080}, {0, 0}},
};

// Name i of an extra area of `size` bytes, or null.
char* MyName(uint8_t* area, uint32_t size, uint32_t i) {
    // The whole name must fit the area, not just its first byte, hence i + 1: name 1 needs at
    // least two full name sizes.
    if (!area || i >= kAdvMyNameCount || (i + 1) * kAdvMyNameSize > size) return nullptr;
    return reinterpret_cast<char*>(area + i * kAdvMyNameSize);
}

uint32_t SystemExtraSize() {
    const AdvSystemSaveLayout* layout = advSaveGetSystemLayout();
    return layout ? layout->extraSize : 0;
}

uint32_t GameExtraSize() {
    const AdvGameSaveLayout* layout = advSaveGetGameLayout();
    return layout ? layout->extraSize : 0;
}

}  // namespace

bool advDbCreate() {
    // A second call keeps the existing tables and does not define the built-in flags again.
    if (gDb) return true;
    void* block = MemoryAreas::AllocInterfaceLow(sizeof(ADV_DATABASE), "ADV_DATABASE");
    if (!block) {
        DebugPrint("advDbCreate : Memory Alloc Error !\n");
        return false;
    }
    gDb = new (block) ADV_DATABASE{};
    // These calls run on an empty table, and their order fixes the indices: "switch" and
    // "play_chara" become game parameters 0 and 1, while "def_name", "scene_play" and
    // "play_extras" become game switches 0, 1 and 2. The first game parameter a script defines
    // therefore gets index 2.
    advDbDefineFlag(kAdvFlagGameParam, "switch", 0);
    advDbDefineFlag(kAdvFlagGameSwitch, "def_name", 1);
    advDbDefineFlag(kAdvFlagGameSwitch, "scene_play", 0);
    advDbDefineFlag(kAdvFlagGameSwitch, "play_extras", 0);
    advDbDefineFlag(kAdvFlagGameParam, "play_chara", 1);
    return true;
}

void advDbDestroy() {
    if (gDb) MemoryAreas::FreeInterface(gDb);
    gDb = nullptr;
    // The per-kind indices go back to 0 too, so the next creation numbers its flags as the first
    // one did.
    gCounts = {};
}

ADV_DATABASE* advDbGet() {
    return gDb;
}

const AdvDbCounts* advDbGetCounts() {
    return &gCounts;
}

// ---- Definitions ----

void advDbDefineFlag(uint32_t kind, const char* name, uint32_t defaultValue) {
    // A definition refused here uses up no index. A repeated name is not refused: it gets an entry
    // and index of its own, but lookups go on finding the first.
    if (!gDb || kind >= kAdvFlagKindCount || gCounts.flagDefs >= kAdvDbFlagDefCount) return;
    AdvDbFlagDef& entry = gDb->flagDefs[gCounts.flagDefs++];
    CopyField(entry.name, name);
    entry.kind = static_cast<uint8_t>(kind);
    // Each kind is numbered separately in order of definition, so inserting a definition shifts
    // the index of all later ones of the same kind.
    entry.index = gCounts.kindIndex[kind]++;
    entry.defaultValue = defaultValue;
}

void advDbSetValue(const char* name, uint32_t value) {
    if (!gDb) return;
    // A known name is overwritten in place, and only an unknown one takes a new entry. The lookup
    // answers the capacity for "not found", which the test below relies on.
    uint32_t i = advDbFindValue(name);
    if (i >= kAdvDbValueCount) {
        if (gCounts.values >= kAdvDbValueCount) return;
        i = gCounts.values++;
        CopyField(gDb->values[i].name, name);
    }
    gDb->values[i].value = value;
}

void advDbDefineChara(const char* name, int32_t fileNumber) {
    if (!gDb) return;
    int32_t index = -1;
    // Defining a character again keeps its entry and index and replaces both paths. An empty name
    // matches nothing, so it takes a new entry each time.
    AdvDbChara* entry = advDbFindChara(name, &index);
    if (!entry) {
        if (gCounts.charas >= kAdvDbCharaCount) return;
        entry = &gDb->charas[gCounts.charas++];
        CopyField(entry->name, name);
    }
    entry->slots[0].word = 0;
    // Both slots come from one number: file 12 gives "/ADV/CHARA/12.tid" in slot 0 and
    // "/ADV/CHARA/12.CL3" in slot 1.
    FormatText(entry->slots[0].path, kAdvDbTextSize, "/ADV/CHARA/%d.tid", fileNumber);
    entry->slots[1].word = 0;
    FormatText(entry->slots[1].path, kAdvDbTextSize, "/ADV/CHARA/%d.CL3", fileNumber);
}

void advDbDefinePose(const char* name, const char* alias, const char* text,
                     const uint16_t words[kAdvDbPoseWordCount], float scaleX, float scaleY) {
    // Poses are appended without a check for duplicates; the searches answer the first match, so a
    // repeated name or alias does not replace the earlier pose.
    if (!gDb || gCounts.poses >= kAdvDbPoseCount) return;
    AdvDbPose& entry = gDb->poses[gCounts.poses++];
    CopyField(entry.name, name);
    CopyField(entry.alias, alias);
    CopyField(entry.text, text);
    for (uint32_t i = 0; i < kAdvDbPoseWordCount; ++i)
        entry.words[i] = words ? words[i] : 0;
    entry.scale[0] = scaleX;
    entry.scale[1] = scaleY;
}

namespace {

// Used to complete a pose already defined. Just the first pose with the alias is found, and an
// empty or null alias matches the first pose whose alias is empty.
AdvDbPose* FindPoseByAliasText(const char* alias) {
    if (!gDb) return nullptr;
    for (uint32_t i = 0; i < gCounts.poses; ++i)
        if (Equal(gDb->poses[i].alias, alias)) return &gDb->poses[i];
    return nullptr;
}

}  // namespace

void advDbSetPoseWords45(const char* alias, uint16_t a, uint16_t b) {
    // The pose must have been defined before; with an unknown alias the words are dropped.
    if (AdvDbPose* pose = FindPoseByAliasText(alias)) {
        pose->words[4] = a;
        pose->words[5] = b;
    }
}

void advDbSetPoseWords67(const char* alias, uint16_t a, uint16_t b) {
    if (AdvDbPose* pose = FindPoseByAliasText(alias)) {
        pose->words[6] = a;
        pose->words[7] = b;
    }
}

void advDbDefineFace(const char* name, const char* group, const uint16_t words[kAdvDbFaceWordCount]) {
    // The same face name may be entered several times, normally under different groups, which
    // advDbFindFaceInGroup tells apart.
    if (!gDb || gCounts.faces >= kAdvDbFaceCount) return;
    AdvDbFace& entry = gDb->faces[gCounts.faces++];
    CopyField(entry.name, name);
    CopyField(entry.group, group);
    for (uint32_t i = 0; i < kAdvDbFaceWordCount; ++i)
        entry.words[i] = words ? words[i] : 0;
}

namespace {

// The next picture entry filled with its name and the file id's path, or null when full.
AdvDbPicture* AppendPicture(const char* name, uint32_t fileId) {
    if (!gDb || gCounts.pictures >= kAdvDbPictureCount) return nullptr;
    AdvDbPicture& entry = gDb->pictures[gCounts.pictures++];
    // Cleared before it is filled, so fields a caller does not set are 0; advDbDefinePicturePart
    // counts on this for x and y.
    entry = AdvDbPicture{};
    CopyField(entry.name, name);
    advDbMakePicturePath(fileId, &entry.kind, &entry.archive, entry.path, sizeof entry.path);
    return &entry;
}

}  // namespace

void advDbDefinePicture(const char* name, uint32_t fileId, uint16_t x, uint16_t y, uint16_t width,
                        uint16_t height, int16_t offsetX, int16_t offsetY) {
    // A name may be given to several pictures; searchAdvDbBgIndex reaches the later ones by their
    // ordinal.
    AdvDbPicture* entry = AppendPicture(name, fileId);
    if (!entry) return;
    entry->x = x;
    entry->y = y;
    entry->width = width;
    entry->height = height;
    entry->offsetX = offsetX;
    entry->offsetY = offsetY;
}

void advDbDefinePicturePart(const char* name, uint32_t fileId, int32_t layout, int32_t part) {
    if (!gDb) return;
    uint16_t kind = 0;
    uint16_t archive = 0;
    char path[kAdvDbTextSize];
    // The path is built first because name and path together decide whether a part is already
    // there. Parts of one picture share the name but differ in file, and defining the same pair
    // again changes nothing, even with another layout or part.
    advDbMakePicturePath(fileId, &kind, &archive, path, sizeof path);
    if (advDbFindPicture(name, path)) return;
    AdvDbPicture* entry = AppendPicture(name, fileId);
    if (!entry) return;
    entry->width = kScreenWidth;
    entry->height = kScreenHeight;
    advDbPicturePartOffset(layout, part, &entry->offsetX, &entry->offsetY);
}

void advDbSetColor(uint32_t i, uint8_t red, uint8_t green, uint8_t blue) {
    if (!gDb || i >= kAdvDbColorCount) return;
    // The id stored is the index itself, so a colour that was never set keeps id 0.
    gDb->colors[i] = AdvDbColor{static_cast<uint16_t>(i), red, green, blue};
}

void advDbSetDefName(uint32_t i, const char* text) {
    if (!gDb || i >= kAdvDbDefNameCount) return;
    CopyField(gDb->defNames[i], text);
}

void advDbSetNameRecord(uint16_t number, const char* text) {
    if (!gDb) return;
    gDb->nameRecord.number = number;
    CopyField(gDb->nameRecord.text, text);
}

// Ids from 100000 are effects and the rest backgrounds: 100003 gives "/ADV/EFFECT/3.CL3", while 12
// and 50012 both give "/ADV/BG/12.tid". The effect test has to come first, since those ids pass
// the 50000 test as well. The kind and archive pointers must not be null.
void advDbMakePicturePath(uint32_t fileId, uint16_t* kind, uint16_t* archive, char* path,
                          size_t size) {
    *archive = kAdvDbPictureArchive;
    if (fileId >= kEffectId) {
        *kind = kAdvDbPictureEffect;
        FormatText(path, size, "/ADV/EFFECT/%u.CL3", fileId - kEffectId);
        return;
    }
    *kind = kAdvDbPictureBackground;
    const uint32_t number = fileId >= kBackgroundRepeatId ? fileId - kBackgroundRepeatId : fileId;
    FormatText(path, size, "/ADV/BG/%u.tid", number);
}

void advDbPicturePartOffset(int32_t layout, int32_t part, int16_t* x, int16_t* y) {
    PartOffset offset{0, 0};
    // An unknown layout or part gives no offset and is not an error. Layout 2, part 3 gives 960,
    // 540.
    if (layout >= 0 && layout < 4 && part >= 0 && part < 4) offset = kPartOffsets[layout][part];
    *x = offset.x;
    *y = offset.y;
}

// ---- Colours ----

AdvDbColor* advDbGetColor(uint32_t i) {
    return Entry(gDb ? gDb->colors : nullptr, kAdvDbColorCount, i);
}

uint32_t advDbFindColor(uint32_t id) {
    // The capacity stands for "not found". Id 0 is found at entry 0 even before any colour is set,
    // as cleared entries have id 0; another id is found only once its colour is set.
    if (!gDb) return kAdvDbColorCount;
    for (uint32_t i = 0; i < kAdvDbColorCount; ++i)
        if (gDb->colors[i].id == id) return i;
    return kAdvDbColorCount;
}

bool advDbReadColor(const AdvDbColor* entry, uint8_t* red, uint8_t* green, uint8_t* blue) {
    // The read functions in this style leave their outputs untouched on false, so callers must
    // test the answer before using them.
    if (!entry) return false;
    *red = entry->red;
    *green = entry->green;
    *blue = entry->blue;
    return true;
}

// ---- Variable definitions ----

AdvDbFlagDef* advDbGetFlagDef(uint32_t i) {
    return Entry(gDb ? gDb->flagDefs : nullptr, kAdvDbFlagDefCount, i);
}

uint32_t advDbFindFlagDefIndex(const char* name) {
    if (!gDb) return kAdvDbFlagDefCount;
    // Scans the whole table, which works because SameName skips the empty names of unused entries.
    for (uint32_t i = 0; i < kAdvDbFlagDefCount; ++i)
        if (SameName(gDb->flagDefs[i].name, name)) return i;
    return kAdvDbFlagDefCount;
}

AdvDbFlagDef* searchAdvDbFlagDef(const char* name) {
    // Needs no test of its own: the "not found" index equals the capacity, and advDbGetFlagDef
    // turns that into null.
    return advDbGetFlagDef(advDbFindFlagDefIndex(name));
}

uint32_t advDbGetFlagDefKind(const AdvDbFlagDef* entry) {
    // For a null entry this is one past the last valid kind, which the variable functions read as
    // 0 and do not write.
    return entry ? entry->kind : static_cast<uint32_t>(kAdvFlagKindCount);
}

int32_t advDbGetFlagDefIndex(const AdvDbFlagDef* entry) {
    return entry ? entry->index : -1;
}

uint32_t advDbGetFlagDefault(const AdvDbFlagDef* entry) {
    return entry ? entry->defaultValue : 0;
}

uint32_t advDbFlagDefCapacity() {
    return kAdvDbFlagDefCount;
}

uint32_t advDbFlagDefCount() {
    return gCounts.flagDefs;
}

// ---- Named values ----

AdvDbValue* advDbGetValueEntry(uint32_t i) {
    return Entry(gDb ? gDb->values : nullptr, kAdvDbValueCount, i);
}

uint32_t advDbFindValue(const char* name) {
    if (!gDb || !name) return kAdvDbValueCount;
    // Compares with plain strcmp over the filled entries, so an empty name can match here if a
    // value was stored under one.
    for (uint32_t i = 0; i < gCounts.values; ++i)
        if (std::strcmp(gDb->values[i].name, name) == 0) return i;
    return kAdvDbValueCount;
}

// ---- Characters ----

AdvDbChara* advDbGetChara(uint32_t i) {
    return Entry(gDb ? gDb->charas : nullptr, kAdvDbCharaCount, i);
}

AdvDbChara* advDbFindChara(const char* name, int32_t* index) {
    // The index is set to -1 before any exit, so it is valid on every path; callers that do not
    // want it pass null.
    SetIndex(index, -1);
    if (!gDb) return nullptr;
    for (uint32_t i = 0; i < kAdvDbCharaCount; ++i) {
        if (SameName(gDb->charas[i].name, name)) {
            SetIndex(index, static_cast<int32_t>(i));
            return &gDb->charas[i];
        }
    }
    return nullptr;
}

const char* advDbGetCharaPath(const AdvDbChara* entry, uint32_t slot) {
    return entry && slot < kAdvDbCharaSlotCount ? entry->slots[slot].path : nullptr;
}

int32_t advDbGetCharaWord(const AdvDbChara* entry) {
    // A defined character has word 0, so -1 marks a missing entry.
    return entry ? entry->slots[0].word : -1;
}

// ---- Poses ----

AdvDbPose* advDbGetPose(uint32_t i) {
    return Entry(gDb ? gDb->poses : nullptr, kAdvDbPoseCount, i);
}

namespace {

AdvDbPose* FindPoseBy(const char* text, bool byName, int32_t* index) {
    SetIndex(index, -1);
    // Empty text is refused, so poses without a name or alias cannot be found through it.
    if (!gDb || !text || text[0] == '\0') return nullptr;
    for (uint32_t i = 0; i < gCounts.poses; ++i) {
        AdvDbPose& pose = gDb->poses[i];
        if (std::strcmp(byName ? pose.name : pose.alias, text) == 0) {
            SetIndex(index, static_cast<int32_t>(i));
            return &pose;
        }
    }
    return nullptr;
}

}  // namespace

AdvDbPose* advDbFindPose(const char* name, const char* alias, int32_t* index) {
    // A non-empty name decides alone: when it is unknown the alias is not tried, and the answer is
    // null.
    if (name && name[0] != '\0') return FindPoseBy(name, true, index);
    return FindPoseBy(alias, false, index);
}

AdvDbPose* advDbFindPoseByName(const char* name, int32_t* index) {
    return FindPoseBy(name, true, index);
}

const char* advDbFindPoseByAlias(const AdvDbPose* record) {
    if (!record) return nullptr;
    // Follows one link: the record's alias is looked up as the name of a pose, and that pose's own
    // alias is answered. A pose made by the short form has the same name and alias, so it leads to
    // the first pose of that name.
    AdvDbPose* pose = FindPoseBy(record->alias, true, nullptr);
    return pose ? pose->alias : nullptr;
}

bool advDbReadPoseWords03(const AdvDbPose* entry, uint16_t out[4]) {
    if (!entry) return false;
    for (uint32_t i = 0; i < 4; ++i)
        out[i] = entry->words[i];
    return true;
}

bool advDbReadPoseWords45(const AdvDbPose* entry, uint16_t* a, uint16_t* b) {
    if (!entry) return false;
    *a = entry->words[4];
    *b = entry->words[5];
    return true;
}

bool advDbReadPoseWords67(const AdvDbPose* entry, uint16_t* a, uint16_t* b) {
    if (!entry) return false;
    *a = entry->words[6];
    *b = entry->words[7];
    return true;
}

bool advDbReadPoseScale(const AdvDbPose* entry, float* x, float* y) {
    if (!entry) return false;
    *x = entry->scale[0];
    *y = entry->scale[1];
    return true;
}

// ---- Faces ----

AdvDbFace* advDbGetFaceEntry(uint32_t i) {
    return Entry(gDb ? gDb->faces : nullptr, kAdvDbFaceCount, i);
}

AdvDbFace* advDbFindFace(const char* name, int32_t* index) {
    SetIndex(index, -1);
    if (!gDb || !name) return nullptr;
    for (uint32_t i = 0; i < gCounts.faces; ++i) {
        if (std::strcmp(gDb->faces[i].name, name) == 0) {
            SetIndex(index, static_cast<int32_t>(i));
            return &gDb->faces[i];
        }
    }
    return nullptr;
}

AdvDbFace* advDbFindFaceInGroup(const char* name, const char* group, int32_t* n) {
    // Without a group the search covers all faces, and n is then an index into the whole table,
    // not a place within a group.
    if (!group || group[0] == '\0') return advDbFindFace(name, n);
    SetIndex(n, -1);
    if (!gDb || !name) return nullptr;
    int32_t before = 0;
    for (uint32_t i = 0; i < gCounts.faces; ++i) {
        AdvDbFace& face = gDb->faces[i];
        if (std::strcmp(face.group, group) != 0) continue;
        if (std::strcmp(face.name, name) == 0) {
            // n counts only faces of the same group: with groups A, B, A in the table, a match on
            // the third entry gives 1, not 2.
            SetIndex(n, before);
            return &face;
        }
        ++before;
    }
    return nullptr;
}

bool advDbReadFaceWords(const AdvDbFace* entry, uint16_t* w0, uint16_t* w1, uint16_t* w2,
                        uint16_t* w3) {
    if (!entry) return false;
    *w0 = entry->words[0];
    *w1 = entry->words[1];
    *w2 = entry->words[2];
    *w3 = entry->words[3];
    return true;
}

// ---- Pictures ----

AdvDbPicture* advDbGetBg(uint32_t i) {
    return Entry(gDb ? gDb->pictures : nullptr, kAdvDbPictureCount, i);
}

AdvDbPicture* advDbFindBg(const char* name, int32_t* index) {
    // Takes the first picture of the name. The search answers the capacity when there is no
    // database, so gDb is dereferenced below only when it exists.
    const uint32_t i = searchAdvDbBgIndex(name, 0);
    SetIndex(index, i < kAdvDbPictureCount ? static_cast<int32_t>(i) : -1);
    return i < kAdvDbPictureCount ? &gDb->pictures[i] : nullptr;
}

uint32_t searchAdvDbBgIndex(const char* name, uint32_t n) {
    if (!gDb || !name) return kAdvDbPictureCount;
    for (uint32_t i = 0; i < gCounts.pictures; ++i) {
        if (std::strcmp(gDb->pictures[i].name, name) != 0) continue;
        // n counts down over pictures of the same name: with "a", "b", "a" in the table, name "a"
        // and n = 1 gives index 2.
        if (n == 0) return i;
        --n;
    }
    return kAdvDbPictureCount;
}

AdvDbPicture* advDbFindPicture(const char* name, const char* path) {
    if (!gDb) return nullptr;
    for (uint32_t i = 0; i < gCounts.pictures; ++i) {
        AdvDbPicture& picture = gDb->pictures[i];
        // Both texts must match, and null stands for the empty text in either.
        if (Equal(picture.name, name) && Equal(picture.path, path)) return &picture;
    }
    return nullptr;
}

int32_t advDbGetBgX(const AdvDbPicture* entry) {
    // The position and size getters answer 0 for null, so a missing picture looks like one without
    // a size; advDbGetBgKind answers -1 and tells the two apart.
    return entry ? entry->x : 0;
}

int32_t advDbGetBgY(const AdvDbPicture* entry) {
    return entry ? entry->y : 0;
}

int32_t advDbGetBgWidth(const AdvDbPicture* entry) {
    return entry ? entry->width : 0;
}

int32_t advDbGetBgHeight(const AdvDbPicture* entry) {
    return entry ? entry->height : 0;
}

bool advDbGetBgOffset(const AdvDbPicture* entry, int16_t* x, int16_t* y) {
    if (!entry) return false;
    *x = entry->offsetX;
    *y = entry->offsetY;
    return true;
}

int32_t advDbGetBgKind(const AdvDbPicture* entry) {
    return entry ? entry->kind : -1;
}

int32_t advDbGetBgArchive(const AdvDbPicture* entry) {
    return entry ? entry->archive : -1;
}

const char* advDbGetBgPath(const AdvDbPicture* entry) {
    return entry ? entry->path : nullptr;
}

// ---- Names ----

const char* advDbGetDefName(uint32_t i) {
    // Out of range or without a database this is the empty text, so the result can be used without
    // a null test.
    return gDb && i < kAdvDbDefNameCount ? gDb->defNames[i] : "";
}

bool advDbCompareDefName(uint32_t i, const char* text) {
    // A default name never set is empty and so equals an empty text; null equals nothing.
    return gDb && i < kAdvDbDefNameCount && text && std::strcmp(gDb->defNames[i], text) == 0;
}

const char* advDbEmptyIfNull(const char* text) {
    return text ? text : "";
}

// ---- Player names ----

char* getAdvExSystemMyName(uint32_t i) {
    // Points straight into the system save image, so writing through it changes what is saved;
    // null when the area is missing or too small for the name.
    return MyName(advSaveGetSystemExtra(), SystemExtraSize(), i);
}

char* getAdvExGameMyName(uint32_t i) {
    return MyName(advSaveGetGameExtra(), GameExtraSize(), i);
}

void setAdvExSystemMyName(uint32_t i, const char* text) {
    if (i >= kAdvMyNameCount) {
        DebugPrint("setAdvExSystemMyName : index over ! (%u)\n", i);
        return;
    }
    // An index out of range is reported above, but a missing save area is passed over silently.
    if (char* name = getAdvExSystemMyName(i)) CopyField(name, kAdvMyNameSize, text);
}

void setAdvExGameMyName(uint32_t i, const char* text) {
    if (i >= kAdvMyNameCount) {
        DebugPrint("setAdvExGameMyName : index over ! (%u)\n", i);
        return;
    }
    if (char* name = getAdvExGameMyName(i)) CopyField(name, kAdvMyNameSize, text);
}

void advUpdateDefNameFlag() {
    // The flag is set first and taken back at the end if the name differs from default name 1, so
    // an equal name leaves it at 1.
    advDataFlagSetByName("def_name", 1);
    char name[kAdvMyNameSize];
    const char* current = getAdvExSystemMyName(1);
    // Copied to a local buffer because the source is the very field written back below. A missing
    // system name becomes the empty text, which then also goes into the game image.
    CopyField(name, sizeof name, current);
    setAdvExSystemMyName(1, name);
    setAdvExGameMyName(1, name);
    if (!advDbCompareDefName(1, name)) advDataFlagSetByName("def_name", 0);
}

void advSetScenePlay() {
    // Relies on the "scene_play" definition made in advDbCreate; an unknown name would change
    // nothing.
    advDataFlagSetByName("scene_play", 1);
}

bool advExCopySeenList(uint16_t out[kAdvSeenListCount]) {
    const uint8_t* area = advSaveGetSystemExtra();
    // The area must hold the full list of 4-byte entries behind its offset; otherwise out is left
    // untouched.
    if (!area || SystemExtraSize() < kAdvSeenListOffset + kAdvSeenListCount * 4) return false;
    uint16_t list[kAdvSeenListCount] = {};
    uint32_t count = 0;
    for (uint32_t i = 0; i < kAdvSeenListCount; ++i) {
        const uint8_t* entry = area + kAdvSeenListOffset + i * 4;
        // The id is the low half of the entry, low byte first: bytes 0x34, 0x12 give 0x1234. The
        // other two bytes are not read.
        const uint16_t id = static_cast<uint16_t>(entry[0] | (entry[1] << 8));
        // Zero ids are skipped and the rest moved together in order, so stored ids 7, 0, 9 come
        // out as 7, 9 and then zeros.
        if (id != 0) list[count++] = id;
    }
    std::memcpy(out, list, sizeof list);
    return true;
}

// ---- Opcode 820 ----

namespace {

// Sub-operations of opcode 820.
enum : int32_t {
    kDbNameRecord = 1,
    kDbNameEventOp = 2,
    kDbSystemParam = 101,
    kDbGameParam = 111,
    kDbChara = 202,
    kDbPose = 203,
    kDbFace = 204,
    kDbValue = 205,
    kDbExtraName = 211,
    kDbFaceGrouped = 221,
    kDbCharaAgain = 222,
    kDbPoseShort = 223,
    kDbPoseWords67 = 224,
    kDbPoseWords45 = 225,
    kDbPicture = 301,
    kDbPicturePart = 302,
    kDbColor = 601,
    kDbTint = 901,
};

// Set by the longest form, the full pose, which reads up to p[13].
constexpr uint32_t kDbParamCount = 14;

struct DbParams {
    int32_t p[kDbParamCount];
    const char* t[kDbParamCount];  // the texts, the empty text where there is none
};

uint16_t Word(int32_t value) {
    // Keeps the low 16 bits, so -1 becomes 65535.
    return static_cast<uint16_t>(value);
}

uint8_t LowByte(int32_t value) {
    return static_cast<uint8_t>(value & 0xFF);
}

void DefineExtraName(const DbParams& a) {
    for (AdvDbExtraName& slot : gDb->extraNames) {
        // A slot counts as free while its text is empty, so an entry with empty text is
        // overwritten by the next one. With all slots taken the definition is dropped. The caller
        // has checked gDb.
        if (slot.text[0] != '\0') continue;
        CopyField(slot.text, a.t[1]);
        slot.value = static_cast<uint32_t>(a.p[2]);
        return;
    }
}

// Numbers and texts share their positions: t[n] is the text of the same parameter as p[n], so an
// operation with its name in t[1] has its first number in p[2].
void RunDefinition(const DbParams& a) {
    const int32_t* p = a.p;
    switch (p[0]) {
    case kDbNameRecord:
        // This case writes to the database directly and so tests gDb itself; the define functions
        // make that test on their own.
        if (gDb && p[1] >= 0) {
            gDb->nameRecord.number = Word(p[1]);
            CopyField(gDb->nameRecord.text, a.t[2]);
        }
        break;
    case kDbNameEventOp: {
        // The request lives on the stack and its text belongs to the command, so both are good
        // only for the duration of the event call.
        AdvRequestBlock request{};
        request.words[0] = p[1];
        request.pointers[0] = a.t[2];
        advHostSendEvent(kDbNameEvent, &request, nullptr);
        break;
    }
    case kDbSystemParam:
        advDbDefineFlag(kAdvFlagSystemParam, a.t[1], static_cast<uint32_t>(p[2]));
        break;
    case kDbGameParam:
        advDbDefineFlag(kAdvFlagGameParam, a.t[1], static_cast<uint32_t>(p[2]));
        break;
    case kDbChara:
    case kDbCharaAgain:
        advDbDefineChara(a.t[1], p[2]);
        break;
    case kDbPose: {
        uint16_t words[kAdvDbPoseWordCount];
        // Words come from p[4] to p[11], and the scales after them are in hundredths: 150 becomes
        // 1.5.
        for (uint32_t i = 0; i < kAdvDbPoseWordCount; ++i)
            words[i] = Word(p[4 + i]);
        advDbDefinePose(a.t[1], a.t[2], a.t[3], words, static_cast<float>(p[12]) / 100.0f,
                        static_cast<float>(p[13]) / 100.0f);
        break;
    }
    case kDbFace: {
        const uint16_t words[kAdvDbFaceWordCount] = {Word(p[4]), Word(p[5]), Word(p[6]), Word(p[7])};
        advDbDefineFace(a.t[1], a.t[3], words);
        break;
    }
    case kDbValue:
        advDbSetValue(a.t[1], static_cast<uint32_t>(p[2]));
        break;
    case kDbExtraName:
        if (gDb) DefineExtraName(a);
        break;
    case kDbFaceGrouped: {
        // The same entry as kDbFace, but the group is in t[2] and not t[3], so the words begin one
        // parameter earlier.
        const uint16_t words[kAdvDbFaceWordCount] = {Word(p[3]), Word(p[4]), Word(p[5]), Word(p[6])};
        advDbDefineFace(a.t[1], a.t[2], words);
        break;
    }
    case kDbPoseShort: {
        // The short form has no words 4 to 7: they start at 0 and are filled later by
        // kDbPoseWords45 and kDbPoseWords67, which find the pose by its alias. That is why t[1] is
        // passed as both name and alias.
        const uint16_t words[kAdvDbPoseWordCount] = {Word(p[3]), Word(p[4]), Word(p[5]), Word(p[6]),
                                                     0, 0, 0, 0};
        advDbDefinePose(a.t[1], a.t[1], a.t[2], words, 1.0f, 1.0f);
        break;
    }
    case kDbPoseWords67:
        advDbSetPoseWords67(a.t[1], Word(p[2]), Word(p[3]));
        break;
    case kDbPoseWords45:
        advDbSetPoseWords45(a.t[1], Word(p[2]), Word(p[3]));
        break;
    case kDbPicture:
        // The offsets are cast to signed 16 bits, so negative ones survive, while position and
        // size are unsigned.
        advDbDefinePicture(a.t[1], static_cast<uint32_t>(p[2]), Word(p[3]), Word(p[4]), Word(p[5]),
                           Word(p[6]), static_cast<int16_t>(p[7]), static_cast<int16_t>(p[8]));
        break;
    case kDbPicturePart:
        advDbDefinePicturePart(a.t[1], static_cast<uint32_t>(p[2]), p[3], p[4]);
        break;
    case kDbColor:
        // A negative index turns into a large unsigned one and is dropped by the range check.
        advDbSetColor(static_cast<uint32_t>(p[1]), LowByte(p[2]), LowByte(p[3]), LowByte(p[4]));
        break;
    case kDbTint:
        // Replaces the tint set when the global block was made; it needs that block but not the
        // database.
        if (AdvEngine_GlobalData* data = advDataMainGetData()) {
            data->tint[0] = LowByte(p[1]);
            data->tint[1] = LowByte(p[2]);
            data->tint[2] = LowByte(p[3]);
        }
        break;
    default:
        break;
    }
}

}  // namespace

uint32_t advDbCommand(Stcm2Vm* vm) {
    DbParams params;
    for (uint32_t n = 0; n < kDbParamCount; ++n) {
        // All fourteen parameters are fetched before the sub-operation is looked at. Null texts
        // become empty here, so the definitions can copy and compare them without a test.
        params.p[n] = GetCommandParamInt(vm, n);
        params.t[n] = advDbEmptyIfNull(GetCommandParamText(vm, n));
    }
    RunDefinition(params);
    // The script moves on even when the sub-operation is unknown or its table is full.
    return kScriptResultAdvance;
}
