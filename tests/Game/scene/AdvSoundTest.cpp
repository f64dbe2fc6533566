// The novel's sound channels and the lip-sync of its voices over the real multimedia
// manager, whose cue-sheet players are a fake with a settable status and playback time:
// each scenario runs in a forked child (the manager is made once per process). Also
// the ".lip" reader on files liptool's writer makes, and a lip file's load aborted in
// flight through the real file service.
#include "Game/scene/AdvSound.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "DeviceLayer/LkFs.h"
#include "DeviceLayer/ProcessLocks.h"
#include "DeviceLayer/ThreadFactory.h"
#include "Game/AdvConfig.h"
#include "Game/AdvDataBatchRun.h"
#include "Game/AdvDataMain.h"
#include "Game/AdvSaveTestEngine.h"
#include "Game/AdvTestProcess.h"
#include "Game/scene/AdvLipsync.h"
#include "Game/scene/SceneTestHost.h"
#include "SystemLayer/highend/zel/MemoryAreas.h"
#include "SystemLayer/highend/zel/multimedia/Multimedia.h"
#include "lip/LipWriter.h"
#include "support/ChildProcess.h"
#include "support/ExactBuffer.h"
#include "support/FileServiceFixtures.h"
#include "support/PackFixtures.h"
#include "support/RecordingGraphicsDevice.h"
#include "support/TestHeap.h"

