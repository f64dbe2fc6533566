/*
 * Carries out the batch script's character commands: entering and deleting, changing picture or
 * face, setting values at once and starting moves. Each batch entry point reads the character name
 * from the item's first text, finds the record, or walks the characters in use for an empty name,
 * and returns true whatever the outcome. Most work is only requested here, through flags on the
 * record and pending bits on the picture, which the per-frame load and motion updates act on
 * later. A new look goes into the incoming slot while the current slot keeps its own. A picture
 * needs its pattern set before its face, because the face lookup uses the pattern name.
 */
#include "Game/scene/AdvCharaCommand.h"

#include <cstring>

#include "Game/AdvDisplayParam.h"
#include "Game/AdvHost.h"
#include "Game/scene/AdvCamera.h"
#include "Game/scene/AdvCharaDraw.h"
#include "Game/scene/AdvCharaFace.h"
#include "Game/scene/AdvCharaLoad.h"
#include "SystemLayer/highend/zel/multimedia/Multimedia.h"
#include "platform/base/DebugPrint.h"

namespace {

// Instant rotation and moves both convert with this factor, so a move to 90 degrees ends on the
// same value (about 1.5708) as setting 90 directly.
constexpr float kDegreesToRadians = 3.14159f / 180.0f;

// Code 8 sub-ops.
constexpr int32_t kEntry = 0;
constexpr int32_t kDelete = 1;

// Code 9 sub-ops.
enum : int32_t {
    kSetPicture = 0,
    kSetKind = 1,
    kSetFace = 2,
    kAddAnimation = 3,
    kSetPosition = 4,
    kSetRotation = 5,
    kSetColor = 6,
    kSetAlpha = 7,
    kSetScale = 8,
    kSetPriority = 9,
    kStartFade = 10,
    kFaceControl = 11,
};

// Code 10: int 0 = 12 sets a channel's easing instead of moving it.
constexpr int32_t kMoveSetEasing = 12;

// Pattern fields: the body rectangle and the anchor.
constexpr uint32_t kPatternRect = 1;
constexpr uint32_t kPatternAnchor = 2;
// Face field 1: the character the face belongs to.
constexpr uint32_t kFaceChara = 1;
// Named-value field 1: the kind and priority of a character.
constexpr uint32_t kValueKindPriority = 1;

// A character name as every command stores and finds it: at most 63 bytes, cut on a
// character boundary so a long name never ends in half a character.
struct Name {
    // Null text gives the empty name, so an item without a name behaves like one whose name is
    // empty.
    explicit Name(const char* text) { mmCopyPath(value, sizeof value, text ? text : ""); }
    bool Empty() const { return value[0] == '\0'; }
    char value[kAdvCharaNameSize];
};

// Text 0 is the character's name; pictures and faces take their own name from text 1.
Name ItemName(const Batch_item* item, uint32_t slot) {
    return Name(advDataBatchGetItemText(item, slot));
}

int32_t Int(const Batch_item* item, uint32_t i) {
    return advDataBatchGetItemParam(item, i);
}

// Ends a move still running on the channel, since current and target both become the value.
void SetAtOnce(AdvCharaRecord* chara, uint32_t channel, float value) {
    advCharaTweenSetValue(advDataCharaGetTween(chara, channel), value);
}

// A fade from 1 to 0 over the milliseconds; a constant zero curve for none.
void StartFade(AdvCharaFade* fade, int32_t milliseconds) {
    // The curve counts in seconds and the commands in milliseconds: 500 gives a fade of 0.5 s.
    EaseCurveStart(&fade->curve, 1.0f, 0.0f, static_cast<float>(milliseconds) / 1000.0f);
    // The output is refreshed here so that nothing reads the previous fade's last value before the
    // next motion step.
    fade->output = fade->curve.value;
}

// ---- Entry and delete ----

// The kind and priority the game gives the character: the extra names answer through
// the host's event, the others through their named value.
bool KindAndPriority(const char* name, int32_t* kind, int32_t* priority) {
    // On false neither output has been written, so the caller must not rely on them.
    AdvRequestBlock request{};
    AdvRequestBlock answer{};
    request.pointers[0] = name;
    // A result of 0 means the event gave no answer, and the named-value table is asked instead.
    if (advHostSendEvent(kAdvEventExtraNameValue, &request, &answer) == 0) {
        AdvRequestBlock entry{};
        if (!advHostDbFindByName(kAdvDbKindValue, &request, &entry) || !entry.pointers[0])
            return false;
        // Cleared so that the words read below come from the query alone, not from the unanswered
        // event.
        answer = AdvRequestBlock{};
        if (!advHostDbQuery(kAdvDbKindValue, entry.pointers[0], kValueKindPriority, nullptr,
                            &answer))
            return false;
    }
    *kind = answer.words[0];
    *priority = answer.words[1];
    return true;
}

// A character camera for the character: when none carries its name yet, the first
// unnamed one is made ready and named after it.
void BindCamera(const char* name) {
    if (advCameraFindByName(kAdvCameraCharaOne, name)) return;
    // Searching for the empty name yields a camera nobody has claimed. When there is none, the
    // character simply goes without a camera of its own.
    AdvCameraData* camera = advCameraFindByName(kAdvCameraCharaOne, "");
    if (!camera) return;
    advCameraDataInit(camera);
    camera->kind = kAdvCameraCharaOne;
    // Kind and name are written after the init so that they stand whatever the init stores there.
    advDataCharaCopyName(camera->name, name);
}

// Entering a name that already has a record reuses it: kind and priority are looked up again,
// while its pictures and channels stay untouched.
void Enter(const Batch_item* item, const Name& name) {
    AdvCharaRecord* chara = advDataCharaFindByName(name.value, true, nullptr);
    if (!chara) {
        DebugPrint("CharaEntry : not entry name [%s]\n", name.value);
        return;
    }
    // A leaving character keeps its name until it is released, so the lookup above still finds it.
    // The entry is dropped rather than reviving the record, and has to be issued again after the
    // release.
    if (chara->flags & kAdvCharaDeleteRequest) {
        DebugPrint("CharaEntry : Request Delete[%s]\n", name.value);
        return;
    }
    int32_t kind = 0;
    int32_t priority = 0;
    // When the lookup fails the record keeps the kind and priority it has.
    if (KindAndPriority(name.value, &kind, &priority)) {
        // The list order and the draw hook follow the next priority change.
        advDataCharaSetKind(chara, static_cast<uint32_t>(kind));
        // Stored without re-ordering the list. A later unforced advDataCharaSetPriority with this
        // same number therefore places the record only if it has no draw hook yet.
        chara->priority = priority;
    }
    // Int 1 set to 1 makes this character replace the others of kind 2: each of them gets a delete
    // request, whatever the kind of the new one.
    if (Int(item, 1) == 1)
        advDataCharaForEachInUse([chara](AdvCharaRecord& other) {
            if (&other != chara && other.kind == 2) other.flags |= kAdvCharaDeleteRequest;
        });
    BindCamera(name.value);
}

// Only marks the record; the release comes later, once fade A and the motion have ended.
void Delete(const Name& name) {
    if (name.Empty()) {
        // Characters entered but never given anything keep their records.
        advDataCharaForEachInUse([](AdvCharaRecord& chara) {
            if (chara.flags != 0) chara.flags |= kAdvCharaDeleteRequest;
        });
        return;
    }
    AdvCharaRecord* chara = advDataCharaFind(name.value);
    if (!chara) {
        DebugPrint("CharaDelete : not entry name [%s]\n", name.value);
        return;
    }
    // While an incoming picture waits, a delete by name is refused and not remembered, so the
    // caller has to issue it again.
    if (chara->flags & kAdvCharaChangePending) {
        DebugPrint("CharaDelete : Request Entry [%s]\n", name.value);
        return;
    }
    chara->flags |= kAdvCharaDeleteRequest;
}

// ---- Emotion ----

void SetFace(const Batch_item* item, AdvCharaRecord* chara) {
    // Int 1 has two meanings: the cross-fade in milliseconds for a texture picture, the animation
    // variant for an animation picture.
    const char* face = advDataBatchGetItemText(item, 1);
    if (!face) face = "";
    const int32_t a1 = Int(item, 1);
    AdvCharaPicture* picture = nullptr;
    // With a change under way the face belongs to the incoming picture, not to the one still
    // shown. No second slot change is needed, as the waiting one will bring the face in.
    if (chara->flags & kAdvCharaChangePending) {
        picture = advDataCharaGetSlotPicture(chara, true);
        if (!picture) return;
        if (picture->pending & kAdvCharaPictureFace) {
            DebugPrint("CharaEmotion : Request Repeats [%s][%s]\n", chara->name, face);
            return;
        }
    } else {
        picture = advDataCharaGetSlotPicture(chara, false);
        if (!picture) return;
        char cut[kAdvCharaNameSize];
        // The stored face name was cut to 63 bytes, so the request is cut the same way; otherwise
        // a longer name would never compare equal and would be set anew each time.
        advDataCharaCopyName(cut, face);
        if (std::strcmp(picture->faceName, cut) == 0) return;
        if (picture->pending & kAdvCharaPictureFace) {
            DebugPrint("CharaEmotion : Request Repeats [%s][%s]\n", chara->name, face);
            return;
        }
        if (a1 >= 1) {
            // Cross-fade: the incoming slot shows the same picture, built again.
            const int32_t next = advDataCharaGetNextSlot(chara);
            const int32_t current = advDataCharaGetCurSlot(chara);
            // Both slots then hold the same picture index, and the fade runs between the old and
            // the new face of one picture.
            if (next >= 0 && current >= 0)
                advDataCharaSetSlotPicture(chara, static_cast<uint32_t>(next),
                                           chara->slotPicture[current]);
            chara->flags |= kAdvCharaChangePending;
            picture->pending |= kAdvCharaPictureBody | kAdvCharaPictureLoadRequested;
        }
    }
    if (picture->loadKind == kAdvCharaLoadTexture) {
        advDataCharaSetEmotion(picture, face);
        // This replaces any fade the preceding picture command started: a picture set with 500 ms
        // followed by a face with 0 ends up without a cross-fade.
        if (a1 < 1)
            advDataCharaZeroFade(&chara->fadeB);
        else
            StartFade(&chara->fadeB, a1);
    } else if (picture->loadKind == kAdvCharaLoadAnimation) {
        chara->animSelection.variant = a1;
        chara->flags |= kAdvCharaAnimPending;
    }
}

// Takes the first place holding -1: {5, -1, -1, -1} with id 7 becomes {5, 7, -1, -1}.
void AddAnimation(AdvCharaRecord* chara, int32_t id) {
    for (int32_t& place : chara->animSelection.anims)
        if (place == -1) {
            place = id;
            chara->flags |= kAdvCharaAnimPending;
            return;
        }
    // All four places are taken: the id is dropped.
}

// A positive direction sets the bits, a negative one clears them and 0 changes nothing. Only
// setting the no-blink bit restarts the blink and asks for a redraw.
void FaceControl(AdvCharaRecord* chara, int32_t bits, int32_t direction) {
    const uint32_t mask = static_cast<uint32_t>(bits);
    if (direction > 0) {
        chara->faceControl |= mask;
        if (mask & kAdvCharaFaceNoBlink) {
            advCharaBlinkRestart(&chara->blink);
            chara->redraw = 1;
        }
    } else if (direction < 0) {
        chara->faceControl &= ~mask;
    }
}

// The record of a face's character, for an emotion without a character name.
AdvCharaRecord* FaceOwner(const char* face) {
    // Null covers an unknown face, a face without an owner and an owner that has not entered. The
    // caller then applies the command to every character in use.
    if (!face || face[0] == '\0') return nullptr;
    AdvRequestBlock request{};
    AdvRequestBlock entry{};
    request.pointers[0] = face;
    if (!advHostDbFindByName(kAdvDbKindFace, &request, &entry) || !entry.pointers[0])
        return nullptr;
    AdvRequestBlock answer{};
    if (!advHostDbQuery(kAdvDbKindFace, entry.pointers[0], kFaceChara, nullptr, &answer))
        return nullptr;
    const char* owner = static_cast<const char*>(answer.pointers[0]);
    if (!owner || owner[0] == '\0') return nullptr;
    // The temporary Name lives until the end of this full expression, so its buffer is still valid
    // during the search.
    return advDataCharaFind(Name(owner).value);
}

}  // namespace

