// The multimedia manager over a recording fake of the cue-sheet players, whose
// statuses the tests script frame by frame. Each scenario runs in a forked child
// (the manager is made once per process).
#include "SystemLayer/highend/zel/multimedia/Multimedia.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "DeviceLayer/LkFs.h"
#include "DeviceLayer/ProcessLocks.h"
#include "DeviceLayer/ThreadFactory.h"
#include "SystemLayer/highend/loader/FileService.h"
#include "support/ChildProcess.h"
#include "support/PackFixtures.h"
#include "support/TestHeap.h"

namespace {

// Appends the failed condition to a local string that must be named failures, then carries on, so
// one run reports several failures. The string goes back as the child's output, because a gtest
// failure raised in the forked child would stay in the child's copy of gtest.
#define CHILD_CHECK(cond)                                                                          \
    do {                                                                                           \
        if (!(cond)) failures += std::string(#cond) + " (line " + std::to_string(__LINE__) + ")\n"; \
    } while (0)

// The fake players: statuses by player, and every call in order.
struct Fake {
    AtomExPlayerRecord players[kAtomExPlayerCount] = {};
    // Counts the players handed out. It doesn't go down on release, so a player's number in the
    // call log is its place in creation order.
    int32_t created = 0;
    // Reading a player that has no entry inserts one with value 0, since the status callback uses
    // operator[].
    std::map<const AtomExPlayerRecord*, int32_t> status;
    std::vector<std::string> calls;
    // Gives the player's index by pointer subtraction, so p must point into players.
    std::string Name(const AtomExPlayerRecord* p) const { return std::to_string(p - players); }
};
// The callbacks below are plain function pointers and can't capture, so they reach the fake
// through this pointer. It must be set before the manager calls any of them.
Fake* gFake = nullptr;

// Initialised by position: each lambda must stay in the place of the interface member it stands
// for, as several share a signature and a swap would still compile.
const MmSoundInterface kFake = {
    [](const void*, void*, int32_t) -> AtomExPlayerRecord* {
        return gFake->created < kAtomExPlayerCount ? &gFake->players[gFake->created++] : nullptr;
    },
    [](const void*, int32_t, const void*, const char*, void*, int32_t) {
        // Ignores the image, so any bytes pass as a cue sheet. The handle is owned by the caller
        // and freed by the next callback.
        return new AtomExAcbHandle{0, {}};
    },
    [](AtomExAcbHandle* acb) { delete acb; },
    [](AtomExPlayerRecord* p, AtomExAcbHandle*, int32_t cue) {
        gFake->calls.push_back("cue " + gFake->Name(p) + " " + std::to_string(cue));
    },
    [](AtomExPlayerRecord* p, AtomExAcbHandle*, int32_t cue, int32_t) {
        // Logs the same text as the callback above and drops the last argument, so a test can't
        // tell from the log which of the two was used.
        gFake->calls.push_back("cue " + gFake->Name(p) + " " + std::to_string(cue));
    },
    [](AtomExPlayerRecord* p, const void*, const char* path) {
        gFake->calls.push_back("file " + gFake->Name(p) + " " + path);
    },
    [](AtomExPlayerRecord* p) {
        gFake->calls.push_back("start " + gFake->Name(p));
        // A started player is left preparing, not playing. It takes a later Frames call to move it
        // on, which is why the tests run a frame before they expect a playing handle.
        gFake->status[p] = kAtomExStatusPrep;
        return 0;
    },
    [](AtomExPlayerRecord* p) {
        gFake->calls.push_back("stop " + gFake->Name(p));
        gFake->status[p] = kAtomExStatusStop;
    },
    [](AtomExPlayerRecord* p) {
        gFake->calls.push_back("release " + gFake->Name(p));
        // Release also makes the player read as stopped, so the next update finds it idle without
        // the test scripting a status.
        gFake->status[p] = kAtomExStatusStop;
    },
    [](AtomExPlayerRecord*, int32_t) {},
    [](AtomExPlayerRecord* p) { return gFake->status[p]; },
    [](AtomExPlayerRecord*) { return uint32_t{0}; },
    [](AtomExPlayerRecord*) {},
    [] {},
    [] {},
};

// Runs body in a child with a manager over the fake, two test heaps and one
// cue sheet in instance 1.
void RunWithManager(const std::function<std::string(Fake&)>& body) {
    const testchild::Result result = testchild::Run([&] {
        // Static, so the heaps and the fake stay valid until the child exits, however long the
        // manager keeps their addresses.
        static TestHeap heapA(kAmasKindHandles, 8 << 20, 256), heapB(kAmasKindHandles, 8 << 20, 256);
        static Fake fake;
        gFake = &fake;
        // Installed before mmInitialize, so the manager is already on the fake while it
        // initialises.
        mmSetSoundInterface(&kFake);
        MmHeapPair heaps = {&heapA.heap, &heapB.heap};
        if (!mmInitialize(&heaps, nullptr)) return std::string("mmInitialize failed");
        // The array stays in scope while body runs, so instance 1 may refer to it for the whole
        // scenario.
        const char image[] = "cue sheet";
        if (!mmInstMemoryACB(1, image, sizeof image, nullptr, nullptr)) return std::string("no instance");
        return body(fake);
    });
    // The exit code catches a child that crashed; the output carries the failed checks, and
    // comparing it with an empty string prints them.
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.output, "");
}

// Frames of the update at fps with every started player reporting status.
void Frames(Fake& fake, int count, float fps = 60.0f, int32_t status = kAtomExStatusPlaying) {
    for (int i = 0; i < count; ++i) {
        // Statuses change before the update, so the manager sees them in the same frame. Stopped
        // players are skipped, or a finished sound would come back to life. A player started
        // inside the update stays preparing until the next round.
        for (auto& entry : fake.status)
            if (entry.second != kAtomExStatusStop) entry.second = status;
        mmUpdateSound(fps);
    }
}

// The tolerance is far below one fade step (1/48, about 0.0208), so a fade that is one frame early
// or late still fails.
bool Near(float a, float b) {
    return std::fabs(a - b) < 1e-4f;
}

TEST(MultimediaTest, VolumeSettersClampAndScale) {
    RunWithManager([](Fake&) {
        std::string failures;
        // Inputs are clamped to 0..1 first. The duck level is one minus the depth: 1.5 clamps to 1
        // and reads 0, -1 clamps to 0 and reads 1. The movie volume is scaled by 0.75, so 2.0
        // reads 0.75 and 0.5 reads 0.375.
        const struct {
            void (*set)(float);
            float (*get)();
            float in, out;
        } cases[] = {{mmSetBGMDuckDepth, mmGetDuckLevel, 1.5f, 0.0f},
                     {mmSetBGMDuckDepth, mmGetDuckLevel, -1.0f, 1.0f},
                     {mmSetMOVIEVolume, mmGetMOVIEVolume, 2.0f, 0.75f},
                     {mmSetMOVIEVolume, mmGetMOVIEVolume, 0.5f, 0.375f},
                     {mmSetSEVolume, mmGetSEVolume, -0.5f, 0.0f},
                     {mmSetSEVolume, mmGetSystemSEVolume, -0.5f, 0.0f},
                     {mmSetBGMVolume, mmGetBGMVolume, 0.25f, 0.25f}};
        for (const auto& c : cases) {
            c.set(c.in);
            if (!Near(c.get(), c.out)) failures += "set " + std::to_string(c.in) + "\n";
        }
        return failures;
    });
}

TEST(MultimediaTest, FadesLastTheFadeTimeAtAnyFrameRate) {
    for (float fps : {60.0f, 30.0f, 0.0f}) {
        SCOPED_TRACE(fps);
        RunWithManager([fps](Fake& fake) {
            std::string failures;
            mmHandle* h = mmPlaySE(1, 0, 0, 0);
            Frames(fake, 1, fps);
            CHILD_CHECK(h->state == kMmStatePlaying);
            // A last argument of 1 asks for a fade; 0 would set the volume at once.
            mmHandleSetVolume(h, 0.0f, 1);
            int frames = 0;
            // The bound turns a fade that doesn't end into a wrong count instead of a hang.
            while (h->currentVolume > 0.0f && frames < 1000) {
                Frames(fake, 1, fps);
                ++frames;
            }
            // A full fade lasts 0.8 s: 0.8 x 60 = 48 frames, 0.8 x 30 = 24.
            const int expected = fps == 30.0f ? 24 : 48;  // a rate of 0 counts as 60
            if (frames != expected) failures += "frames " + std::to_string(frames) + "\n";
            return failures;
        });
    }
}

TEST(MultimediaTest, HandleVolumeMovesAtOnceOrByTheFade) {
    RunWithManager([](Fake& fake) {
        std::string failures;
        mmHandle* h = mmPlaySE(1, 0, 0, 0);
        Frames(fake, 1);
        mmHandleSetVolume(h, 0.3f, 0);
        CHILD_CHECK(Near(h->currentVolume, 0.3f) && Near(mmHandleGetVolume(h), 0.3f));
        mmHandleSetVolume(h, 1.0f, 1);
        CHILD_CHECK(Near(h->currentVolume, 0.3f));
        Frames(fake, 1);
        // The step is fixed and doesn't depend on the distance: going from 0.3 to 1.0 still adds
        // 1/48 and gives about 0.3208, where a step scaled to the distance would add 0.7/48.
        CHILD_CHECK(Near(h->currentVolume, 0.3f + 1.0f / 48.0f));
        // Start on a handle that is not held: 0, nothing changes.
        CHILD_CHECK(mmHandleStart(h, 1) == 0 && h->keep == 0 && h->state == kMmStatePlaying);
        CHILD_CHECK(mmHandleStart(nullptr, 1) == -1);
        return failures;
    });
}

// A NaN volume from a script counts as 0 wherever it enters: the start and target of
// a play, a handle's volume, and the global setters; a fade from it still ends.
TEST(MultimediaTest, ANaNVolumeCountsAsSilence) {
    RunWithManager([](Fake& fake) {
        std::string failures;
        mmHandle* effect = mmPlayBGM_Detailed(1, 1, NAN, NAN, 0, 0, 0);
        Frames(fake, 1);
        // A NaN compares unequal to everything, so one that slipped through would fail these exact
        // comparisons.
        CHILD_CHECK(effect->currentVolume == 0.0f && effect->targetVolume == 0.0f);
        CHILD_CHECK(effect->soundPlayer->volume == 0.0f);
        mmHandle* h = mmPlaySE(1, 0, 0, 0);
        Frames(fake, 1);
        mmHandleSetVolume(h, NAN, 0);
        Frames(fake, 1);
        CHILD_CHECK(h->currentVolume == 0.0f && mmHandleGetVolume(h) == 0.0f);
        CHILD_CHECK(h->soundPlayer->volume == 0.0f);
        mmHandleSetVolume(h, 1.0f, 1);
        // Had a NaN stayed in the current volume, adding steps to it would give NaN for ever; 48
        // steps from 0 reach 1.
        Frames(fake, 48);
        CHILD_CHECK(Near(h->currentVolume, 1.0f));
        mmSetSEVolume(NAN);
        CHILD_CHECK(mmGetSEVolume() == 0.0f);
        return failures;
    });
}

TEST(MultimediaTest, MusicDucksUnderAVoiceAndComesBack) {
    RunWithManager([](Fake& fake) {
        std::string failures;
        mmPlayBGM(1, 0, 0);
        mmHandle* voice = mmPlayVOICE(1, 0, 0, 0);
        int down = 0;
        Frames(fake, 1);  // the voice starts: no ducking yet
        while (mmGetDuckFactor() > mmGetDuckLevel() && down < 500) {
            Frames(fake, 1);
            ++down;
        }
        if (down != 24) failures += "down " + std::to_string(down) + "\n";  // 0.4 s at 60 fps
        // Scripts the voice ending by itself, with no stop request to the manager.
        fake.status[voice->soundPlayer] = kAtomExStatusStop;
        int up = 0;
        while (mmGetDuckFactor() < 1.0f && up < 500) {
            mmUpdateSound(60.0f);
            ++up;
        }
        if (up != 76) failures += "up " + std::to_string(up) + "\n";  // 1.25 s at 60 fps, after the frame that sees the voice idle
        return failures;
    });
}

TEST(MultimediaTest, EffectMusicLeavesOtherMusicAloneAndPlainMusicCrossFades) {
    RunWithManager([](Fake& fake) {
        std::string failures;
        // Plain music starts silent and fades in (it counts itself as playing music).
        mmHandle* first = mmPlayBGM(1, 0, 0);
        Frames(fake, 1);
        CHILD_CHECK(Near(first->currentVolume, 0.0f) && first->state == kMmStatePlaying);
        // The frame before this one only got the piece playing at 0, so the whole fade of 48 steps
        // is still to come.
        Frames(fake, 48);
        CHILD_CHECK(Near(first->currentVolume, 1.0f));
        // Effect music starts at its start volume and leaves the other alone.
        mmHandle* effect = mmPlayBGM_Detailed(1, 1, 0.5f, 0.5f, 0, 0, 0);
        Frames(fake, 1);
        CHILD_CHECK(Near(effect->currentVolume, 0.5f) && first->state == kMmStatePlaying);
        CHILD_CHECK(Near(effect->soundPlayer->volume, 0.5f));
        // A second plain piece fades in from 0 while the first fades out.
        mmHandle* second = mmPlayBGM(1, 0, 0);
        // The first frame starts the piece at 0 and the second adds one step, hence 1/48 below.
        Frames(fake, 2);
        CHILD_CHECK(second->state == kMmStatePlaying && Near(second->currentVolume, 1.0f / 48.0f));
        CHILD_CHECK(first->state == kMmStateFadingOut && Near(first->targetVolume, 0.0f));
        // The rule is one-sided: effect music left the plain piece playing, but a new plain piece
        // fades out the effect music too.
        CHILD_CHECK(effect->state == kMmStateFadingOut);
        // More than the 48 steps of a fade, which leaves frames for the old piece to be stopped
        // and released.
        Frames(fake, 60);
        CHILD_CHECK(Near(second->currentVolume, 1.0f));
        CHILD_CHECK(first->active == 0);  // faded out, stopped and released
        return failures;
    });
}

TEST(MultimediaTest, LeadVoicesLowerTheOthersButNeverThemselves) {
    RunWithManager([](Fake& fake) {
        std::string failures;
        mmHandle* plain = mmPlayVOICE(1, 0, 0, 0);
        mmHandle* lead = mmPlayVOICE(1, 1, 1, 0);
        mmHandle* lead2 = mmPlayVOICE(1, 2, 1, 0);
        Frames(fake, 3);
        // Two leads are playing, yet the plain voice is halved once, to 0.5 and not 0.25.
        CHILD_CHECK(Near(plain->soundPlayer->volume, 0.5f));
        CHILD_CHECK(Near(lead->soundPlayer->volume, 1.0f) && Near(lead2->soundPlayer->volume, 1.0f));
        return failures;
    });
}

TEST(MultimediaTest, FileTypesByExtension) {
    char bgm[32];
    std::snprintf(bgm, sizeof bgm, "/bgm/BGM%02d.hca", 1);
    // Extensions match in either case and must match whole, so a long one beginning with hca is
    // type 7, as are an empty or missing one and a dot in a folder name. An mx in the name turns
    // an hca file from type 4 into 5.
    const struct {
        const char* path;
        int32_t type;
    } cases[] = {{bgm, 4},          {"/se/voice_mx.HCA", 5}, {"/se/MX.hca", 5},    {"/se/x.hca", 4},
                 {"/sound/SystemSE.acb", 1}, {"a.AWB", 2},  {"m.usm", 6},      {"noext", 7},
                 {"dot.", 7},       {"a.adx", 3},           {"a.b/c", 7},
                 {"long.hcaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", 7}};
    for (const auto& c : cases) EXPECT_EQ(mmGetFileType(c.path), c.type) << c.path;
    EXPECT_EQ(mmFileTypeClass(1), kMmClassCueSheet);
    EXPECT_EQ(mmFileTypeClass(5), kMmClassRawAudio);
    EXPECT_EQ(mmFileTypeClass(6), kMmClassOther);
}

TEST(MultimediaTest, PathsAreCutOnACharacterBoundary) {
    // The 254 letters leave room for one more byte before the terminator. Only the lead byte of
    // the pair would fit, so the pair is dropped whole.
    std::string text(254, 'a');
    text += "\x83\x41";  // a code-page-932 pair across the 255th byte
    char out[kMmPathSize];
    mmCopyPath(out, sizeof out, text.c_str());
    EXPECT_EQ(std::string(out), std::string(254, 'a'));
    // Here 253 letters leave room for two bytes of a three-byte character, so all three go.
    text = std::string(253, 'a') + "\xE3\x81\x82";  // UTF-8, three bytes
    mmCopyPath(out, sizeof out, text.c_str());
    EXPECT_EQ(std::string(out), std::string(253, 'a'));
}

TEST(MultimediaTest, BusyEffectsYieldOnlyToAHigherPriority) {
    RunWithManager([](Fake& fake) {
        std::string failures;
        // Each effect has its own cue, as a repeated cue would restart its handle and leave others
        // free.
        for (int i = 0; i < kMmSeHandleCount; ++i) mmPlaySE(1, i, 0, 5);
        Frames(fake, 1);
        CHILD_CHECK(mmPlaySE(1, 99, 0, 5) == nullptr);
        mmHandle* taken = mmPlaySE(1, 99, 0, 6);
        CHILD_CHECK(taken == &mmGetSEHandles()[0].head);
        // The same instance and cue again: restarted on its handle, no handle given.
        fake.calls.clear();
        // The match on instance and cue comes before priority: even at priority 9 the call takes
        // no other handle.
        CHILD_CHECK(mmPlaySE(1, 3, 0, 9) == nullptr);
        CHILD_CHECK(fake.calls.size() >= 2 && fake.calls.back() == "start 3");
        // System effects take only free handles or ones below priority 0.
        CHILD_CHECK(!mmGetSystemEffectHandle(1, 0));
        return failures;
    });
}

TEST(MultimediaTest, ABusyVoiceChannelStoresTheRequestAndPlaysItLater) {
    RunWithManager([](Fake& fake) {
        std::string failures;
        mmHandle* first = mmPlayVOICE_DetailedPath(5, "/voice/a.hca", 1, 1, 0, 0, 2, 0, 0);
        Frames(fake, 1);
        fake.calls.clear();
        mmHandle* again = mmPlayVOICE_DetailedPath(5, "/voice/b.hca", 1, 1, 0, 0, 2, 0, 0);
        CHILD_CHECK(again == first);
        CHILD_CHECK(mmGetVOICEHandles()[2].request.pending == 1);
        // The busy player has been released but not started again; the new path waits in the
        // channel's request.
        CHILD_CHECK(fake.calls == std::vector<std::string>{"release " + fake.Name(first->soundPlayer)});
        mmUpdateSound(60.0f);  // the player reads idle: released, and the request replayed
        CHILD_CHECK(fake.calls.back() == "start " + fake.Name(first->soundPlayer));
        CHILD_CHECK(std::string(reinterpret_cast<const char*>(first->source)) == "/voice/b.hca");
        CHILD_CHECK(mmPlayVOICE(1, 6, 0, 0) == nullptr);
        return failures;
    });
}

TEST(MultimediaTest, KeptMusicIsNeverTakenAndVoicesStopOrFadeByChannel) {
    RunWithManager([](Fake& fake) {
        std::string failures;
        for (int i = 0; i < kMmBgmHandleCount; ++i) mmPlayBGM_Detailed(1, 0, 1, 1, 0, 1, 0);  // held
        CHILD_CHECK(mmPlayBGM(1, 0, 0) == nullptr);

        mmPlayVOICE(1, 0, 0, 0);
        mmPlayVOICE(1, 1, 0, 0);
        Frames(fake, 1);
        // The -1 reaches both channels, and they turn to fading out at once, before any frame
        // runs.
        mmStopVOICE(1, -1);
        CHILD_CHECK(mmGetVOICEHandles()[0].head.state == kMmStateFadingOut);
        CHILD_CHECK(mmGetVOICEHandles()[1].head.state == kMmStateFadingOut);
        Frames(fake, 48);
        // Accepts either outcome, since after 48 frames a handle may be silent but not yet
        // released; two more frames settle it.
        CHILD_CHECK(mmGetVOICEHandles()[0].head.active == 0 || mmGetVOICEHandles()[0].head.currentVolume <= 0);
        Frames(fake, 2);
        CHILD_CHECK(mmGetVOICEHandles()[0].head.active == 0 && mmGetVOICEHandles()[1].head.active == 0);
        return failures;
    });
}

TEST(MultimediaTest, InstancesOutOfRangeAreRefused) {
    RunWithManager([](Fake&) {
        std::string failures;
        CHILD_CHECK(!mmInstFile(256, 0, "/sound/SystemSE.acb", 3));
        CHILD_CHECK(!mmReleaseInstance(256));
        CHILD_CHECK(mmReleaseInstance(1) && mmGetSoundInstances()[1].data == 0);
        // Playing from an emptied instance still yields a handle, but one without a source.
        CHILD_CHECK(mmPlaySE(1, 0, 0, 0) != nullptr && !mmGetSEHandles()[0].head.source);
        // Ids are 32-bit and lead back to their handle.
        mmHandle* h = &mmGetSEHandles()[3].head;
        CHILD_CHECK(h->id != 0 && mmHandleFromId(h->id) == h && mmHandleFromId(0) == nullptr);
        return failures;
    });
}

// Sound instances loaded through the file service from an archive on volume 0.
TEST(MultimediaTest, InstanceLoadsFillTheirSlotAndAnAbortedLoadFreesOnlyItsBuffer) {
    // Made in the parent and captured by reference, so the folder outlives the child that reads
    // from it.
    testpack::TempFolder folder;
    testpack::WritePack(folder / "SYSTEM", {{"sound/SystemSE.acb", testpack::Bytes("cue sheet image")},
                                            {"se/tone.hca", testpack::Noise(5000)}});
    RunWithManager([&folder](Fake&) {
        std::string failures;
        InitializeProcessLocks();
        InitThreadFactory();
        // Set before fsoInit, so loads advance only when frames() runs the worker. The steps below
        // rely on this to catch a slot while it is still loading.
        LkFsSetManualWorker(true);
        const FsoThreadParam param = {{172, 0, 155, 0}};
        CHILD_CHECK(fsoInit(&param, 0));
        CHILD_CHECK(fsoEntryArchive(0, (folder / "SYSTEM.cpk").c_str(), 0, 0, 0));
        // Runs the worker until it has nothing left, then lets the service update, five times over
        // for loads that need several rounds. The sound update isn't called, so finished loads
        // reach their slots through the file service alone.
        auto frames = [] {
            for (int frame = 0; frame < 5; ++frame) {
                while (LkFsRunWorkerPass()) {
                }
                fsoUpdate();
            }
        };
        CLibAmasNamed* heap = mmGetHeapB();
        // Taken after the service and archive are set up, so whatever they hold isn't counted as a
        // leak.
        const size_t baseline = heap->GetFreeBytes();
        mmSoundInstance* slots = mmGetSoundInstances();

        CHILD_CHECK(!mmInstFile(2, 0, "/sound/none.acb", 3));  // absent: refused at once
        CHILD_CHECK(mmInstFile(2, 0, "/sound/SystemSE.acb", 3) && slots[2].loadRequest != 0);
        frames();
        CHILD_CHECK(slots[2].loadRequest == 0 && slots[2].fileType == kMmFileAcb);
        CHILD_CHECK(slots[2].acb != nullptr && slots[2].acb->index == 0);

        // A second load of a loading slot aborts the first, whose buffer alone is freed.
        CHILD_CHECK(mmInstFile(3, 0, "/se/tone.hca", 3));
        CHILD_CHECK(mmInstFile(3, 0, "/se/tone.hca", 3));
        frames();
        CHILD_CHECK(slots[3].fileType == kMmFileHca && slots[3].data != 0);
        // At least, not exactly, 5000, as the heap may round a block up.
        CHILD_CHECK(heap->GetBlockSize(slots[3].data) >= 5000);

        // A slot released while its file loads ends empty, its buffer freed.
        CHILD_CHECK(mmInstFile(4, 0, "/se/tone.hca", 3));
        CHILD_CHECK(mmReleaseInstance(4));
        frames();
        CHILD_CHECK(slots[4].data == 0 && slots[4].loadRequest == 0);

        mmReleaseInstance(2);
        mmReleaseInstance(3);
        // Slot 4 is already empty, so equality here also shows that the buffers of the aborted
        // load and of the released slot came back; either one left behind would leave the heap at
        // least 5000 bytes short.
        CHILD_CHECK(heap->GetFreeBytes() == baseline);
        CHILD_CHECK(mmLoadAcfFile(0, "/sound/SystemSE.acb") && !mmLoadAcfFile(0, "/sound/none.acf"));
        // Lets the accepted load finish before the service shuts down. It comes after the heap
        // comparison, so its memory can't disturb that.
        frames();
        fsoShutdown();
        return failures;
    });
}

}  // namespace