namespace {

using scenetest::SceneHost;

// ---- The fake players ----

struct Players {
    // Players are handed out from this array in order. Their addresses are the keys of the two
    // maps below, so the records must stay where they are.
    AtomExPlayerRecord records[kAtomExPlayerCount] = {};
    int32_t created = 0;
    // Read through operator[], so a player that was never started reads as 0 and gets an entry by
    // being asked.
    std::map<const AtomExPlayerRecord*, int32_t> status;
    std::map<const AtomExPlayerRecord*, uint32_t> time;
};
// The fake functions capture nothing, so this pointer is how they reach their state. It has to be
// set before the manager makes its first call.
Players* gPlayers = nullptr;

// Builds the table of calls the manager uses in place of the real sound library. Only creation,
// start, stop, status and time do work; the others accept their arguments and change nothing.
MmSoundInterface FakeInterface() {
    MmSoundInterface api{};
    api.createPlayer = [](const void*, void*, int32_t) -> AtomExPlayerRecord* {
        // Once all kAtomExPlayerCount records are given out, further requests get null.
        return gPlayers->created < kAtomExPlayerCount ? &gPlayers->records[gPlayers->created++]
                                                      : nullptr;
    };
    // Each load makes its own handle on the heap, and releaseAcb deletes it, so the two have to
    // stay paired.
    api.loadAcb = [](const void*, int32_t, const void*, const char*, void*, int32_t) {
        return new AtomExAcbHandle{0, {}};
    };
    api.releaseAcb = [](AtomExAcbHandle* acb) { delete acb; };
    api.setCueId = [](AtomExPlayerRecord*, AtomExAcbHandle*, int32_t) {};
    api.setCueIdInstance = [](AtomExPlayerRecord*, AtomExAcbHandle*, int32_t, int32_t) {};
    api.setFile = [](AtomExPlayerRecord*, const void*, const char*) {};
    // A started sound stays playing at time 0 until it is stopped or a test changes its status or
    // time, because nothing here moves the clock.
    api.start = [](AtomExPlayerRecord* p) {
        gPlayers->status[p] = kAtomExStatusPlaying;
        gPlayers->time[p] = 0;
        return 0;
    };
    api.stop = [](AtomExPlayerRecord* p) { gPlayers->status[p] = kAtomExStatusStop; };
    api.stopRelease = [](AtomExPlayerRecord* p) { gPlayers->status[p] = kAtomExStatusStop; };
    api.pause = [](AtomExPlayerRecord*, int32_t) {};
    api.getStatus = [](AtomExPlayerRecord* p) { return gPlayers->status[p]; };
    api.getTime = [](AtomExPlayerRecord* p) { return gPlayers->time[p]; };
    api.updateVolume = [](AtomExPlayerRecord*) {};
    api.initialize = [] {};
    api.doWork = [] {};
    return api;
}

// The body in a child with the multimedia manager over the fakes, the scene host with
// the game's sound paths and a 60 frames-a-second device; its text is its failures.
void RunWithSound(const std::function<void(SceneHost&)>& body) {
    // The order matters: the heaps and the interface come before mmInitialize, which needs both,
    // and the scene host, its paths and the volumes come before the body.
    const testchild::Result run = testchild::Run([&] {
        // The heaps, players and interface are static so that they last until the child exits,
        // since the manager holds on to them after this lambda has set it up.
        static TestHeap heapA(kAmasKindHandles, 8 << 20, 256),
            heapB(kAmasKindHandles, 8 << 20, 256);
        static Players players;
        static const MmSoundInterface api = FakeInterface();
        gPlayers = &players;
        mmSetSoundInterface(&api);
        MmHeapPair heaps = {&heapA.heap, &heapB.heap};
        if (!mmInitialize(&heaps, nullptr)) return std::string("mmInitialize failed");
        SceneHost* host = SceneHost::Start();
        if (!host || !AdvMakeSaveImages()) return std::string("no scene host");  // the settings
        // The number in each path is the sound id: music 1 becomes /bgm/BGM01.hca and voice 77
        // becomes /voice/000077.hca.
        host->SetPathFormat(kAdvPathMusic, 4, "/bgm/BGM%02d.hca");
        host->SetPathFormat(kAdvPathSoundEffect, 4, "/sse/%d.hca");
        host->SetPathFormat(kAdvPathLoopEffect, 4, "/loopse/%d.hca");
        host->SetPathFormat(kAdvPathVoice, 4, "/voice/%06d.hca");
        // Both settings start at full, so a volume below 1 in a test comes from what that test
        // sets.
        advConfigSetSeVolume(100);
        advConfigSetVoiceVolume(100);
        velmora::test::RecordingGraphicsDevice device(60.0f);
        body(*host);
        // Failed expectations in the child do not reach the parent's test result, so they travel
        // as the word "failed" in the output.
        return ::testing::Test::HasFailure() ? std::string("failed") : std::string();
    });
    // The exit code catches a child that crashed, the text one whose expectations failed.
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(run.output.find("failed"), std::string::npos) << run.output;
}

AdvSoundChannel& Channel(uint32_t bank, uint32_t slot) {
    // The slot is not checked here, so callers have to stay within 0 to 2. The result is a live
    // reference that shows later changes to the channel.
    return advSoundGetBank(bank)->channels[slot];
}

void EndSound(mmHandle* handle) {
    // Makes a sound look as if it had run out by itself, with no stop call through the manager. A
    // null handle or one without a player is passed over.
    if (handle && handle->soundPlayer) gPlayers->status[handle->soundPlayer] = kAtomExStatusStop;
}

void Frames(int n) {
    // Steps only the sound channels. Tasks such as the lip-sync do not run here; those need
    // SceneHost::Frame.
    for (int i = 0; i < n; ++i)
        advSoundUpdate();
}

// ---- Sound channels ----

TEST(SoundChannels, FourEffectsShareThreeSlotsAndTheFourthStopsTheOldest) {
    RunWithSound([](SceneHost&) {
        std::vector<mmHandle*> handles;
        std::vector<int32_t> slots;
        for (int32_t id = 1; id <= 4; ++id) {
            advSoundPlaySe(id, 0.0f);
            // The start reports no slot, so the one it took is read back from the bank.
            const int32_t slot = advSoundGetBank(kAdvSoundBankEffect)->lastSlot;
            slots.push_back(slot);
            handles.push_back(Channel(kAdvSoundBankEffect, static_cast<uint32_t>(slot)).handle);
            Frames(1);  // the held start plays
        }
        // The search begins after the last slot used and wraps round: effects 1, 2 and 3 take
        // slots 1, 2 and 0, and the fourth comes back to slot 1, where the oldest plays.
        EXPECT_EQ(slots, (std::vector<int32_t>{1, 2, 0, 1}));
        // The first effect's handle was stopped when the fourth took its slot.
        EXPECT_FALSE(mmHandleIsPlaying(handles[0]) && handles[0] != handles[3]);
        EXPECT_EQ(Channel(kAdvSoundBankEffect, 1).state, kAdvSoundPlaying);
        EXPECT_EQ(Channel(kAdvSoundBankEffect, 1).soundId, 0) << "effects record no id";
        // A slot whose sound ended is free again: the next start takes it.
        EndSound(Channel(kAdvSoundBankEffect, 2).handle);
        advSoundPlaySe(5, 0.0f);
        EXPECT_EQ(advSoundGetBank(kAdvSoundBankEffect)->lastSlot, 2);
    });
}

TEST(SoundChannels, MusicAlreadyPlayingIsKeptAndTheSecondLayerRestartsIt) {
    RunWithSound([](SceneHost&) {
        advSoundPlayBgm(1, 0.0f, 0);
        Frames(1);
        const int32_t slot = advSoundGetBank(kAdvSoundBankMusic)->lastSlot;
        mmHandle* first = Channel(kAdvSoundBankMusic, static_cast<uint32_t>(slot)).handle;
        ASSERT_NE(first, nullptr);
        // Asks for the same piece with a fade of 1 s. Had it been started again, the channel would
        // now be fading in or lie in another slot, and the checks below rule out both.
        advSoundPlayBgm(1, 1.0f, 0);
        EXPECT_EQ(advSoundGetBank(kAdvSoundBankMusic)->lastSlot, slot) << "no new slot taken";
        EXPECT_EQ(Channel(kAdvSoundBankMusic, static_cast<uint32_t>(slot)).state, kAdvSoundPlaying);
        advSoundPlayBgm2(1, 0.0f, 0);
        advSoundPlayBgm2(1, 0.0f, 0);
        int32_t layer = 0;
        // A replaced channel loses its id, so counting the channels with id 1 counts the starts
        // that still hold.
        for (uint32_t s = 0; s < 3; ++s)
            layer += Channel(kAdvSoundBankMusic2, s).soundId == 1;
        EXPECT_EQ(layer, 1) << "the second start replaced the first on bank 1";
        // A new piece fades the old one out over its fade time; it no longer counts.
        advSoundPlayBgm(2, 1.0f, 0);
        // The old piece keeps its channel while it fades, but its id is cleared at once, so asking
        // for piece 1 now would not find it as already playing.
        const AdvSoundChannel& old = Channel(kAdvSoundBankMusic, static_cast<uint32_t>(slot));
        EXPECT_EQ(old.state, kAdvSoundFadingOut);
        EXPECT_EQ(old.soundId, 0);
    });
}

TEST(SoundChannels, FadesRunAtTheFrameRateAndSkippingEndsThem) {
    RunWithSound([](SceneHost&) {
        // Loop effect 3 goes into slot 1, a slot the caller names, with a fade of 1 s. The last
        // argument is kept as a flag while the fade runs and is gone once the channel plays.
        advSoundPlayLoopSe(3, 1, 1.0f, 1);
        AdvSoundChannel& loop = Channel(kAdvSoundBankLoopEffect, 1);
        EXPECT_EQ(loop.state, kAdvSoundFadingIn);
        EXPECT_EQ(loop.flags & kAdvSoundFlagArgument, kAdvSoundFlagArgument);
        // Changed after the start on purpose: the setting is applied in each frame's step, so a
        // sound already playing follows it.
        advConfigSetSeVolume(50);
        // 30 of 60 frames bring the fade to 0.5, and half of that for the setting of 50 gives 0.25
        // on the handle.
        Frames(30);
        EXPECT_NEAR(loop.fadeVolume, 0.5f, 0.02f);
        EXPECT_NEAR(mmHandleGetVolume(loop.handle), 0.25f, 0.01f) << "the fade times the effect volume";
        // 61 frames in all, one more than the fade's 60, so rounding in the steps cannot leave it
        // just short of its end.
        Frames(31);
        EXPECT_EQ(loop.state, kAdvSoundPlaying);
        EXPECT_EQ(loop.flags & kAdvSoundFlagArgument, 0u);
        EXPECT_NEAR(mmHandleGetVolume(loop.handle), 0.5f, 1e-4f);
        // Slots outside 0..2 change nothing; a non-finite fade time is no fade.
        advSoundPlayLoopSe(4, 3, 0.0f, 0);
        advSoundStopLoopSe(3, 0.0f, 0);
        EXPECT_EQ(loop.soundId, 3);
        // A comparison with NaN is false, so a NaN time could leave a fade that does not finish.
        // Here it has to stop the loop inside the call.
        advSoundStopLoopSe(1, std::nanf(""), 0);
        EXPECT_EQ(loop.handle, nullptr) << "stopped at once";
        // While skipping, a fade-out ends in the frame.
        advSoundPlayBgm(1, 0.0f, 0);
        Frames(1);
        const AdvProcParams params{};
        AdvProcState* state = AdvTestSetProcess(&params);
        ASSERT_NE(state, nullptr);
        // The process gets the skip mode bit and the configuration its skip setting, so skipping
        // is on from both sides.
        state->mode |= kAdvModeSkip;
        advConfigSetSkipMode(1);
        // At 60 frames a second this fade would need 300 frames, and the test allows it one.
        advSoundStopBgm(5.0f, 0);
        Frames(1);
        for (uint32_t s = 0; s < 3; ++s)
            EXPECT_EQ(Channel(kAdvSoundBankMusic, s).handle, nullptr) << s;
        // The process is taken away again while its local parameters still exist.
        AdvTestSetProcess(nullptr);
    });
}

TEST(SoundChannels, AVoicePlaysAtTheSpeakersVolumeTimesTheVoiceSetting) {
    RunWithSound([](SceneHost& host) {
        // Static, because the query below captures nothing and can only reach objects that live
        // outside the stack.
        static std::map<int32_t, int32_t> volumes;
        volumes = {{10001, 50}, {10002, 0}};
        static bool enabled = true;
        // Stands in for the game: a return of 1 means answered and 0 means no. A speaker missing
        // from the table gets no answer and its volume is left unwritten.
        advDataMainGetData()->host.gameQuery = [](uint32_t code, AdvRequestBlock* request,
                                                  void* answer) -> uint32_t {
            const int32_t id = request ? request->words[0] : 0;
            if (code == kAdvQueryVoiceEnabled) return enabled ? 1 : 0;
            if (code != kAdvQueryVoiceVolume || !volumes.count(id)) return 0;
            *static_cast<int32_t*>(answer) = volumes[id];
            return 1;
        };
        (void)host;
        // Speaker 10001 has volume 50 and the setting is 80, so the voice plays at 0.5 times 0.8,
        // which is 0.4.
        advConfigSetVoiceVolume(80);
        mmHandle* voice = advSoundPlayVoice(10001, true, 0.0f, 0);
        ASSERT_NE(voice, nullptr);
        EXPECT_NEAR(mmHandleGetVolume(voice), 0.4f, 1e-4f);
        // If each step multiplied the setting in again, the volume would shrink from frame to
        // frame, to 0.32 after the first.
        Frames(3);
        EXPECT_NEAR(mmHandleGetVolume(voice), 0.4f, 1e-4f) << "each frame as at the start";
        // The setting counts once, in the frame's step, so a playing voice follows it.
        advConfigSetVoiceVolume(40);
        // The new product is 0.5 times 0.4, which is 0.2, reached on the next frame without a new
        // start.
        Frames(1);
        EXPECT_NEAR(mmHandleGetVolume(voice), 0.2f, 1e-4f);
        advConfigSetVoiceVolume(80);
        EXPECT_TRUE(advSoundIsVoicePlaying());
        // Unchecked voices play at the voice setting alone.
        mmHandle* plain = advSoundPlayVoice(77, false, 0.0f, 0);
        ASSERT_NE(plain, nullptr);
        // Voice 77 has no entry in the table, and without the speaker check it does not need one:
        // 1 times 0.8.
        EXPECT_NEAR(mmHandleGetVolume(plain), 0.8f, 1e-4f);
        // A speaker at volume 0, a voice switched off, or the setting at 0: nothing.
        EXPECT_EQ(advSoundPlayVoice(10002, true, 0.0f, 0), nullptr);
        // The switch is turned back on before the next check, so that each refusal has a single
        // cause.
        enabled = false;
        EXPECT_EQ(advSoundPlayVoice(10001, true, 0.0f, 0), nullptr);
        enabled = true;
        advConfigSetVoiceVolume(0);
        EXPECT_EQ(advSoundPlayVoice(10001, true, 0.0f, 0), nullptr);
        // Back to an audible setting, so that the refusal further down is due to skipping and not
        // to the volume.
        advConfigSetVoiceVolume(80);
        advSoundStopVoice(0.0f);
        EXPECT_FALSE(advSoundIsVoicePlaying());
        // No voice while skipping.
        const AdvProcParams params{};
        AdvProcState* state = AdvTestSetProcess(&params);
        ASSERT_NE(state, nullptr);
        state->mode |= kAdvModeSkip;
        advConfigSetSkipMode(1);
        EXPECT_EQ(advSoundPlayVoice(10001, true, 0.0f, 0), nullptr);
        AdvTestSetProcess(nullptr);
    });
}

// Bytes of a snapshot's sound entry i.
void PutEntry(std::vector<uint8_t>& snapshot, uint32_t i, uint8_t bank, uint8_t slot, int32_t id) {
    AdvImage image(snapshot.data(), snapshot.size());
    // An entry is 8 bytes: bank, slot, two bytes left alone here, then the id as 32 bits. Entry 2
    // thus starts at 22516 with its id at 22520.
    const size_t at = 22500 + 8 * i;
    image.PutU8(at, bank);
    image.PutU8(at + 1, slot);
    image.PutS32(at + 4, id);
}

TEST(SoundChannels, CaptureAndRestoreAtByte22500) {
    RunWithSound([](SceneHost&) {
        // Filled with 0xEE so that the bytes just before and after the region show whether the
        // capture stayed inside it.
        std::vector<uint8_t> snapshot(kAdvSnapshotFixedSize, 0xEE);
        advSoundPlayBgm(7, 0.0f, 0);
        advSoundPlayLoopSe(2, 2, 0.0f, 0);
        // The effect and the voice play as well, to show that the capture leaves them out.
        advSoundPlaySe(9, 0.0f);
        advSoundPlayVoice(5, false, 0.0f, 0);
        advSoundCaptureState(AdvSnapOf(snapshot.data()));
        // 120 bytes are 15 entries of 8. Starting from zeros also demands that the capture clears
        // the entries it does not use.
        std::vector<uint8_t> expected(120, 0);
        const uint32_t music = static_cast<uint32_t>(advSoundGetBank(0)->lastSlot);
        // Entry 0 is the music: bank 0 is already there as zero, then its slot and id 7. Entry 1
        // starts at byte 8 with bank 3, slot 2 and id 2.
        expected[1] = static_cast<uint8_t>(music);
        expected[4] = 7;
        expected[8] = 3;
        expected[9] = 2;
        expected[12] = 2;
        EXPECT_EQ(std::vector<uint8_t>(snapshot.begin() + 22500, snapshot.begin() + 22620), expected)
            << "music and loop effect only, the rest of the region cleared";
        EXPECT_EQ(snapshot[22499], 0xEE);
        EXPECT_EQ(snapshot[22620], 0xEE);
        // A fade-out begun is no longer recorded.
        advSoundStopBgm(2.0f, 0);
        advSoundCaptureState(AdvSnapOf(snapshot.data()));
        // Byte 22504 is the low byte of the first entry's id. It held 7 for the music and now
        // holds the loop effect's 2, so no gap is left in front.
        EXPECT_EQ(snapshot[22504], 2) << "the loop effect moved up";

        // Restore from hand-built bytes: banks 0, 1 and 3 replayed, the rest and every
        // entry naming a bank or slot that does not exist passed over.
        advSoundStopAll();
        // The entries not filled below stay zero, and id 0 stands for no sound, so they must start
        // nothing.
        std::vector<uint8_t> stored(kAdvSnapshotFixedSize, 0);
        PutEntry(stored, 0, 0, 0, 4);
        PutEntry(stored, 1, 1, 0, 5);
        PutEntry(stored, 2, 3, 1, 6);
        PutEntry(stored, 3, 2, 0, 8);   // an effect: not replayed
        PutEntry(stored, 4, 9, 0, 8);   // no bank 9
        PutEntry(stored, 5, 3, 7, 8);   // no slot 7
        PutEntry(stored, 6, 3, 0, -3);  // no sound
        advSoundRestoreState(AdvSnapOf(stored.data()));
        std::vector<std::vector<int32_t>> playing;
        for (uint32_t bank = 0; bank < kAdvSoundBankCount; ++bank)
            for (uint32_t slot = 0; slot < 3; ++slot)
                if (Channel(bank, slot).handle)
                    playing.push_back({static_cast<int32_t>(bank), static_cast<int32_t>(slot),
                                       Channel(bank, slot).soundId});
        // The two music banks choose their own slot, so it is read back here and not taken from
        // the stored 0. The loop effect returns to its stored slot 1.
        const int32_t m = advSoundGetBank(0)->lastSlot, m2 = advSoundGetBank(1)->lastSlot;
        std::vector<std::vector<int32_t>> want = {{0, m, 4}, {1, m2, 5}, {3, 1, 6}};
        EXPECT_EQ(playing, want);
    });
}

TEST(SoundChannels, BatchCode12SubOps) {
    RunWithSound([](SceneHost& host) {
        struct Case {
            // The first parameter is the sub-operation and the rest are its arguments. The cases
            // share one sound state and depend on their order: a stop ends what the case before it
            // started.
            std::vector<int32_t> params;
            uint32_t bank;
            int32_t playingAfter;  // channels of the bank with a handle
        };
        const Case cases[] = {
            {{0, 1, 0, 0}, 0, 1},        // music
            {{1, 0, 0, 0}, 0, 0},        // music stopped at once
            {{2, 3, 0, 0}, 1, 1},        // second music
            {{3, 0, 0, 0}, 1, 0},        //
            {{4, 5, 0}, 2, 1},           // an effect
            {{4, 0, 0}, 2, 1},           // id 0: nothing
            {{5, 0, 0, 0}, 2, 0},        //
            {{6, 2, 1, 0, 0}, 3, 1},     // loop effect 2 in slot 1
            {{6, 2, 5, 0, 0}, 3, 1},     // slot 5: nothing
            {{7, 1, 0, 0}, 3, 0},        // slot 1 stopped
            {{8, 1, 0, 0}, 0, 0},        // no sub-op 8
        };
        Batch* batch = advDataBatchCreateData();
        for (const Case& c : cases) {
            Batch_item* item = advDataBatchCreateItemData(batch, nullptr);
            advDataBatchSetItemCode(item, kBatchSound);
            for (size_t i = 0; i < c.params.size(); ++i)
                advDataBatchSetItemParam(item, static_cast<uint32_t>(i), c.params[i]);
            // The handler reports success even for sub-operation 8, which does nothing, so an
            // unknown number does not hold up the batch.
            EXPECT_TRUE(advDataBatchProcSound(item));
            // One frame lets held starts play and finished stops release their handle before the
            // channels are counted.
            Frames(1);
            int32_t playing = 0;
            for (uint32_t s = 0; s < 3; ++s)
                playing += Channel(c.bank, s).handle != nullptr;
            EXPECT_EQ(playing, c.playingAfter) << c.params[0] << " " << c.params[1];
        }
        // Both music starts registered the piece as heard.
        int32_t heard = 0;
        // The events of the whole table are counted. Sub-operations 0 and 2 each start one piece,
        // and the stops and effects must add nothing.
        for (const scenetest::HostEvent& e : host.events)
            heard += e.code == kAdvEventRegisterSeen && e.words[0] == kAdvSeenMusic;
        EXPECT_EQ(heard, 2);
        advDataBatchFreeAll();
    });
}

// ---- Lip-sync ----

// A file of the header lines and the given entry lines.
std::string LipFile(const std::string& count, const std::vector<std::string>& entries,
                    const std::string& gap = "") {
    // The reader expects six lines that are not blank before the entries, with the start time on
    // the fourth and the entry count on the sixth. The gap puts blank lines between them to show
    // they are skipped.
    std::string text = "LIP\r\n" + gap + "x\r\ny\r\n" + gap + "01:02:03\r\nentries\r\n" + count +
                       "\r\n";
    for (const std::string& entry : entries)
        text += entry + "\r\n" + gap;
    return text;
}

struct Parsed {
    // A copy of what the reader found, so that the record's own memory can be freed before the
    // checks run.
    std::vector<int32_t> start;
    std::vector<std::vector<int32_t>> entries;  // time 0..2, phoneme, value
    bool allocated;
};

Parsed Parse(const std::string& text) {
    ExactBuffer bytes(std::vector<uint8_t>(text.begin(), text.end()));  // not terminated
    AdvLipsyncRecord record{};
    // The reader succeeds even on a file that yields no entries, so a test has to look at the
    // count and the pointer to tell them apart.
    EXPECT_TRUE(advLipsyncParse(&record, bytes.data(), bytes.size()));
    Parsed out{{record.startTime[0], record.startTime[1], record.startTime[2]}, {},
               record.entries != nullptr};
    for (uint32_t i = 0; i < record.entryCount; ++i) {
        const AdvLipEntry& e = record.entries[i];
        out.entries.push_back({e.time[0], e.time[1], e.time[2], e.phoneme, e.value});
    }
    // An empty input with a null pointer must also be taken without touching memory. Its result is
    // not checked.
    AdvLipsyncRecord empty{};
    advLipsyncParse(&empty, nullptr, 0);
    // The reader allocates the entries and leaves them to the record's holder, so they are freed
    // here. With no entries the pointer is null and there is nothing to free.
    if (record.entries) MemoryAreas::FreeInterface(record.entries);
    return out;
}

TEST(LipFiles, TheReaderTakesWhatEachLineHoldsAndNoMore) {
    // The reader takes its memory from the engine's heaps, which the host sets up.
    ASSERT_NE(SceneHost::Start(), nullptr);
    using E = std::vector<std::vector<int32_t>>;
    // The columns are fixed: the time in 0 to 7, the phoneme in 9 to 11 and the value in 21 to 25.
    // A value of 1234567 therefore reads as 12345.
    const std::string a = "00:00:01   A         00042";
    struct Case {
        const char* what;
        std::string text;
        E entries;
        bool allocated;
    } cases[] = {
        {"plain", LipFile("2", {a, "00:00:02 SLT             7"}),
         E{{0, 0, 1, 1, 42}, {0, 0, 2, 6, 7}}, true},
        {"blank lines between", LipFile("1", {a}, "\r\n\n\r"), E{{0, 0, 1, 1, 42}}, true},
        {"short lines read 0 past their end", LipFile("3", {"00:0", "12:34:56   O", "7"}),
         E{{0, 0, 0, 6, 0}, {12, 34, 56, 5, 0}, {7, 0, 0, 6, 0}}, true},
        {"odd phoneme text gives silence", LipFile("3", {"00:00:00   a", "00:00:00  XX", "00:00:00 AAA"}),
         E{{0, 0, 0, 6, 0}, {0, 0, 0, 6, 0}, {0, 0, 0, 6, 0}}, true},
        {"a count above the lines present", LipFile("99999999", {a}), E{{0, 0, 1, 1, 42}}, true},
        {"count 0", LipFile("0", {a}), E{}, false},
        {"a negative count", LipFile("-5", {a}), E{}, false},
        {"fewer than six lines", "LIP\r\nx\r\ny\r\n01:02:03\r\n", E{}, false},
        {"a value of more than five digits", LipFile("1", {"00:00:00   E         1234567"}),
         E{{0, 0, 0, 4, 12345}}, true},
    };
    for (const Case& c : cases) {
        const Parsed p = Parse(c.text);
        EXPECT_EQ(p.entries, c.entries) << c.what;
        EXPECT_EQ(p.allocated, c.allocated) << c.what;
        // The start time is compared only where entries are expected, as the files without entries
        // include one that ends too early.
        if (!c.entries.empty()) {
            EXPECT_EQ(p.start, (std::vector<int32_t>{1, 2, 3})) << c.what;
        }
    }
    // Each time field is its two columns, in the start-time line as in an entry: a longer
    // run of digits does not run on into the next field.
    const Parsed runs = Parse(
        "LIP\r\nx\r\ny\r\n123456789\r\nentries\r\n2\r\n123456789\r\n"
        " 1:-2:+3\r\n");
    // Columns 0-1, 3-4 and 6-7 are read and the ones between skipped, so 123456789 gives 12, 45
    // and 78. Within its two columns a field may hold a blank or a sign.
    EXPECT_EQ(runs.start, (std::vector<int32_t>{12, 45, 78}));
    EXPECT_EQ(runs.entries, (E{{12, 45, 78, 6, 0}, {1, -2, 3, 6, 0}}));
    // liptool's files read back: one entry a frame, each key held until the next.
    std::string text, error;
    // 150 ms at 60 frames a second make nine entries. The key at 50 ms falls on frame 3 and the
    // one at 100 ms on frame 6, so entry 2 is still silent and entry 8 still holds O.
    ASSERT_TRUE(lip::WriteKeys({{0, "SLT", 0}, {50, "A", 80}, {100, "O", 30}}, 150, &text, &error))
        << error;
    const Parsed written = Parse(text);
    ASSERT_EQ(written.entries.size(), 9u);
    EXPECT_EQ(written.entries[2], (std::vector<int32_t>{0, 0, 2, 6, 0}));
    EXPECT_EQ(written.entries[3], (std::vector<int32_t>{0, 0, 3, 1, 80}));
    EXPECT_EQ(written.entries[8], (std::vector<int32_t>{0, 0, 8, 5, 30}));
    // The writer refuses keys whose times run backwards, and below a phoneme it does not know.
    EXPECT_FALSE(lip::WriteKeys({{10, "A", 1}, {5, "A", 1}}, 0, &text, &error));
    EXPECT_FALSE(lip::WriteKeys({{0, "Q", 1}}, 0, &text, &error));
}

TEST(LipFiles, AWavesLoudnessOpensTheMouth) {
    // 0.1 s of silence, 0.1 s at half level, 48 kHz mono.
    std::vector<uint8_t> wave;
    // Both helpers write the low byte first, as a WAVE file requires whatever the byte order of
    // the machine.
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) wave.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    auto u16 = [&](uint32_t v) {
        wave.push_back(static_cast<uint8_t>(v));
        wave.push_back(static_cast<uint8_t>(v >> 8));
    };
    const uint32_t samples = 9600;
    for (char c : std::string("RIFF")) wave.push_back(static_cast<uint8_t>(c));
    // The RIFF size leaves out its own first 8 bytes: the 44-byte header less 8 is 36, plus two
    // bytes a sample.
    u32(36 + samples * 2);
    for (char c : std::string("WAVEfmt ")) wave.push_back(static_cast<uint8_t>(c));
    // The format chunk: 16 bytes long, PCM, one channel, 48000 samples and 96000 bytes a second, 2
    // bytes a sample frame, 16 bits.
    u32(16), u16(1), u16(1), u32(48000), u32(96000), u16(2), u16(16);
    for (char c : std::string("data")) wave.push_back(static_cast<uint8_t>(c));
    u32(samples * 2);
    for (uint32_t i = 0; i < samples; ++i)
        u16(i < samples / 2 ? 0 : 16384);
    std::vector<lip::Key> keys;
    uint32_t length = 0;
    std::string error;
    ASSERT_TRUE(lip::KeysFromWave(wave, 0.1f, &keys, &length, &error)) << error;
    // 9600 samples at 48000 a second are 200 ms.
    EXPECT_EQ(length, 200u);
    // The loud 0.1 s covers six frames, each with its own key, while the whole silence needs one.
    ASSERT_EQ(keys.size(), 7u);  // silence at 0, then six loud frames
    EXPECT_EQ(keys[0].phoneme, "SLT");
    EXPECT_EQ(keys[1].ms, 100u);
    EXPECT_EQ(keys[1].phoneme, "A");
    // A constant 16384 is half of the 16-bit full scale of 32768, so the value is 50 out of 100.
    EXPECT_EQ(keys[1].value, 50);
    // 30 bytes end inside the format chunk, which runs from byte 20 to 35, so the reader must
    // refuse the file and not read on.
    wave.resize(30);
    EXPECT_FALSE(lip::KeysFromWave(wave, 0.1f, &keys, &length, &error));
}

