/*
 * Keeps two full-screen pictures, each a child task whose record holds two planes, so that a new
 * picture can load and fade in over the old one. A command fills the plane that is not current.
 * The step routine then polls the loads, runs the fades and swaps the planes once every fade has
 * ended, releasing the old one. Drawing runs apart from this in a hook that reads the same record
 * and draws nothing until the shown bit is set. Picture 0 is tied more closely to the cameras and
 * characters: its changes reset camera slots and wait for pending character deletes.
 */
#include "Game/scene/AdvPicture.h"

#include <cstdio>
#include <cstring>

#include "DeviceLayer/FrameRate.h"
#include "DeviceLayer/VectorMath.h"
#include "Game/AdvConfig.h"
#include "Game/AdvHost.h"
#include "Game/AdvProc.h"
#include "Game/scene/AdvBlackout.h"
#include "Game/scene/AdvCamera.h"
#include "Game/scene/AdvChara.h"
#include "Game/scene/AdvManagerTask.h"
#include "Game/scene/AdvScreenEffect.h"
#include "SystemLayer/highend/zel/AdvShared.h"
#include "SystemLayer/highend/zel/MemoryAreas.h"
#include "SystemLayer/highend/zel/MkPrim.h"
#include "SystemLayer/highend/zel/TexturePool.h"

