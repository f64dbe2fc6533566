// Character commands: entry and delete with their refusals and messages, the kind and
// priority the game gives, the camera binding, the picture set reusing loaded pictures,
// face changes with and without a cross-fade, the emotion sub-ops, the moves, over the
// real pools with a small scene database answering through the host table.
#include "Game/scene/AdvCharaCommand.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "../AdvSaveTestEngine.h"
#include "Game/AdvEngine.h"
#include "Game/AdvHost.h"
#include "Game/scene/AdvCamera.h"
#include "Game/scene/AdvCharaDraw.h"
#include "Game/scene/AdvCharaFace.h"
#include "Game/scene/AdvCharaLoad.h"
#include "support/RecordingGraphicsDevice.h"

namespace {

const bool kDebugOn = setenv("VELMORA_DEBUG", "1", 1) == 0;

// The scene database of the suite: poses (pattern name -> rect, anchor), faces of the
// pattern "aoi_a" (face name -> entry index, owner), named values and extra names.
struct Pose {
    int32_t rect[4];
    int32_t anchor[2];
};
const std::map<std::string, Pose> kPoses = {
    {"aoi_a", {{10, 20, 300, 900}, {150, 880}}},
    {"aoi_b", {{0, 0, 320, 960}, {160, 950}}},
    {"ren_a", {{5, 6, 7, 8}, {9, 10}}},
};
const std::map<std::string, int32_t> kFaces = {{"smile", 0}, {"angry", 1}, {"cry", 2}};
const std::map<std::string, int32_t> kValues = {{"ren", 0}, {"front", -1}};
const std::map<std::string, int32_t> kExtraNames = {{"guest", 1}};
const char kFaceOwner[] = "aoi";

const char* Text(const AdvRequestBlock* request, int i) {
    const char* text = static_cast<const char*>(request->pointers[i]);
    return text ? text : "";
}

bool FindByName(uint32_t kind, AdvRequestBlock* request, AdvRequestBlock* answer) {
    const std::string name = Text(request, 0);
    if (kind == kAdvDbKindPose) {
        auto it = kPoses.find(name);
        if (it == kPoses.end()) return false;
        answer->pointers[0] = &it->second;
        return true;
    }
    if (kind == kAdvDbKindFace) {
        auto it = kFaces.find(name);
        if (it == kFaces.end()) return false;
        answer->words[0] = it->second;
        answer->pointers[0] = &it->second;
        return true;
    }
    if (kind == kAdvDbKindValue) {
        auto it = kValues.find(name);
        if (it == kValues.end()) return false;
        answer->pointers[0] = &it->second;
        return true;
    }
    return false;
}

bool Query(uint32_t kind, const void* entry, uint32_t field, AdvRequestBlock*,
           AdvRequestBlock* answer) {
    if (kind == kAdvDbKindPose) {
        const Pose* pose = static_cast<const Pose*>(entry);
        if (field == 1) std::copy(pose->rect, pose->rect + 4, answer->words);
        if (field == 2) std::copy(pose->anchor, pose->anchor + 2, answer->words);
        return field == 1 || field == 2;
    }
    if (kind == kAdvDbKindFace && field == 1) {
        answer->pointers[0] = kFaceOwner;
        return true;
    }
    if (kind == kAdvDbKindValue && field == 1) {
        if (*static_cast<const int32_t*>(entry) < 0) {
            answer->words[0] = 2;
            answer->words[1] = 100;
        }
        return true;
    }
    return false;
}

// The pictures' file paths asked of the host: one for each load a picture starts (the
// files themselves are absent here; the loading suite reads real ones).
std::vector<int32_t> gPathsAsked;
bool ResourcePath(AdvRequestBlock* request, uint32_t*, char*, size_t) {
    if (request->words[2] == kAdvPathCharaFile) gPathsAsked.push_back(request->words[0]);
    return false;
}

uint32_t Event(uint32_t code, AdvRequestBlock* request, AdvRequestBlock* answer) {
    if (code != kAdvEventExtraNameValue) return 0;
    auto it = kExtraNames.find(Text(request, 0));
    if (it == kExtraNames.end()) return 0;
    if (answer) {
        answer->words[0] = it->second;
        answer->words[1] = 100;
    }
    return 1;
}

class CharaCommands : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(kDebugOn);
        data = AdvSaveTestEngine();
        ASSERT_NE(data, nullptr);
        ASSERT_TRUE(AdvTestPageManagers());
        AdvCameraManageWork* cameras = advCameraManageGetWork();
        ASSERT_NE(cameras, nullptr);
        for (int i = 0; i < 2; ++i)
            ASSERT_NE(advCameraCreate(cameras->task, kAdvCameraCharaOne), nullptr);
        ASSERT_TRUE(advDataCharaCreatePools(&kAdvGameInitParams.pools));
        data->host.findByName = FindByName;
        data->host.query = Query;
        data->host.systemEvent = Event;
        data->host.resourcePath = ResourcePath;
        gPathsAsked.clear();
        batch = advDataBatchCreateData();
        ASSERT_NE(batch, nullptr);
    }
    void TearDown() override {
        advDataCharaResetAll();
        advDataBatchFreeAll();
    }

    Batch_item* Item(uint32_t code, std::initializer_list<int32_t> ints, const char* text0,
                     const char* text1 = nullptr) {
        Batch_item* item = advDataBatchCreateItemData(batch, "item");
        advDataBatchSetItemCode(item, code);
        uint32_t i = 0;
        for (int32_t value : ints) advDataBatchSetItemParam(item, i++, value);
        advDataBatchSetItemText(item, 0, text0, 0);
        if (text1) advDataBatchSetItemText(item, 1, text1, 0);
        return item;
    }
    // Runs an executor and answers what it printed.
    template <typename Proc>
    std::string Run(Proc proc, Batch_item* item) {
        testing::internal::CaptureStderr();
        EXPECT_TRUE(proc(item)) << "every character item is done at once";
        // The pools' own line for a claim is not the command's.
        std::string printed = testing::internal::GetCapturedStderr();
        for (size_t at; (at = printed.find("advDataCharaFindByName :")) != std::string::npos;)
            printed.erase(at, printed.find('\n', at) + 1 - at);
        return printed;
    }
    std::string Enter(const char* name, int32_t replaceFront = 0) {
        return Run(CharaEntry, Item(8, {0, replaceFront}, name));
    }
    std::string Delete(const char* name) { return Run(CharaEntry, Item(8, {1}, name)); }
    std::string Emotion(const char* name, std::initializer_list<int32_t> ints,
                        const char* text1 = nullptr) {
        return Run(advDataCharaBatchEmotion, Item(9, ints, name, text1));
    }
    std::string Move(const char* name, std::initializer_list<int32_t> ints) {
        return Run(CharaBatchMove, Item(10, ints, name));
    }
    // The character shows the pattern: set, then swapped in as the load pass does it.
    AdvCharaPicture* Shows(const char* name, const char* pattern, int32_t entry) {
        Emotion(name, {0, kAdvCharaLoadTexture, entry, 0}, pattern);
        AdvCharaRecord* chara = advDataCharaFind(name);
        AdvCharaPicture* picture = advDataCharaGetSlotPicture(chara, true);
        EXPECT_NE(picture, nullptr);
        advDataCharaToggleSlot(chara);
        chara->flags = (chara->flags & ~kAdvCharaChangePending) | kAdvCharaShown;
        if (picture) picture->pending = 0;
        return picture;
    }

    velmora::test::RecordingGraphicsDevice device{60.0f, 15.0f};
    AdvEngine_GlobalData* data = nullptr;
    Batch* batch = nullptr;
};