TEST(LipSync, TheEntryOfThePlaybackTimeAndTheTaskEndsWithItsVoice) {
    RunWithSound([](SceneHost&) {
        Task* manager = advLipsyncManageCreate(nullptr, 6);
        ASSERT_NE(manager, nullptr);
        Task* task = advLipsyncCreate(10001, "aoi");
        ASSERT_NE(task, nullptr);
        AdvLipsyncRecord* record = advLipsyncGetRecord(task);
        ASSERT_NE(record, nullptr);
        EXPECT_STREQ(record->name, "aoi");
        std::string text, error;
        ASSERT_TRUE(lip::WriteKeys({{0, "SLT", 0}, {1000, "A", 5}, {1017, "I", 6}}, 1100, &text,
                                   &error));
        // The text is parsed straight into the task's record, so this test needs no file service.
        ASSERT_TRUE(advLipsyncParse(record, reinterpret_cast<const uint8_t*>(text.data()),
                                    text.size()));
        AdvLipEntry entry{};
        EXPECT_FALSE(advLipsyncGetEntry(record, &entry)) << "no voice yet";
        // A task with no voice set must not take that for a voice that has ended, or it would go
        // before its voice starts.
        SceneHost::Frame();
        EXPECT_EQ(advLipsyncGetRecord(task), record) << "without a voice the task stays";
        mmHandle* voice = advSoundPlayVoice(10001, false, 0.0f, 0);
        ASSERT_NE(voice, nullptr);
        advLipsyncSetVoice(task, voice);
        struct Case {
            uint32_t ms;
            bool served;
            int32_t phoneme;
        } cases[] = {{0, false, 0}, {949, true, kAdvLipSilence}, {950, true, kAdvLipA},
                     {967, true, kAdvLipI}, {1100, false, 0}};
        for (const Case& c : cases) {
            gPlayers->time[voice->soundPlayer] = c.ms;
            // Cleared for each case, so a phoneme of 0 proves that an unserved query left the
            // entry alone.
            entry = AdvLipEntry{};
            EXPECT_EQ(advLipsyncGetEntry(record, &entry), c.served) << c.ms;
            EXPECT_EQ(entry.phoneme, c.phoneme) << c.ms;
        }
        EXPECT_EQ(advLipsyncFind(10001), record);
        SceneHost::Frame();
        EXPECT_NE(advLipsyncFind(10001), nullptr) << "stays while its voice plays";
        EndSound(voice);
        // The first frame lets the task see that its voice has stopped, and the second leaves room
        // for its removal.
        SceneHost::Frame();
        SceneHost::Frame();
        EXPECT_EQ(advLipsyncFind(10001), nullptr) << "gone once its voice ended";
        KillTask(manager);
        // The manager's work pointer is checked only after another frame has run since the kill.
        SceneHost::Frame();
        EXPECT_EQ(advLipsyncManageGetWork(), nullptr);
    });
}

