/*
 * Tests the player settings kept as bytes in the system save image. Setters and getters work on
 * that block, and the reset writes defaults over part of it. Apply carries the values on to the
 * multimedia manager and the key binding table, so the manager has to exist before its levels are
 * read back. The fixture's cases each start from a test engine set up anew, while the manager is
 * made once and shared. The case without a system image runs in a child process and is judged by
 * the text it reports.
 */
#include "Game/AdvConfig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "AdvSaveTestEngine.h"
#include "Game/scene/AdvInput.h"
#include "SystemLayer/highend/zel/multimedia/Multimedia.h"
#include "advsave/AdvSaveWriter.h"
#include "support/ChildProcess.h"
#include "support/TestHeap.h"

namespace {

class ConfigTest : public ::testing::Test {
protected:
    // A fatal failure here makes gtest skip the test body, so no case runs its setters without an
    // engine.
    void SetUp() override { ASSERT_NE(AdvSaveTestEngine(), nullptr); }
};

// The bindings of slots 0 to 8 in slot order, so one comparison covers the whole assignment; slot
// 9 is the first that does not exist.
std::vector<uint32_t> Keys() {
    std::vector<uint32_t> keys;
    for (uint32_t slot = 0; slot < 9; ++slot)
        keys.push_back(advConfigGetKeyAssign(slot));
    return keys;
}

TEST_F(ConfigTest, ResetGivesTheEngineDefaults) {
    // Set before the reset, so that finding 7 and 1 again afterwards proves the reset leaves these
    // two settings alone.
    advConfigSetWindowAlpha(7);
    advConfigSetEffectSwitch(1);
    advConfigReset();
    EXPECT_EQ(advConfigGetBgmVolume(), 30u);
    EXPECT_EQ(advConfigGetSeVolume(), 50u);
    EXPECT_EQ(advConfigGetVoiceVolume(), 100u);
    EXPECT_EQ(advConfigGetMovieVolume(), 50u);
    for (uint32_t i = 0; i < kAdvConfigVoiceCount; ++i) {
        const uint8_t* voice = advConfigGetVoice(i);
        // Bytes 0 and 1 are read as one little-endian number, which is 0 in each record after a
        // reset.
        EXPECT_EQ(voice[0] | voice[1] << 8, 0) << i;
        EXPECT_EQ(voice[2], 1) << i;
        EXPECT_EQ(voice[3], 100) << i;
    }
    EXPECT_EQ(advConfigGetVoice(64), nullptr);
    EXPECT_EQ(advConfigGetTextSpeed(), 2u);
    EXPECT_EQ(advConfigGetAutoSpeed(), 5u);
    EXPECT_EQ(advConfigGetAutoStopAtSelect(), 1u);
    EXPECT_EQ(advConfigGetSkipMode(), 0u);
    EXPECT_EQ(advConfigGetSkipReadSpeed(), 5u);
    EXPECT_EQ(advConfigGetSkipReadStopAtSelect(), 1u);
    EXPECT_EQ(advConfigGetSkipAllSpeed(), 5u);
    EXPECT_EQ(advConfigGetSkipAllStopAtSelect(), 1u);
    EXPECT_EQ(advConfigGetCharaDisplay(), 1u);
    EXPECT_EQ(Keys(), (std::vector<uint32_t>{16, 16384, 32, 32768, 512, 256, 64, 0, 0}));
    // Left as they were.
    EXPECT_EQ(advConfigGetWindowAlpha(), 7u);
    EXPECT_EQ(advConfigGetEffectSwitch(), 1u);
    // The search goes by the stored number, not by the index: with 0 in each record the first one
    // answers for 0, and nothing answers for 3.
    EXPECT_EQ(advConfigFindVoice(0), advConfigGetVoice(0));
    EXPECT_EQ(advConfigFindVoice(3), nullptr);
    EXPECT_EQ(advConfigIsAnyVoiceOn(), 1);
    advConfigSetAllVoice(false);
    EXPECT_EQ(advConfigIsAnyVoiceOn(), 0);
}

TEST_F(ConfigTest, AKeyChangesPlacesInsteadOfStandingTwice) {
    advConfigResetKeyAssign();
    // 16384 stands in slot 1, so the two slots trade: slot 0 takes 16384 and slot 1 gets the 16
    // that slot 0 held.
    advConfigSetKeyAssign(0, 16384);
    EXPECT_EQ(advConfigGetKeyAssign(0), 16384u);
    EXPECT_EQ(advConfigGetKeyAssign(1), 16u);
    // No slot holds 4, so nothing is traded: 16384 is dropped from slot 0 and slot 1 keeps its 16.
    advConfigSetKeyAssign(0, 4);
    EXPECT_EQ(advConfigGetKeyAssign(0), 4u);
    EXPECT_EQ(advConfigGetKeyAssign(1), 16u);
    advConfigSetKeyAssign(9, 4);  // no such slot
    EXPECT_EQ(advConfigGetKeyAssign(9), 0u);

    // A block whose slot 7 holds 16: the reset first moves 16 to slot 0 and slot 0's
    // old value to slot 7, then goes on.
    AdvSaveTestEngine();
    advConfigSetKeyAssign(0, 2);
    advConfigSetKeyAssign(7, 16);
    advConfigResetKeyAssign();
    // The 2 traded into slot 7 is still there at the end, so the reset does not clear that slot.
    EXPECT_EQ(Keys(), (std::vector<uint32_t>{16, 16384, 32, 32768, 512, 256, 64, 2, 0}));
}

TEST_F(ConfigTest, SettersClampVolumesAndStoreOtherBytesAsTheyAre) {
    advConfigSetBgmVolume(120);
    advConfigSetSeVolume(-5);
    advConfigSetVoiceVolume(77);
    advConfigSetTextSpeed(11);
    // Only the low byte is stored: 0x1FF comes back as 0xFF, where a volume would have been
    // clamped to 100.
    advConfigSetAutoSpeed(0x1FF);
    EXPECT_EQ(advConfigGetBgmVolume(), 100u);
    EXPECT_EQ(advConfigGetSeVolume(), 0u);
    EXPECT_EQ(advConfigGetVoiceVolume(), 77u);
    EXPECT_EQ(advConfigGetTextSpeed(), 11u);
    EXPECT_EQ(advConfigGetAutoSpeed(), 0xFFu);
}

TEST_F(ConfigTest, SkipSpeedFollowsTheSkipMode) {
    advConfigSetSkipReadSpeed(3);
    advConfigSetSkipAllSpeed(10);
    // Mode 0 answers the read speed, mode 1 the speed for skipping all, and mode 2 answers 0
    // whatever the two speeds are.
    for (auto [mode, speed] : {std::pair{0, 3u}, std::pair{1, 10u}, std::pair{2, 0u}}) {
        advConfigSetSkipMode(mode);
        EXPECT_EQ(advConfigGetSkipSpeed(), speed) << mode;
    }
}

// The multimedia manager the levels go to, made once for the suite (its sound engine
// finds no banks here and stays silent).
void EnsureMultimediaManager() {
    // Static like the manager built on them, so the heaps outlive the call that creates it.
    static TestHeap heapA(kAmasKindHandles, 4 << 20, 256), heapB(kAmasKindHandles, 4 << 20, 256);
    static const bool made = [] {
        MmHeapPair heaps = {&heapA.heap, &heapB.heap};
        return mmInitialize(&heaps, nullptr);
    }();
    ASSERT_TRUE(made);
}

TEST_F(ConfigTest, ApplyPushesLevelsAndKeyBindings) {
    advConfigReset();
    // 64 is the default of slot 6, so this also trades 512 into slot 6, which the backlog entry
    // below shows.
    advConfigSetKeyAssign(4, 64);   // slot 4 (quick load) becomes the analog binding
    advConfigSetKeyAssign(1, 128);  // slot 1 (skip), the other analog direction
    // A loaded block may hold any byte; it is clamped where it is used.
    AdvSaveBytes file = AdvSaveWriteSystem();
    // The current block goes into the file at offset 52 first; otherwise accepting the file would
    // replace the key assignments made above.
    std::copy(advSaveGetConfig(), advSaveGetConfig() + kAdvConfigSize, file.begin() + 52);
    ASSERT_TRUE(AdvSaveSetConfigByte(file, kAdvConfigBgmVolume, 120));
    ASSERT_TRUE(AdvSaveSetConfigByte(file, kAdvConfigMovieVolume, 25));
    ASSERT_TRUE(advSaveAcceptSystemData(file.data(), file.size()));
    // The getter answers the raw 120 from the file; the clamp shows only in the applied level,
    // which is 1.0 and not 1.2.
    EXPECT_EQ(advConfigGetBgmVolume(), 120u);
    EnsureMultimediaManager();
    advConfigApply();
    EXPECT_FLOAT_EQ(mmGetBGMVolume(), 1.0f);
    EXPECT_FLOAT_EQ(mmGetSEVolume(), 0.5f);
    EXPECT_FLOAT_EQ(mmGetVOICEVolume(), 1.0f);
    EXPECT_FLOAT_EQ(mmGetMOVIEVolume(), 0.25f * 0.75f);  // the manager keeps movies at 3/4
    EXPECT_FLOAT_EQ(mmGetDuckLevel(), 0.5f);
    const AdvKeyBinding* table = advKeyBindGetTable();
    ASSERT_NE(table, nullptr);
    struct Expected {
        uint32_t entry, mode, value;
        float factor;
    };
    // In mode 0 the value is the slot's own key and the factor is 0. The keys 128 and 64 turn into
    // mode 1 with the values 32768 and 1 and a factor of 0.1.
    const Expected expected[] = {
        {kAdvBindAuto, 0, 16, 0.0f},     {kAdvBindSkip, 1, 32768, 0.1f},
        {kAdvBindSkipMode, 0, 32, 0.0f}, {kAdvBindMenu, 0, 32768, 0.0f},
        {kAdvBindQuickLoad, 1, 1, 0.1f}, {kAdvBindQuickSave, 0, 256, 0.0f},
        {kAdvBindBacklog, 0, 512, 0.0f},
    };
    for (const Expected& e : expected) {
        EXPECT_EQ(table[e.entry].mode, e.mode) << e.entry;
        EXPECT_EQ(table[e.entry].value, e.value) << e.entry;
        EXPECT_FLOAT_EQ(table[e.entry].factor, e.factor) << e.entry;
    }
}

TEST(ConfigWithoutImage, GettersAnswerZeroAndSettersDoNothing) {
    // The missing system image is state of the whole process, so a child keeps it away from the
    // other tests.
    const testchild::Result run = testchild::Run([] {
        std::string report;
        // A system image the heap cannot hold leaves none.
        if (!AdvSaveTestEngine()) return std::string("no engine");
        if (advSaveCreateSystemData(71952, 1024, 64, 1024, 3000000)) return std::string("made");
        // Cleared after the set-up, so the count reported below covers just the config calls that
        // follow.
        StubClearCalls();
        advConfigSetBgmVolume(50);
        advConfigSetTextSpeed(3);
        advConfigSetKeyAssign(0, 4);
        advConfigSetAllVoice(true);
        advConfigReset();
        advConfigApply();
        // Adding the getters' unsigned answers puts them into one line of the report, which reads
        // 0 when each of them answers 0.
        uint32_t sum =
            advConfigGetBgmVolume() + advConfigGetSeVolume() + advConfigGetVoiceVolume() +
            advConfigGetMovieVolume() + advConfigGetWindowAlpha() + advConfigGetTextSpeed() +
            advConfigGetAutoSpeed() + advConfigGetAutoStopAtSelect() + advConfigGetSkipMode() +
            advConfigGetSkipReadSpeed() + advConfigGetSkipReadStopAtSelect() +
            advConfigGetSkipAllSpeed() + advConfigGetSkipAllStopAtSelect() +
            advConfigGetCharaDisplay() + advConfigGetEffectSwitch() + advConfigGetSkipSpeed() +
            advConfigGetKeyAssign(0);
        report += "sum " + std::to_string(sum) + "\n";
        report += std::string("voice ") +
                  (advConfigFindVoice(0) || advConfigGetVoice(0) ? "found" : "null") + "\n";
        // -1 means there is no block to look in, unlike the 0 given when a block exists with its
        // voices off.
        report += "any " + std::to_string(advConfigIsAnyVoiceOn()) + "\n";
        report += "applied " + std::to_string(StubCalls().size()) + "\n";
        report += std::string("areas ") +
                  (advSaveGetConfig() || advSaveGetSystemExtra() || advSaveGetSystemVariables()
                       ? "some"
                       : "none") +
                  "\n";
        // Setting the flag has nowhere to store it, so the check right after must still answer
        // unread.
        advSaveSetReadFlag(1, "a", 0, 0, 1);
        report +=
            std::string("read ") + (advSaveCheckReadFlag(1, "a", 0, 0, 1) ? "yes" : "no") + "\n";
        return report;
    });
    // Checked before the lines, so a child that crashes shows the output it got to.
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(testchild::Lines(run.output),
              (std::vector<std::string>{"sum 0", "voice null", "any -1", "applied 0", "areas none",
                                        "read no"}));
}

}  // namespace
