// Character records and pools: claims by name, the shown list's order, the picture pool,
// the per-frame load pass and motion step with their gates, delete requests, the busy
// bits and the characters' snapshot region, over the real pools of the global data with
// the drawing and face animation stand-ins answering as a test sets.
#include "Game/scene/AdvChara.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <string>
#include <vector>

#include "../AdvSaveTestEngine.h"
#include "Game/AdvCueing.h"
#include "Game/AdvEngine.h"
#include "Game/scene/AdvCharaCommand.h"
#include "Game/scene/AdvCharaDraw.h"
#include "Game/scene/AdvCharaFace.h"
#include "Game/scene/AdvCharaLoad.h"
#include "support/RecordingGraphicsDevice.h"

namespace {

// Eight entries of 248 bytes start at byte 2724, so the characters' part of a snapshot ends before
// byte 4708. The literals here and in PutChara are spelled out by hand, so a changed layout shows
// up as a failed comparison.
constexpr size_t kRegion = 2724;
constexpr size_t kEntry = 248;

// Fixture that gives a test fresh pools and short ways to claim characters, hand out pictures and
// start moves. A failed ASSERT in SetUp skips the test body, but TearDown still runs.
class Charas : public ::testing::Test {
protected:
    void SetUp() override {
        data = AdvSaveTestEngine();
        ASSERT_NE(data, nullptr);
        ASSERT_TRUE(advDataCharaCreatePools(&kAdvGameInitParams.pools));
        // The root is fetched after the pools are created, and the tests read its lists and counts
        // directly.
        root = advDataCharaGetRoot();
    }
    void TearDown() override { advDataCharaResetAll(); }

    AdvCharaRecord* Claim(const char* name) {
        // Passing true claims a record when the name is new. A failure is recorded without
        // stopping the test, so the caller still receives the null pointer.
        AdvCharaRecord* chara = advDataCharaFindByName(name, true, nullptr);
        EXPECT_NE(chara, nullptr) << name;
        return chara;
    }
    std::vector<std::string> Shown() const {
        std::vector<std::string> names;
        // Walks the list from its head, so the names come out in list order. The cast to a record
        // relies on the list node sitting at the very start of AdvCharaRecord.
        for (AdvListNode* node = root->shown.head; node; node = node->next)
            names.push_back(reinterpret_cast<AdvCharaRecord*>(node)->name);
        return names;
    }
    // A picture record handed out and marked as loading (as a started load does).
    int32_t Picture(uint32_t loadKind = kAdvCharaLoadTexture, uint32_t entry = 1) {
        // An exhausted pool is reported as a test failure and answered with -1, the same value an
        // empty slot holds.
        int32_t index = -1;
        AdvCharaPicture* picture = advDataCharaAllocPicture(&index);
        EXPECT_NE(picture, nullptr);
        if (!picture) return -1;
        picture->loadKind = loadKind;
        picture->patternEntry = entry;
        picture->loadState = kAdvCharaLoadStarted;
        return index;
    }
    // The character's incoming slot waits for a new picture with its body and face.
    AdvCharaPicture* Incoming(AdvCharaRecord* chara, int32_t index) {
        // The picture goes into the next slot, not the current one; for a fresh record that is
        // slot 1. The index must come from a successful Picture call, because the record it names
        // is written to below.
        advDataCharaSetSlotPicture(chara, static_cast<uint32_t>(advDataCharaGetNextSlot(chara)),
                                   index);
        chara->flags |= kAdvCharaChangePending;
        AdvCharaPicture* picture = advDataCharaGetPicture(static_cast<uint32_t>(index));
        picture->pending = kAdvCharaPictureBody | kAdvCharaPictureFace |
                           kAdvCharaPictureLoadRequested;
        return picture;
    }
    // A move of channel x from 960 to `target` over `frames`.
    static void Move(AdvCharaRecord* chara, float target, int32_t frames) {
        // The start is fixed at 960, the value a fresh record has on x, whatever the character
        // holds now. Moving to 1060 over 4 frames therefore gives 25 a frame.
        AdvCharaTween* x = advDataCharaGetTween(chara, kAdvCharaX);
        *x = AdvCharaTween{960.0f, 960.0f, target, 0, frames, kAdvCharaTweenRunning, 0};
        chara->flags |= kAdvCharaMovingFlag;
    }