bool CharaEntry(Batch_item* item) {
    const Name name = ItemName(item, 0);
    switch (Int(item, 0)) {
        case kEntry:
            Enter(item, name);
            break;
        case kDelete:
            Delete(name);
            break;
        default:
            break;
    }
    return true;
}

// Int 0 picks the sub-op and ints 1 to 3 are its arguments, whose meaning depends on the sub-op.
void CharaEmotion(const Batch_item* item, AdvCharaRecord* chara) {
    if (!item || !chara || !advDataCharaInUse(*chara)) return;
    const int32_t a1 = Int(item, 1);
    const int32_t a2 = Int(item, 2);
    const int32_t a3 = Int(item, 3);
    switch (Int(item, 0)) {
        case kSetPicture:
            advDataCharaBatchSetPicture(item, chara, false);
            break;
        case kSetKind:
            advDataCharaSetKind(chara, static_cast<uint32_t>(a1));
            break;
        case kSetFace:
            SetFace(item, chara);
            break;
        case kAddAnimation:
            AddAnimation(chara, a1);
            break;
        case kSetPosition:
            SetAtOnce(chara, kAdvCharaX, static_cast<float>(a1));
            SetAtOnce(chara, kAdvCharaY, static_cast<float>(a2));
            SetAtOnce(chara, kAdvCharaZ, static_cast<float>(a3));
            // Depth doubles as draw priority: a z of 5 sets the channel to 5.0 and the priority to
            // 5, moving the record in the shown list if that differs from before.
            advDataCharaSetPriority(chara, a3, false);
            break;
        case kSetRotation:
            SetAtOnce(chara, kAdvCharaRotX, static_cast<float>(a1) * kDegreesToRadians);
            SetAtOnce(chara, kAdvCharaRotY, static_cast<float>(a2) * kDegreesToRadians);
            SetAtOnce(chara, kAdvCharaRotZ, static_cast<float>(a3) * kDegreesToRadians);
            break;
        case kSetColor:
            SetAtOnce(chara, kAdvCharaRed, static_cast<float>(a1));
            SetAtOnce(chara, kAdvCharaGreen, static_cast<float>(a2));
            SetAtOnce(chara, kAdvCharaBlue, static_cast<float>(a3));
            break;
        case kSetAlpha:
            SetAtOnce(chara, kAdvCharaAlpha, static_cast<float>(a1));
            break;
        case kSetScale:
            SetAtOnce(chara, kAdvCharaScale, static_cast<float>(a1));
            break;
        case kSetPriority:
            advDataCharaSetPriority(chara, a1, false);
            break;
        case kStartFade:
            // Fade A holds back a requested delete, so a character given this fade and then
            // deleted stays until the fade has run out.
            StartFade(&chara->fadeA, a1);
            break;
        case kFaceControl:
            FaceControl(chara, a1, a2);
            break;
        default:
            break;
    }
}