TEST(LipSync, ThePreScanPlaysEachVoiceOnceAfterOneStopAndFollowsTheLipSyncOnes) {
    RunWithSound([](SceneHost&) {
        // Answers for each speaker alike: voices are enabled and the volume is 100. Other queries
        // get 0.
        advDataMainGetData()->host.gameQuery = [](uint32_t code, AdvRequestBlock*,
                                                  void* answer) -> uint32_t {
            if (code == kAdvQueryVoiceVolume) *static_cast<int32_t*>(answer) = 100;
            return code == kAdvQueryVoiceEnabled || code == kAdvQueryVoiceVolume ? 1 : 0;
        };
        ASSERT_NE(advLipsyncManageCreate(nullptr, 6), nullptr);
        // A voice from before the page, there to show that the scan stops what was playing.
        mmHandle* old = advSoundPlayVoice(9, false, 0.0f, 0);
        ASSERT_NE(old, nullptr);
        Batch* page = advDataBatchCreateData();
        // Adds a message item to the page. The second parameter is the voice, the third asks for
        // lip-sync when it is 1, and the text is the name the lip-sync record takes.
        auto add = [&](std::vector<int32_t> params, const char* text) {
            Batch_item* item = advDataBatchCreateItemData(page, nullptr);
            advDataBatchSetItemCode(item, kBatchMessage);
            for (size_t i = 0; i < params.size(); ++i)
                advDataBatchSetItemParam(item, static_cast<uint32_t>(i), params[i]);
            advDataBatchSetItemText(item, 0, text, 0);
        };
        add({4, 10001, 1, 3}, "aoi");
        add({4, 10002, 0, 5}, "ren");
        advDataBatchPreScanVoices(page);
        EXPECT_FALSE(mmHandleIsPlaying(old)) << "the old voice stopped first";
        // Counts the slots of the voice bank that really play. Stopping before each voice instead
        // of once would leave 1 here.
        int32_t voices = 0;
        for (uint32_t s = 0; s < 3; ++s)
            voices += mmHandleIsPlaying(Channel(kAdvSoundBankVoice, s).handle);
        EXPECT_EQ(voices, 2) << "the second voice did not stop the first";
        AdvLipsyncRecord* lips = advLipsyncFind(10001);
        ASSERT_NE(lips, nullptr);
        EXPECT_STREQ(lips->name, "aoi");
        // The scan also ties the voice it started to the new record, without which the lips would
        // have no playback time to follow.
        EXPECT_NE(lips->voice, nullptr);
        EXPECT_EQ(advLipsyncFind(10002), nullptr) << "no lip-sync asked";
        // The same page scanned again: the first pass marked its items, so they are passed over.
        advDataBatchPreScanVoices(page);
        voices = 0;
        for (uint32_t s = 0; s < 3; ++s)
            voices += mmHandleIsPlaying(Channel(kAdvSoundBankVoice, s).handle);
        EXPECT_EQ(voices, 2) << "marked items are not played again";
        advDataBatchFreeAll();
    });
}