    // As a fixture member the device exists before SetUp creates the pools and is destroyed only
    // after TearDown has reset them.
    velmora::test::RecordingGraphicsDevice device{4.0f, 15.0f};
    AdvEngine_GlobalData* data = nullptr;
    AdvCharaRoot* root = nullptr;
};

TEST_F(Charas, ThePoolsComeFromTheStartParameters) {
    // Other tests depend on these sizes: eight claims fill the character pool and ten pictures
    // fill the ring.
    EXPECT_EQ(root->charaCount, 8u);
    EXPECT_EQ(root->pictureCount, 10u);
    EXPECT_EQ(root->mouthOption, 2);
    const AdvCharaRecord* chara = advDataCharaGet(7);
    ASSERT_NE(chara, nullptr);
    // One past the last index answers null for both pools, so valid indices are 0 to 7 and 0 to 9.
    EXPECT_EQ(advDataCharaGet(8), nullptr);
    EXPECT_EQ(advDataCharaGetPicture(10), nullptr);
    // An empty slot has to be -1, since 0 is a valid picture index.
    EXPECT_EQ(chara->slotPicture[0], -1);
    EXPECT_EQ(chara->tweens[kAdvCharaX].current, 960.0f);
    EXPECT_EQ(chara->tweens[kAdvCharaScale].current, 100.0f);
    EXPECT_EQ(chara->tweens[kAdvCharaBlue].current, 255.0f);
    EXPECT_EQ(chara->tweens[kAdvCharaAlpha].current, 0.0f) << "invisible until given alpha";
    EXPECT_EQ(chara->animSelection.anims[3], -1);
    // Channels run from 0 to 10, so 11 is the first one refused. The cast is needed only because
    // the getter takes a mutable record.
    EXPECT_EQ(advDataCharaGetTween(const_cast<AdvCharaRecord*>(chara), 11), nullptr);
    EXPECT_EQ(advDataCharaGetTween(nullptr, 0), nullptr);
}

TEST_F(Charas, ClaimsAnswerTheirCodesAndANinthIsRefused) {
    int32_t code = -1;
    // Even with claiming allowed, an empty or null name is refused, which matters because a
    // released record has an empty name.
    EXPECT_EQ(advDataCharaFindByName("", true, &code), nullptr);
    EXPECT_EQ(code, kAdvCharaNoName);
    EXPECT_EQ(advDataCharaFindByName(nullptr, true, &code), nullptr);
    EXPECT_EQ(code, kAdvCharaNoName);
    EXPECT_EQ(advDataCharaFindByName("aoi", false, &code), nullptr);
    EXPECT_EQ(code, kAdvCharaNotFound);
    // The refused calls above used up no record, so the first real claim gets record 0.
    AdvCharaRecord* aoi = advDataCharaFindByName("aoi", true, &code);
    EXPECT_EQ(code, kAdvCharaClaimed);
    EXPECT_EQ(aoi, advDataCharaGet(0));
    // Asking to claim a name already in use returns its existing record, with a code that tells
    // the two cases apart.
    EXPECT_EQ(advDataCharaFindByName("aoi", true, &code), aoi);
    EXPECT_EQ(code, kAdvCharaFound);
    // Seven more names on top of "aoi" fill all eight records.
    for (int i = 1; i < 8; ++i)
        Claim(("extra" + std::to_string(i)).c_str());
    const std::vector<std::string> before = Shown();
    EXPECT_EQ(advDataCharaFindByName("ninth", true, &code), nullptr);
    EXPECT_EQ(code, kAdvCharaPoolFull);
    EXPECT_EQ(Shown(), before) << "nothing changed";
    EXPECT_EQ(root->shown.count, 8u);
    const std::string long_name(80, 'n');
    // The pool is full, so a record must be released before another name can be claimed.
    advDataCharaRelease(advDataCharaGet(3));
    AdvCharaRecord* named = Claim(long_name.c_str());
    // The name field holds 63 bytes and a terminator. Looking up the uncut 80-byte name still has
    // to match the stored 63, or a repeated claim would take a second record.
    EXPECT_EQ(std::strlen(named->name), 63u);
    EXPECT_EQ(advDataCharaFindByName(long_name.c_str(), true, &code), named);
    EXPECT_EQ(code, kAdvCharaFound);
    // A character across the limit is left out whole, and the name still finds its record.
    const std::string wide = std::string(61, 'w') + "\xE3\x81\x82" + "tail";
    // 61 bytes plus a three-byte UTF-8 character make 64, one over the limit. Keeping two of its
    // bytes would leave broken text, so the stored name ends at 61.
    advDataCharaRelease(advDataCharaGet(4));
    AdvCharaRecord* cut = Claim(wide.c_str());
    EXPECT_EQ(std::string(cut->name), std::string(61, 'w'));
    EXPECT_EQ(advDataCharaFindByName(wide.c_str(), true, &code), cut);
    EXPECT_EQ(code, kAdvCharaFound);
}

TEST_F(Charas, TheShownListKeepsAscendingPriorityAndTheOrderPrioritiesWereSet) {
    AdvCharaRecord* aoi = Claim("aoi");
    AdvCharaRecord* ren = Claim("ren");
    AdvCharaRecord* mio = Claim("mio");
    AdvCharaRecord* kai = Claim("kai");
    EXPECT_EQ(Shown(), (std::vector<std::string>{"aoi", "ren", "mio", "kai"}));
    // After these three calls the order is ren, then kai and mio at 5, then aoi at 10. Mio follows
    // kai because equal priorities keep the order in which they were set.
    advDataCharaSetPriority(kai, 5);
    advDataCharaSetPriority(aoi, 10);
    advDataCharaSetPriority(mio, 5);
    EXPECT_EQ(Shown(), (std::vector<std::string>{"ren", "kai", "mio", "aoi"}));
    // Ren joins the end of the group at 5, behind kai and mio, although it was claimed before
    // both.
    advDataCharaSetPriority(ren, 5);
    EXPECT_EQ(Shown(), (std::vector<std::string>{"kai", "mio", "ren", "aoi"}));
    // A priority change must leave the work list empty.
    EXPECT_EQ(root->work.count, 0u);
    EXPECT_EQ(root->work.head, nullptr);
    advDataCharaRelease(mio);
    EXPECT_EQ(Shown(), (std::vector<std::string>{"kai", "ren", "aoi"}));
    EXPECT_STREQ(mio->name, "");
}

TEST_F(Charas, PicturesAreHandedOutRoundTheRingAndUnreferencedOnesFreed) {
    std::vector<int32_t> handed;
    for (int i = 0; i < 10; ++i)
        handed.push_back(Picture(kAdvCharaLoadTexture, static_cast<uint32_t>(i)));
    EXPECT_EQ(handed, (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    // Starts at a valid index to show that a failed allocation overwrites it with -1.
    int32_t index = 5;
    EXPECT_EQ(advDataCharaAllocPicture(&index), nullptr);
    EXPECT_EQ(index, -1);
    AdvCharaRecord* aoi = Claim("aoi");
    // Both slots count as references, not just the current one, so pictures 2 and 7 must survive.
    advDataCharaSetSlotPicture(aoi, 0, 2);
    advDataCharaSetSlotPicture(aoi, 1, 7);
    advDataCharaGet(5)->slotPicture[0] = 4;  // a record not in use still counts
    advDataCharaFreeUnusedPictures();
    for (int32_t i = 0; i < 10; ++i)
        EXPECT_EQ(advDataCharaPictureIsFree(advDataCharaGetPicture(static_cast<uint32_t>(i))),
                  i != 2 && i != 4 && i != 7)
            << i;
    // The search starts at the record last handed out (9, freed meanwhile) and wraps.
    EXPECT_EQ(Picture(), 9);
    EXPECT_EQ(Picture(), 0);
    EXPECT_EQ(Picture(), 1);
    // A lookup needs both load kind and pattern entry to match. Record 7 was handed out with entry
    // 7 as a texture, so the same entry asked for as an animation finds nothing and sets the index
    // to -1.
    EXPECT_EQ(advDataCharaFindPicture(kAdvCharaLoadTexture, 7, &index), advDataCharaGetPicture(7));
    EXPECT_EQ(index, 7);
    EXPECT_EQ(advDataCharaFindPicture(kAdvCharaLoadAnimation, 7, &index), nullptr);
    EXPECT_EQ(index, -1);
}

TEST_F(Charas, TheLoadPassStopsAtTheFirstCharacterThatWaits) {
    AdvCharaRecord* aoi = Claim("aoi");
    AdvCharaRecord* ren = Claim("ren");
    // Aoi was claimed first and so stands first in the shown list, which puts her ahead of Ren in
    // the pass.
    AdvCharaPicture* first = Incoming(aoi, Picture(kAdvCharaLoadTexture, 1));
    AdvCharaPicture* second = Incoming(ren, Picture(kAdvCharaLoadTexture, 2));
    // Aoi's file is still on its way (the read's request word stands for the service's).
    first->read.request = 1;
    advDataCharaUpdateLoad();
    EXPECT_NE(first->pending, 0u);
    EXPECT_NE(second->pending, 0u) << "Ren waits behind Aoi";
    EXPECT_EQ(advDataCharaGetBusyBits() & kAdvCharaLoading, kAdvCharaLoading);
    // Clearing the request word plays the arrival of the file. One pass then completes both
    // characters, as nothing holds Ren back any longer.
    first->read.request = 0;
    advDataCharaUpdateLoad();
    for (AdvCharaRecord* chara : {aoi, ren}) {
        EXPECT_EQ(chara->currentSlot, 1) << chara->name;
        // Comparing the whole flag word also proves that the change-pending bit has been cleared.
        EXPECT_EQ(chara->flags, kAdvCharaShown) << chara->name;
        EXPECT_EQ(chara->redraw, 1) << chara->name;
    }
    EXPECT_EQ(first->pending | second->pending, 0u);
    EXPECT_EQ(advDataCharaGetBusyBits(), 0u);
    EXPECT_FALSE(advDataCharaIsBusy());
}

TEST_F(Charas, WithTheFacePassTheSwapWaitsUntilTheIncomingSlotHasBeenDrawn) {
    advEngineInit(kAdvGameInitParams);  // the engine's task holds the face pass flag 1
    ASSERT_EQ(advEngineGetCharaFaceFlag(), 1);
    AdvCharaRecord* aoi = Claim("aoi");
    AdvCharaPicture* picture = Incoming(aoi, Picture());
    advDataCharaUpdateLoad();
    // The pass that finishes the picture sets the incoming slot's counter to 3 instead of
    // swapping.
    EXPECT_EQ(aoi->slotBlock[1].passCounter, 3);
    EXPECT_EQ(aoi->currentSlot, 0) << "not swapped before the face pass";
    EXPECT_NE(aoi->flags & kAdvCharaChangePending, 0u);
    // Nothing is drawn in this test, so the counter is lowered by hand. At 1 the swap is still
    // held back; only 0 lets it through.
    aoi->slotBlock[1].passCounter = 1;  // two frames drawn
    advDataCharaUpdateLoad();
    EXPECT_EQ(aoi->currentSlot, 0);
    aoi->slotBlock[1].passCounter = 0;
    advDataCharaUpdateLoad();
    EXPECT_EQ(aoi->currentSlot, 1);
    EXPECT_EQ(aoi->flags, kAdvCharaShown);
    EXPECT_EQ(picture->pending, 0u);
    // Ending the task brings the face pass flag back to 0. Left at 1, it would make later tests in
    // the same process wait for draws before a swap.
    KillTask(advEngineGetTask());
    EXPECT_EQ(advEngineGetCharaFaceFlag(), 0);
}

TEST_F(Charas, MotionWaitsForPicturesAndTheReservedBlackout) {
    AdvCharaRecord* aoi = Claim("aoi");
    AdvCharaRecord* ren = Claim("ren");
    Move(aoi, 1060.0f, 4);
    EXPECT_TRUE(advDataCharaIsBusy(false, true, false));
    EXPECT_EQ(advDataCharaGetBusyBits(), kAdvCharaMoving);
    const int32_t index = Picture();
    advDataCharaSetSlotPicture(ren, 0, index);
    // The gate looks at every shown character, so Ren's unfinished face also holds Aoi's move.
    advDataCharaGetPicture(static_cast<uint32_t>(index))->pending = kAdvCharaPictureFace;
    advDataCharaUpdateMotion(0, 0);
    EXPECT_EQ(aoi->tweens[kAdvCharaX].elapsed, 0) << "Ren's face is still being built";
    advDataCharaGetPicture(static_cast<uint32_t>(index))->pending = 0;
    // In the first argument 8 says a reserved layer exists, 1 that it fades in and 2 that it fades
    // out.
    advDataCharaUpdateMotion(8 | 1, 0);  // a reserved layer fades in
    EXPECT_EQ(aoi->tweens[kAdvCharaX].elapsed, 0);
    advDataCharaUpdateMotion(0, 2);  // a picture is changing: only deletes go on
    EXPECT_EQ(aoi->tweens[kAdvCharaX].elapsed, 0);
    advDataCharaUpdateMotion(8, 0);  // a reserved layer exists, quiet
    EXPECT_EQ(aoi->tweens[kAdvCharaX].elapsed, 1);
    // One of four frames has run: 960 + 100 * 1/4 = 985.
    EXPECT_FLOAT_EQ(aoi->tweens[kAdvCharaX].current, 985.0f);
    // Three frames were still to go, yet the move lands on its target in this one call and its
    // moving flag is cleared.
    advDataCharaUpdateMotion(8 | 2, 0);  // fading out: every step is instant
    EXPECT_EQ(aoi->tweens[kAdvCharaX].current, 1060.0f);
    EXPECT_EQ(aoi->flags & kAdvCharaMovingFlag, 0u);
    EXPECT_FALSE(advDataCharaIsBusy());
}

TEST_F(Charas, ADeleteWaitsForFadeAAndTheMotion) {
    AdvCharaRecord* aoi = Claim("aoi");
    // The curve runs from 1 to 0 and stands at 0.5 after one update, so it takes two. With the
    // one-frame move, the record is released on the fourth update: two for the fade, one for the
    // move, one for the delete.
    EaseCurveStart(&aoi->fadeA.curve, 1.0f, 0.0f, 0.5f);
    Move(aoi, 1000.0f, 1);
    aoi->flags |= kAdvCharaDeleteRequest;
    EXPECT_EQ(advDataCharaGetBusyBits(), kAdvCharaMoving | kAdvCharaMarked);
    advDataCharaUpdateMotion(0, 0);
    EXPECT_FLOAT_EQ(aoi->fadeA.output, 0.5f);
    EXPECT_EQ(aoi->tweens[kAdvCharaX].elapsed, 0) << "fade A holds the rest";
    advDataCharaUpdateMotion(0, 0);  // fade A ends
    EXPECT_STREQ(aoi->name, "aoi");
    advDataCharaUpdateMotion(0, 0);  // the move ends
    EXPECT_STREQ(aoi->name, "aoi");
    advDataCharaUpdateMotion(0, 0);
    EXPECT_STREQ(aoi->name, "") << "released";
    EXPECT_EQ(root->shown.count, 0u);
    // Finishing carries a request out at once.
    AdvCharaRecord* ren = Claim("ren");
    Move(ren, 1000.0f, 30);
    ren->flags |= kAdvCharaDeleteRequest;
    // The 30-frame move would otherwise hold the delete back; finishing does not wait for it.
    advDataCharaFinishAll();
    EXPECT_STREQ(ren->name, "");
}

// A character state as the region stores it.
void PutChara(AdvImage& image, uint32_t slot, const char* name, const char* pattern,
              const char* face, uint32_t kind, int32_t priority, float first, uint32_t control) {
    // An entry is three 64-byte texts, the kind at 192, the priority at 196, eleven floats from
    // 200 and the face control at 244, which adds up to 248 bytes.
    const size_t at = kRegion + slot * kEntry;
    image.PutText(at, 64, name);
    image.PutText(at + 64, 64, pattern);
    image.PutText(at + 128, 64, face);
    image.PutU32(at + 192, kind);
    image.PutS32(at + 196, priority);
    // Channel i gets first + i, so a first of 50 gives 50 to 60 and a swapped channel would show.
    // The bit cast stores the float's exact bits.
    for (uint32_t i = 0; i < 11; ++i)
        image.PutU32(at + 200 + 4 * i, std::bit_cast<uint32_t>(first + static_cast<float>(i)));
    image.PutU32(at + 244, control);
}

// Patterns by name: the entry index, and field 1 the load kind.
bool FindPattern(uint32_t kind, AdvRequestBlock* request, AdvRequestBlock* answer) {
    const char* pattern = static_cast<const char*>(request->pointers[1]);
    if (kind != kAdvDbKindChara || !pattern) return false;
    // Static, so the pointer put in the answer stays valid after the call returns. Its value is
    // not read by QueryPattern.
    static int entry;
    answer->words[0] = std::string(pattern) == "aoi_stand" ? 3 : 4;
    answer->pointers[0] = &entry;
    return true;
}

bool QueryPattern(uint32_t kind, const void*, uint32_t field, AdvRequestBlock*,
                  AdvRequestBlock* answer) {
    if (kind != kAdvDbKindChara || field != 1) return false;
    answer->words[0] = 0;
    return true;
}

TEST_F(Charas, ACaptureWritesTheShownListAndComesBackTheSame) {
    AdvCharaRecord* aoi = Claim("aoi");
    AdvCharaRecord* ren = Claim("ren");
    // Aoi is claimed first but given the higher priority, so the capture must follow the shown
    // list and write Ren into entry 0.
    advDataCharaSetPriority(aoi, 20);
    advDataCharaSetKind(ren, 2);
    advDataCharaSetPriority(ren, 10);
    aoi->faceControl = 1;
    // Entry 3 is what FindPattern answers for "aoi_stand", so the restored picture matches this
    // one.
    AdvCharaPicture* stand = Incoming(aoi, Picture(kAdvCharaLoadTexture, 3));
    std::strcpy(stand->patternName, "aoi_stand");
    std::strcpy(stand->faceName, "smile");
    // This swap makes the picture current, so its pattern and face names belong to the state being
    // captured.
    advDataCharaUpdateLoad();
    for (uint32_t i = 0; i < 11; ++i)
        advCharaTweenSetValue(advDataCharaGetTween(aoi, i), 10.0f + static_cast<float>(i));
    Move(ren, 1200.0f, 10);  // under way: its end is stored
    ren->tweens[kAdvCharaX].elapsed = 1;
    // Starts at 1 to leave the running x move, channel 0, untouched.
    for (uint32_t i = 1; i < 11; ++i)
        advCharaTweenSetValue(advDataCharaGetTween(ren, i), 50.0f + static_cast<float>(i));

    // The 0xEE fill exposes a write outside the characters' region as well as a byte left
    // unwritten inside it.
    std::vector<uint8_t> snapshot(kAdvSnapshotFixedSize, 0xEE);
    advDataCharaCaptureState(AdvSnapOf(snapshot.data()));
    std::vector<uint8_t> expected(kAdvSnapshotFixedSize, 0xEE);
    AdvImage hand(expected.data(), expected.size());
    hand.Clear(kRegion, 8 * kEntry);
    PutChara(hand, 0, "ren", "", "", 2, 10, 50.0f, 0);
    // Must follow PutChara, which has just put 50 in channel 0. The move's target of 1200 is
    // expected there, not the position it had reached.
    hand.PutU32(kRegion + 200, std::bit_cast<uint32_t>(1200.0f));
    PutChara(hand, 1, "aoi", "aoi_stand", "smile", 0, 20, 10.0f, 1);
    EXPECT_EQ(snapshot, expected);

    // Back through the resume's restore, one character a frame: the same bytes.
    advDataCharaResetAll();
    // The restore has only the stored pattern name, so the host lookups must be in place before it
    // runs.
    data->host.findByName = FindPattern;
    data->host.query = QueryPattern;
    // Goes from the last entry to the first, so Aoi comes back before Ren. The stored priorities,
    // 10 and 20, still put Ren first in the list.
    for (int32_t slot = 1; slot >= 0; --slot) {
        ASSERT_TRUE(advCueingReturnChara(advDataBackLogGetChara(AdvSnapOf(snapshot.data()), slot)));
        advDataCharaUpdateLoad();
    }
    std::vector<uint8_t> again(kAdvSnapshotFixedSize, 0xEE);
    // Ren now rests at 1200 instead of moving there, and since the first capture stored the end
    // value the bytes agree.
    advDataCharaCaptureState(AdvSnapOf(again.data()));
    EXPECT_EQ(again, snapshot);
}

TEST_F(Charas, ACaptureClearsItsWholeRegionFirst) {
    std::vector<uint8_t> snapshot(kAdvSnapshotFixedSize, 0);
    AdvImage image(snapshot.data(), snapshot.size());
    // Entry 5, at byte 3964, lies beyond the single character claimed below, so only clearing the
    // region can remove it.
    PutChara(image, 5, "stale", "old", "old", 0, 0, 0.0f, 0);
    Claim("aoi");
    advDataCharaCaptureState(AdvSnapOf(snapshot.data()));
    EXPECT_STREQ(reinterpret_cast<const char*>(&snapshot[kRegion]), "aoi");
    // Checks entries 1 to 7, bytes 2972 to 4707, and stops at the first byte that is not zero.
    for (size_t i = kRegion + kEntry; i < kRegion + 8 * kEntry; ++i)
        ASSERT_EQ(snapshot[i], 0) << i;
}

}  // namespace