bool advDataCharaBatchEmotion(Batch_item* item) {
    const Name name = ItemName(item, 0);
    AdvCharaRecord* chara =
        name.Empty() ? FaceOwner(advDataBatchGetItemText(item, 1)) : advDataCharaFind(name.value);
    if (chara)
        CharaEmotion(item, chara);
    else if (name.Empty())
        // Only characters in use: a free record would be given a picture or a hook.
        advDataCharaForEachInUse([item](AdvCharaRecord& each) { CharaEmotion(item, &each); });
    return true;
}

// Puts a picture into the incoming slot, reusing a loaded one with the same load kind and entry or
// claiming and loading a new one. The current slot is not touched; the swap follows once the
// picture is ready.
void advDataCharaBatchSetPicture(const Batch_item* item, AdvCharaRecord* chara, bool force) {
    if (!item || !chara) return;
    const int32_t loadKind = Int(item, 1);
    const int32_t entry = Int(item, 2);
    const int32_t fadeMs = Int(item, 3);
    const char* pattern = advDataBatchGetItemText(item, 1);
    int32_t index = -1;
    AdvCharaPicture* picture = advDataCharaFindPicture(loadKind, entry, &index);
    if (picture) {
        const int32_t current = advDataCharaGetCurSlot(chara);
        // The picture is already on show, so nothing is rebuilt unless the caller forces it.
        if (current >= 0 && chara->slotPicture[current] == index && !force) return;
        // Shown again from what it holds; the cross-fade is not restarted.
        CharaPattern(picture, pattern, chara->name, loadKind, entry);
    } else {
        picture = advDataCharaAllocPicture(&index);
        if (!picture) {
            // The pool may be full of pictures no slot refers to any more; these are freed and the
            // search is tried once more before giving up.
            advDataCharaFreeUnusedPictures();
            picture = advDataCharaAllocPicture(&index);
        }
        if (!picture) {
            DebugPrint("advDataCharaBatchSetPicture : picture data full !\n");
            return;
        }
        // Must come before CharaPattern, because freeing clears the whole record, names and
        // pending bits included.
        advDataCharaFreePicture(picture);
        CharaPattern(picture, pattern, chara->name, loadKind, entry);
        picture->pending |= kAdvCharaPictureLoadRequested;
        advCharaPictureStartLoad(picture);
        const float seconds = static_cast<float>(fadeMs) / 1000.0f;
        // A time of 250 gives a linear curve from 1 to 0 over 0.25 s; zero or less gives a curve
        // resting at 0, meaning no cross-fade.
        if (seconds > 0.0f)
            chara->fadeB.curve = EaseCurve{kEaseLinear, 1.0f, 0.0f, 0.0f, seconds, 0.0f, 1.0f};
        else
            chara->fadeB.curve = EaseCurve{kEaseLinear, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    }
    const int32_t next = advDataCharaGetNextSlot(chara);
    // Only a slot's reference keeps a picture from advDataCharaFreeUnusedPictures, so a newly
    // claimed one has to be entered here before that runs again.
    if (next >= 0) advDataCharaSetSlotPicture(chara, static_cast<uint32_t>(next), index);
    chara->flags |= kAdvCharaChangePending;
}

// Stores the keys by which the picture is found again and fetches its rectangle and anchor from
// the pose table by pattern and character name. If the pose is unknown this is only logged:
// rectangle and anchor keep their values and the build is still requested.
void CharaPattern(AdvCharaPicture* picture, const char* pattern, const char* chara,
                  int32_t loadKind, int32_t patternEntry) {
    if (!picture) return;
    picture->loadKind = static_cast<uint32_t>(loadKind);
    picture->patternEntry = static_cast<uint32_t>(patternEntry);
    // Copied before the lookup, since the request points at this cut copy.
    advDataCharaCopyName(picture->patternName, pattern);
    AdvRequestBlock request{};
    AdvRequestBlock entry{};
    request.pointers[0] = picture->patternName;
    request.pointers[1] = chara ? chara : "";
    if (!advHostDbFindByName(kAdvDbKindPose, &request, &entry) || !entry.pointers[0]) {
        DebugPrint("Err CharaPattern [%s]\n", picture->patternName);
    } else {
        AdvRequestBlock rect{};
        if (advHostDbQuery(kAdvDbKindPose, entry.pointers[0], kPatternRect, nullptr, &rect))
            for (int i = 0; i < 4; ++i) picture->bodyRect[i] = rect.words[i];
        AdvRequestBlock anchor{};
        if (advHostDbQuery(kAdvDbKindPose, entry.pointers[0], kPatternAnchor, nullptr, &anchor))
            for (int i = 0; i < 2; ++i) picture->anchor[i] = anchor.words[i];
    }
    picture->pending |= kAdvCharaPictureBody | kAdvCharaPictureLoadRequested;
}

// Refills a record the caller has chosen, with the same free, fill and load order as for a new
// picture. Slots, fades and the change flag are left to the caller.
void advDataCharaRestorePicture(AdvCharaPicture* picture, const char* pattern, const char* chara,
                                int32_t loadKind, int32_t patternEntry) {
    if (!picture) return;
    advDataCharaFreePicture(picture);
    CharaPattern(picture, pattern, chara, loadKind, patternEntry);
    picture->pending |= kAdvCharaPictureLoadRequested;
    advCharaPictureStartLoad(picture);
}

// The face is looked up together with the pattern name, so CharaPattern must have run on this
// picture first. False means the face is unknown.
bool advDataCharaSetEmotion(AdvCharaPicture* picture, const char* face) {
    if (!picture) return false;
    // The name is kept even when the lookup fails, so SetFace treats a repeat of the same unknown
    // face as already set.
    advDataCharaCopyName(picture->faceName, face);
    AdvRequestBlock request{};
    AdvRequestBlock entry{};
    request.pointers[0] = picture->faceName;
    request.pointers[1] = picture->patternName;
    const bool found =
        advHostDbFindByName(kAdvDbKindFace, &request, &entry) && entry.pointers[0] != nullptr;
    if (!found) DebugPrint("Err CharaEmotion [%s]\n", picture->faceName);
    // An unknown face leaves -1, and the pending bits below are raised all the same so that the
    // change is still processed.
    picture->faceEntry = found ? entry.words[0] : -1;
    picture->pending |= kAdvCharaPictureFace | kAdvCharaPictureFaceChanged;
    return found;
}

// Int 0 is the channel, int 1 the relative mode, int 2 the value, int 3 the duration in frames,
// int 4 the easing and int 5 whether the script waits.
void advDataCharaMoveOne(const Batch_item* item, AdvCharaRecord* chara) {
    if (!item || !chara || !advDataCharaInUse(*chara)) return;
    const int32_t channel = Int(item, 0);
    if (channel == kMoveSetEasing) {
        // In this form int 1 is the channel and int 2 the easing. A channel outside 0 to 10 gives
        // a null tween, which the setter ignores.
        advCharaTweenSetEasing(advDataCharaGetTween(chara, static_cast<uint32_t>(Int(item, 1))),
                               Int(item, 2));
        return;
    }
    AdvCharaTween* tween =
        channel >= 0 ? advDataCharaGetTween(chara, static_cast<uint32_t>(channel)) : nullptr;
    if (!tween) return;
    float value = static_cast<float>(Int(item, 2));
    // Converted before the target is worked out, because the rotation channels hold radians and a
    // relative move adds to them.
    if (channel >= static_cast<int32_t>(kAdvCharaRotX) &&
        channel <= static_cast<int32_t>(kAdvCharaRotZ))
        value *= kDegreesToRadians;
    const int32_t duration = Int(item, 3);
    if (duration <= 0) {
        advCharaTweenSetValue(tween, value);
        return;
    }
    // Starting from the drawn value lets a new move take over from a running one without a jump.
    tween->start = tween->current;
    tween->elapsed = 0;
    tween->duration = duration;
    tween->easing = Int(item, 4);
    // With the channel at 100 and a value of 50, a relative move ends at 150 and an absolute one
    // at 50.
    tween->target = Int(item, 1) == 1 ? tween->current + value : value;
    tween->flags |= kAdvCharaTweenRunning;
    chara->flags |= kAdvCharaMovingFlag;
    // Set or cleared explicitly, because the bit may remain from the channel's previous move.
    if (Int(item, 5) != 0)
        tween->flags &= ~kAdvCharaTweenNoWait;
    else
        tween->flags |= kAdvCharaTweenNoWait;
}

bool CharaBatchMove(Batch_item* item) {
    const Name name = ItemName(item, 0);
    if (name.Empty()) {
        // Each character moves from its own current values, so a relative move shifts them all by
        // the same amount.
        advDataCharaForEachInUse([item](AdvCharaRecord& chara) { advDataCharaMoveOne(item, &chara); });
        return true;
    }
    AdvCharaRecord* chara = advDataCharaFind(name.value);
    if (!chara)
        DebugPrint("CharaBatchMove : not entry name [%s]\n", name.value);
    else
        advDataCharaMoveOne(item, chara);
    return true;
}
