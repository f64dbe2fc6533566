// Frame-animation files ("LRD"): the animations of one 2D or 3D effect, the keys of their
// tracks, the key events that drive them and the resources they use, reached through a
// section table. The files come embedded in containers and are outside data, so every
// record is read field by field at its offset through the bounded reader, every index
// and offset is checked against the file, and every walk along a key chain is bounded.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

constexpr uint32_t kLrdSectionTableOffset = 352;
constexpr uint32_t kLrdSectionSize = 44;
constexpr uint32_t kLrdAnimationSize = 316;
constexpr uint32_t kLrdKeySize = 76;
constexpr uint32_t kLrdResourceSize = 848;
// The resource record's run-time handle word: 0 in the file; the container upload
// stores the id of the object linked to the resource there.
constexpr uint32_t kLrdResourceHandleOffset = 592;
constexpr uint32_t kLrdEventHeaderSize = 8;

// Sections of the table.
enum : int32_t {
    kLrdSectionAnimations = 0,
    kLrdSectionKeys = 1,  // its record count is not read: keys are reached by index
    kLrdSectionResources = 2,
    kLrdSectionCount = 3,
};

constexpr int32_t kLrdTrackCount = 32;
// Tracks of an animation: 0 position, 1 rotation, 2 scale, 3 colour, 4 alpha, 5 UV
// offset, 8 key events; the others hold keys that produce no value.
enum : int32_t {
    kLrdTrackPosition = 0,
    kLrdTrackRotation = 1,
    kLrdTrackScale = 2,
    kLrdTrackColour = 3,
    kLrdTrackAlpha = 4,
    kLrdTrackUv = 5,
    kLrdTrackEvents = 8,
};

// Animation kinds.
enum : int32_t {
    kLrdKind3D = 0,
    kLrdKind2D = 1,
    kLrdKindCamera = 2,
    kLrdKindRoot = 3,  // the 2D frame of the whole file
};

// Animation flags.
enum : uint32_t {
    kLrdAnimAutoStart = 0x1,
    kLrdAnimEndAtLastKey = 0x8,
    kLrdAnimFaceCamera = 0x10,         // layer 7 in camera-facing mode
    kLrdAnimFaceCameraUpright = 0x20,  // only without 0x10
    kLrdAnimLayerClass1 = 0x40,        // whatever the layer-class field holds
    kLrdAnimFaceEye = 0x80,            // only without 0x10 and 0x20
    kLrdAnimNoOwnerBase = 0x400,
    kLrdAnimClearAxisX = 0x800,
    kLrdAnimClearAxisY = 0x1000,
    kLrdAnimClearAxisZ = 0x2000,
};

// Key flags.
enum : uint32_t {
    kLrdKeyCurve = 0x1,  // the segment from this key to the next follows a Lagrange curve
    kLrdKeyStep = 0x2,   // the segment that ends at this key holds the previous key's values
};

// Resource kinds that the player acts on; other kinds are used through the handle only.
enum : uint32_t {
    kLrdResourceModel = 1,
    kLrdResourceLayout = 5,
};

// An event type from here on stops the event track at its key.
constexpr uint32_t kLrdEventStop = 64;
// The most parameter words any event handler reads.
constexpr int32_t kLrdMaxEventWords = 18;

constexpr size_t kLrdNameSize = 64;
constexpr size_t kLrdFileNameSize = 512;
// A rewritten file name keeps at most this many characters.
constexpr size_t kLrdMaxFileNameLength = 511;

// A file in memory: its bytes and how many there are.
struct LrdImage {
    const uint8_t* data;
    size_t size;
};

struct LrdSectionEntry {
    int32_t count;
    uint32_t present;  // 0: the section is absent
    uint32_t offset;
};

struct LrdAnimation {
    int32_t kind;
    char name[kLrdNameSize + 1];  // the whole field when it has no terminator
    uint32_t flags;
    int32_t trackHeads[kLrdTrackCount];  // index of the first key, -1 for an empty track
    int32_t priority;
    int32_t layerClass;
};