TEST_F(CharaCommands, AnEntryClaimsTheCharacterWithTheGamesKindAndPriorityAndACamera) {
    EXPECT_EQ(Enter("ren"), "");
    AdvCharaRecord* ren = advDataCharaFind("ren");
    ASSERT_NE(ren, nullptr);
    EXPECT_EQ(ren->kind, 0u);
    EXPECT_EQ(ren->priority, 0);
    AdvCameraData* camera = advCameraFindByName(kAdvCameraCharaOne, "ren");
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(Enter("ren"), "");
    EXPECT_EQ(advCameraFindByName(kAdvCameraCharaOne, "ren"), camera) << "bound once";

    Enter("front");
    EXPECT_EQ(advDataCharaFind("front")->kind, 2u) << "a front character";
    EXPECT_EQ(advDataCharaFind("front")->priority, 100);
    Enter("guest");
    EXPECT_EQ(advDataCharaFind("guest")->kind, 1u) << "an extra name answers by event";
    EXPECT_EQ(advDataCharaFind("guest")->priority, 100);
    Enter("nobody");
    EXPECT_EQ(advDataCharaFind("nobody")->kind, 0u) << "no answer keeps the record's own";

    // Replacing the front character asks every other front character to leave.
    Enter("front2");
    advDataCharaFind("front2")->kind = 2;
    Enter("front", 1);
    EXPECT_TRUE(advDataCharaFind("front2")->flags & kAdvCharaDeleteRequest);
    EXPECT_FALSE(advDataCharaFind("front")->flags & kAdvCharaDeleteRequest);
    EXPECT_FALSE(ren->flags & kAdvCharaDeleteRequest);

    EXPECT_EQ(Enter("front2"), "CharaEntry : Request Delete[front2]\n");
    for (const char* name : {"c6", "c7", "c8"}) Enter(name);
    EXPECT_EQ(Enter("ninth"), "CharaEntry : not entry name [ninth]\n");
}

