// The characters of a scene: plain records in two fixed pools inside the engine's global
// data ("ADV_DATA_CHARA_MEM" for the characters, "ADV_DATA_CHARA_PIC" for the pictures
// they show), not tasks. This module claims and releases characters by name, keeps the
// shown characters in a list ordered by draw priority, runs the two picture slots
// through which a character cross-fades from one look to the next, its eleven motion
// channels counted in frames and its two fades, completes picture loads and steps the
// motion once a frame, answers the busy queries the batch runner waits on, and writes
// the characters' region of the state snapshot. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "Game/AdvEngineParams.h"
#include "Game/AdvStateSnapshot.h"
#include "Game/scene/AdvResource.h"
#include "SystemLayer/highend/zel/AdvShared.h"
#include "SystemLayer/highend/zel/Easing.h"
#include "SystemLayer/highend/zel/TaskManager.h"

struct GptTexture;

constexpr uint32_t kAdvCharaTweenCount = 11;
constexpr uint32_t kAdvCharaNameSize = 64;
constexpr uint32_t kAdvCharaSlots = 2;
constexpr uint32_t kAdvCharaAnimPlaces = 4;
constexpr uint32_t kAdvCharaPictureHandles = 16;

// Motion channels.
enum : uint32_t {
    kAdvCharaX = 0,
    kAdvCharaY = 1,
    kAdvCharaZ = 2,
    kAdvCharaRotX = 3,  // radians
    kAdvCharaRotY = 4,
    kAdvCharaRotZ = 5,
    kAdvCharaScale = 6,  // percent
    kAdvCharaRed = 7,    // 0..255
    kAdvCharaGreen = 8,
    kAdvCharaBlue = 9,
    kAdvCharaAlpha = 10,  // 0..255
};

// Character record flags.
enum : uint32_t {
    kAdvCharaShown = 1,           // a picture has been shown
    kAdvCharaMovingFlag = 2,      // some channel runs
    kAdvCharaChangePending = 4,   // the incoming slot waits for its picture
    kAdvCharaAnimPending = 8,     // an animation selection waits to be applied
    kAdvCharaDeleteRequest = 16,  // released once fade A and the motion have ended
};

// Busy bits of advDataCharaGetBusyBits.
enum : uint32_t {
    kAdvCharaMoving = 2,   // moving, or fade A running
    kAdvCharaLoading = 4,  // a slot's picture has pending work
    kAdvCharaMarked = 16,  // a delete is requested
};

// Face control bit: the blinking stops.
constexpr uint32_t kAdvCharaFaceNoBlink = 1;

// Channel flags.
enum : uint32_t {
    kAdvCharaTweenRunning = 1,
    kAdvCharaTweenNoWait = 2,  // the move was started without waiting
};

// Picture load kinds.
enum : uint32_t {
    kAdvCharaLoadTexture = 0,
    kAdvCharaLoadAnimation = 2,
};

// Picture load state bits.
enum : uint32_t {
    kAdvCharaLoadStarted = 1,
    kAdvCharaLoadReady = 2,
};

// Picture pending bits.
enum : uint32_t {
    kAdvCharaPictureBody = 1,           // body texture to build
    kAdvCharaPictureFace = 2,           // face texture to build
    kAdvCharaPictureLoadRequested = 4,  // load requested
    kAdvCharaPictureFaceChanged = 8,    // face entry changed
};

// Result codes of advDataCharaFindByName.
enum : int32_t {
    kAdvCharaFound = 0,
    kAdvCharaClaimed = 1,
    kAdvCharaPoolFull = 2,
    kAdvCharaNotFound = 3,
    kAdvCharaNoName = 4,
};

// One motion channel, counted in frames.
struct AdvCharaTween {
    float current;  // the value drawn
    float start;
    float target;
    int32_t elapsed;   // frames since the start
    int32_t duration;  // frames of the move
    uint32_t flags;    // kAdvCharaTween*
    int32_t easing;    // AdvEase mode 0..4
};

// A one-shot fade: its curve and the value it last produced.
struct AdvCharaFade {
    EaseCurve curve;
    float output;
};

