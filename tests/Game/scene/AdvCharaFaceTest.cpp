// Blinking eyes and lip-synced mouths: blink and mouth entries answered by a small
// database through the host table, the blink's random wait from a seeded sequence, frame
// durations of 0 and 1 ms, and the mouth modes driven by lip-sync tasks whose voice time
// a fake sound player gives, at 60 frames a second.
#include "Game/scene/AdvCharaFace.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "../AdvSaveTestEngine.h"
#include "Game/AdvHost.h"
#include "Game/scene/AdvLipsync.h"
#include "SystemLayer/highend/zel/Random.h"
#include "SystemLayer/highend/zel/multimedia/Multimedia.h"
#include "lip/LipWriter.h"
#include "support/RecordingGraphicsDevice.h"

namespace {

const bool kDebugOn = setenv("VELMORA_DEBUG", "1", 1) == 0;

// A blink entry: position, frame size, count, four frames {sx, sy, ms}, wait range.
struct BlinkEntry {
    const char* face;
    int32_t x, y, width, height, count;
    int32_t frames[4][3];
    int32_t wait[2];
};
// A mouth entry: position, frame size, three frames {sx, sy}.
struct MouthEntry {
    const char* face;
    int32_t x, y, width, height;
    int32_t frames[3][2];
};

const BlinkEntry kBlinks[] = {
    {"smile", 100, 200, 40, 20, 3, {{0, 0, 0}, {40, 0, 100}, {80, 0, 1}, {}}, {3000, 6000}},
    {"wide", 0, 0, 8, 8, 9, {{0, 0, 16}, {8, 0, 16}, {16, 0, 16}, {24, 0, 16}}, {0, 0}},
};
const MouthEntry kMouths[] = {{"smile", 120, 300, 30, 16, {{0, 64}, {30, 64}, {60, 64}}}};

// The lip-sync table: "ren" has voice 20001.
const char kLipsyncRen[] = "ren";

bool FindByName(uint32_t kind, AdvRequestBlock* request, AdvRequestBlock* answer) {
    const char* name = static_cast<const char*>(request->pointers[0]);
    if (!name) return false;
    if (kind == kAdvDbKindBlink)
        for (const BlinkEntry& entry : kBlinks)
            if (std::strcmp(entry.face, name) == 0) return answer->pointers[0] = &entry, true;
    if (kind == kAdvDbKindMouth)
        for (const MouthEntry& entry : kMouths)
            if (std::strcmp(entry.face, name) == 0) return answer->pointers[0] = &entry, true;
    if (kind == kAdvDbKindLipsync && std::strcmp(name, kLipsyncRen) == 0)
        return answer->pointers[0] = kLipsyncRen, true;
    return false;
}

void Put(AdvRequestBlock* answer, std::initializer_list<int32_t> words) {
    int i = 0;
    for (int32_t w : words) answer->words[i++] = w;
}

bool Query(uint32_t kind, const void* entry, uint32_t field, AdvRequestBlock* request,
           AdvRequestBlock* answer) {
    const int32_t k = request ? request->words[0] : 0;
    if (kind == kAdvDbKindBlink) {
        const auto& b = *static_cast<const BlinkEntry*>(entry);
        if (field == 1) Put(answer, {b.count});
        if (field == 2 && k >= 0 && k < 4)
            Put(answer, {b.frames[k][0], b.frames[k][1], b.width, b.height, b.frames[k][2]});
        if (field == 3) Put(answer, {b.x, b.y});
        if (field == 4) Put(answer, {b.wait[0], b.wait[1]});
        return field >= 1 && field <= 4;
    }
    if (kind == kAdvDbKindMouth) {
        const auto& m = *static_cast<const MouthEntry*>(entry);
        const int32_t slot = k == 3 ? 1 : k;
        if (field == 1) Put(answer, {4});
        if (field == 2 && slot >= 0 && slot < 3)
            Put(answer, {m.frames[slot][0], m.frames[slot][1], m.width, m.height});
        if (field == 3) Put(answer, {m.x, m.y});
        return field >= 1 && field <= 3;
    }
    if (kind == kAdvDbKindLipsync && field == 1) {
        Put(answer, {request->words[0] == 20001 ? 1 : 0});
        return true;
    }
    return false;
}

// The voice's play time that the fake sound player answers.
uint32_t gVoiceMs = 0;
MmSoundInterface VoiceClock() {
    MmSoundInterface api{};
    api.getTime = [](AtomExPlayerRecord*) { return gVoiceMs; };
    return api;
}

class CharaFace : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(kDebugOn);
        data = AdvSaveTestEngine();
        ASSERT_NE(data, nullptr);
        data->host.findByName = FindByName;
        data->host.query = Query;
        static const MmSoundInterface api = VoiceClock();
        mmSetSoundInterface(&api);
        gVoiceMs = 0;
    }
    void TearDown() override {
        advCharaBlinkFree(&blink);
        advCharaMouthFree(&mouth);
        if (lipsync) KillTask(lipsync);
        mmSetSoundInterface(nullptr);
    }
    // Steps until the blink's frame changes; the steps it took, or -1.
    int UntilBlink(int limit = 1000) {
        for (int step = 1; step <= limit; ++step)
            if (advCharaBlinkUpdate(&blink)) return step;
        return -1;
    }
    // A lip-sync task for the voice and speaker with these keys, its voice playing.
    Task* Speak(int32_t voiceId, const char* speaker,
                            const std::vector<lip::Key>& keys, uint32_t endMs) {
        if (!lipsync) lipsync = advLipsyncManageCreate(nullptr, 6);
        Task* task = advLipsyncCreate(voiceId, speaker);
        AdvLipsyncRecord* record = advLipsyncGetRecord(task);
        std::string text, error;
        EXPECT_TRUE(lip::WriteKeys(keys, endMs, &text, &error)) << error;
        EXPECT_TRUE(advLipsyncParse(record, reinterpret_cast<const uint8_t*>(text.data()),
                                    text.size()));
        advLipsyncSetVoice(task, &voice);
        return task;
    }
    // The mouth's frames over n steps of the mode for the character.
    std::vector<int> Mouth(uint8_t mode, const char* name, int steps, uint32_t msPerStep = 16) {
        std::vector<int> frames;
        for (int i = 0; i < steps; ++i) {
            gVoiceMs += msPerStep;
            advCharaMouthUpdate(&mouth, mode, name);
            frames.push_back(mouth.current);
        }
        return frames;
    }

    velmora::test::RecordingGraphicsDevice device{60.0f, 1.0f};
    AdvEngine_GlobalData* data = nullptr;
    AdvCharaBlink blink{};
    AdvCharaMouth mouth{};
    AtomExPlayerRecord player{};
    mmHandle voice = [this] {
        mmHandle handle{};
        handle.soundPlayer = &player;
        handle.active = 1;
        return handle;
    }();
    Task* lipsync = nullptr;
};