TEST_F(CharaCommands, DeletesAreRefusedWhileAPictureChangesAndTakenLater) {
    EXPECT_EQ(Delete("aoi"), "CharaDelete : not entry name [aoi]\n");
    Enter("aoi");
    Enter("idle");
    Emotion("aoi", {0, kAdvCharaLoadTexture, 3, 0}, "aoi_a");
    AdvCharaRecord* aoi = advDataCharaFind("aoi");
    EXPECT_EQ(Delete("aoi"), "CharaDelete : Request Entry [aoi]\n");
    EXPECT_FALSE(aoi->flags & kAdvCharaDeleteRequest);
    aoi->flags &= ~kAdvCharaChangePending;
    aoi->flags |= kAdvCharaShown;
    EXPECT_EQ(Delete("aoi"), "");
    EXPECT_TRUE(aoi->flags & kAdvCharaDeleteRequest);

    // Without a name: every character that has been given anything.
    aoi->flags = kAdvCharaShown;
    Delete("");
    EXPECT_TRUE(aoi->flags & kAdvCharaDeleteRequest);
    EXPECT_EQ(advDataCharaFind("idle")->flags, 0u) << "entered, never shown";
}

TEST_F(CharaCommands, APatternIsLoadedOnceAndSharedByEveryoneWhoShowsIt) {
    Enter("aoi");
    Enter("mio");
    Emotion("aoi", {0, kAdvCharaLoadTexture, 3, 500}, "aoi_a");
    AdvCharaRecord* aoi = advDataCharaFind("aoi");
    AdvCharaPicture* picture = advDataCharaGetSlotPicture(aoi, true);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(gPathsAsked, std::vector<int32_t>{3});
    EXPECT_TRUE(aoi->flags & kAdvCharaChangePending);
    EXPECT_STREQ(picture->patternName, "aoi_a");
    EXPECT_EQ(picture->patternEntry, 3u);
    EXPECT_EQ(picture->bodyRect[2], 300);
    EXPECT_EQ(picture->bodyRect[3], 900);
    EXPECT_EQ(picture->anchor[1], 880);
    EXPECT_EQ(picture->pending, kAdvCharaPictureBody | kAdvCharaPictureLoadRequested);
    EXPECT_FLOAT_EQ(aoi->fadeB.curve.duration, 0.5f);
    EXPECT_FLOAT_EQ(aoi->fadeB.curve.value, 1.0f);

    // Another character with the same (load kind, entry): the same record, no new read.
    Emotion("mio", {0, kAdvCharaLoadTexture, 3, 0}, "aoi_a");
    AdvCharaRecord* mio = advDataCharaFind("mio");
    EXPECT_EQ(advDataCharaGetSlotPicture(mio, true), picture);
    EXPECT_EQ(gPathsAsked.size(), 1u);

    // The same pattern again on the slot that shows it: nothing at all.
    advDataCharaToggleSlot(mio);
    mio->flags &= ~kAdvCharaChangePending;
    picture->pending = 0;
    Emotion("mio", {0, kAdvCharaLoadTexture, 3, 0}, "aoi_a");
    EXPECT_EQ(picture->pending, 0u);
    EXPECT_FALSE(mio->flags & kAdvCharaChangePending);

    // A pattern the database lacks is still set up, with its fields left at zero.
    const std::string printed = Emotion("mio", {0, kAdvCharaLoadTexture, 9, 0}, "missing");
    EXPECT_EQ(printed, "Err CharaPattern [missing]\n");
    EXPECT_EQ(advDataCharaGetSlotPicture(mio, true)->bodyRect[2], 0);
    EXPECT_EQ(gPathsAsked, (std::vector<int32_t>{3, 9}));
}