namespace {

constexpr const char* kManageName = "PictureManage";
constexpr const char* kDrawHookName = "AdvPicture-Draw";
constexpr uint32_t kCreateRefused = 1;
// Picture 0 draws in the solid-background phase, picture 1 in the screen phase.
constexpr uint32_t kDrawKindBackground = 5;
constexpr int32_t kBackgroundPriority = 3000;
constexpr uint32_t kDrawKindScreen = 6;
constexpr int32_t kScreenPriority = 1;
constexpr int32_t kAnimationLoadMode = 2;
// From this skip speed on the fades end in the frame they start.
constexpr uint32_t kSkipFinishSpeed = 10;
constexpr float kScreenMiddleX = 960.0f;
constexpr float kScreenMiddleY = 540.0f;
// A part whose top-left corner lands here is stretched to the screen's corner.
constexpr float kSnapX = 120.0f;
constexpr float kSnapY = 60.0f;
// Global flags and owner variables of a frame animation.
constexpr int32_t kAnimationFlags = 64;
constexpr int32_t kAnimationOwnerVars = 4;

// Capture and restore work out their byte offsets from these constants, so a size or offset that
// differs from the snapshot's own row would write into neighbouring fields. The build stops
// instead.
static_assert(kAdvPictureCount * kAdvPictureStateSize == AdvSnapRowOf(AdvSnapField::Pictures).size);
static_assert(kAdvPictureStateOffset == AdvSnapOffset(AdvSnapField::Pictures));

// The task pointer has to stay the first member, because ForEachPicture gets this struct as an
// untyped pointer and reads the manager task from its start.
struct ManageWork {
    Task* task;
};

Task* gManage = nullptr;

AdvPictureRecord* RecordOf(Task* task) {
    return advTaskWork<AdvPictureRecord>(task);
}

// Goes through the manager's work rather than a table of its own, so without a manager every index
// answers null.
Task* PictureTask(uint32_t index) {
    const ManageWork* manage =
        gManage ? reinterpret_cast<const ManageWork*>(GetTaskUserData(gManage)) : nullptr;
    return manage ? advTaskFindChild(manage, index) : nullptr;
}

// Children without a record are passed over. The next link is read after the visit, so a visitor
// must not kill the picture it is given.
template <typename Visit>
void ForEachPicture(const void* pictureManage, Visit visit) {
    const Task* manager = pictureManage ? *static_cast<Task* const*>(pictureManage) : nullptr;
    if (!manager) return;
    for (Task* child = manager->firstChild; child; child = child->next)
        if (AdvPictureRecord* picture = RecordOf(child)) visit(*picture);
}

// Cuts a long name to fit and terminates it; a null name becomes an empty one, which the part and
// placement tables read as unused.
void CopyName(char* to, size_t size, const char* from) {
    std::snprintf(to, size, "%s", from ? from : "");
}

// A fade of zero duration counts as ended from the start, which is how an immediate change gets
// through the same states as a timed one.
bool FadeRunning(const AdvTween& fade) {
    return fade.time < fade.duration;
}

void StepFade(AdvTween* fade, float seconds) {
    fade->time = fade->time + seconds < fade->duration ? fade->time + seconds : fade->duration;
    fade->value = EaseCurveEvaluate(fade);
}

// From the fade's present output down to 0 over the given seconds.
void FadeOut(AdvTween* fade, float seconds) {
    fade->type = 1;
    // Starting from the present output avoids a jump when a fade-in is cut short: a plane at 0.4
    // goes from 0.4 to 0, not from 1. This has to be read before the fade is evaluated again.
    fade->from = fade->value;
    fade->to = 0.0f;
    fade->time = 0.0f;
    fade->duration = seconds;
    fade->extra = 0.0f;
}

void InitPlane(AdvPicturePlane* plane) {
    *plane = AdvPicturePlane{};
    advPictureLayerResetAnim(plane);
    advTweenInit(&plane->fade);
    // With start, end and output all at 1 the plane is opaque at rest until a change or a fade-out
    // sets up its own values.
    plane->fade.to = plane->fade.from = plane->fade.value = 1.0f;
}

// The parts of the scene database's picture entries (index 0, 1, ... of that name).
void LoadParts(AdvPicturePlane* plane, const char* name) {
    for (uint32_t i = 0; i < kAdvPictureParts; ++i) {
        AdvRequestBlock request{};
        AdvRequestBlock answer{};
        request.words[0] = static_cast<int32_t>(i);
        request.pointers[0] = name;
        // The first index the database does not know ends the list, whereas an entry without a
        // file path is skipped and the ones after it are still read.
        if (!advHostDbFindByName(kAdvDbKindPicture, &request, &answer) || !answer.pointers[0])
            break;
        const void* entry = answer.pointers[0];
        uint32_t archive = 0;
        char path[128] = "";
        if (!advHostGetPictureFile(entry, &archive, path, sizeof path) || path[0] == '\0')
            continue;
        // Each usable entry sets the plane's type, so the last one decides whether DrawPlane draws
        // the plane as stills or as an animation.
        if (advHostGetPictureKind(entry) == 1) {
            plane->type = kAdvPlaneAnimated;
            // One plane holds one animation; further animated entries of the same name do not
            // start another load.
            if (!plane->animation) {
                plane->animation =
                    lrlLoad(static_cast<int32_t>(archive), path, kAnimationLoadMode, false, false);
                plane->animationState = kAdvPlaneRequested;
            }
            continue;
        }
        plane->type = kAdvPlaneStill;
        // The entries of one name share one part (one texture); each has its placement.
        bool present = false;
        AdvPicturePart* free = nullptr;
        for (AdvPicturePart& part : plane->parts) {
            if (part.name[0] == '\0') {
                if (!free) free = &part;
            } else if (std::strcmp(part.name, name) == 0) {
                present = true;
            }
        }
        if (!present && free) {
            CopyName(free->name, sizeof free->name, name);
            free->texture = gptCreateTextureLoadTid(archive, path, nullptr, 2, 0, 1);
            int32_t x = 0, y = 0, w = 0, h = 0;
            // The size is kept in half-scale units that DrawPart doubles: 960 by 540 here covers
            // 1920 by 1080 on screen. Without a rectangle the size stays 0 and the whole texture
            // is used.
            if (advHostGetPictureRect(entry, &x, &y, &w, &h)) {
                free->rect[0] = static_cast<uint16_t>(x);
                free->rect[1] = static_cast<uint16_t>(y);
                free->rect[2] = static_cast<uint16_t>(w);
                free->rect[3] = static_cast<uint16_t>(h);
            }
        }
        // Placements are indexed by entry, parts by the first free place. A skipped or animated
        // entry therefore leaves its placement without a name, and DrawPlane passes over it.
        AdvPicturePlacement& placement = plane->placements[i];
        CopyName(placement.part, sizeof placement.part, name);
        int32_t px = 0, py = 0;
        if (advHostGetPictureOffset(entry, &px, &py)) {
            placement.x = static_cast<float>(px);
            placement.y = static_cast<float>(py);
        }
        plane->partsState = kAdvPlaneRequested;
    }
}

// The plane has to be released before LoadParts runs, since that fills only a part with an empty
// name and loads an animation only where none is set. The fade is prepared here but does not run
// until the load has ended.
void StartChange(AdvPictureRecord* picture, uint32_t planeIndex, const char* name, float seconds) {
    AdvPicturePlane* plane = &picture->planes[planeIndex];
    advPictureLayerResetAnim(plane);
    advPictureLayerReleaseParts(plane);
    // If the name has no usable entries, the type stays empty and DrawPlane draws nothing for this
    // plane, yet the change is requested all the same.
    plane->type = kAdvPlaneEmpty;
    LoadParts(plane, name);
    CopyName(picture->name, sizeof picture->name, name);
    AdvTween& fade = plane->fade;
    fade.type = 1;
    fade.to = 1.0f;
    fade.time = 0.0f;
    fade.extra = 0.0f;
    // A command time of 500 ms arrives as 0.5: the plane starts at alpha 0 and rises to 1. At zero
    // or less it starts opaque with its fade already ended, so no fade step is needed before the
    // swap.
    if (seconds > 0.0f) {
        fade.from = 0.0f;
        fade.duration = seconds;
        fade.value = 0.0f;
    } else {
        fade.from = 1.0f;
        fade.duration = 0.0f;
        fade.value = 1.0f;
    }
    picture->state = kAdvPictureRequested;
}

// Asks only whether loading is over, not whether the texture can be used. One that stopped loading
// without becoming ready does not hold up the change; DrawPart leaves it out.
bool PartTextureReady(const AdvPicturePart& part) {
    return !gptIsTextureLoading(part.texture);
}

// Moves each load on by one state per step, so a requested load is polled from the following step
// at the earliest. Still parts and the animation advance independently, and the parts become ready
// together, once none of them is loading.
void AdvanceLoad(AdvPicturePlane* plane) {
    if (plane->partsState == kAdvPlaneRequested) {
        plane->partsState = kAdvPlaneWaiting;
    } else if (plane->partsState == kAdvPlaneWaiting) {
        bool ready = true;
        for (const AdvPicturePart& part : plane->parts)
            ready = ready && PartTextureReady(part);
        if (ready) plane->partsState = kAdvPlaneReady;
    }
    if (plane->animationState == kAdvPlaneRequested) {
        plane->animationState = kAdvPlaneWaiting;
    } else if (plane->animationState == kAdvPlaneWaiting && lrlIsLoadEnd(plane->animation)) {
        if (plane->animation) lrlStartFirst(plane->animation, &plane->transform.owner, nullptr);
        // Its first frame shows at the fade's start; the draw hook keeps it up to date.
        plane->transform.owner.alpha = plane->fade.value;
        lrlComputeTransform(&plane->transform, nullptr, true);
        plane->animationState = kAdvPlaneReady;
    }
}

// Requested, or waiting with a part texture or the animation not yet at its end.
bool PlaneLoading(const AdvPicturePlane& plane) {
    if (plane.partsState == kAdvPlaneRequested) return true;
    if (plane.partsState == kAdvPlaneWaiting)
        for (const AdvPicturePart& part : plane.parts)
            if (!PartTextureReady(part)) return true;
    if (plane.animationState == kAdvPlaneRequested) return true;
    return plane.animationState == kAdvPlaneWaiting && !lrlIsLoadEnd(plane.animation);
}

void AdvanceFades(AdvPictureRecord* picture) {
    // While the reserved bit is set, the blackout's phase decides instead of the clock: the fades
    // stand still during its fade-in and jump to their ends once it is shown or fading out.
    const uint32_t reserved = advBlackoutGetStateBits(true);
    if (reserved & kAdvBlackoutReserved) {
        if (reserved & kAdvBlackoutFadingIn) return;  // held
        if (reserved & (kAdvBlackoutFadingOut | kAdvBlackoutShown)) {
            advPictureFinishTweens(picture);
            return;
        }
    }
    // A frame rate of 0 gives a step of 0, so the fades stand still and there is no division by
    // zero.
    const float rate = gfxGetFrameRate();
    float d = rate > 0.0f ? 1.0f / rate : 0.0f;
    if (advProcIsSkipping()) {
        // Skipping multiplies the step by speed plus one. At 60 frames a second and speed 3 the
        // step is 4/60 s, so a fade of 0.5 s ends after 8 steps instead of 30.
        const uint32_t speed = advConfigGetSkipSpeed();
        if (speed >= kSkipFinishSpeed)
            advPictureFinishTweens(picture);
        else
            d *= static_cast<float>(speed + 1);
    }
    for (AdvPicturePlane& plane : picture->planes)
        StepFade(&plane.fade, d);
}

// A delete pending on a character holds a background change: the character's channels
// are snapped to their ends so that it goes at its next step.
bool CharacterDeletePending() {
    bool pending = false;
    // The loop does not stop at the first pending delete, so all the characters concerned are
    // snapped in the same step and the change is not held once for each.
    for (uint32_t i = 0; AdvCharaRecord* chara = advDataCharaGet(i); ++i) {
        if (!(chara->flags & kAdvCharaDeleteRequest)) continue;
        advDataCharaStopMotion(chara);
        pending = true;
    }
    return pending;
}

// Answers false as long as the change has to wait, and the caller asks again at its next step. The
// fades are tested first because the character test also stops motions, which must not happen
// while the picture is still fading.
bool CompleteChange(AdvPictureRecord* picture, uint32_t index) {
    for (const AdvPicturePlane& plane : picture->planes)
        if (FadeRunning(plane.fade)) return false;
    if (index == 0 && CharacterDeletePending()) return false;
    const uint32_t old = picture->currentPlane & 1;
    // The incoming plane becomes the current one, and only then is the old plane released; until
    // now it was still drawn underneath. It is free for the next change afterwards.
    picture->currentPlane = old ^ 1;
    advPictureLayerResetAnim(&picture->planes[old]);
    advPictureLayerReleaseParts(&picture->planes[old]);
    // The camera slots follow picture 0's planes: the slots of the outgoing plane are reset and
    // the camera manager is told which plane is current, since DrawPlane picks its slot by that
    // number.
    if (index == 0) {
        advCameraResetSlot(0, static_cast<int32_t>(old));
        advCameraResetSlot(1, static_cast<int32_t>(old));
        if (AdvCameraManageWork* cameras = advCameraManageGetWork())
            cameras->plane = picture->currentPlane;
    }
    return true;
}

uint32_t PictureProc(TaskManager*, uint32_t message, Task* task) {
    switch (message) {
        case kTaskMsgCreate: {
            // The record belongs to the task until the kill message frees it. If the memory cannot
            // be had, the non-zero answer refuses the task.
            void* block = MemoryAreas::AllocInterfaceLow(sizeof(AdvPictureRecord), GetTaskName(task));
            if (!block) return kCreateRefused;
            std::memset(block, 0, sizeof(AdvPictureRecord));
            auto* picture = static_cast<AdvPictureRecord*>(block);
            const uint32_t kind = GetTaskKind(task);
            picture->role = static_cast<uint8_t>(kind);
            for (AdvPicturePlane& plane : picture->planes)
                InitPlane(&plane);
            SetTaskUserData(task, reinterpret_cast<uintptr_t>(block));
            const bool background = kind == 0;
            picture->priority = background ? kBackgroundPriority : kScreenPriority;
            // A host without a draw callback leaves the hook null from the clearing above. The
            // picture then loads and changes as usual but is not drawn, which is why the later
            // uses of the hook test it.
            AdvHostCallbacks* host = advHostGetCallbacks();
            if (host && host->drawRegister)
                picture->drawHook = host->drawRegister(
                    background ? kDrawKindBackground : kDrawKindScreen, kDrawHookName,
                    picture->priority, advPictureDrawProc, reinterpret_cast<uintptr_t>(picture));
            return 0;
        }
        case kTaskMsgKill:
            if (AdvPictureRecord* picture = RecordOf(task)) {
                advPictureReleaseLayers(picture->planes);
                // The hook holds the record as its user data, so it has to be killed before the
                // record is freed, or its next step would read freed memory.
                if (picture->drawHook) KillTask(picture->drawHook);
                MemoryAreas::FreeInterface(picture);
            }
            SetTaskUserData(task, 0);
            return 0;
        case kTaskMsgStep:
            if (AdvPictureRecord* picture = RecordOf(task)) {
                advPictureUpdate(picture, GetTaskKind(task));
                return kTaskStepWalkChildren;
            }
            return kTaskStepKill;
        default:
            return 0;
    }
}

uint32_t ManageProc(TaskManager*, uint32_t message, Task* task) {
    // The shared manager routine goes first, because the pictures can only be created under a
    // manager that was accepted. The loop index becomes each child's number, by which it is looked
    // up and which decides between background and screen.
    const uint32_t answer = advManagerTaskProc<ManageWork>(message, task, kManageName, &gManage);
    if (message == kTaskMsgCreate && answer == 0) {
        for (uint32_t i = 0; i < kAdvPictureCount; ++i) {
            char name[16];
            std::snprintf(name, sizeof name, "Picture_%u", i);
            CreateTask(task, 0, name, i, 0, PictureProc, 0);
        }
    }
    return answer;
}

// Point p times M, with M's translation doubled, moved back from the screen's middle.
void Transform(const Matrix44& m, float x, float y, float* outX, float* outY) {
    *outX = x * m.m[0] + y * m.m[4] + 2.0f * m.m[12] + kScreenMiddleX;
    *outY = x * m.m[1] + y * m.m[5] + 2.0f * m.m[13] + kScreenMiddleY;
}

// Placements are in half-scale units from the top-left corner, while the matrix works around the
// screen's middle. With an identity matrix, a placement at 480, 270 becomes 0, 0 and Transform
// puts it at 960, 540.
void DrawPart(const AdvPicturePart& part, const AdvPicturePlacement& placement, const Matrix44& m,
              const float colour[4]) {
    if (!part.texture || !gptIsTextureReady(part.texture)) return;
    const float textureWidth = static_cast<float>(gptGetTextureWidth(part.texture));
    const float textureHeight = static_cast<float>(gptGetTextureHeight(part.texture));
    // Both sizes are divisors for the texture coordinates below, so a texture without an extent is
    // not drawn.
    if (textureWidth <= 0.0f || textureHeight <= 0.0f) return;
    const float w = part.rect[2] ? 2.0f * part.rect[2] : textureWidth;
    const float h = part.rect[3] ? 2.0f * part.rect[3] : textureHeight;
    const float left = 2.0f * placement.x - kScreenMiddleX;
    const float top = 2.0f * placement.y - kScreenMiddleY;
    float x[4], y[4];  // top-left, top-right, bottom-left, bottom-right
    Transform(m, left, top, &x[0], &y[0]);
    Transform(m, left + w, top, &x[1], &y[1]);
    Transform(m, left, top + h, &x[2], &y[2]);
    Transform(m, left + w, top + h, &x[3], &y[3]);
    // With an identity matrix a placement at 60, 30 lands exactly on 120, 60. Only the left and
    // top edges move to 0, so the part grows while its right and bottom edges stay. The comparison
    // is exact: a camera that shifts the corner slightly turns the stretch off.
    if (x[0] == kSnapX && y[0] == kSnapY) {
        x[0] = x[2] = 0.0f;
        y[0] = y[1] = 0.0f;
    }
    // A part smaller than its texture shows only the top-left portion: a rectangle width of 480
    // gives 960 pixels, which on a texture 1024 wide ends at u = 0.9375.
    const float u = w / textureWidth;
    const float v = h / textureHeight;
    const float r = colour[0], g = colour[1], b = colour[2], a = colour[3];
    // The strip runs bottom-left, top-left, bottom-right, top-right, unlike the order of the
    // corner arrays. In this order the four vertices form two triangles that fill the rectangle.
    const PrimVertex strip[4] = {
        {x[2], y[2], 0.0f, 1.0f, r, g, b, a, 0.0f, v},
        {x[0], y[0], 0.0f, 1.0f, r, g, b, a, 0.0f, 0.0f},
        {x[3], y[3], 0.0f, 1.0f, r, g, b, a, u, v},
        {x[1], y[1], 0.0f, 1.0f, r, g, b, a, u, 0.0f},
    };
    gptDrawPrimitive(kPrimTriangleStrip, strip, 2, part.texture);
}

// Folds a camera slot into the plane's matrix, colour and shake.
void ApplyCamera(uint32_t kind, uint32_t slot, Matrix44* m, float colour[3], float shake[3]) {
    // A missing camera or a slot out of range leaves matrix, colour and shake as they were, so the
    // plane is drawn without that camera.
    const AdvCameraData* camera = advCameraFind(kind);
    if (!camera || slot >= kAdvCameraSlots) return;
    const AdvCameraSlot& s = camera->slots[slot];
    // Colours multiply and shakes add up, so two cameras at half red give a quarter, while shakes
    // of 2 and 3 give 5.
    for (uint32_t i = 0; i < 3; ++i) {
        colour[i] *= s.display.value[kAdvDispRed + i];
        shake[i] += s.display.value[kAdvDispShakeX + i];
    }
    Matrix44 product;
    Matrix44Mul(&product, m, &s.matrix);
    *m = product;
}

void DrawPlane(AdvPicturePlane* plane, uint8_t role, uint32_t planeIndex, bool current) {
    Matrix44 m;
    Matrix44Identity(&m);
    float colour[3] = {1.0f, 1.0f, 1.0f};
    float shake[3] = {0.0f, 0.0f, 0.0f};
    const AdvCameraManageWork* cameras = advCameraManageGetWork();
    const uint32_t cameraPlane = cameras ? cameras->plane & 1 : 0;
    // The current plane takes the camera manager's slot and the other plane the opposite one, so
    // during a change the old and the new picture can be framed differently.
    ApplyCamera(0, current ? cameraPlane : cameraPlane ^ 1, &m, colour, shake);
    if (role == 1) ApplyCamera(1, planeIndex, &m, colour, shake);
    // The shake is added after the camera matrices are multiplied in, so they neither scale nor
    // turn it. For still parts Transform doubles the translation: a shake of 3 moves them 6
    // pixels.
    m.m[12] += shake[0];
    m.m[13] += shake[1];
    m.m[14] += shake[2];
    const float alpha = plane->fade.value;
    if (plane->type == kAdvPlaneStill) {
        const float rgba[4] = {colour[0], colour[1], colour[2], alpha};
        // Several placements may name the same part, so each looks its part up by name and draws
        // the first match; one texture can thus appear at several positions.
        for (const AdvPicturePlacement& placement : plane->placements) {
            if (placement.part[0] == '\0') continue;
            for (const AdvPicturePart& part : plane->parts) {
                if (std::strcmp(part.name, placement.part) != 0) continue;
                DrawPart(part, placement, m, rgba);
                break;
            }
        }
    } else if (plane->type == kAdvPlaneAnimated) {
        // The animation draws its layers with its owner's colour and alpha.
        JointOwner& owner = plane->transform.owner;
        // The owner's colour and alpha are overwritten at every draw, so a value set there by
        // other code does not last beyond the next frame.
        for (uint32_t i = 0; i < 3; ++i)
            owner.colour[i] = colour[i];
        owner.alpha = alpha;
        lrlComputeTransform(&plane->transform, &m, true);
    }
}

}  // namespace

