// Cameras: the camera command's requests, the flush and the frame steps that play the
// queue, skipping, the reset of every move, and the snapshot entries, against the real
// manager inside a novel process whose other managers are stand-ins. Frames step the
// camera tasks directly at 4 frames a second (0.25 s a frame).
#include "Game/scene/AdvCamera.h"

#include <gtest/gtest.h>

#include <bit>
#include <climits>
#include <cstring>
#include <vector>

#include "../AdvSaveTestEngine.h"
#include "Game/AdvConfig.h"
#include "Game/scene/AdvChara.h"
#include "support/RecordingGraphicsDevice.h"

namespace {

// The camera region starts at byte 14580 of a snapshot and holds 12 entries of 660 bytes, so it
// spans 7920 bytes and ends just before byte 22500.
constexpr size_t kRegion = 14580;
constexpr size_t kEntry = 660;

// A camera item: parameters P0.. in order, text 0 the character's name.
Batch_item Item(std::vector<int32_t> params, const char* name = nullptr) {
    // Zero initialisation matters because a short list leaves the later parameters at 0, which a
    // command reads as no time or no wait. The list must fit the item's parameter array, as
    // nothing here checks its length.
    Batch_item item{};
    item.code = 15;
    for (size_t i = 0; i < params.size(); ++i)
        item.params[i] = params[i];
    // The item keeps the caller's pointer, not a copy, so the name must outlive the command. The
    // cast only satisfies the non-const field.
    item.texts[0] = const_cast<char*>(name);
    return item;
}

// The command must answer true even when it changes nothing, so an unknown kind, a bad index or an
// absent character also passes this check. Tests have to look at the requests themselves to see
// the effect.
void Command(std::vector<int32_t> params, const char* name = nullptr) {
    Batch_item item = Item(std::move(params), name);
    EXPECT_TRUE(advCameraCommand(&item));
}

// Colour id 7 is a pale blue.
uint32_t Colours(uint32_t code, AdvRequestBlock* request, AdvRequestBlock* answer) {
    // Returning 0 plays a host without that colour, which is how the case asking for id 8 gets no
    // request at all.
    if (code != kAdvEventColor || request->words[0] != 7) return 0;
    answer->words[0] = 100;
    answer->words[1] = 150;
    answer->words[2] = 255;
    return 1;
}

class Cameras : public ::testing::Test {
protected:
    // The order counts: the manager is fetched once the process is set, and its task is the parent
    // under which the cameras are created. One camera each of kinds main, background and all
    // characters comes first, then two single-character cameras, both still unnamed and so free to
    // bind.
    void SetUp() override {
        data = AdvSaveTestEngine();
        ASSERT_NE(data, nullptr);
        data->host.systemEvent = Colours;
        const AdvProcParams params{};
        state = AdvTestSetProcess(&params);
        ASSERT_NE(state, nullptr);
        manage = advCameraManageGetWork();
        ASSERT_NE(manage, nullptr);
        for (uint32_t kind : {kAdvCameraMain, kAdvCameraBg, kAdvCameraCharaAll})
            ASSERT_NE(advCameraCreate(manage->task, kind), nullptr);
        for (int i = 0; i < 2; ++i)
            ASSERT_NE(advCameraCreate(manage->task, kAdvCameraCharaOne), nullptr);
        ASSERT_TRUE(advDataCharaCreatePools(&kAdvGameInitParams.pools));
    }
    void TearDown() override {
        advDataCharaResetAll();
        AdvTestSetProcess(nullptr);
    }
    // One frame of every camera task.
    void Frame(int frames = 1) {
        // The next link is read after the callback returns, so this walk relies on a camera step
        // leaving its own task in the list.
        for (int f = 0; f < frames; ++f)
            for (Task* child = manage->task->firstChild; child; child = child->next)
                child->callback(&gTaskSystem.manager, kTaskMsgStep, child);
    }
    // The camera is looked up on each call, so the reference follows the current main camera. Slot
    // 0 is the plane a command reaches with P2 at 0, slot 1 the one reached with P2 at 1.
    AdvCameraSlot& MainSlot(uint32_t slot = 0) { return advCameraFind(kAdvCameraMain)->slots[slot]; }