TEST_F(CharaCommands, AFullPicturePoolFreesUnusedPicturesOnceThenGivesUp) {
    Enter("aoi");
    for (int32_t entry = 0; entry < 10; ++entry) {
        Emotion("aoi", {0, kAdvCharaLoadTexture, entry, 0}, "aoi_a");
        advDataCharaToggleSlot(advDataCharaFind("aoi"));
    }
    // Only two pictures are still shown by a slot: the eleventh reuses a freed one.
    EXPECT_EQ(Emotion("aoi", {0, kAdvCharaLoadTexture, 10, 0}, "aoi_a"), "");
    AdvCharaRecord* aoi = advDataCharaFind("aoi");
    EXPECT_EQ(advDataCharaGetSlotPicture(aoi, true)->patternEntry, 10u);

    // Every picture held by some slot: refused.
    for (uint32_t i = 0; i < 10; ++i) {
        advDataCharaGet(i / 2)->slotPicture[i % 2] = static_cast<int32_t>(i);
        if (advDataCharaPictureIsFree(advDataCharaGetPicture(i)))
            advDataCharaGetPicture(i)->loadState = kAdvCharaLoadStarted;
    }
    EXPECT_EQ(Emotion("aoi", {0, kAdvCharaLoadTexture, 11, 0}, "aoi_a"),
              "advDataCharaBatchSetPicture : picture data full !\n");
}

TEST_F(CharaCommands, AFaceChangesAtOnceOrCrossFadesAndTheSameFaceChangesNothing) {
    Enter("aoi");
    AdvCharaRecord* aoi = advDataCharaFind("aoi");
    AdvCharaPicture* picture = Shows("aoi", "aoi_a", 3);
    ASSERT_NE(picture, nullptr);
    const int32_t shown = aoi->slotPicture[aoi->currentSlot];

    // 0 ms: the current picture's face, no cross-fade.
    EXPECT_EQ(Emotion("aoi", {2, 0}, "angry"), "");
    EXPECT_STREQ(picture->faceName, "angry");
    EXPECT_EQ(picture->faceEntry, 1);
    EXPECT_EQ(picture->pending, kAdvCharaPictureFace | kAdvCharaPictureFaceChanged);
    EXPECT_FALSE(aoi->flags & kAdvCharaChangePending);
    EXPECT_EQ(aoi->fadeB.curve.duration, 0.0f);
    EXPECT_EQ(Emotion("aoi", {2, 0}, "smile"), "CharaEmotion : Request Repeats [aoi][smile]\n");
    EXPECT_STREQ(picture->faceName, "angry");
    picture->pending = 0;

    // The same face again: nothing.
    EXPECT_EQ(Emotion("aoi", {2, 500}, "angry"), "");
    EXPECT_EQ(picture->pending, 0u);

    // 500 ms: the incoming slot shows the same picture, rebuilt, over a 0.5 s fade.
    EXPECT_EQ(Emotion("aoi", {2, 500}, "smile"), "");
    EXPECT_TRUE(aoi->flags & kAdvCharaChangePending);
    EXPECT_EQ(aoi->slotPicture[advDataCharaGetNextSlot(aoi)], shown);
    EXPECT_EQ(picture->faceEntry, 0);
    EXPECT_EQ(picture->pending, kAdvCharaPictureBody | kAdvCharaPictureFace |
                                    kAdvCharaPictureLoadRequested | kAdvCharaPictureFaceChanged);
    EXPECT_FLOAT_EQ(aoi->fadeB.curve.from, 1.0f);
    EXPECT_FLOAT_EQ(aoi->fadeB.curve.to, 0.0f);
    EXPECT_FLOAT_EQ(aoi->fadeB.curve.duration, 0.5f);
    // While the change is pending a face goes to the incoming picture, which is building.
    EXPECT_EQ(Emotion("aoi", {2, 0}, "cry"), "CharaEmotion : Request Repeats [aoi][cry]\n");

    // A face the database lacks: no face entry.
    picture->pending = 0;
    aoi->flags &= ~kAdvCharaChangePending;
    EXPECT_EQ(Emotion("aoi", {2, 0}, "sleepy"), "Err CharaEmotion [sleepy]\n");
    EXPECT_EQ(picture->faceEntry, -1);

    // An animated picture takes the fade time as its variant.
    picture->pending = 0;
    picture->loadKind = kAdvCharaLoadAnimation;
    Emotion("aoi", {2, 7}, "smile");
    EXPECT_EQ(aoi->animSelection.variant, 7);
    EXPECT_TRUE(aoi->flags & kAdvCharaAnimPending);
    EXPECT_STREQ(picture->faceName, "sleepy") << "its face name stays";
}