// A lip file loaded through the file service, its task killed while the load is in
// flight: the completion finds no record and the service keeps its own buffer (the
// sanitizers see any write into the freed work).
TEST(LipSync, ALoadAbortedInFlightLeavesTheBufferToTheService) {
    const testchild::Result run = testchild::Run([] {
        testpack::TempFolder folder;
        std::string text, error;
        // One key held for 500 ms gives 30 entries at 60 frames a second, the number the parent
        // looks for.
        lip::WriteKeys({{0, "A", 9}}, 500, &text, &error);
        // Two files with the same content, one loaded to its end and one for the abort, so the
        // second request is a load of its own.
        testpack::WritePack(folder / "SOUND",
                            {{"lipsync/010001.lip", std::vector<uint8_t>(text.begin(), text.end())},
                             {"lipsync/010002.lip", std::vector<uint8_t>(text.begin(), text.end())}});
        SceneHost* host = SceneHost::Start();  // the engine heaps first
        if (!host) return std::string("no scene host");
        InitializeProcessLocks();
        // With a manual worker, loads move on only when the test steps them, so a load can be held
        // in flight for as long as needed.
        LkFsSetManualWorker(true);
        const FsoThreadParam param = {{172, 0, 155, 0}};
        if (!InitThreadFactory() || !fsoInit(&param, 0)) return std::string("no file service");
        if (!fsoEntryArchive(4, (folder / "SOUND.cpk").c_str(), 0, 0, 0))
            return std::string("no archive");
        // The voice id is padded to six digits, so 10001 finds lipsync/010001.lip in the pack.
        host->SetPathFormat(kAdvPathLipsync, 4, "/lipsync/%06d.lip");
        advLipsyncManageCreate(nullptr, 6);
        std::string out;
        // Loaded to its end: the entries are there.
        Task* whole = advLipsyncCreate(10001, "aoi");
        // Each LoadFrame moves the service on. Five are enough for the read, the completion and
        // the parsing.
        for (int i = 0; i < 5; ++i)
            testfso::LoadFrame();
        out += "whole " + std::to_string(advLipsyncGetRecord(whole)->entryCount) + "\n";
        // Queued, started, then its task killed before the completion.
        Task* aborted = advLipsyncCreate(10002, "aoi");
        // Only the service's update runs, with no worker step, so the request is issued but cannot
        // complete yet.
        fsoUpdate();
        out += std::string("in flight ") +
               (advLipsyncGetRecord(aborted)->read.request != 0 ? "yes" : "no") + "\n";
        // The record goes away with its task while the service still has the request, so the
        // completion must not write through an old pointer to it.
        KillTask(aborted);
        SceneHost::Frame();
        // These frames let the aborted load come to its end. It must finish or be dropped, and not
        // stay pending for good.
        for (int i = 0; i < 5; ++i)
            testfso::LoadFrame();
        out += std::string("pending ") + (fsoIsAnyLoadPending() ? "yes" : "no") + "\n";
        // The remaining tasks go first and get a frame to be removed, and only then is the file
        // service stopped under them.
        advLipsyncKillAll();
        SceneHost::Frame();
        testfso::StopFileService();
        return out;
    });
    // The child's findings come back as text lines, since expectations made in the child would not
    // count in this process.
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("whole 30\n"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("in flight yes\n"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("pending no\n"), std::string::npos) << run.output;
}

}  // namespace