Task* advPictureManageCreate(Task* parent, uint32_t id) {
    return CreateTask(parent, 0, kManageName, id, 0, ManageProc, 0);
}

void* advPictureManageGetWork() {
    return gManage ? reinterpret_cast<void*>(GetTaskUserData(gManage)) : nullptr;
}

AdvPictureRecord* advPictureGet(uint32_t index) {
    return RecordOf(PictureTask(index));
}

AdvPicturePlane* advPictureGetCurrentPlane(AdvPictureRecord* picture) {
    if (!picture || picture->currentPlane > 1) return nullptr;
    return &picture->planes[picture->currentPlane];
}

// Both planes are asked, because a change loads into the plane that is not current. A missing
// picture counts as not loading.
bool advPictureIsLoading(const AdvPictureRecord* picture) {
    if (!picture) return false;
    return PlaneLoading(picture->planes[0]) || PlaneLoading(picture->planes[1]);
}

uint32_t advPictureManageGetState(const void* pictureManage) {
    uint32_t bits = 0;
    ForEachPicture(pictureManage, [&](const AdvPictureRecord& picture) {
        if (advPictureIsLoading(&picture)) bits |= kAdvPictureStatePlaneLoading;
        // The range test depends on the numeric order of the states, as do the tests in
        // advPictureUpdate and advPictureCaptureState; a new state has to be placed with all of
        // them in mind.
        if (picture.state >= kAdvPictureRequested && picture.state <= kAdvPictureFadingIn)
            bits |= kAdvPictureStateChanging;
        if (picture.state == kAdvPictureFadingOut) bits |= kAdvPictureStateFadingOut;
    });
    return bits;
}

