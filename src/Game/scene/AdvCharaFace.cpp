/*
 * Loads a face's blink and mouth frames from the game database into interface memory and moves
 * their frame indices on, one frame time per update. A renew frees the old frames, then stores the
 * new ones with their count; without frames an update returns false, so a renew has to come first.
 * The blink runs by itself: a random wait, its frames by timer, then a new wait. The mouth cycles
 * by timer in mode 1; in its other modes it follows the first lip-sync task that matches the
 * character.
 */
#include "Game/scene/AdvCharaFace.h"

#include <cstring>
#include <new>

#include "DeviceLayer/FrameRate.h"
#include "Game/AdvHost.h"
#include "Game/scene/AdvLipsync.h"
#include "SystemLayer/highend/zel/AdvShared.h"
#include "SystemLayer/highend/zel/MemoryAreas.h"
#include "SystemLayer/highend/zel/Random.h"
#include "platform/base/DebugPrint.h"

namespace {

constexpr const char* kBlinkName = "ADV_CHARA_BLINK_ANIME";
constexpr const char* kMouthName = "ADV_CHARA_MOUTH_ANIME";
constexpr uint32_t kMouthFrames = 4;
// Database fields of the blink and mouth entries.
constexpr uint32_t kFieldCount = 1, kFieldFrame = 2, kFieldPosition = 3, kFieldWait = 4;
// The voice that an unnamed lip-sync task gives every character in the formant mode.
constexpr int32_t kSharedVoice = 440002;
// The character the game's data leaves out of that rule: none is named here.
constexpr const char* kSharedVoiceExcluded = "";
// A frame index that no mouth has: the overlay is not drawn.
constexpr uint8_t kNoFrame = 0xFF;

// The length of one frame, 1/60 at a rate of 60. A rate of zero or less gives a step of 0 instead
// of a division by it.
float FrameSeconds() {
    const float rate = gfxGetFrameRate();
    return rate > 0.0f ? 1.0f / rate : 0.0f;
}

// A zeroed curve counts as run out, because 0 >= 0 holds. A timer started with no duration
// therefore lets its caller go on in the same update.
bool RunOut(const EaseCurve& curve) {
    return curve.time >= curve.duration;
}

void Zero(EaseCurve* curve) {
    *curve = EaseCurve{kEaseLinear, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
}

// A curve from 1 to 0 over ms, or a constant zero for none.
void StartTimer(EaseCurve* curve, int32_t ms) {
    Zero(curve);
    if (ms <= 0) return;
    curve->from = curve->value = 1.0f;
    // The database counts in milliseconds and the curve in seconds: 100 becomes 0.1.
    curve->duration = static_cast<float>(ms) / 1000.0f;
}

// A drawn wait of zero or less leaves the timer zeroed, so the blink begins without waiting.
void StartWait(AdvCharaBlink* blink) {
    StartTimer(&blink->waitTimer, RandomIntRange(blink->waitRange[0], blink->waitRange[1]));
}

void StartBlinkFrame(AdvCharaBlink* blink) {
    const AdvCharaBlinkFrame* frame = advCharaBlinkGetFrame(blink, blink->current);
    StartTimer(&blink->frameTimer, frame ? frame->duration : 0);
}

void StartMouthFrame(AdvCharaMouth* mouth) {
    const AdvCharaMouthFrame* frame = advCharaMouthGetFrame(mouth, mouth->current);
    // An index that has no frame still gets the standard 100 ms, unlike the blink, whose timer is
    // then zero.
    StartTimer(&mouth->frameTimer, frame ? frame->duration : kAdvCharaMouthFrameMs);
}

// The database entry of the face in a table, or null.
const void* FindEntry(uint32_t kind, const char* face) {
    AdvRequestBlock request{};
    AdvRequestBlock answer{};
    request.pointers[0] = face;
    if (!face || !advHostDbFindByName(kind, &request, &answer)) return nullptr;
    return answer.pointers[0];
}

// The index picks the frame in a frame query and is 0 for the other fields. The answer is cleared
// before the host is asked, so a block used again in a loop carries no words over from the query
// before.
bool Field(uint32_t kind, const void* entry, uint32_t field, int32_t index,
           AdvRequestBlock* answer) {
    AdvRequestBlock request{};
    request.words[0] = index;
    *answer = AdvRequestBlock{};
    return advHostDbQuery(kind, entry, field, &request, answer);
}

// Keeps the low 16 bits with their sign: a word of 65535 reads as -1.
int16_t Word(const AdvRequestBlock& answer, int i) {
    return static_cast<int16_t>(answer.words[i]);
}

// The lip-sync table covers the voice for the character.
bool TableCovers(int32_t voiceId, const char* name) {
    AdvRequestBlock request{};
    AdvRequestBlock answer{};
    request.pointers[0] = name;
    if (!advHostDbFindByName(kAdvDbKindLipsync, &request, &answer) || !answer.pointers[0])
        return false;
    AdvRequestBlock query{};
    query.words[0] = voiceId;
    query.pointers[0] = name;
    AdvRequestBlock covered{};
    return advHostDbQuery(kAdvDbKindLipsync, answer.pointers[0], 1, &query, &covered) &&
           covered.words[0] != 0;
}

bool Matches(const AdvLipsyncRecord& record, uint8_t mode, const char* name) {
    // A named record is decided by its name alone. The table and the shared voice count only for a
    // record without one.
    if (record.name[0] != '\0') return std::strcmp(record.name, name) == 0;
    if (TableCovers(record.voiceId, name)) return true;
    return mode == kAdvMouthFormant && record.voiceId == kSharedVoice &&
           std::strcmp(name, kSharedVoiceExcluded) != 0;
}

// The first lip-sync task that drives the character's mouth, with its entry now.
bool FindLipsync(uint8_t mode, const char* name, AdvLipEntry* entry) {
    AdvLipsyncManageWork* manage = advLipsyncManageGetWork();
    if (!manage || !manage->task) {
        if (mode == kAdvMouthLevel)
            DebugPrint("[LIP] MouthLipsyncFormantDefault - ptLipsyncManage Error!\n");
        return false;
    }
    const AdvHostCallbacks* host = advHostGetCallbacks();
    const bool callbacks = host && host->findByName && host->query;
    // Tasks are tried in list order and the first match ends the search, so a later task for the
    // same character has no effect.
    for (Task* child = manage->task->firstChild; child; child = child->next) {
        const AdvLipsyncRecord* record = advLipsyncGetRecord(child);
        if (!record) continue;
        // Without both host callbacks, the phoneme mode alone goes on to match; the other modes
        // report and skip the task.
        if (!callbacks && mode != kAdvMouthPhoneme) {
            DebugPrint("[LIP] MouthLipsyncFormantDefault - ptCallback Error!\n");
            continue;
        }
        if (!Matches(*record, mode, name)) continue;
        *entry = AdvLipEntry{};
        // A matching task without an entry still counts as found. The entry is cleared again in
        // case the failed call wrote part of it, and the caller works with its defaults instead of
        // taking the path for no task.
        if (!advLipsyncGetEntry(record, entry)) *entry = AdvLipEntry{};
        return true;
    }
    return false;
}

// Modes 2, 6 and 7 for a task's entry: the mouth opens a frame each 100 ms while the
// voice sounds.
void Formant(AdvCharaMouth* mouth, uint8_t mode, const AdvLipEntry& entry, float delta) {
    mouth->phoneme = entry.phoneme;
    mouth->value = entry.value;
    // Set in each call, also when the timer is still running, so that the caller sees a change
    // only in the update that moves the frame.
    mouth->previous = mouth->current;
    EaseCurveStepBy(&mouth->frameTimer, delta);
    // Opening and closing both wait for the running frame: a voice that falls silent 30 ms into a
    // 100 ms frame closes the mouth about 70 ms later.
    if (!RunOut(mouth->frameTimer)) return;
    // Silence closes the mouth, except in mode 7, which holds the frame it has reached. The zeroed
    // timer is already run out, so the next sounding entry moves the mouth at once.
    if (entry.value < 1) {
        if (mode != kAdvMouthOpenHold) mouth->current = 0;
        Zero(&mouth->frameTimer);
        return;
    }
    mouth->previous = mouth->current;
    if (mode == kAdvMouthFormant) {
        ++mouth->current;
        // The values 1101 to 1103 name their frame, and others from 1100 up take the last one,
        // frame 3 of four. Below 1100 the step above stands, so the mouth runs through its frames
        // in turn.
        if (entry.value == 1101) mouth->current = 1;
        else if (entry.value == 1102) mouth->current = 2;
        else if (entry.value == 1103) mouth->current = 3;
        else if (entry.value >= 1100) mouth->current = static_cast<uint8_t>(mouth->count - 1);
    } else if (mouth->current < 2) {
        // With three or more frames, modes 6 and 7 climb 0, 1, 2 and then stay at 2 while the
        // voice sounds.
        ++mouth->current;
    }
    // Catches the step past the last frame as well as a named frame that a shorter set lacks: 1103
    // with three frames gives 0.
    if (mouth->current >= mouth->count) mouth->current = 0;
    StartMouthFrame(mouth);
}

}  // namespace

// ---- Blink ----

void advCharaBlinkFree(AdvCharaBlink* blink) {
    if (!blink) return;
    // The count is cleared along with the pointer, so the getter and the update see an empty block
    // and a second call frees nothing.
    if (blink->frames) MemoryAreas::FreeInterface(blink->frames);
    blink->frames = nullptr;
    blink->count = 0;
}

void advCharaBlinkRenew(AdvCharaBlink* blink, const char* face) {
    if (!blink) return;
    // The old frames go before the lookup, so a return before the new block is stored leaves the
    // face without a blink, not with the eyes of the former face.
    advCharaBlinkFree(blink);
    const void* entry = FindEntry(kAdvDbKindBlink, face);
    if (!entry) return;
    AdvRequestBlock answer{};
    if (!Field(kAdvDbKindBlink, entry, kFieldCount, 0, &answer)) return;
    // The count is a database word; the entry holds four frames.
    uint32_t count = static_cast<uint32_t>(answer.words[0]) & 0xFFFF;
    if (count > kAdvCharaBlinkMaxFrames) count = kAdvCharaBlinkMaxFrames;
    if (count == 0) return;
    void* block = MemoryAreas::AllocInterfaceLow(sizeof(AdvCharaBlinkFrame) * count, kBlinkName);
    if (!block) return;
    // The block is raw memory, so the frames are constructed in place. A frame whose query fails
    // below keeps its initial rectangle and duration.
    blink->frames = new (block) AdvCharaBlinkFrame[count]{};
    blink->count = count;
    AdvRequestBlock position{};
    // The position is asked once and copied to all frames: they differ in where they are cut from,
    // not in where they are placed.
    Field(kAdvDbKindBlink, entry, kFieldPosition, 0, &position);
    for (uint32_t i = 0; i < count; ++i) {
        AdvCharaBlinkFrame& frame = blink->frames[i];
        if (Field(kAdvDbKindBlink, entry, kFieldFrame, static_cast<int32_t>(i), &answer)) {
            frame.sourceX = Word(answer, 0);
            frame.sourceY = Word(answer, 1);
            frame.width = Word(answer, 2);
            frame.height = Word(answer, 3);
            frame.duration = Word(answer, 4);
        }
        frame.x = Word(position, 0);
        frame.y = Word(position, 1);
    }
    if (Field(kAdvDbKindBlink, entry, kFieldWait, 0, &answer)) {
        blink->waitRange[0] = Word(answer, 0);
        blink->waitRange[1] = Word(answer, 1);
    }
    blink->current = 0;
    // The timers come last, because the wait needs the range just read and the frame timer needs
    // the index at 0.
    StartWait(blink);
    StartBlinkFrame(blink);
}

void advCharaBlinkRestart(AdvCharaBlink* blink) {
    if (!blink) return;
    blink->current = 0;
    StartBlinkFrame(blink);
    StartWait(blink);
}

bool advCharaBlinkUpdate(AdvCharaBlink* blink) {
    if (!blink || !blink->frames || blink->count == 0) return false;
    const float delta = FrameSeconds();
    EaseCurveStepBy(&blink->waitTimer, delta);
    // The frame timer stands still until the wait has run out. This function does not restart the
    // wait before the last frame is left, so it no longer holds back the frames in between.
    if (!RunOut(blink->waitTimer)) return false;
    EaseCurveStepBy(&blink->frameTimer, delta);
    if (!RunOut(blink->frameTimer)) return false;
    // The next frame shows for the duration of the frame being left.
    StartBlinkFrame(blink);
    ++blink->current;
    if (blink->current < blink->count) return true;
    // With four frames, leaving frame 3 makes the index 4, which ends the blink. The frame timer
    // now holds the duration of frame 3 and is not stepped during the wait, so frame 0 shows for
    // the wait and that duration together.
    StartWait(blink);
    blink->current = 0;
    return true;
}

// Null also covers a null or empty block, so callers may pass the current index without checking
// it first.
const AdvCharaBlinkFrame* advCharaBlinkGetFrame(const AdvCharaBlink* blink, uint32_t i) {
    return blink && blink->frames && i < blink->count ? &blink->frames[i] : nullptr;
}

// ---- Mouth ----

void advCharaMouthFree(AdvCharaMouth* mouth) {
    // The indices are left as they are; with no frames the getter gives null for any of them.
    if (!mouth) return;
    if (mouth->frames) MemoryAreas::FreeInterface(mouth->frames);
    mouth->frames = nullptr;
    mouth->count = 0;
}

void renewAdvCharaMouthParam(AdvCharaMouth* mouth, const char* face) {
    if (!mouth) return;
    advCharaMouthFree(mouth);
    const void* entry = FindEntry(kAdvDbKindMouth, face);
    if (!entry) {
        DebugPrint("renewAdvCharaMouthParam searchAdvDbCharaMouth( %s);\n", face ? face : "");
        return;
    }
    AdvRequestBlock answer{};
    if (!Field(kAdvDbKindMouth, entry, kFieldCount, 0, &answer)) return;
    uint32_t count = static_cast<uint32_t>(answer.words[0]);
    if (count > kMouthFrames) count = kMouthFrames;
    if (count == 0) return;
    void* block = MemoryAreas::AllocInterfaceLow(sizeof(AdvCharaMouthFrame) * count, kMouthName);
    if (!block) return;
    mouth->frames = new (block) AdvCharaMouthFrame[count]{};
    mouth->count = count;
    AdvRequestBlock position{};
    const bool placed = Field(kAdvDbKindMouth, entry, kFieldPosition, 0, &position);
    uint32_t filled = 0;
    for (uint32_t i = 0; i < count; ++i) {
        AdvCharaMouthFrame& frame = mouth->frames[i];
        // The duration is a constant, not read from the answer. It is set before the query so that
        // a frame whose query fails has it too.
        frame.duration = kAdvCharaMouthFrameMs;
        if (!Field(kAdvDbKindMouth, entry, kFieldFrame, static_cast<int32_t>(i), &answer))
            continue;
        frame.sourceX = Word(answer, 0);
        frame.sourceY = Word(answer, 1);
        frame.width = Word(answer, 2);
        frame.height = Word(answer, 3);
        frame.x = Word(position, 0);
        frame.y = Word(position, 1);
        // Counts a frame when both its rectangle and the shared position were read. A shortfall is
        // only reported below; the frames stay in use.
        if (placed) ++filled;
    }
    if (filled < count) DebugPrint("[LIP] renewAdvCharaMouthParam - ptAnime Error!\n");
    mouth->current = 0;
    mouth->previous = 0;
}

bool advCharaMouthUpdate(AdvCharaMouth* mouth, uint8_t mode, const char* name) {
    if (!mouth || !mouth->frames || mouth->count == 0) return false;
    // The name is compared with strcmp later on, which must not get a null pointer.
    if (!name) name = "";
    const float delta = FrameSeconds();
    if (mode == kAdvMouthCycle) {
        EaseCurveStepBy(&mouth->frameTimer, delta);
        if (!RunOut(mouth->frameTimer)) return false;
        mouth->previous = mouth->current;
        // Needs no voice: four frames run 0, 1, 2, 3 and back to 0.
        mouth->current = static_cast<uint8_t>((mouth->current + 1u) % mouth->count);
        StartMouthFrame(mouth);
        return true;
    }
    if (mode != kAdvMouthFormant && mode != kAdvMouthPhoneme && mode != kAdvMouthLevel &&
        mode != kAdvMouthOpenClose && mode != kAdvMouthOpenHold)
        return false;
    AdvLipEntry entry{};
    if (!FindLipsync(mode, name, &entry)) {
        // The modes 4, 5 and 7 keep their last frame when no task matches.
        if (mode == kAdvMouthFormant || mode == kAdvMouthOpenClose) {
            mouth->previous = mouth->current;
            mouth->current = 0;  // the voice has ended: the mouth closes at once
            // True once at most for a voice that ends: in the next update both indices are 0.
            return mouth->previous != mouth->current;
        }
        return false;
    }
    switch (mode) {
        case kAdvMouthPhoneme:
            // The phoneme is itself the frame index and is not compared with the count. With four
            // frames a phoneme of 7 is stored as 7, and the getter returns null for it.
            mouth->phoneme = entry.phoneme;
            mouth->value = entry.value;
            mouth->previous = mouth->current;
            // An index no frame has shows no mouth, also past the byte's range.
            mouth->current = entry.phoneme >= 0 && entry.phoneme < kNoFrame
                                 ? static_cast<uint8_t>(entry.phoneme)
                                 : kNoFrame;
            break;
        case kAdvMouthLevel:
            mouth->phoneme = entry.phoneme;
            mouth->value = entry.value;
            mouth->previous = mouth->current;
            // No timer here, the frame follows the value directly: below 1 gives 0, 1 to 400 gives
            // 1, and 401 or more gives 2.
            mouth->current = entry.value < 1 ? 0 : entry.value < 401 ? 1 : 2;
            break;
        default:
            Formant(mouth, mode, entry, delta);
            break;
    }
    return mouth->previous != mouth->current;
}

const AdvCharaMouthFrame* advCharaMouthGetFrame(const AdvCharaMouth* mouth, uint32_t i) {
    return mouth && mouth->frames && i < mouth->count ? &mouth->frames[i] : nullptr;
}