// The textures a slot was built with; the pass counter is set to 3 when they are built
// and counted down by drawing.
struct AdvCharaSlotBlock {
    GptTexture* body;
    GptTexture* face;
    int32_t passCounter;
};

// Picture-animation choices waiting to be applied (-1 = none).
struct AdvCharaAnimSelection {
    int32_t variant;
    int32_t anims[kAdvCharaAnimPlaces];
};

struct AdvCharaBlinkFrame {
    int16_t x, y, sourceX, sourceY, width, height, duration, spare;
};

struct AdvCharaMouthFrame {
    int16_t x, y, sourceX, sourceY, width, height, duration;
};

// The eyes' blinking.
struct AdvCharaBlink {
    AdvCharaBlinkFrame* frames;  // "ADV_CHARA_BLINK_ANIME"
    uint32_t count;
    EaseCurve frameTimer;
    int16_t waitRange[2];  // shortest and longest wait, ms
    EaseCurve waitTimer;
    uint8_t current;
};

// The mouth, following the voice's lip-sync.
struct AdvCharaMouth {
    AdvCharaMouthFrame* frames;  // "ADV_CHARA_MOUTH_ANIME"
    uint32_t count;
    EaseCurve frameTimer;
    int32_t phoneme;
    int32_t value;
    uint8_t previous;
    uint8_t current;
};

// Where the current slot's last opaque draw put the eye and mouth overlays: the screen
// rectangles (x, y, w, h), the source rectangles in picture pixels, and the character's
// x channel then. The incoming slot of a cross-fade draws its overlays from here.
struct AdvCharaOverlayCache {
    float eye[4];
    float mouth[4];
    int16_t eyeSource[4];
    int16_t mouthSource[4];
    float x;
    uint8_t written;  // an opaque draw has filled it since the record was cleared
};

// One character.
struct AdvCharaRecord {
    AdvListNode node;  // membership of the shown list
    Task* drawHook;          // the current "AdvChara-Draw" hook
    Task* previousDrawHook;  // the hook being replaced; it draws at most once more
    char name[kAdvCharaNameSize];  // in use exactly while not empty
    uint32_t flags;                // kAdvCharaShown...
    int32_t slotPicture[kAdvCharaSlots];  // picture index each slot shows; -1 none
    int32_t currentSlot;                  // 0 or 1; the other slot is the incoming one
    GptTexture* slotBody[kAdvCharaSlots];  // body texture each slot draws with
    AdvCharaSlotBlock slotBlock[kAdvCharaSlots];
    uint32_t kind;  // 0..2; kind 2 draws in front of the message windows
    int32_t priority;
    uint8_t previousHookDrew;
    AdvCharaTween tweens[kAdvCharaTweenCount];
    AdvCharaFade fadeA;  // delays a pending delete until it ends
    AdvCharaFade fadeB;  // the cross-fade between the two slots
    AdvCharaAnimSelection animSelection;
    AdvCharaBlink blink;
    AdvCharaMouth mouth;
    uint8_t redraw;
    uint32_t faceControl;  // kAdvCharaFaceNoBlink; kept in the snapshot
    AdvCharaOverlayCache overlay;
};

struct AdvCharaBuffer {
    void* data;
    uint32_t size;
};

// One loaded look: a pattern of a character with a face, shared by the slots and by
// every character that shows the same pattern.
struct AdvCharaPicture {
    char patternName[kAdvCharaNameSize];
    char faceName[kAdvCharaNameSize];  // key of the face, blink and mouth entries
    uint32_t loadKind;                 // kAdvCharaLoad*
    uint32_t patternEntry;             // pictures are found again by (load kind, entry)
    AdvResourceRead read;  // the container read of a texture picture
    AdvCharaBuffer body;
    uint32_t faceCount;
    AdvCharaBuffer face;
    void* handles[kAdvCharaPictureHandles];  // 0 the container, 1 the animation instance
    int32_t bodyRect[4];
    int32_t anchor[2];
    int32_t faceEntry;  // -1 none
    uint32_t loadState;  // kAdvCharaLoadStarted, kAdvCharaLoadReady
    uint32_t pending;    // kAdvCharaPicture*
};