// Answers true in every case, also for a missing item, a bad index or an unknown command, so a
// faulty item is passed over. Int 0 is the command, int 1 the picture, ints 2 and 3 its operands;
// a change takes its time from int 5.
bool advPictureCommand(Batch_item* item) {
    if (!item) return true;
    const int32_t index = advDataBatchGetItemParam(item, 1);
    if (index < 0 || index >= static_cast<int32_t>(kAdvPictureCount)) return true;
    Task* task = PictureTask(static_cast<uint32_t>(index));
    AdvPictureRecord* picture = RecordOf(task);
    if (!picture) return true;
    const int32_t p2 = advDataBatchGetItemParam(item, 2);
    const int32_t p3 = advDataBatchGetItemParam(item, 3);
    AdvPicturePlane* current = advPictureGetCurrentPlane(picture);
    // Commands 6 and 7 reach the animation of the current plane. During a change that is still the
    // outgoing picture, since the planes swap only at the end.
    const bool animated = current && current->type == kAdvPlaneAnimated && current->animation;
    switch (advDataBatchGetItemParam(item, 0)) {
        case 1: {
            const char* name = advDataBatchGetItemText(item, 0);
            // The current plane number does not move before the change completes, so a second
            // change during the first takes the same plane again and replaces the unfinished
            // picture.
            const uint32_t plane = (picture->currentPlane & 1) ^ 1;
            StartChange(picture, plane, name, static_cast<float>(advDataBatchGetItemParam(item, 5)) / 1000.0f);
            if (index == 0) {
                picture->role = 1;
                advCameraResetSlot(0, static_cast<int32_t>(plane));
            } else {
                picture->role = 2;
            }
            advHostRegisterPictureSeen(name);
            break;
        }
        case 2:
            // With a fade time (int 2, ms) the planes fade out from where they stand;
            // the picture is released once every fade has ended.
            if (p2 > 0)
                for (AdvPicturePlane& plane : picture->planes)
                    FadeOut(&plane.fade, static_cast<float>(p2) / 1000.0f);
            // Without a fade time the fades are left as they are. If they have already ended, the
            // next update releases the picture at once.
            picture->state = kAdvPictureFadingOut;
            break;
        case 3:
            picture->priority = p2;
            // The record's copy is what the snapshot stores; the hook has to be told separately
            // for the drawing order to change now.
            if (picture->drawHook) SetTaskPriority(&gTaskSystem.manager, picture->drawHook, p2);
            break;
        case 6:
            // Flag numbers outside the animation's 64 flags change nothing.
            if (animated && p2 >= 0 && p2 < kAnimationFlags)
                lrlSetGlobalFlag(current->animation, p2, static_cast<uint32_t>(p3));
            break;
        case 7:
            if (animated && p2 >= 0 && p2 < kAnimationOwnerVars)
                lrlSetOwnerVar(&current->transform.owner, p2, static_cast<uint32_t>(p3));
            break;
        default:
            break;
    }
    return true;
}