struct LrdKey {
    int32_t frame;
    uint32_t eventOffset;  // keys of the event track: where the key's event lies
    int32_t next;          // -1 at the end of the chain
    int32_t previous;      // -1 at its start
    float values[3];
    uint32_t flags;
};

struct LrdResource {
    uint32_t offset;  // of the record in the file
    char name[kLrdNameSize + 1];
    char fileName[kLrdFileNameSize + 1];
    uint32_t keepExtension;
    uint32_t kind;
    uint32_t handle;  // the run-time handle word, 0 in the file
};

struct LrdEvent {
    uint32_t offset;  // of the record in the file
    uint32_t type;
    uint32_t paramSize;   // as written; only the tween event reads it
    int32_t paramCount;   // the words its handler reads, all inside the file
    uint32_t params[kLrdMaxEventWords];
};

// 0 when the first three bytes are "LRD", else non-zero.
int32_t LrdCheckMagic(const void* data, size_t size);
// The design width and height; false when the file is too short to hold them.
bool LrdReadDesignSize(LrdImage image, float* width, float* height);
// Section n's table entry; false for n outside 0 to 2 or an entry outside the file.
bool LrdReadSectionEntry(LrdImage image, int32_t n, LrdSectionEntry* entry);
// The first byte of section n, or null when it is absent, outside the file, or n is not
// 0 to 2.
const uint8_t* LrdGetSection(LrdImage image, int32_t n);

// Records of the animation and resource sections: their count (0 when the section is
// absent, -1 when its records would not lie inside the file), and record i.
int32_t LrdAnimationCount(LrdImage image);
bool LrdReadAnimation(LrdImage image, int32_t index, LrdAnimation* animation);
int32_t LrdResourceCount(LrdImage image);
bool LrdReadResource(LrdImage image, int32_t index, LrdResource* resource);
// The number of key records between the key section's start and the file's end.
int32_t LrdKeyCapacity(LrdImage image);
// Key i; false when i is not below the key capacity.
bool LrdReadKey(LrdImage image, int32_t index, LrdKey* key);

// Parameter words that the handler of an event type reads, by the event's parameter size
// for the tween event; 0 for types without a handler.
int32_t LrdEventParamWords(uint32_t type, uint32_t paramSize);
// The event at offset; false unless its header and the parameters its handler reads lie
// inside the file (and, for the tween event, its whole stated parameter size).
bool LrdReadEvent(LrdImage image, uint32_t offset, LrdEvent* event);
int32_t LrdEventInt(const LrdEvent& event, int32_t word);
float LrdEventFloat(const LrdEvent& event, int32_t word);

// The keys of a chain from its first, following the next (or previous) links. The walk
// ends at -1, at a link outside the key section, or after as many keys as the section
// can hold, so a chain that loops back on itself cannot hold it for ever.
class LrdKeyWalk {
public:
    LrdKeyWalk(LrdImage image, int32_t first, bool backward = false);
    // The next key of the walk; false at its end.
    bool Next(LrdKey* key, int32_t* index = nullptr);

private:
    LrdImage image_;
    int32_t current_;
    int32_t budget_;
    bool backward_;
};

// The file-name part of path (after the last "/" or "\") with its extension in upper
// case, at most size - 1 characters and a terminator; empty for size below 2. Trail
// bytes of double-byte characters are never taken for separators or changed.
void LrdResourceName(std::string_view path, char* out, size_t size);
// The file-name part up to its last dot (all of it without a dot), with the same bound.
void LrdResourceBaseName(std::string_view path, char* out, size_t size);
// Rewrites every resource's file name in place: the name part with an upper-case extension
// when its keep-extension flag is set, else without its extension, at most 511 characters.
// Answers the number of records rewritten, -1 when the resource section is damaged.
int32_t LrdRewriteResourceFileNames(uint8_t* image, size_t size);
