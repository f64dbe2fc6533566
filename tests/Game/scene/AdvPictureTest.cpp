// The scene's pictures on the real manager and picture tasks in the scene host, with
// the headless texture pool (the test decides when a part is ready) and the recording
// renderer: the change's states frame by frame, the cross-fade's two planes, the waits
// for a character delete and under a reserved blackout, the corner snap, capture and
// restore, and the commands' bounds.
#include "Game/scene/AdvPicture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "Game/AdvSaveTestEngine.h"
#include "Game/scene/AdvBlackout.h"
#include "Game/scene/AdvCamera.h"
#include "Game/scene/AdvChara.h"
#include "SceneTestHost.h"
#include "SystemLayer/highend/zel/FakePrimitiveRenderer.h"
#include "SystemLayer/highend/zel/FakeTexturePool.h"
#include "SystemLayer/highend/zel/GptTexture.h"
#include "support/RecordingGraphicsDevice.h"

namespace {

using scenetest::SceneHost;

// A picture entry of the test's database: its file and its field 5 and 7 words.
struct Entry {
    std::string name;
    std::string path;
    int32_t rect[4];
    int32_t offset[2];
    int32_t kind = 0;  // field 3: 0 still, 1 animated
};

class Pictures : public ::testing::Test {
protected:
    void SetUp() override {
        host = SceneHost::Start();
        ASSERT_NE(host, nullptr);
        ASSERT_TRUE(AdvMakeSaveImages());
        host->findByName = [this](uint32_t kind, AdvRequestBlock* request, AdvRequestBlock* answer) {
            if (kind != kAdvDbKindPicture) return false;
            const char* name = static_cast<const char*>(request->pointers[0]);
            int32_t n = request->words[0];
            for (const Entry& e : entries) {
                if (e.name != name || n-- > 0) continue;
                answer->pointers[0] = &e;
                return true;
            }
            return false;
        };
        host->query = [](uint32_t kind, const void* record, uint32_t field, AdvRequestBlock*,
                         AdvRequestBlock* answer) {
            const auto* e = static_cast<const Entry*>(record);
            if (kind != kAdvDbKindPicture || !e) return false;
            switch (field) {
                case kAdvPictureFieldKind: answer->words[0] = e->kind; return true;
                case kAdvPictureFieldFile:
                    answer->words[0] = 3;
                    answer->pointers[0] = e->path.c_str();
                    return true;
                case kAdvPictureFieldRect:
                    for (int i = 0; i < 4; ++i) answer->words[i] = e->rect[i];
                    return true;
                case kAdvPictureFieldOffset:
                    answer->words[0] = e->offset[0];
                    answer->words[1] = e->offset[1];
                    return true;
                default: return false;
            }
        };
        // Under the work root beside the draw phases, as the novel process is: updated
        // before the phases draw.
        manage = advPictureManageCreate(gTaskSystem.workRoot, 9);
        ASSERT_NE(manage, nullptr);
        // Tasks made in a walk's pass are first stepped in the next: the manager, then
        // its pictures.
        SceneHost::Frame();
        SceneHost::Frame();
    }
    void TearDown() override {
        KillTask(manage);
        if (blackouts) KillTask(blackouts);
        SceneHost::Frame();
        FakePrimKeepDraws(false);
    }

    static void Command(std::vector<int32_t> params, const char* name = nullptr) {
        Batch_item item{};
        item.code = kBatchPicture;
        for (size_t i = 0; i < params.size(); ++i) item.params[i] = params[i];
        char text[64] = "";
        if (name) {
            std::snprintf(text, sizeof text, "%s", name);
            item.texts[0] = text;
        }
        EXPECT_TRUE(advPictureCommand(&item));
        item.texts[0] = nullptr;
    }
    static void Change(uint32_t picture, const char* name, int32_t ms) {
        Command({1, static_cast<int32_t>(picture), 0, 0, 0, ms}, name);
    }
    // The part textures the pool made, by path order of creation: made ready at the
    // given size.
    static void Ready(uint32_t picture, uint32_t plane, int32_t width = 64, int32_t height = 32) {
        for (AdvPicturePart& part : advPictureGet(picture)->planes[plane].parts) {
            if (!part.texture) continue;
            part.texture->descriptor.width = width;
            part.texture->descriptor.height = height;
            FakeSetTextureReady(part.texture, true);
        }
    }
    // One frame; the quads the draw phases recorded.
    static std::vector<FakePrimDraw> Frame() {
        FakePrimKeepDraws(true);
        SceneHost::Frame();
        std::vector<FakePrimDraw> draws = FakePrimDraws();
        FakePrimKeepDraws(false);
        return draws;
    }
    static uint8_t State(uint32_t picture = 0) { return advPictureGet(picture)->state; }