TEST_F(CharaFace, TheBlinkWaitsARandomTimeThenRunsItsFrames) {
    RandomSeed(7);
    const int32_t firstWait = RandomIntRange(3000, 6000);
    const int32_t secondWait = RandomIntRange(3000, 6000);
    RandomSeed(7);
    advCharaBlinkRenew(&blink, "smile");
    ASSERT_EQ(blink.count, 3u);
    const AdvCharaBlinkFrame* frame = advCharaBlinkGetFrame(&blink, 1);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->x, 100);
    EXPECT_EQ(frame->y, 200);
    EXPECT_EQ(frame->sourceX, 40);
    EXPECT_EQ(frame->width, 40);
    EXPECT_EQ(frame->duration, 100);
    EXPECT_EQ(advCharaBlinkGetFrame(&blink, 3), nullptr);

    // The wait, in whole frames (a step of 1/60 s may end it one frame late); frame 0
    // lasts 0 ms, so the same step already shows frame 1.
    const int waited = UntilBlink();
    EXPECT_GE(waited, firstWait * 60 / 1000);
    EXPECT_LE(waited, firstWait * 60 / 1000 + 2);
    EXPECT_EQ(blink.current, 1);
    // Frame 1 shows for frame 0's 0 ms: passed in the next step.
    EXPECT_EQ(UntilBlink(), 1);
    EXPECT_EQ(blink.current, 2);
    // Frame 2 shows for frame 1's 100 ms, then the blink is over and a new wait starts.
    const int shown = UntilBlink();
    EXPECT_GE(shown, 6);
    EXPECT_LE(shown, 7);
    EXPECT_EQ(blink.current, 0);
    // The next blink's first frame shows for frame 2's 1 ms: one step after the wait.
    const int next = UntilBlink();
    EXPECT_GE(next, secondWait * 60 / 1000 + 1);
    EXPECT_LE(next, secondWait * 60 / 1000 + 3);
    EXPECT_EQ(blink.current, 1);

    // A restart goes back to the first frame with a new wait.
    advCharaBlinkRestart(&blink);
    EXPECT_EQ(blink.current, 0);
    EXPECT_FALSE(advCharaBlinkUpdate(&blink));
}

TEST_F(CharaFace, ABlinkCountPastTheFourFramesIsCutAndAFaceWithoutEntriesHasNone) {
    advCharaBlinkRenew(&blink, "wide");
    EXPECT_EQ(blink.count, 4u) << "a count word of 9 from the database";
    EXPECT_EQ(advCharaBlinkGetFrame(&blink, 3)->sourceX, 24);
    testing::internal::CaptureStderr();
    advCharaBlinkRenew(&blink, "cry");
    renewAdvCharaMouthParam(&mouth, "cry");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "renewAdvCharaMouthParam searchAdvDbCharaMouth( cry);\n");
    EXPECT_EQ(blink.count, 0u);
    EXPECT_EQ(blink.frames, nullptr);
    EXPECT_FALSE(advCharaBlinkUpdate(&blink));
    EXPECT_EQ(advCharaMouthGetFrame(&mouth, 0), nullptr);
    EXPECT_FALSE(advCharaMouthUpdate(&mouth, kAdvMouthFormant, "aoi"));
}