// The character root inside the engine's global data.
struct AdvCharaRoot {
    AdvList shown;  // the characters holding a name, in ascending draw priority
    AdvList work;   // used only while the shown list is re-ordered
    AdvCharaPicture* pictures;  // "ADV_DATA_CHARA_PIC"
    uint32_t pictureCount;
    uint32_t nextPicture;  // where the next search for a free picture starts
    AdvCharaRecord* charas;  // "ADV_DATA_CHARA_MEM"
    uint32_t charaCount;
    uint8_t mouthOption;  // the mouth animation mode; each voice item replaces it
};

// The characters' region of a state snapshot: 8 entries of 248 bytes.
constexpr uint32_t kAdvCharaStateEntries = 8;
constexpr uint32_t kAdvCharaStateSize = 248;
constexpr uint32_t kAdvCharaStateName = 0;
constexpr uint32_t kAdvCharaStatePattern = 64;
constexpr uint32_t kAdvCharaStateFace = 128;
constexpr uint32_t kAdvCharaStateKind = 192;
constexpr uint32_t kAdvCharaStatePriority = 196;
constexpr uint32_t kAdvCharaStateChannels = 200;  // 11 f32
constexpr uint32_t kAdvCharaStateFaceControl = 244;

// ---- Pools and records ----

// Both lists cleared, both pools made from the start parameters (a count of 0 makes
// none), every record reset and the mouth mode stored. False without the root or when
// a pool cannot be made.
bool advDataCharaCreatePools(const AdvEngineWork* pools);
// Every character and picture released, both lists empty, the picture search from 0.
void advDataCharaResetAll();
// The character root inside the global data, or null.
AdvCharaRoot* advDataCharaGetRoot();
// Character record i, or null outside the pool.
AdvCharaRecord* advDataCharaGet(uint32_t i);
// The character record of the name; with create a free record is claimed for a new
// name. Null when none, with the reason in *code (kAdvChara*).
AdvCharaRecord* advDataCharaFindByName(const char* name, bool create, int32_t* code);
// advDataCharaFindByName without creating.
AdvCharaRecord* advDataCharaFind(const char* name);
// A record is in use while it has a name.
inline bool advDataCharaInUse(const AdvCharaRecord& chara) {
    return chara.name[0] != '\0';
}
// Each record of the pool that is in use, in index order; a visit that answers false
// stops the walk (one that answers nothing sees every record).
template <typename Visit>
void advDataCharaForEachInUse(Visit visit) {
    AdvCharaRoot* root = advDataCharaGetRoot();
    if (!root || !root->charas) return;
    for (uint32_t i = 0; i < root->charaCount; ++i) {
        AdvCharaRecord& chara = root->charas[i];
        if (!advDataCharaInUse(chara)) continue;
        if constexpr (std::is_void_v<std::invoke_result_t<Visit&, AdvCharaRecord&>>)
            visit(chara);
        else if (!visit(chara))
            return;
    }
}
// A name into a name field (kAdvCharaNameSize bytes), cut on a character boundary so
// that a long name never ends in half a character; null copies as empty.
void advDataCharaCopyName(char* to, const char* from);
// The fade as a linear curve standing at 0.
void advDataCharaZeroFade(AdvCharaFade* fade);
void advDataCharaInit(AdvCharaRecord* chara);
// Unlinked, both draw hooks killed, the slot textures released, cleared.
void advDataCharaRelease(AdvCharaRecord* chara);
// Places the record in the shown list after the characters of the same priority and
// registers its draw hook anew; without force nothing happens when the priority is
// unchanged and the record has a hook.
void advDataCharaSetPriority(AdvCharaRecord* chara, int32_t priority, bool force = false);
// Kinds 0..2; others are ignored.
void advDataCharaSetKind(AdvCharaRecord* chara, uint32_t kind);
uint32_t advDataCharaGetKind(const AdvCharaRecord* chara);
// 0 or 1; -1 when the current slot is neither.
int32_t advDataCharaGetCurSlot(const AdvCharaRecord* chara);
// The incoming slot: 1 when slot 0 is current, 0 when slot 1 is, else -1.
int32_t advDataCharaGetNextSlot(const AdvCharaRecord* chara);
// Picture index of a slot of a record in use, -1 otherwise.
int32_t advDataCharaGetSlotPictureIndex(const AdvCharaRecord* chara, uint32_t slot);
void advDataCharaSetSlotPicture(AdvCharaRecord* chara, uint32_t slot, int32_t picture);
// The picture of the current or the incoming slot, null when none.
AdvCharaPicture* advDataCharaGetSlotPicture(const AdvCharaRecord* chara, bool incoming);
// Current slot 0 becomes 1, 1 becomes 0, anything else -1.
void advDataCharaToggleSlot(AdvCharaRecord* chara);
// Channel i (0..10), null otherwise.
AdvCharaTween* advDataCharaGetTween(AdvCharaRecord* chara, uint32_t i);