    SceneHost* host = nullptr;
    Task* manage = nullptr;
    Task* blackouts = nullptr;
    std::vector<Entry> entries = {
        {"room", "/ADV/BG/1.tid", {0, 0, 960, 540}, {0, 0}},
        {"street", "/ADV/BG/2.tid", {0, 0, 480, 540}, {0, 0}},
        {"street", "/ADV/BG/3.tid", {0, 0, 480, 540}, {480, 0}},
        {"corner", "/ADV/BG/4.tid", {0, 0, 10, 10}, {60, 30}},
        // An animated picture whose file is not there: the plane keeps its type and is
        // loaded at once (a failed load counts as loaded).
        {"steam", "/ADV/EV/steam.lrd", {0, 0, 0, 0}, {0, 0}, 1},
    };
    velmora::test::RecordingGraphicsDevice device{60.0f};
};

TEST_F(Pictures, AChangeWithoutFadeShowsInTheFrameItsLastPartIsReady) {
    Change(0, "street", 0);
    AdvPictureRecord* picture = advPictureGet(0);
    EXPECT_EQ(State(), kAdvPictureRequested);
    EXPECT_EQ(picture->role, 1);
    // Two entries of the name: one part (the first entry's file) in plane 1, the one not
    // current, and two placements.
    const AdvPicturePlane& plane = picture->planes[1];
    EXPECT_EQ(plane.type, kAdvPlaneStill);
    EXPECT_EQ(plane.placements[1].x, 480.0f);
    ASSERT_NE(plane.parts[0].texture, nullptr);
    EXPECT_EQ(plane.parts[1].texture, nullptr);
    EXPECT_EQ(advPictureManageGetState(advPictureManageGetWork()),
              kAdvPictureStatePlaneLoading | kAdvPictureStateChanging);
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(Frame().empty());
    EXPECT_EQ(State(), kAdvPictureLoading);
    // The last part ready: drawn in that very frame, both halves at full alpha.
    Ready(0, 1, 960, 1080);
    const std::vector<FakePrimDraw> draws = Frame();
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(State(), kAdvPictureFadingIn);
    EXPECT_FLOAT_EQ(draws[0].vertices[1].x, 0.0f);
    EXPECT_FLOAT_EQ(draws[1].vertices[1].x, 960.0f);
    EXPECT_FLOAT_EQ(draws[1].vertices[2].x, 1920.0f);
    EXPECT_FLOAT_EQ(draws[1].vertices[2].y, 1080.0f);
    EXPECT_FLOAT_EQ(draws[0].vertices[0].a, 1.0f);
    Frame();
    EXPECT_EQ(State(), kAdvPictureShown);
    EXPECT_EQ(picture->currentPlane, 1u);
    EXPECT_EQ(advCameraManageGetWork() ? advCameraManageGetWork()->plane : 1u, 1u);
    EXPECT_EQ(advPictureManageGetState(advPictureManageGetWork()), 0u);
    // Seen in the gallery, by name.
    bool seen = false;
    for (const scenetest::HostEvent& e : host->events)
        seen = seen || (e.code == kAdvEventRegisterSeen && e.text == "street");
    EXPECT_TRUE(seen);
}

TEST_F(Pictures, ACrossFadeDrawsTheNewPlaneOverTheOldUntilItEnds) {
    Change(0, "room", 0);
    Frame();
    Ready(0, 1);
    Frame();
    Frame();
    ASSERT_EQ(State(), kAdvPictureShown);
    GptTexture* room = advPictureGet(0)->planes[1].parts[0].texture;
    // One second at 60 frames: half way, the old plane at full alpha under the new at 1/2.
    Change(0, "corner", 1000);
    Frame();
    Ready(0, 0);
    for (int i = 0; i < 29; ++i) Frame();
    const std::vector<FakePrimDraw> half = Frame();
    ASSERT_EQ(half.size(), 2u);
    EXPECT_EQ(half[0].texture, room) << "the current plane first";
    EXPECT_FLOAT_EQ(half[0].vertices[0].a, 1.0f);
    EXPECT_NEAR(half[1].vertices[0].a, 0.5f, 0.02f);
    EXPECT_EQ(State(), kAdvPictureFadingIn);
    for (int i = 0; i < 32; ++i) Frame();
    EXPECT_EQ(State(), kAdvPictureShown);
    EXPECT_EQ(advPictureGet(0)->currentPlane, 0u);
    EXPECT_EQ(advPictureGet(0)->planes[1].parts[0].texture, nullptr) << "the old plane released";
    EXPECT_EQ(Frame().size(), 1u);
}

// The frame animation draws with its owner's colour and alpha: the plane's fade, in and
// out, goes there.
TEST_F(Pictures, AnAnimatedPlaneFadesInAndOutThroughItsAnimationsAlpha) {
    Change(1, "steam", 1000);
    AdvPicturePlane& plane = advPictureGet(1)->planes[1];
    EXPECT_EQ(plane.type, kAdvPlaneAnimated);
    const JointOwner& owner = plane.transform.owner;
    Frame();
    Frame();
    ASSERT_EQ(State(1), kAdvPictureFadingIn);
    EXPECT_LT(owner.alpha, 0.05f) << "no pop at full strength";
    for (int i = 0; i < 28; ++i) Frame();
    EXPECT_NEAR(owner.alpha, 0.5f, 0.02f);
    for (int i = 0; i < 32; ++i) Frame();
    ASSERT_EQ(State(1), kAdvPictureShown);
    EXPECT_FLOAT_EQ(owner.alpha, 1.0f);
    // An erase over one second: half way at half alpha, then released and idle.
    Command({2, 1, 1000});
    for (int i = 0; i < 30; ++i) Frame();
    EXPECT_NEAR(owner.alpha, 0.5f, 0.02f);
    EXPECT_EQ(State(1), kAdvPictureFadingOut);
    for (int i = 0; i < 32; ++i) Frame();
    EXPECT_EQ(State(1), kAdvPictureIdle);
    EXPECT_EQ(plane.type, kAdvPlaneEmpty);
}

TEST_F(Pictures, ABackgroundChangeWaitsForACharacterDelete) {
    AdvCharaRecord* chara = advDataCharaGet(0);
    ASSERT_NE(chara, nullptr);
    chara->flags |= kAdvCharaDeleteRequest;
    chara->tweens[0].duration = 100;
    Change(0, "room", 0);
    Frame();
    Ready(0, 1);
    for (int i = 0; i < 5; ++i) Frame();
    EXPECT_EQ(State(), kAdvPictureFadingIn);
    EXPECT_EQ(chara->tweens[0].elapsed, chara->tweens[0].duration) << "its channels snapped";
    // The event picture does not wait.
    Change(1, "room", 0);
    Frame();
    Ready(1, 1);
    Frame();
    Frame();
    EXPECT_EQ(State(1), kAdvPictureShown);
    chara->flags &= ~kAdvCharaDeleteRequest;  // the character went
    Frame();
    EXPECT_EQ(State(), kAdvPictureShown);
}

TEST_F(Pictures, AReservedBlackoutHoldsOrFinishesTheFades) {
    blackouts = advBlackoutManageCreate(nullptr, 3);
    ASSERT_NE(blackouts, nullptr);
    Change(0, "room", 1000);
    Frame();
    Ready(0, 1);
    Frame();
    Frame();
    const float before = advPictureGet(0)->planes[1].fade.value;
    EXPECT_GT(before, 0.0f);
    // The curtain (a reserved layer) fading in: the fade stands still.
    advBlackoutSysSetTiming(30, 1, 0);
    advBlackoutSysSetColor(0, 0, 0, 0, 255);
    AdvBlackoutLayer* curtain = advBlackoutGetLayer(kAdvBlackoutSystemLayerId);
    ASSERT_NE(curtain, nullptr);
    curtain->flags |= kAdvBlackoutFlagReserved;
    Batch_item item{};
    item.code = kBatchBlackout;
    item.params[0] = kAdvBlackoutSystemLayerId;
    item.params[1] = kAdvBlackoutOpStart;
    advBlackoutCommand(&item);
    ASSERT_EQ(advBlackoutGetStateBits(true) & (kAdvBlackoutReserved | kAdvBlackoutFadingIn),
              kAdvBlackoutReserved | kAdvBlackoutFadingIn);
    for (int i = 0; i < 5; ++i) Frame();
    EXPECT_FLOAT_EQ(advPictureGet(0)->planes[1].fade.value, before);
    // Shown over the screen: the fade snaps to its end.
    advBlackoutSysShow(0, 0, 0);
    curtain->flags |= kAdvBlackoutFlagReserved;
    Frame();
    EXPECT_FLOAT_EQ(advPictureGet(0)->planes[1].fade.value, 1.0f);
}

TEST_F(Pictures, APartWhoseCornerLandsAt120x60IsStretchedToTheScreenCorner) {
    Change(1, "corner", 0);
    Frame();
    Ready(1, 1, 20, 20);
    const std::vector<FakePrimDraw> draws = Frame();
    ASSERT_EQ(draws.size(), 1u);
    // Strip order: bottom-left, top-left, bottom-right, top-right.
    const std::vector<PrimVertex>& v = draws[0].vertices;
    EXPECT_FLOAT_EQ(v[1].x, 0.0f);
    EXPECT_FLOAT_EQ(v[1].y, 0.0f);
    EXPECT_FLOAT_EQ(v[0].x, 0.0f);
    EXPECT_FLOAT_EQ(v[0].y, 80.0f);
    EXPECT_FLOAT_EQ(v[3].x, 140.0f);
    EXPECT_FLOAT_EQ(v[3].y, 0.0f);
    EXPECT_FLOAT_EQ(v[2].x, 140.0f);
    EXPECT_FLOAT_EQ(v[2].y, 80.0f);
    // One texel a pixel of the 20-wide rectangle.
    EXPECT_FLOAT_EQ(v[2].u, 1.0f);
    // Moved by a texel, the part keeps its place.
    Frame();
    entries[3].offset[0] = 61;
    Change(1, "corner", 0);
    Frame();
    Ready(1, 0, 20, 20);
    const std::vector<FakePrimDraw> moved = Frame();
    ASSERT_FALSE(moved.empty());
    EXPECT_FLOAT_EQ(moved.back().vertices[1].x, 122.0f);
}

TEST_F(Pictures, CaptureWritesShownPicturesAndAnErasingOneIsEmpty) {
    Change(0, "room", 0);
    Change(1, "corner", 0);
    Command({3, 1, 77});
    Frame();
    Ready(0, 1);
    Ready(1, 1);
    Frame();
    Frame();
    Command({2, 1});  // picture 1 erasing: state 5
    ASSERT_EQ(State(1), kAdvPictureFadingOut);
    std::vector<uint8_t> bytes(kAdvSnapshotFixedSize, 0xEE);
    AdvStateSnapshot* snapshot = AdvSnapOf(bytes.data());
    const uint8_t* region = AdvSnapBytes(snapshot) + kAdvPictureStateOffset;
    advPictureCaptureState(snapshot);
    EXPECT_EQ(bytes[kAdvPictureStateOffset - 1], 0xEE);
    EXPECT_EQ(bytes[kAdvPictureStateOffset + 2 * kAdvPictureStateSize], 0xEE);
    EXPECT_STREQ(reinterpret_cast<const char*>(region), "room");
    EXPECT_EQ(region[64], 3000 & 0xFF) << "the background's draw priority";
    EXPECT_EQ(region[72], 1) << "current plane";
    for (uint32_t i = 0; i < kAdvPictureStateSize; ++i)
        ASSERT_EQ(region[kAdvPictureStateSize + i], 0) << i;
    // The erase ends once no fade runs: released and idle.
    Frame();
    EXPECT_EQ(State(1), kAdvPictureIdle);
    EXPECT_TRUE(advPictureGet(1)->planes[1].parts[0].texture == nullptr);

    // Restore: an unterminated name is cut; plane 0 changes in with no fade; the entry's
    // priority is taken.
    uint8_t* entry = AdvSnapBytes(snapshot) + kAdvPictureStateOffset + kAdvPictureStateSize;
    std::memset(entry, 'x', 64);
    std::memcpy(entry, "corner", 6);
    entry[64] = 9;
    advPictureRestoreState(snapshot, 1);
    AdvPictureRecord* picture = advPictureGet(1);
    EXPECT_EQ(std::strlen(picture->name), 63u);
    EXPECT_EQ(picture->priority, 9);
    EXPECT_EQ(picture->role, 2);
    EXPECT_EQ(picture->planes[0].fade.value, 1.0f);
    advPictureRestoreState(snapshot, 5);  // no such picture: nothing
}

TEST_F(Pictures, CommandsOnAbsentPicturesOrOutOfRangeDoNothing) {
    Command({1, 2, 0, 0, 0, 0}, "room");
    Command({1, -1, 0, 0, 0, 0}, "room");
    Command({6, 0, 64, 1});
    Command({7, 0, -1, 1});
    EXPECT_EQ(State(0), kAdvPictureIdle);
    EXPECT_EQ(State(1), kAdvPictureIdle);
    // A name without entries: the plane stays empty and the change completes.
    Change(0, "nowhere", 0);
    Frame();
    Frame();
    EXPECT_EQ(State(), kAdvPictureShown);
    EXPECT_TRUE(Frame().empty());
}

}  // namespace