    // As a member the device exists before SetUp and outlives TearDown. At its 4 frames a second a
    // 500 ms move takes exactly two calls of Frame.
    velmora::test::RecordingGraphicsDevice device{4.0f, 15.0f};
    AdvEngine_GlobalData* data = nullptr;
    AdvProcState* state = nullptr;
    AdvCameraManageWork* manage = nullptr;
};

// Runs one command per row on a freshly initialised main camera and lets the row's own check read
// request 0 of slot 0, the place that P2 and P3 at 0 address.
TEST_F(Cameras, EachSubOpWritesItsGroupOfTheAddressedRequest) {
    struct Case {
        const char* what;
        std::vector<int32_t> params;  // P0 sub-op, P1 kind 0, P2, P3 index, P4..P9
        void (*check)(const AdvDispMove& r);
    } cases[] = {
        {"position x, instant", {2, 0, 0, 0, 640, 0},
         [](const AdvDispMove& r) {
             EXPECT_EQ(r.flags, kAdvMovePositionX);
             EXPECT_EQ(r.position[0].value, 640);
             EXPECT_EQ(r.position[0].time, 0);
             EXPECT_EQ(r.position[0].type, 1) << "a group never eased eases linearly";
         }},
        {"offset y, timed, waits", {5, 0, 0, 0, -20, 400, 1},
         [](const AdvDispMove& r) {
             EXPECT_EQ(r.flags, kAdvMoveOffsetY);
             // The trailing 1 in P6 repeats the group's bit in the wait flags; the flags word
             // alone says only that the group was written.
             EXPECT_EQ(r.waitFlags, kAdvMoveOffsetY);
             EXPECT_EQ(r.offset[1].value, -20);
             EXPECT_EQ(r.offset[1].time, 400);
         }},
        {"rotation -30 is 330", {6, 0, 0, 0, -30, 2, -1, 1000, 0},
         [](const AdvDispMove& r) {
             EXPECT_EQ(r.flags, kAdvMoveRotation);
             EXPECT_EQ(r.waitFlags, 0u);
             // Angles are brought into 0 to 359 by whole turns, here -30 + 360 = 330. The extra
             // turns and the direction are stored apart, so wrapping the angle does not lose them.
             EXPECT_EQ(r.rotation.value, 330);
             EXPECT_EQ(r.turns, 2);
             EXPECT_EQ(r.direction, -1);
             EXPECT_EQ(r.rotation.time, 1000);
         }},
        {"rotation of the lowest i32", {6, 0, 0, 0, INT_MIN, 0, 0, 0},
         [](const AdvDispMove& r) {
             // INT_MIN + 5965233 x 360 = 232, worked out in 64 bits.
             EXPECT_EQ(r.rotation.value, 232);
         }},
        {"scale y in percent", {8, 0, 0, 0, 150, 250, 0},
         [](const AdvDispMove& r) {
             EXPECT_EQ(r.flags, kAdvMoveScaleY);
             // The request keeps whole percent; the division by 100 shows up only in the display
             // block, where 300 becomes 3.0.
             EXPECT_EQ(r.scale[1].value, 150);
             EXPECT_EQ(r.scale[1].time, 250);
         }},
        {"colour from the host", {9, 0, 0, 0, 7, 300},
         [](const AdvDispMove& r) {
             EXPECT_EQ(r.flags, kAdvMoveColour);
             // P4 is a colour id and not a component. The three components come from the answer of
             // the Colours hook, and P5 gives the time.
             EXPECT_EQ(r.colour[0], 100);
             EXPECT_EQ(r.colour[1], 150);
             EXPECT_EQ(r.colour[2], 255);
             EXPECT_EQ(r.colourTime, 300);
         }},
        {"a colour the host lacks", {9, 0, 0, 0, 8, 300},
         [](const AdvDispMove& r) { EXPECT_EQ(r.flags, 0u); }},
        {"turns alone", {10, 0, 0, 0, -1},
         [](const AdvDispMove& r) {
             // Giving only the turns still raises the rotation flag, so the request counts as a
             // rotation although no angle was sent.
             EXPECT_EQ(r.flags, kAdvMoveRotation);
             EXPECT_EQ(r.turns, -1);
         }},
        {"shake 1", {12, 0, 0, 0, 2, 2, 8, 1500, 500, 1},
         [](const AdvDispMove& r) {
             EXPECT_EQ(r.flags, kAdvMoveShake1);
             EXPECT_EQ(r.waitFlags, kAdvMoveShake1);
             EXPECT_EQ(r.shake[1].kind, 2);
             EXPECT_EQ(r.shake[1].mode, 2);
             EXPECT_EQ(r.shake[1].period, 8);
             // Amplitude and duration arrive in thousandths and are stored as floats: 1500 becomes
             // 1.5 and 500 ms becomes 0.5 s. The period stays the integer it was.
             EXPECT_FLOAT_EQ(r.shake[1].amplitude, 1.5f);
             EXPECT_FLOAT_EQ(r.shake[1].duration, 0.5f);
         }},
        {"easing codes", {14, 0, 0, 0, 1, 2, 3, 9},
         [](const AdvDispMove& r) {
             // Easing codes alone leave the flags at 0, so they set how a group will move without
             // queuing a move. Four codes serve five groups, and position and offset come out with
             // the same type.
             EXPECT_EQ(r.flags, 0u);
             EXPECT_EQ(r.position[1].type, 8);
             EXPECT_EQ(r.offset[0].type, 8);
             EXPECT_EQ(r.colourType, 4);
             EXPECT_EQ(r.scale[0].type, 2);
             EXPECT_EQ(r.rotation.type, 1);
         }},
        {"30 frames", {15, 0, 0, 0, 30},
         [](const AdvDispMove& r) {
             // Frames are counted as sixtieths of a second whatever the device's rate: 30 x 1000 /
             // 60 = 500 ms. The one command sets the time of every group, with the shakes holding
             // it in seconds.
             EXPECT_EQ(r.position[0].time, 500);
             EXPECT_EQ(r.rotation.time, 500);
             EXPECT_EQ(r.scale[1].time, 500);
             EXPECT_EQ(r.colourTime, 500);
             for (const AdvShakeRequest& shake : r.shake)
                 EXPECT_FLOAT_EQ(shake.duration, 0.5f);
         }},
        {"frames beyond the i16 range", {15, 0, 0, 0, INT_MAX},
         [](const AdvDispMove& r) {
             // The converted time is held at the top of the i16 range and must not wrap, since a
             // wrapped count could turn into a short or negative time.
             EXPECT_EQ(r.offset[1].time, 32767);
             EXPECT_EQ(r.colourTime, 32767);
         }},
        {"values beyond the i16 range", {2, 0, 0, 0, 100000, -100000},
         [](const AdvDispMove& r) {
             // Value and time are each clamped to the nearer end of the range. Plain truncation
             // would turn 100000 into -31072, a move to the wrong side.
             EXPECT_EQ(r.position[0].value, 32767);
             EXPECT_EQ(r.position[0].time, -32768);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Without this the flags and easing types of earlier rows would still be in the request,
        // and rows that expect flags of 0 would fail.
        advCameraDataInit(advCameraFind(kAdvCameraMain));
        Command(c.params);
        c.check(MainSlot().request[0]);
    }
}

TEST_F(Cameras, OnlyAnExistingRequestIsWritten) {
    // Valid indexes run from 0 to 4, so -1 and 5 are the nearest misses on either side. Both slots
    // are searched in full, to catch a write that landed in a neighbouring request.
    for (int32_t index : {-1, 5, INT_MIN}) {
        Command({2, 0, 0, index, 50, 0});
        for (const AdvCameraSlot& slot : advCameraFind(kAdvCameraMain)->slots)
            for (const AdvDispMove& request : slot.request)
                EXPECT_EQ(request.flags, 0u) << index;
    }
    Command({2, 7, 0, 0, 50, 0});  // no such kind
    Command({2, 3, 0, 0, 50, 0}, "aoi");  // not on stage
    for (uint32_t kind = 0; kind < kAdvCameraKinds; ++kind)
        EXPECT_EQ(advCameraFind(kind)->slots[0].request[0].flags, 0u) << kind;
    // The other-plane switch and the plane of kind 2.
    Command({2, 0, 1, 4, 50, 0});
    EXPECT_EQ(MainSlot(1).request[4].flags, kAdvMovePositionX);
    // For kind 2 the manager's plane picks the slot: P2 is 0 in the next command, yet the request
    // lands in slot 1.
    manage->plane = 1;
    Command({3, 2, 0, 0, 50, 0});
    EXPECT_EQ(advCameraFind(kAdvCameraCharaAll)->slots[1].request[0].flags, kAdvMovePositionY);
}

TEST_F(Cameras, ACharacterCommandReachesItsOwnCameraInItsCurrentSlot) {
    AdvCharaRecord* aoi = advDataCharaFindByName("aoi", true, nullptr);
    ASSERT_NE(aoi, nullptr);
    // An empty name finds a camera not yet bound to a character. Writing the name is all it takes
    // to bind it, and the next search for an empty name then gives the second camera.
    AdvCameraData* own = advCameraFindByName(kAdvCameraCharaOne, "");
    ASSERT_NE(own, nullptr);
    std::strcpy(own->name, "aoi");
    // The character's current slot decides where the request goes, so with P2 at 0 it is still
    // slot 1 that receives it.
    aoi->currentSlot = 1;
    Command({7, 3, 0, 2, 200, 0}, "aoi");
    EXPECT_EQ(own->slots[1].request[2].flags, kAdvMoveScaleX);
    // Resetting with the name clears only Aoi's camera; without one only the first free
    // camera, so Ren keeps his camera and what it was asked to do.
    AdvCameraData* other = advCameraFindByName(kAdvCameraCharaOne, "");
    ASSERT_NE(other, nullptr);
    std::strcpy(other->name, "ren");
    other->slots[0].request[0].flags = kAdvMovePositionX;
    Command({1, 3, 0, 0}, "aoi");
    EXPECT_STREQ(own->name, "");
    EXPECT_EQ(own->slots[1].request[2].flags, 0u);
    EXPECT_STREQ(other->name, "ren");
    // The reset above emptied this camera's name, which makes it the first free one again. The
    // flag is a marker that shows whether the nameless reset reaches it.
    own->slots[0].request[0].flags = kAdvMovePositionY;
    Command({1, 3, 0, 0});
    EXPECT_EQ(own->slots[0].request[0].flags, 0u);
    EXPECT_EQ(own->kind, kAdvCameraCharaOne);
    EXPECT_STREQ(other->name, "ren");
    EXPECT_EQ(other->slots[0].request[0].flags, kAdvMovePositionX);
}

TEST_F(Cameras, QueuedRequestsPlayOneAfterTheOtherFromTheFlush) {
    Command({2, 0, 0, 0, 100, 500});  // x to 100 over 0.5 s
    Command({2, 0, 0, 1, 300, 500});  // then to 300 over 0.5 s
    Command({4, 0, 0, 0, 40, 0});     // and offset 40 at once
    Frame(3);
    // Before the flush the head is applied each frame: the timed group waits, the
    // instant one stands.
    EXPECT_EQ(MainSlot().display.value[kAdvDispPositionX], 0.0f);
    EXPECT_EQ(MainSlot().display.value[kAdvDispOffsetX], 40.0f);
    advCameraEvaluateAll(manage);
    // Each frame adds 0.25 s, so a 0.5 s move has two steps: 0 to 100 gives 50 and 100, then 100
    // to 300 gives 200 and 300. The second move starts from where the first ended and no frame is
    // lost between them; afterwards the value holds.
    const std::vector<float> expected = {50, 100, 200, 300, 300, 300};
    std::vector<float> seen;
    for (size_t f = 0; f < expected.size(); ++f) {
        Frame();
        seen.push_back(MainSlot().display.value[kAdvDispPositionX]);
    }
    EXPECT_EQ(seen, expected);
    // The matrix takes the offset away from the position: 300 - 40 = 260.
    EXPECT_FLOAT_EQ(MainSlot().matrix.m[12], 260.0f) << "position less offset";
    EXPECT_EQ(MainSlot().request[0].flags, 0u) << "the queue has run out";
    // Finished requests are folded into the accumulated one, which keeps the last end value and
    // the flags of every group that played, here from three requests.
    EXPECT_EQ(MainSlot().accumulated.position[0].value, 300);
    EXPECT_EQ(MainSlot().accumulated.flags, kAdvMovePositionX | kAdvMoveOffsetX);
}

TEST_F(Cameras, SkippingRunsFasterBelowSpeedTenAndEndsAtOnceFromIt) {
    state->mode |= kAdvModeSkip;
    state->alreadyRead = 1;
    for (const int32_t speed : {1, 10}) {
        SCOPED_TRACE(speed);
        advConfigSetSkipReadSpeed(speed);
        // Puts x back to 0, so the second speed does not start from the position the first one
        // reached.
        advCameraDataInit(advCameraFind(kAdvCameraMain));
        Command({2, 0, 0, 0, 100, 2000});  // x to 100 over 2 s
        advCameraEvaluateAll(manage);
        Frame();
        // One frame at normal speed would cover 0.25 s of 2 s and give 12.5. Speed 1 gives 25, so
        // time runs twice as fast, while speed 10 jumps straight to the end.
        EXPECT_FLOAT_EQ(MainSlot().display.value[kAdvDispPositionX], speed == 1 ? 25.0f : 100.0f);
    }
}

TEST_F(Cameras, ResetAllPlaysEveryQueuedMoveToItsEnd) {
    // These three lie in requests 0, 1 and 2 of the same slot, so the reset has to play through
    // the whole queue and not just its head.
    Command({2, 0, 0, 0, 100, 1000});
    Command({7, 0, 0, 1, 300, 1000});
    Command({6, 0, 0, 2, 90, 0, 1, 1000});
    Command({2, 1, 1, 0, -50, 1000});  // the background camera's other plane
    Command({3, 2, 0, 0, 70, 1000});   // kind 2, never flushed
    advCameraEvaluateAll(manage);
    // Commanding this camera again after the flush is what keeps the reset from playing it; its y
    // stays at 0 below.
    Command({3, 2, 0, 0, 70, 1000});
    advCameraResetAll();
    const AdvDispParam& main = MainSlot().display;
    EXPECT_FLOAT_EQ(main.value[kAdvDispPositionX], 100.0f);
    EXPECT_FLOAT_EQ(main.value[kAdvDispScaleX], 3.0f);
    EXPECT_FLOAT_EQ(main.value[kAdvDispRotation], 90.0f);
    EXPECT_FALSE(advDispIsMoving(&main));
    EXPECT_FLOAT_EQ(advCameraFind(kAdvCameraBg)->slots[1].display.value[kAdvDispPositionX], -50.0f);
    EXPECT_EQ(advCameraFind(kAdvCameraCharaAll)->slots[0].display.value[kAdvDispPositionY], 0.0f)
        << "a camera commanded since the flush is left";
    // Starting from -1 shows that the count was really written, as a 0 left over would look like a
    // pass.
    int32_t moving = -1;
    advCameraCountMoving(manage, &moving, nullptr);
    EXPECT_EQ(moving, 0);
}

// An entry as the region stores it, built from its fields.
struct Entry {
    // Kind -1 marks an entry that no camera uses. Those keep the zeroed request, while entries for
    // a camera have theirs blanked by the test first.
    int8_t kind = -1;
    const char* name = "";
    AdvDispMove request{};
    float values[13] = {0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 0, 0, 0};

    // Lays out one entry: kind at byte 0, name from byte 1, requests from 68 and the 13 display
    // floats from 608 to 659. The 540 bytes between 68 and 608 have room for five requests of 108;
    // only the first is written and the rest stay zero.
    void Write(uint8_t* at) const {
        std::memset(at, 0, kEntry);
        at[0] = static_cast<uint8_t>(kind);
        // No terminator is copied; the cleared buffer supplies it, which holds for names of up to
        // 63 bytes.
        std::memcpy(at + 1, name, std::strlen(name));
        advDispMoveWrite(&request, at + 68, 108);
        for (int i = 0; i < 13; ++i) {
            // Floats are stored lowest byte first whatever the machine's own order, so 1.0f, with
            // bits 0x3F800000, becomes 00 00 80 3F.
            const uint32_t bits = std::bit_cast<uint32_t>(values[i]);
            for (int b = 0; b < 4; ++b)
                at[608 + 4 * i + b] = static_cast<uint8_t>(bits >> (8 * b));
        }
    }
};

TEST_F(Cameras, ACaptureStoresWhereEveryQueuedRequestEnds) {
    AdvCameraData* own = advCameraFindByName(kAdvCameraCharaOne, "");
    std::strcpy(own->name, "aoi");
    // The capture takes a character camera's display from this slot, so the 12 put into slot 1
    // below is the value that must appear in the entry.
    own->charaSlot = 1;
    Command({2, 0, 0, 0, 100, 1000});
    Command({3, 0, 0, 1, 60, 1000});
    advCameraEvaluateAll(manage);
    Frame();  // a quarter of the way
    own->slots[1].display.value[kAdvDispOffsetX] = 12.0f;
    // The filler is neither zero nor a plausible entry, so the bytes on both sides of the region
    // can show a write that went too far.
    std::vector<uint8_t> snapshot(kAdvSnapshotFixedSize, 0xEE);
    advCameraCaptureState(AdvSnapOf(snapshot.data()));

    std::vector<uint8_t> expected(12 * kEntry);
    Entry main;
    main.kind = 0;
    advDispMoveBlank(&main.request);
    main.request.flags = kAdvMovePositionX | kAdvMovePositionY;
    // The two queued requests are stored as one, holding the end of each group. The members are
    // value, easing type and time; the time is the full 1000 ms although a quarter of it has
    // passed.
    main.request.position[0] = {100, 1, 1000};
    main.request.position[1] = {60, 1, 1000};
    // The display values are stored as shown at that moment, 0.25 s into a 1 s move to 100, beside
    // the request that holds the end.
    main.values[kAdvDispPositionX] = 25.0f;
    main.Write(&expected[0]);
    for (int8_t kind : {1, 2}) {
        Entry idle;
        idle.kind = kind;
        advDispMoveBlank(&idle.request);
        idle.Write(&expected[kind * kEntry]);
    }
    Entry chara;
    chara.kind = 3;
    chara.name = "aoi";
    advDispMoveBlank(&chara.request);
    chara.values[kAdvDispOffsetX] = 12.0f;
    chara.Write(&expected[3 * kEntry]);
    // The second character camera is unbound but still gets an entry of its kind, with an empty
    // name and the default display values.
    Entry other = chara;
    other.name = "";
    other.values[kAdvDispOffsetX] = 0.0f;
    other.Write(&expected[4 * kEntry]);
    for (uint32_t i = 5; i < 12; ++i)
        Entry{}.Write(&expected[i * kEntry]);
    // The easing types of rotation, scale and colour keep a blank request's zeros.
    EXPECT_EQ(std::vector<uint8_t>(snapshot.begin() + kRegion,
                                   snapshot.begin() + kRegion + 12 * kEntry),
              expected);
    EXPECT_EQ(snapshot[kRegion - 1], 0xEE);
    EXPECT_EQ(snapshot[kRegion + 12 * kEntry], 0xEE);
}

TEST_F(Cameras, ARestoreThenResetAllShowsTheStoredEndState) {
    std::vector<uint8_t> snapshot(kAdvSnapshotFixedSize, 0);
    uint8_t* region = snapshot.data() + kRegion;
    Entry main;
    main.kind = 0;
    advDispMoveBlank(&main.request);
    main.request.flags = kAdvMovePositionX | kAdvMoveScaleY;
    main.request.position[0] = {100, 1, 1000};
    main.request.scale[1] = {50, 1, 1000};
    main.values[kAdvDispPositionX] = 25.0f;
    main.Write(region);
    Entry broken;  // a kind no camera has: passed over
    broken.kind = 9;
    broken.Write(region + kEntry);
    Entry skipped;  // kind 4 restores nothing and is not counted
    skipped.kind = 4;
    skipped.Write(region + 2 * kEntry);
    Entry chara;
    chara.kind = 3;
    advDispMoveBlank(&chara.request);
    chara.request.flags = kAdvMoveOffsetY;
    chara.request.offset[1] = {-30, 1, 0};
    chara.Write(region + 3 * kEntry);
    // Fills all 64 bytes of the name field. The restore must cut it to 63 characters and add the
    // terminator, or reading the name would run on past the field.
    std::memset(region + 3 * kEntry + 1, 'r', 64);  // a name without its terminator
    Entry second = chara;
    second.name = "ren";
    second.Write(region + 4 * kEntry);

    // Restoring brings back the stored display and request; the reset then plays that request out.
    // This is why x ends at 100 and not at the stored 25.
    advCameraRestoreState(AdvSnapOf(snapshot.data()));
    advCameraResetAll();
    const AdvDispParam& block = MainSlot().display;
    EXPECT_FLOAT_EQ(block.value[kAdvDispPositionX], 100.0f);
    EXPECT_FLOAT_EQ(block.value[kAdvDispScaleY], 0.5f);
    EXPECT_FALSE(advDispIsMoving(&block));
    AdvCameraData* first = advCameraFind(kAdvCameraCharaOne);
    EXPECT_EQ(std::strlen(first->name), 63u);
    // A restored character entry goes into slot 1 of its camera, and slot 0 keeps its defaults.
    EXPECT_FLOAT_EQ(first->slots[1].display.value[kAdvDispOffsetY], -30.0f) << "into slot 1";
    EXPECT_EQ(first->slots[0].display.value[kAdvDispOffsetY], 0.0f);
    // The second character entry must take another free camera of the same kind; sharing the first
    // would overwrite what was just restored there.
    AdvCameraData* ren = advCameraFindByName(kAdvCameraCharaOne, "ren");
    ASSERT_NE(ren, nullptr);
    EXPECT_NE(ren, first);
    EXPECT_EQ(advCameraFind(kAdvCameraBg)->applied, 0) << "nothing restored into it";
}

}  // namespace