void advPictureUpdate(AdvPictureRecord* picture, uint32_t index) {
    if (!picture) return;
    for (AdvPicturePlane& plane : picture->planes)
        AdvanceLoad(&plane);
    // The fades wait until loading is over. Otherwise a long load would use up the fade time and
    // the picture would appear at full strength.
    if (picture->state > kAdvPictureLoading) AdvanceFades(picture);
    switch (picture->state) {
        case kAdvPictureRequested:
        case kAdvPictureLoading:
            picture->state = kAdvPictureLoading;
            if (advPictureIsLoading(picture)) break;
            // For a first picture the draw hook starts drawing here. In a later change the bit is
            // already set, so the old picture stays on screen while the new one loads.
            picture->shown |= kAdvPictureShownBit;
            picture->state = kAdvPictureFadingIn;
            break;
        case kAdvPictureFadingIn:
            if (CompleteChange(picture, index)) picture->state = kAdvPictureShown;
            break;
        case kAdvPictureFadingOut:
            for (const AdvPicturePlane& plane : picture->planes)
                if (FadeRunning(plane.fade)) return;
            advPictureReleaseLayers(picture->planes);
            if (index == 0) {
                // The slots of the plane that was current are reset, so this has to come before
                // the plane number goes back to 0.
                advCameraResetSlot(0, static_cast<int32_t>(picture->currentPlane & 1));
                advCameraResetSlot(1, static_cast<int32_t>(picture->currentPlane & 1));
            }
            picture->currentPlane = 0;
            picture->shown &= ~kAdvPictureShownBit;
            picture->state = kAdvPictureIdle;
            break;
        // Unlike the fade-out, this releases the picture in the same step without waiting for a
        // fade and leaves the cameras and the plane number alone.
        case kAdvPictureErase:
            advPictureReleaseLayers(picture->planes);
            picture->shown &= ~kAdvPictureShownBit;
            picture->state = kAdvPictureIdle;
            break;
        default:
            break;
    }
}