TEST_F(CharaFace, TheFormantMouthOpensWhileTheVoiceSoundsHoldsOn1102AndClosesAtItsEnd) {
    renewAdvCharaMouthParam(&mouth, "smile");
    ASSERT_EQ(mouth.count, 4u);
    EXPECT_EQ(advCharaMouthGetFrame(&mouth, 3)->sourceX, 30) << "frame 3 repeats frame 1";
    EXPECT_EQ(advCharaMouthGetFrame(&mouth, 2)->x, 120);
    EXPECT_EQ(advCharaMouthGetFrame(&mouth, 0)->duration, 100);
    // Silent for 1 s, then sounding (value 50) for 1 s, then 1102 for 0.5 s.
    Task* aoi = Speak(10001, "aoi", {{0, "SLT", 0}, {1000, "A", 50}, {2000, "A", 1102}}, 2500);

    // Silence keeps the mouth closed.
    const std::vector<int> silent = Mouth(kAdvMouthFormant, "aoi", 50);
    EXPECT_EQ(silent, std::vector<int>(50, 0));
    // Sounding: a frame each 100 ms through 0, 1, 2, 3 and round again.
    gVoiceMs = 1000;
    const std::vector<int> open = Mouth(kAdvMouthFormant, "aoi", 42, 1000 / 60);
    std::vector<int> changes;
    for (size_t i = 0; i < open.size(); ++i)
        if (i == 0 || open[i] != open[i - 1]) changes.push_back(open[i]);
    EXPECT_EQ(changes, (std::vector<int>{1, 2, 3, 0, 1, 2, 3})) << "every 6 or 7 frames";
    // 1102 holds frame 2.
    gVoiceMs = 2000;
    const std::vector<int> held = Mouth(kAdvMouthFormant, "aoi", 20);
    EXPECT_EQ(std::vector<int>(held.begin() + 1, held.end()), std::vector<int>(19, 2));
    // Another character's mouth does not follow Aoi's voice.
    AdvCharaMouth other = mouth;
    other.frames = nullptr;
    renewAdvCharaMouthParam(&other, "smile");
    other.current = 2;
    EXPECT_TRUE(advCharaMouthUpdate(&other, kAdvMouthFormant, "mio"));
    EXPECT_EQ(other.current, 0);
    advCharaMouthFree(&other);
    // The voice has ended, and its lip-sync task with it: the mouth closes at once.
    KillTask(aoi);
    EXPECT_TRUE(advCharaMouthUpdate(&mouth, kAdvMouthFormant, "aoi"));
    EXPECT_EQ(mouth.current, 0);
}

TEST_F(CharaFace, UnnamedTasksMatchThroughTheTableAndThePhonemeModeShowsNoFramePastTheCount) {
    renewAdvCharaMouthParam(&mouth, "smile");
    // No speaker name: the lip-sync table covers voice 20001 for Ren, not 20002.
    Speak(20002, "", {{0, "A", 400}}, 1000);
    gVoiceMs = 500;
    EXPECT_FALSE(advCharaMouthUpdate(&mouth, kAdvMouthLevel, "ren")) << "nothing matches";
    Speak(20001, "", {{0, "A", 400}, {500, "O", 900}}, 1000);
    gVoiceMs = 200;
    EXPECT_TRUE(advCharaMouthUpdate(&mouth, kAdvMouthLevel, "ren"));
    EXPECT_EQ(mouth.current, 1) << "value 400: half open";
    gVoiceMs = 600;
    advCharaMouthUpdate(&mouth, kAdvMouthLevel, "ren");
    EXPECT_EQ(mouth.current, 2) << "value 900: open";

    // Phoneme mode: the index is the frame; O (5) is past the four frames.
    gVoiceMs = 100;
    advCharaMouthUpdate(&mouth, kAdvMouthPhoneme, "ren");
    EXPECT_EQ(mouth.current, kAdvLipA);
    EXPECT_NE(advCharaMouthGetFrame(&mouth, mouth.current), nullptr);
    gVoiceMs = 600;
    EXPECT_TRUE(advCharaMouthUpdate(&mouth, kAdvMouthPhoneme, "ren"));
    EXPECT_EQ(mouth.current, kAdvLipO);
    EXPECT_EQ(advCharaMouthGetFrame(&mouth, mouth.current), nullptr) << "no overlay";
}

}  // namespace