TEST_F(CharaCommands, TheSubOpsSetTheirValuesAtOnce) {
    Enter("aoi");
    AdvCharaRecord* aoi = advDataCharaFind("aoi");
    Emotion("aoi", {1, 2});
    EXPECT_EQ(aoi->kind, 2u);
    Emotion("aoi", {1, 3});
    EXPECT_EQ(aoi->kind, 2u) << "kinds above 2 are ignored";
    Emotion("aoi", {4, 100, 200, 7});
    EXPECT_EQ(aoi->tweens[kAdvCharaX].current, 100.0f);
    EXPECT_EQ(aoi->tweens[kAdvCharaY].target, 200.0f);
    EXPECT_EQ(aoi->tweens[kAdvCharaZ].current, 7.0f);
    EXPECT_EQ(aoi->priority, 7);
    Emotion("aoi", {5, 90, 0, -180});
    EXPECT_FLOAT_EQ(aoi->tweens[kAdvCharaRotX].current, 1.570795f);
    EXPECT_FLOAT_EQ(aoi->tweens[kAdvCharaRotZ].current, -3.14159f);
    Emotion("aoi", {6, 10, 20, 30});
    EXPECT_EQ(aoi->tweens[kAdvCharaGreen].current, 20.0f);
    Emotion("aoi", {7, 255});
    EXPECT_EQ(aoi->tweens[kAdvCharaAlpha].current, 255.0f);
    Emotion("aoi", {8, 120});
    EXPECT_EQ(aoi->tweens[kAdvCharaScale].current, 120.0f);
    Emotion("aoi", {9, 42});
    EXPECT_EQ(aoi->priority, 42);
    Emotion("aoi", {10, 250});
    EXPECT_FLOAT_EQ(aoi->fadeA.curve.duration, 0.25f);
    EXPECT_FLOAT_EQ(aoi->fadeA.output, 1.0f);

    // Face control: set and clear bits; stopping the blink shows its first frame.
    aoi->blink.current = 2;
    Emotion("aoi", {11, 1, 1});
    EXPECT_EQ(aoi->faceControl, 1u);
    EXPECT_EQ(aoi->blink.current, 0);
    EXPECT_EQ(aoi->redraw, 1);
    Emotion("aoi", {11, 1, 0});
    EXPECT_EQ(aoi->faceControl, 1u) << "direction 0 does nothing";
    Emotion("aoi", {11, 1, -1});
    EXPECT_EQ(aoi->faceControl, 0u);

    // Four animation places; a fifth id is dropped.
    for (int32_t id : {11, 12, 13, 14, 15}) Emotion("aoi", {3, id});
    EXPECT_EQ(aoi->animSelection.anims[0], 11);
    EXPECT_EQ(aoi->animSelection.anims[3], 14);
    EXPECT_TRUE(aoi->flags & kAdvCharaAnimPending);

    // A name nobody entered does nothing.
    Emotion("ren", {7, 10});
    EXPECT_EQ(aoi->tweens[kAdvCharaAlpha].current, 255.0f);
}

TEST_F(CharaCommands, AnEmotionWithoutANameFindsTheFacesOwnerOrTouchesOnlyCharactersInUse) {
    Enter("aoi");
    Enter("ren");
    Shows("aoi", "aoi_a", 3);
    Shows("ren", "ren_a", 4);
    // The face belongs to aoi: only she changes.
    Emotion("", {2, 0}, "angry");
    EXPECT_STREQ(advDataCharaGetSlotPicture(advDataCharaFind("aoi"), false)->faceName, "angry");
    EXPECT_STREQ(advDataCharaGetSlotPicture(advDataCharaFind("ren"), false)->faceName, "");

    // No owner found: every character in use, and no free record.
    advDataCharaRelease(advDataCharaFind("aoi"));
    Emotion("", {7, 200});
    Emotion("", {0, kAdvCharaLoadTexture, 8, 0}, "ren_a");
    Emotion("", {9, 5});
    EXPECT_EQ(advDataCharaFind("ren")->tweens[kAdvCharaAlpha].current, 200.0f);
    uint32_t shown = 0;
    for (uint32_t i = 0; i < 8; ++i) {
        const AdvCharaRecord* chara = advDataCharaGet(i);
        if (chara->name[0] == '\0') {
            EXPECT_EQ(chara->tweens[kAdvCharaAlpha].current, 0.0f) << i;
            EXPECT_EQ(chara->slotPicture[0], -1) << i;
            EXPECT_EQ(chara->slotPicture[1], -1) << i;
            EXPECT_EQ(chara->drawHook, nullptr) << i;
        } else {
            ++shown;
        }
    }
    EXPECT_EQ(shown, 1u);
    EXPECT_EQ(advDataCharaGetRoot()->shown.count, 1u);
}