// ---- Pictures ----

AdvCharaPicture* advDataCharaGetPicture(uint32_t i);
// A free picture record and its index, or null and -1 when the pool is full. The search
// starts at the record last handed out and wraps round.
AdvCharaPicture* advDataCharaAllocPicture(int32_t* index);
// The picture in use with both values and its index; null and -1 when none.
AdvCharaPicture* advDataCharaFindPicture(int32_t loadKind, int32_t patternEntry, int32_t* index);
// Releases its textures or animation by load kind and clears the record.
void advDataCharaFreePicture(AdvCharaPicture* picture);
// Frees every picture no slot of any character refers to.
void advDataCharaFreeUnusedPictures();
// No container, data, read or load, and no pattern set.
bool advDataCharaPictureIsFree(const AdvCharaPicture* picture);

// ---- Motion, busy and snapshot ----

// Every channel at its end, both fades constant zero curves.
void advDataCharaStopMotion(AdvCharaRecord* chara);
// Every character in use: its motion stopped, then one instant step.
void advDataCharaFinishAll();
// A character in use matches one of the asked conditions.
bool advDataCharaIsBusy(bool loading = true, bool moving = true, bool fading = true);
// OR over the characters in use of kAdvCharaLoading, kAdvCharaMarked and kAdvCharaMoving.
uint32_t advDataCharaGetBusyBits();
// Per frame: completes picture loads and swaps incoming pictures in; the first
// character that has to wait ends the pass for this frame.
void advDataCharaUpdateLoad();
// Per frame: blink, mouth, fades and channels; the blackout manager's bits of its
// reserved layers and the picture manager's state bits gate it.
void advDataCharaUpdateMotion(uint32_t blackoutBits, uint32_t pictureBits);
void advDataCharaCaptureState(AdvStateSnapshot* snapshot);

// ---- Channel accessors (a null channel does nothing; getters answer 0) ----

float advCharaTweenGetCurrent(const AdvCharaTween* tween);
float advCharaTweenGetStart(const AdvCharaTween* tween);
float advCharaTweenGetTarget(const AdvCharaTween* tween);
// Current and target become the value; nothing moves.
void advCharaTweenSetValue(AdvCharaTween* tween, float value);
void advCharaTweenSetStart(AdvCharaTween* tween, float value);
void advCharaTweenSetTarget(AdvCharaTween* tween, float value);
void advCharaTweenSetElapsed(AdvCharaTween* tween, int32_t frames);
// The new elapsed count.
int32_t advCharaTweenAddElapsed(AdvCharaTween* tween, int32_t frames);
void advCharaTweenSetDuration(AdvCharaTween* tween, int32_t frames);
void advCharaTweenSetEasing(AdvCharaTween* tween, int32_t easing);
void advCharaTweenSetFlags(AdvCharaTween* tween, uint32_t bits);
void advCharaTweenClearFlags(AdvCharaTween* tween, uint32_t bits);
uint32_t advCharaTweenGetFlags(const AdvCharaTween* tween);