uint32_t advPictureDrawProc(TaskManager*, uint32_t message, Task* hook) {
    if (message != kTaskMsgStep) return 0;
    auto* picture = reinterpret_cast<AdvPictureRecord*>(GetTaskUserData(hook));
    if (!picture || !(picture->shown & kAdvPictureShownBit)) return 0;
    advScreenEffectDrawChannel(0);
    const uint32_t current = picture->currentPlane & 1;
    // The current plane goes first and the other on top of it, so an incoming picture covers the
    // old one as its alpha rises. A plane with no picture draws nothing.
    DrawPlane(&picture->planes[current], picture->role, current, true);
    DrawPlane(&picture->planes[current ^ 1], picture->role, current ^ 1, false);
    advScreenEffectFlush();
    return 0;
}

void advPictureCaptureState(AdvStateSnapshot* snapshot) {
    if (!snapshot) return;
    AdvImage image(AdvSnapBytes(snapshot), kAdvSnapshotFixedSize);
    const size_t region = AdvSnapOffset(AdvSnapField::Pictures);
    // Clearing first means that a picture which is idle, fading out or missing is stored as zeros
    // and not with leftovers from an earlier capture.
    image.Clear(region, kAdvPictureCount * kAdvPictureStateSize);
    for (uint32_t i = 0; i < kAdvPictureCount; ++i) {
        const AdvPictureRecord* picture = advPictureGet(i);
        if (!picture || picture->state < kAdvPictureRequested || picture->state > kAdvPictureShown)
            continue;
        const size_t at = region + i * kAdvPictureStateSize;
        image.Copy(at, reinterpret_cast<const uint8_t*>(picture->name), kAdvPictureNameSize);
        image.PutU8(at + kAdvPictureNameSize - 1, 0);
        image.PutS32(at + 64, picture->priority);
        image.PutS32(at + 68, static_cast<int32_t>(picture->reserved));
        image.PutS32(at + 72, static_cast<int32_t>(picture->currentPlane));
    }
}

void advPictureRestoreState(AdvStateSnapshot* snapshot, int32_t index) {
    if (!snapshot || index < 0 || index >= static_cast<int32_t>(kAdvPictureCount)) return;
    AdvPictureRecord* picture = advPictureGet(static_cast<uint32_t>(index));
    if (!picture) return;
    const AdvImage image(AdvSnapBytes(snapshot), kAdvSnapshotFixedSize);
    const size_t at = AdvSnapOffset(AdvSnapField::Pictures) +
                      static_cast<uint32_t>(index) * kAdvPictureStateSize;
    // The stored name need not be terminated.
    char name[kAdvPictureNameSize];
    std::memcpy(name, image.data() + at, sizeof name);
    name[sizeof name - 1] = '\0';
    advPictureReleaseLayers(picture->planes);
    // With plane 1 named as current, the picture loads into plane 0 as an ordinary change and ends
    // there. The stored plane number is therefore not read back. The zero time makes the picture
    // appear without a fade once its load has ended.
    picture->currentPlane = 1;
    StartChange(picture, 0, name, 0.0f);
    picture->role = index == 0 ? 1 : 2;
    picture->priority = image.S32(at + 64);
}