TEST_F(CharaCommands, ALongNameIsCutOnACharacterBoundaryByEveryCommand) {
    // 61 ASCII bytes, then a three-byte character across the 63-byte limit.
    const std::string name = std::string(61, 'a') + "\xE3\x81\x82" + "tail";
    Enter(name.c_str());
    AdvCharaRecord* chara = advDataCharaGet(0);
    ASSERT_NE(chara->name[0], '\0');
    EXPECT_EQ(std::string(chara->name), std::string(61, 'a'));
    EXPECT_NE(advCameraFindByName(kAdvCameraCharaOne, chara->name), nullptr);
    Emotion(name.c_str(), {7, 99});
    EXPECT_EQ(chara->tweens[kAdvCharaAlpha].current, 99.0f);
    Move(name.c_str(), {1, 0, 50, 0, 0, 0});
    EXPECT_EQ(chara->tweens[kAdvCharaY].current, 50.0f);
    EXPECT_EQ(Enter(name.c_str()), "");
    EXPECT_EQ(advDataCharaGetRoot()->shown.count, 1u) << "found again, not claimed twice";
}

TEST_F(CharaCommands, MovesRunOverTheirFramesThroughTheMotionStep) {
    Enter("aoi");
    Enter("ren");
    AdvCharaRecord* aoi = advDataCharaFind("aoi");
    AdvCharaRecord* ren = advDataCharaFind("ren");
    EXPECT_EQ(Move("aoi", {0, 1, 100, 30, 0, 1}), "");
    AdvCharaTween& x = aoi->tweens[kAdvCharaX];
    EXPECT_EQ(x.start, 960.0f);
    EXPECT_EQ(x.target, 1060.0f);
    EXPECT_TRUE(aoi->flags & kAdvCharaMovingFlag);
    EXPECT_EQ(x.flags & kAdvCharaTweenNoWait, 0u) << "a waited move";
    for (int frame = 0; frame < 15; ++frame) advDataCharaUpdateMotion(0, 0);
    EXPECT_NEAR(x.current, 1010.0f, 0.01f);
    for (int frame = 0; frame < 15; ++frame) advDataCharaUpdateMotion(0, 0);
    EXPECT_EQ(x.current, 1060.0f);
    EXPECT_FALSE(aoi->flags & kAdvCharaMovingFlag);

    // Rotation over 0 frames: at once, in radians; the relative flag has no effect.
    Move("aoi", {5, 1, 90, 0, 0, 0});
    EXPECT_FLOAT_EQ(aoi->tweens[kAdvCharaRotZ].current, 1.570795f);
    EXPECT_FALSE(aoi->flags & kAdvCharaMovingFlag);

    // 12: only the channel's easing.
    Move("aoi", {12, kAdvCharaY, 3});
    EXPECT_EQ(aoi->tweens[kAdvCharaY].easing, 3);
    EXPECT_EQ(aoi->tweens[kAdvCharaY].current, 0.0f);

    // Without a name every character in use moves; an unknown one is reported.
    Move("", {10, 0, 255, 10, 0, 0});
    EXPECT_EQ(ren->tweens[kAdvCharaAlpha].target, 255.0f);
    EXPECT_EQ(aoi->tweens[kAdvCharaAlpha].target, 255.0f);
    EXPECT_TRUE(ren->tweens[kAdvCharaAlpha].flags & kAdvCharaTweenNoWait);
    EXPECT_EQ(advDataCharaGet(2)->tweens[kAdvCharaAlpha].target, 0.0f) << "free record";
    EXPECT_EQ(Move("mio", {0, 0, 5, 0, 0, 0}), "CharaBatchMove : not entry name [mio]\n");
    EXPECT_EQ(Move("aoi", {13, 0, 5, 0, 0, 0}), "") << "no such channel";
}

}  // namespace
