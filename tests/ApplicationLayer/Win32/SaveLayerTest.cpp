/*
 * Drives the save layer as a player's session would: boots, dialog loads and saves, newest-save
 * loads and refused writes, over in-memory images and stubbed windows. The fixture steps the task
 * manager and window system frame by frame while worker threads do the file work, so the loops
 * that wait for a worker sleep briefly between frames or polls. Results are read from three
 * places: the stub call log (which windows opened), the stored files, and the images the layer
 * fills. The images, the call log, the pad state and the installed services are shared by all
 * tests, so SetUp puts them in a known state and TearDown detaches them. The disk tests at the end
 * use the same frame loop over a real folder.
 */
#include "ApplicationLayer/Win32/SaveLayer.h"

#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "ApplicationLayer/Win32/SaveListDialog.h"
#include "DeviceLayer/HumanInterface/KeyConfig.h"
#include "DeviceLayer/HumanInterface/TouchEmulation.h"
#include "DeviceLayer/MkPad.h"
#include "DeviceLayer/SystemCallback.h"
#include "SystemLayer/highend/zel/TaskManager.h"
#include "SystemLayer/highend/zel/multimedia/Multimedia.h"
#include "SystemLayer/highend/zel/multimedia/UtilMovie.h"
#include "SystemLayer/highend/zel/window/WindowList.h"
#include "platform/steam/SteamApi.h"
#include "support/FakeInputBackend.h"
#include "support/FileServiceFixtures.h"
#include "support/NumberedScreenTexts.h"
#include "support/RecordingGraphicsDevice.h"
#include "support/SaveFixture.h"
#include "support/StorefrontSandbox.h"
#include "support/StubLog.h"
#include "support/TestHeap.h"
#include "support/WindowTestSupport.h"

namespace {

// The game's image sizes and where the configuration block sits in the system image.
constexpr uint32_t kGameSize = 35620;
constexpr uint32_t kSystemSize = 797572;
constexpr size_t kConfigOffset = 52;
constexpr const char* kSettingsFile = "VelmoraMiro.ini";

// Save images as the game installs them: any file of the image's size is taken.
struct TestImages {
    // The vectors are empty until Reset gives them their sizes, so Reset has to run before the
    // layer is handed the image table.
    std::vector<uint8_t> game, system;
    void Reset() {
        game.assign(kGameSize, 0);
        system.assign(kSystemSize, 0);
        // These land in bytes 52 to 55 of the otherwise zeroed system image, so a zero first byte
        // also shows that no planted file was loaded.
        const uint8_t defaults[] = {30, 50, 100, 50};
        std::copy(std::begin(defaults), std::end(defaults), system.begin() + kConfigOffset);
    }
};
TestImages gImages;

// The pointer goes straight into the vector. It stays good because later resets assign the same
// size, which does not reallocate.
uint8_t* Image(std::vector<uint8_t>& image, uint32_t* size) {
    *size = static_cast<uint32_t>(image.size());
    return image.data();
}
// An image of another size is refused before anything is copied, so the old contents stay whole
// and the copy cannot run past the vector.
bool Accept(std::vector<uint8_t>& image, const void* bytes, size_t size) {
    if (size != image.size()) return false;
    std::memcpy(image.data(), bytes, size);
    return true;
}
// The order of the entries is the order of the table's fields: two image getters, two acceptors,
// then three configuration bytes. Those are bytes 52, 53 and 55. Byte 54 has no entry here, which
// is why the second-boot test looks for it in the image itself.
const SlSaveImages kImages = {
    [](uint32_t* size) { return Image(gImages.game, size); },
    [](uint32_t* size) { return Image(gImages.system, size); },
    [](const void* bytes, size_t size) { return Accept(gImages.game, bytes, size); },
    [](const void* bytes, size_t size) { return Accept(gImages.system, bytes, size); },
    []() -> uint32_t { return gImages.system[kConfigOffset]; },
    []() -> uint32_t { return gImages.system[kConfigOffset + 1]; },
    []() -> uint32_t { return gImages.system[kConfigOffset + 3]; },
};

uint8_t* TestSystemImage(uint32_t* size) {
    return Image(gImages.system, size);
}
uint8_t* TestGameImage(uint32_t* size) {
    return Image(gImages.game, size);
}

constexpr const char* kSystemData = "SaveData/CN/systemData_0000.sav";
constexpr const char* kSystemSlot = "SaveData/CN/systemData_0000.savslot";

// What a boot showed: the numbers of the system messages and questions in order.
struct BootTrace {
    // Numbers are taken from the opening calls in the log, so a window that is replaced by a
    // silent service leaves no entry.
    std::vector<int> messages;
    std::vector<std::string> calls;
    int frames = 0;
    // False means the frame bound ran out first. Tests assert this before they trust the rest of
    // the trace.
    bool done = false;
};

// Keeps the frame loop, the boot runner and the dialog player in one place. Tests that start a
// dialog task leave it in the tasks list, so it is killed even when an assertion ends the test
// early.
class SaveLayerTest : public SaveFixture {
protected:
    // Runs once for each suite of the fixture: the heaps are made by the first.
    static void SetUpTestSuite() {
        ASSERT_TRUE(testfso::EngineHeaps());
        ASSERT_EQ(CreateTaskManager(&gTaskSystem), 0);
    }
    static void TearDownTestSuite() { DestroyTaskManager(&gTaskSystem); }

    void SetUp() override {
        SaveFixture::SetUp();
        // The numbered texts make each message appear in the call log as its number, which is what
        // Boot parses.
        ScreenServicesInstall(&testscreens::kNumberedTexts);
        MkPadInitialize();
        velmora::test::WindowsReset();
        // Answer 1 is taken as yes; the question test shows that -1 gives the same outcome as
        // having no question windows.
        testscreens::ConfSetAnswer(1);
        gImages.Reset();
        SlSetSaveImages(&kImages);
        SetFrameRate(60.0f);
        TouchEmulationReset();
        // Emptied before recording starts, so nothing done during set-up counts as shown by a
        // test.
        StubClearCalls();
        StubRecordCalls(true);
    }
    void TearDown() override {
        for (Task* task : tasks)
            KillTask(task);
        // One more frame after the kills lets closing windows be freed while the images and screen
        // services are still installed.
        Frame();
        StubRecordCalls(false);
        SlSetSaveImages(nullptr);
        KeyConfigSetsClear();
        InputDevicesDestroy();
        PadEmulationReset();
        ScreenServicesInstall(nullptr);
        SaveFixture::TearDown();
        // The language outlives a test, and the dialog-save test leaves it at 4.
        SlSetLanguage(1);
    }

    // One frame as the frame loop runs it: the task walk with the window system's
    // passes (which free the windows that finished closing), then the per-frame
    // callbacks.
    static void Frame() {
        wndBroadcastTick();
        RunTasks(&gTaskSystem.manager, nullptr, kTaskMsgStep);
        wndExecAll(60.0f);
        wndDrawAll(60.0f);
        PollSystemCallbacks();
    }

    // Runs the boot task until it is done (or a bound of frames); each(frame) may
    // press buttons before a frame.
    BootTrace Boot(const std::function<void(int)>& each = nullptr) {
        // Starts the log afresh, so a test that boots several times gets a trace of the latest
        // boot alone.
        StubClearCalls();
        Task* task = SlSystemDataLoad(nullptr, 0);
        BootTrace trace;
        // The bound turns a boot that hangs into a failed done check instead of a test that does
        // not return.
        for (; trace.frames < 20000 && SlSystemDataIsBusy(task); ++trace.frames) {
            if (each) each(trace.frames);
            Frame();
            // A press lasts a single frame. Left set, it would be seen again by the next window
            // that opens.
            MkPadGetState(0)->pressed = 0;
            GetTouchEmulation()->pressed[0] = 0;
            // Frames advance the layer's timers without real time passing, so this gives the
            // worker threads a chance to run between them.
            usleep(20);
        }
        trace.done = !SlSystemDataIsBusy(task);
        KillTask(task);  // as the first part does once the boot is done
        Frame();
        for (const std::string& call : StubCalls()) {
            // The space after the function name keeps the shorter confOpenWindowLow from matching
            // the Once variant. For "confOpenWindowLow SYSTEM 70 [OPTION 186|OPTION 187]" the
            // number parse starts after the prefix and stops at the next space, giving 70.
            for (const char* prefix : {"simpleOpenWindow SYSTEM ", "confOpenWindowLowOnce SYSTEM ",
                                       "confOpenWindowLow SYSTEM "}) {
                if (call.rfind(prefix, 0) == 0)
                    trace.messages.push_back(std::atoi(call.c_str() + std::strlen(prefix)));
            }
            trace.calls.push_back(call);
        }
        return trace;
    }
    // The texts of the message windows opened since the stub log was cleared.
    static std::vector<std::string> Messages() {
        // Unlike the boot trace this keeps the text after the function name, such as "SYSTEM 29",
        // and leaves question windows out.
        std::vector<std::string> texts;
        const std::string prefix = "simpleOpenWindow ";
        for (const std::string& call : StubCalls())
            if (call.rfind(prefix, 0) == 0) texts.push_back(call.substr(prefix.size()));
        return texts;
    }
    static bool Has(const BootTrace& trace, const std::string& call) {
        // The whole logged line must match, including the button texts in brackets.
        return std::find(trace.calls.begin(), trace.calls.end(), call) != trace.calls.end();
    }
    // A valid system-data pair whose configuration bytes are these.
    void PlantSystemData(const std::vector<uint8_t>& config) {
        // The fill value marks the planted image: Reset writes zeros, so a first byte of 0x5A
        // afterwards means that this file was loaded.
        std::vector<uint8_t> image(kSystemSize, 0x5A);
        std::copy(config.begin(), config.end(), image.begin() + kConfigOffset);
        SaveSlotSpec system;
        system.prefix = "systemData";
        system.slot = 0;
        Plant(system, image);
    }
    // Runs frames of a game-data task; act(frame) is the player.
    void RunGameTask(Task* task, const std::function<void(int)>& act) {
        // Registered before the first frame, so TearDown kills the task even if it is still busy
        // when the bound runs out.
        tasks.push_back(task);
        for (int frame = 0; frame < 5000 && SlGameDataIsBusy(task); ++frame) {
            if (act) act(frame);
            Frame();
            MkPadGetState(0)->pressed = 0;
            usleep(50);
        }
    }
    // Presses a button on the dialog's list once it shows.
    std::function<void(int)> Choose(int32_t row, uint32_t button) {
        // The flag is shared because the closure captures by value and may be copied into a
        // std::function. Every copy then agrees that the press was already made.
        auto given = std::make_shared<bool>(false);
        return [=](int) {
            WindowRecord* list = velmora::test::FindWindow("SaveList");
            if (*given || list == nullptr) return;
            // The cursor is placed before the press, since the frame that follows acts on both.
            // Rows count from 0 and slots from 1, so row 3 is slot 4.
            wndSetCursorItem(list, row);
            MkPadGetState(0)->pressed = button;
            *given = true;
        };
    }

    // The frame rate the device measured, which every timer of the layer follows.
    void SetFrameRate(float rate) {
        device.rate = rate;
        // The delta is counted in sixtieths of a second: 60 frames a second gives 1, 30 gives 2,
        // and 0.25 gives 240, or four seconds in each frame.
        device.delta = 60.0f / rate;
    }

    // Tasks to kill in TearDown. Tasks that Boot starts are killed there and do not appear here.
    std::vector<Task*> tasks;
    velmora::test::RecordingGraphicsDevice device;
};

TEST_F(SaveLayerTest, AFirstRunAsksItsQuestionsAndWritesTheSystemData) {
    const BootTrace trace = Boot();
    ASSERT_TRUE(trace.done);
    // With no system data to load, 26 comes where a successful load shows 25, and the questions 69
    // and 70 fall between 35 and 36.
    EXPECT_EQ(trace.messages, (std::vector<int>{24, 26, 35, 69, 70, 36, 28}));
    EXPECT_TRUE(Has(trace, "confOpenWindowLow SYSTEM 70 [OPTION 186|OPTION 187]"));
    EXPECT_EQ(SlotVerify("systemData", 0, nullptr), kSlotValid);
    EXPECT_EQ(File(kSystemData).size(), kSystemSize);
}

TEST_F(SaveLayerTest, TheQuestionsAnswersReachTheKeyConfigurationAndMovieResolution) {
    FakeInputBackend devices;
    stmCtrlSetSamplingMode();  // the keyboard and mouse set is active
    // Question windows that cannot be made: each question is taken as answered no.
    ScreenServices noQuestions = testscreens::kNumberedTexts;
    noQuestions.confOpenWindowLow = [](const char*, const ConfParam*, const char*,
                                       const char*) -> WindowRecord* { return nullptr; };
    noQuestions.confOpenWindowLowOnce = [](WindowRecord**, const char*, const ConfParam*) {};
    // Only a yes given through a real window saves the bindings and picks resolution 2. A missing
    // window and an answer of -1 both end with no bindings and resolution 1.
    const struct {
        int32_t answer;
        const ScreenServices* services;
        bool keysSaved;
        uint16_t resolution;
    } cases[] = {{1, &testscreens::kNumberedTexts, true, 2},
                 {1, &noQuestions, false, 1},
                 {-1, &testscreens::kNumberedTexts, false, 1}};
    for (const auto& c : cases) {
        // Without this the second case would find the system data written by the first, take the
        // loading path and ask nothing.
        storage.files.clear();
        ScreenServicesInstall(c.services);
        testscreens::ConfSetAnswer(c.answer);
        const BootTrace trace = Boot();
        ASSERT_TRUE(trace.done) << c.answer;
        if (c.services == &noQuestions) {
            // 69 and 70 are gone because the replaced functions log nothing. The five that remain
            // are opened as plain message windows.
            EXPECT_EQ(trace.messages, (std::vector<int>{24, 26, 35, 36, 28}));
        }
        const std::string settings = File(kSettingsFile);
        EXPECT_EQ(settings.find("Controller") != std::string::npos, c.keysSaved)
            << c.answer;  // the bindings were written
        EXPECT_EQ(UtilMovieGetResolution(), c.resolution) << c.answer;
        EXPECT_NE(settings.find("MovieResolution = " + std::to_string(c.resolution)), std::string::npos)
            << settings;
    }
}

// The multimedia manager the volumes go to, made once for the suite (its sound
// engine finds no banks here and stays silent).
void EnsureMultimediaManager() {
    // Static, because the manager made from these heaps stays in use for the rest of the run. Each
    // is 4 MiB (4 << 20).
    static TestHeap first(kAmasKindHandles, 4 << 20, 256), second(kAmasKindHandles, 4 << 20, 256);
    static const bool made = [] {
        MmHeapPair heaps = {&first.heap, &second.heap};
        return mmInitialize(&heaps, nullptr);
    }();
    // A fatal assertion leaves only this helper, so the calling test records the failure but
    // carries on.
    ASSERT_TRUE(made);
}

TEST_F(SaveLayerTest, ASecondBootLoadsTheSystemDataAndSetsTheVolumes) {
    // Has to come before the boot, which passes the loaded volumes to the manager.
    EnsureMultimediaManager();
    PlantSystemData({11, 22, 33, 44});
    const BootTrace trace = Boot();
    ASSERT_TRUE(trace.done);
    EXPECT_EQ(trace.messages, (std::vector<int>{24, 25, 28}));
    // Music, sound effects and movie from their bytes; voices scale themselves.
    EXPECT_FLOAT_EQ(mmGetBGMVolume(), 0.11f);
    EXPECT_FLOAT_EQ(mmGetSEVolume(), 0.22f);
    EXPECT_FLOAT_EQ(mmGetMOVIEVolume(), 0.44f * 0.75f);  // the manager keeps movies at 3/4
    EXPECT_FLOAT_EQ(mmGetVOICEVolume(), 1.0f);
    uint32_t size = 0;
    const uint8_t* image = TestSystemImage(&size);
    EXPECT_EQ(image[0], 0x5A);
    EXPECT_EQ(image[kConfigOffset + 2], 33);
}

TEST_F(SaveLayerTest, AFailingRequestBeforeTheReadShowsMessage27) {
    bool shown = false, failed = false;
    const BootTrace trace = Boot([&](int) {
        // Once message 24 has closed (the boot is about to read), a request fails.
        const bool open = velmora::test::FindWindow("uiSimpleWnd") != nullptr;
        // Latches once the first window has been seen. Together with the open check it picks the
        // first frame on which that window is gone again, rather than the frames before it
        // appeared.
        shown = shown || open;
        if (failed || !shown || open) return;
        SaveDataParam param = {};
        std::snprintf(param.prefix, sizeof param.prefix, "SaveData");
        param.slot = 9;
        // Nothing is stored in slot 9. The request itself is accepted with 0 and fails while it
        // runs, so the loop waits for it to end before the boot gets its next frame.
        ASSERT_EQ(SaveDataUtilityDirect()->Exist(&param), 0);
        while (SaveDataUtilityDirect()->IsBusy())
            usleep(100);
        failed = true;
    });
    ASSERT_TRUE(trace.done);
    // Guards the index below: a trace with fewer than two messages stops the test here.
    ASSERT_GE(trace.messages.size(), 2u);
    EXPECT_EQ(trace.messages[1], 27);
}

TEST_F(SaveLayerTest, Message28EndsOnDecideOnALeftClickOrAfterFiveSeconds) {
    PlantSystemData({30, 50, 100, 50});
    const BootTrace waited = Boot();
    ASSERT_TRUE(waited.done);
    // 1 s of message 24, 1 s of 25, then 5 s of 28 at 60 frames a second.
    EXPECT_NEAR(waited.frames, 7 * 60, 15);

    const std::function<void(uint32_t, bool)> pressEarly = [&](uint32_t button, bool click) {
        StubClearCalls();
        const BootTrace trace = Boot([&](int frame) {
            // Frame 150 is two and a half seconds in, when 24 and 25 have had their second each
            // and 28 is up. Ending before frame 180 therefore proves that the press closed it,
            // since waiting would take about 420.
            if (frame != 2 * 60 + 30) return;
            MkPadGetState(0)->pressed = button;
            GetTouchEmulation()->pressed[0] = click ? 1 : 0;
        });
        ASSERT_TRUE(trace.done);
        EXPECT_LT(trace.frames, 3 * 60) << button << click;
    };
    pressEarly(MkPadDecideMask, false);
    pressEarly(0x10, false);
    pressEarly(0, true);
}

// The message shows once the write has ended.
TEST_F(SaveLayerTest, TheSavedMessageStaysOneSecond) {
    // Two rates show that the timer follows seconds, not frames: about 61 frames are expected at
    // 60 a second and about 31 at 30.
    for (float rate : {60.0f, 30.0f}) {
        SetFrameRate(rate);
        StubClearCalls();
        Task* task = SlSystemDataSave(nullptr, 0);
        int frames = 0;
        bool shown = false;
        // The save task ends itself, so the loop watches for its state to leave 4, the value it
        // has while alive.
        for (int guard = 0; guard < 100000 && GetTaskState(task) == 4; ++guard) {
            Frame();
            // Counted before the check below, so the frame on which the message first appears is
            // not included.
            if (shown) ++frames;
            if (!shown && !Messages().empty()) {
                EXPECT_FALSE(SaveDataUtilityDirect()->IsBusy()) << "shown before the write ended";
                shown = true;
            }
            // Sleeping matters only while the worker is writing. Once the message is up, frames
            // alone move its timer.
            if (!shown) usleep(20);
        }
        EXPECT_EQ(Messages(), std::vector<std::string>{"SYSTEM 29"});
        EXPECT_NEAR(frames, static_cast<int>(rate) + 1, 2) << rate;
    }
    EXPECT_EQ(SlotVerify("systemData", 0, nullptr), kSlotValid);
}

TEST_F(SaveLayerTest, AWriteThatAlwaysFailsEndsTheBootAfterThreeTries) {
    storage.failWrites = true;
    testing::internal::CaptureStderr();
    const BootTrace trace = Boot();
    // Collected before the assertion that can leave the test. Google Test allows one stderr
    // capture at a time, so one left open would break the next.
    const std::string errors = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(trace.done);
    EXPECT_NE(errors.find("system data could not be written"), std::string::npos);
    // 35 is shown again for each try, so its count is the number of tries.
    EXPECT_EQ(std::count(trace.messages.begin(), trace.messages.end(), 35), 3);
    // The first-run questions are asked once, and the settings they change that
    // cannot be stored are said once.
    EXPECT_EQ(std::count(trace.messages.begin(), trace.messages.end(), 69), 1);
    EXPECT_EQ(std::count(trace.messages.begin(), trace.messages.end(), 70), 1);
    const size_t said = errors.find("VelmoraMiro.ini cannot be written");
    EXPECT_NE(said, std::string::npos) << errors;
    // Searching from one character past the first hit finds a second report if there is one.
    EXPECT_EQ(errors.find("VelmoraMiro.ini cannot be written", said + 1), std::string::npos)
        << errors;
    EXPECT_EQ(trace.messages.back(), 28);
}

// System data that cannot be loaded (damaged, half there, or of another size) is
// kept as a copy as soon as the boot finds it, said after the copy exists; the boot
// then starts anew and nothing of it reaches the image.
TEST_F(SaveLayerTest, SystemDataThatCannotBeLoadedTakesTheFirstRunPathAndIsKept) {
    // Each case damages a freshly planted pair in one way, then expects the same message sequence
    // as a first run.
    const struct {
        const char* what;
        std::function<void()> damage;
    } cases[] = {
        {"a flipped byte", [this] { File(kSystemData)[100] ^= 1; }},
        {"an empty slot file", [this] { File(kSystemSlot).clear(); }},
        {"another size",
         [this] {
             // This pair is well formed in itself. It has 1000 bytes where the image needs 797572,
             // so only the size can rule it out.
             SaveSlotSpec system;
             system.prefix = "systemData";
             Plant(system, std::vector<uint8_t>(1000, 0x5A));
         }},
    };
    for (const auto& c : cases) {
        storage.files.clear();
        gImages.Reset();
        PlantSystemData({1, 2, 3, 4});
        c.damage();
        // Taken before the boot, which writes new system data to the same path. The kept copy is
        // later compared with these bytes.
        const std::string damaged = File(kSystemData);
        testing::internal::CaptureStderr();
        const BootTrace trace = Boot();
        const std::string errors = testing::internal::GetCapturedStderr();
        ASSERT_TRUE(trace.done) << c.what;
        EXPECT_EQ(trace.messages, (std::vector<int>{24, 26, 35, 69, 70, 36, 28})) << c.what;
        const size_t kept = errors.find(std::string(kSystemData) + " is damaged (");
        const size_t anew = errors.find("systemData_0000.sav is damaged; starting with new");
        EXPECT_NE(kept, std::string::npos) << errors;
        EXPECT_NE(errors.find("a copy is kept as " + std::string(kSystemData) + ".damaged"),
                  std::string::npos)
            << errors;
        // The second line is not required. When it is there, it must come after the one that names
        // the copy.
        if (anew != std::string::npos) {
            EXPECT_LT(kept, anew) << errors;
        }
        EXPECT_EQ(File(std::string(kSystemData) + ".damaged"), damaged) << c.what;
        EXPECT_EQ(storage.files.count(std::string(kSystemData) + ".damaged.1"), 0u)
            << c.what;  // kept once
        EXPECT_EQ(SlotVerify("systemData", 0, nullptr), kSlotValid) << c.what;
        uint32_t size = 0;
        EXPECT_NE(TestSystemImage(&size)[0], 0x5A) << c.what;  // nothing of it was taken
    }
}

// For a load, 1 means cancelled, 2 failed and 3 loaded. A null task counts as cancelled and not
// busy.
TEST_F(SaveLayerTest, TheDialogLoadAnswersCancelledLoadedOrFailed) {
    SaveSlotSpec slot;
    slot.slot = 4;
    const std::vector<uint8_t> image = SaveTestImage(kGameSize, 9);
    Plant(slot, image);

    Task* cancelled = SlGameDataLoad(nullptr, 2);
    EXPECT_EQ(GetTaskKind(cancelled), 2u);
    EXPECT_EQ(GetTaskPriority(cancelled), 2);
    RunGameTask(cancelled, Choose(0, MkPadCancelMask));
    EXPECT_EQ(SlGameDataGetResult(cancelled), 1);

    Task* loaded = SlGameDataLoad(nullptr, 2);
    RunGameTask(loaded, Choose(3, MkPadDecideMask));
    EXPECT_EQ(SlGameDataGetResult(loaded), 3);
    uint32_t size = 0;
    const uint8_t* game = TestGameImage(&size);
    EXPECT_TRUE(std::equal(image.begin(), image.end(), game));

    Task* failed = SlGameDataLoad(nullptr, 2);
    // Switched on after the task is made but before any frame runs, so it is the load chosen in
    // the dialog that fails.
    SaveDataUtilityFailThreadsForTest(true);
    RunGameTask(failed, Choose(3, MkPadDecideMask));
    EXPECT_EQ(SlGameDataGetResult(failed), 2);
    EXPECT_EQ(SlGameDataGetResult(nullptr), 1);
    EXPECT_FALSE(SlGameDataIsBusy(nullptr));
}

TEST_F(SaveLayerTest, TheDialogSaveAnswersDoneCancelledOrFailedAndKeepsItsTexts) {
    // Language 1 turns each @ of the detail text into a double quote and language 4 leaves it
    // alone. The title keeps its @ in both and gains a trailing space.
    const struct {
        int32_t language;
        const char* detail;
    } cases[] = {{1, "say \"hi\""}, {4, "say @hi@"}};
    for (const auto& c : cases) {
        SlSetLanguage(c.language);
        SaveText text = {};
        std::snprintf(text.title, sizeof text.title, "Chapter@1");
        std::snprintf(text.detail, sizeof text.detail, "say @hi@");
        Task* saved = SlGameDataSave(nullptr, 2, &text);
        RunGameTask(saved, Choose(6, MkPadDecideMask));
        EXPECT_EQ(SlGameDataGetResult(saved), 1) << c.language;
        // The dialog task can be finished while the worker still runs, so the files are verified
        // only after the utility is idle.
        while (SaveDataUtilityDirect()->IsBusy())
            usleep(100);
        SlotRecord record;
        // Row 6 of the list is slot 7.
        ASSERT_EQ(SlotVerify("SaveData", 7, &record), kSlotValid) << c.language;
        EXPECT_STREQ(record.title, "Chapter@1 ");
        EXPECT_STREQ(record.detail, c.detail);
        // Leaves slot 7 empty again, so the second language does not run into the question about a
        // used slot.
        storage.files.clear();
    }
    SlSetLanguage(4);
    SaveText text = {};
    Task* cancelled = SlGameDataSave(nullptr, 2, &text);
    RunGameTask(cancelled, Choose(0, MkPadCancelMask));
    // A save answers 1 both when done and when cancelled, unlike a load, so this value alone does
    // not tell them apart.
    EXPECT_EQ(SlGameDataGetResult(cancelled), 1);

    Task* failed = SlGameDataSave(nullptr, 2, &text);
    SaveDataUtilityFailThreadsForTest(true);
    RunGameTask(failed, Choose(0, MkPadDecideMask));
    EXPECT_EQ(SlGameDataGetResult(failed), 2);
}

TEST_F(SaveLayerTest, ALongTitleIsCutAtACharacterBoundary) {
    SaveText text = {};
    // The stored title is 124 letters, one two-byte character and the added space, 127 bytes in
    // all. Cutting by bytes alone could leave half of the second character at the end.
    std::string title(124, 'a');
    title += "\x82\xa0\x82\xa2";  // two double-byte characters: the second does not fit
    std::snprintf(text.title, sizeof text.title, "%s", title.c_str());
    Task* saved = SlGameDataSave(nullptr, 2, &text);
    RunGameTask(saved, Choose(0, MkPadDecideMask));
    while (SaveDataUtilityDirect()->IsBusy())
        usleep(100);
    SlotRecord record;
    ASSERT_EQ(SlotVerify("SaveData", 1, &record), kSlotValid);
    EXPECT_EQ(std::string(record.title), std::string(124, 'a') + "\x82\xa0 ");
}

TEST_F(SaveLayerTest, KillingTheDialogTaskWaitsForItsWorker) {
    // Atomic because the write hook and the test thread both use them. The worker announces that
    // it has reached the write, then stays there until released.
    std::atomic<bool> writing{false}, release{false};
    storage.beforeWrite = [&](const char*) {
        writing.store(true);
        while (!release.load())
            usleep(200);
    };
    SaveText text = {};
    Task* saved = SlGameDataSave(nullptr, 2, &text);
    // Listed by hand because RunGameTask is not used: this loop has to stop in the middle of the
    // write, not when the task is done.
    tasks.push_back(saved);
    auto choose = Choose(0, MkPadDecideMask);
    for (int frame = 0; frame < 5000 && !writing.load(); ++frame) {
        choose(frame);
        Frame();
        MkPadGetState(0)->pressed = 0;
        usleep(100);
    }
    ASSERT_TRUE(writing.load());
    Task* utilityTask = nullptr;
    for (uint32_t i = 0; i < CountChildTasks(nullptr); ++i) {
        Task* child = GetChildTask(nullptr, i);
        if (std::string(GetTaskName(child)) == "smpSaveDataUtility") utilityTask = child;
    }
    ASSERT_NE(utilityTask, nullptr);
    // Must be started before the kill, which blocks this thread. The 50 ms delay makes it likely
    // that the kill is already waiting when the worker is let go.
    std::thread releaser([&] {
        usleep(50000);
        release.store(true);
    });
    KillTask(utilityTask);  // waits for the worker, which the releaser lets finish
    releaser.join();
    Frame();
    EXPECT_FALSE(smpSaveDataUtilityIsRunning());
    EXPECT_EQ(SlotVerify("SaveData", 1, nullptr), kSlotValid);  // the save was finished
}

TEST_F(SaveLayerTest, TheNewestGameSaveLoadsTheLowerSlotOnATie) {
    // With no saves stored there is nothing to load, and the call says so.
    EXPECT_FALSE(SlLoadNewestGameData());
    SaveSlotSpec a, b, older;
    a.slot = 12;
    b.slot = 5;
    older.slot = 2;
    // Slots 12 and 5 tie on the year, and slot 2 is lower than both but a year older. This
    // separates the tie rule from simply taking the lowest slot. The different image seeds show
    // whose data was loaded.
    a.year = b.year = 2027;
    older.year = 2026;
    Plant(a, SaveTestImage(kGameSize, 1));
    Plant(b, SaveTestImage(kGameSize, 2));
    Plant(older, SaveTestImage(kGameSize, 3));
    ASSERT_TRUE(SlLoadNewestGameData());
    while (SaveDataUtilityDirect()->IsBusy())
        usleep(100);
    EXPECT_EQ(SlNewestGameDataSlot(), 5);
    uint32_t size = 0;
    const uint8_t* newest = SlNewestGameData(&size);
    ASSERT_EQ(size, kGameSize);
    const std::vector<uint8_t> expected = SaveTestImage(kGameSize, 2);
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), newest));
}

// Boots over damaged system data, and newest-save loads over damaged slot sets:
// every boot ends, and an image is only ever filled from a valid pair.
TEST_F(SaveLayerTest, DamagedSystemDataAndSlotSetsNeverReachTheImages) {
    SetFrameRate(0.25f);  // each frame outlasts a message's timer
    testscreens::ConfSetAnswer(-1);
    // A fixed seed gives the same damage on every run, so a failing round number can be
    // reproduced.
    std::mt19937 random(99);
    PlantSystemData({9, 9, 9, 9});
    const std::string goodSlot = File(kSystemSlot);
    const std::string goodData = File(kSystemData);
    for (int round = 0; round < 120; ++round) {
        gImages.Reset();
        storage.files.clear();
        std::string slotFile = goodSlot, dataFile = goodData;
        // Four kinds of damage take turns, 30 rounds each. The remainders make every cut strictly
        // shorter than the original, and the XOR values are not zero, so each round really changes
        // a file.
        switch (round % 4) {
            case 0:
                slotFile.resize(random() % slotFile.size());
                break;
            case 1:
                slotFile[random() % slotFile.size()] ^= static_cast<char>(1 + random() % 255);
                break;
            case 2:
                dataFile.resize(random() % dataFile.size());
                break;
            default:
                dataFile[random() % dataFile.size()] ^= 0x20;
                break;
        }
        File(kSystemSlot) = slotFile;
        File(kSystemData) = dataFile;
        testing::internal::CaptureStderr();
        const BootTrace trace = Boot();
        // Ends the capture and drops the text; the damage reports are not what this test checks.
        testing::internal::GetCapturedStderr();
        ASSERT_TRUE(trace.done) << round;
        uint32_t size = 0;
        const uint8_t* image = TestSystemImage(&size);
        const bool loaded = image[0] == 0x5A;
        // Compares with the header check instead of expecting a refusal each time: if a changed
        // byte does not make the pair invalid, loading it is the right outcome.
        EXPECT_EQ(loaded, SlotHeaderCheck(reinterpret_cast<const uint8_t*>(slotFile.data()),
                                          slotFile.size(), dataFile.data(), dataFile.size(),
                                          nullptr) == SlotCheck::kValid)
            << round;
    }

    for (int round = 0; round < 40; ++round) {
        storage.files.clear();
        // Slot 3 is dated 2023 and slot 8 is dated 2028, so slot 8 would win if it were left
        // intact.
        for (int32_t slot : {3, 8}) {
            SaveSlotSpec spec;
            spec.slot = slot;
            spec.year = static_cast<uint16_t>(2020 + slot);
            Plant(spec, SaveTestImage(kGameSize, static_cast<uint8_t>(slot)));
        }
        // A reference into the stored files, so the flip below changes the file itself. Odd rounds
        // hit the data and even rounds the slot file.
        std::string& victim =
            File(round % 2 ? "SaveData/CN/SaveData_0008.sav" : "SaveData/CN/SaveData_0008.savslot");
        victim[random() % victim.size()] ^= 0x01;
        ASSERT_TRUE(SlLoadNewestGameData()) << round;
        while (SaveDataUtilityDirect()->IsBusy())
            usleep(100);
        EXPECT_EQ(SlNewestGameDataSlot(), 3) << round;  // the damaged newer slot is passed over
    }
}

}  // namespace

namespace {

// Saves the disk refuses, in the storefront stand-in's real cloud folder: a folder
// standing where a save writes its side file first (any user can make one), or a full
// tmpfs under the cloud folder (root only).
class SaveLayerDiskTest : public SaveLayerTest {
protected:
    void SetUp() override {
        SaveLayerTest::SetUp();
        sandbox = std::make_unique<StorefrontSandbox>();
        cloud = sandbox->cloudFolder();
    }
    void TearDown() override {
        SaveLayerTest::TearDown();  // waits for the workers
        // A lazy unmount succeeds even if something still holds a file open there. It comes before
        // the sandbox that provides the folder is released.
        if (mounted) umount2(cloud.c_str(), MNT_DETACH);
        sandbox.reset();
    }
    // Kept out of SetUp because the full-disk test has to mount its file system on the cloud
    // folder before the storefront starts.
    void StartStorage() {
        ASSERT_TRUE(SteamAPI_Init());
        CloudSetRemoteStorage(SteamRemoteStorage());
    }
    std::string Path(const char* name) const { return cloud + "/SaveData/CN/" + name; }
    std::string Bytes(const char* name) const { return StorefrontSandbox::ReadFile(Path(name)); }

    // Runs the system-data save to its end; its result.
    int32_t SaveSystemData() {
        Task* task = SlSystemDataSave(nullptr, 0);
        for (int frame = 0; frame < 5000 && SlSystemDataIsBusy(task); ++frame) {
            Frame();
            usleep(50);
        }
        EXPECT_FALSE(SlSystemDataIsBusy(task));
        // Read before the next frame, in which the task ends itself.
        const int32_t result = SlSystemDataGetResult(task);
        Frame();  // it ends itself
        EXPECT_NE(GetTaskState(task), 4u) << "the task has gone";
        return result;
    }
    // Saves into slot 3 through the dialog (over a used slot, answering yes); the result.
    int32_t SaveSlot3() {
        SaveText text = {};
        std::snprintf(text.title, sizeof text.title, "refused");
        Task* task = SlGameDataSave(nullptr, 2, &text);
        // Row 2 is slot 3. The second save in a test meets a used slot, and the yes answer set in
        // SetUp carries it past the question.
        RunGameTask(task, Choose(2, MkPadDecideMask));
        EXPECT_FALSE(SlGameDataIsBusy(task));
        return SlGameDataGetResult(task);
    }

    // Both saves, first written whole, then again after refuse(): neither says "saved",
    // each shows the failure message once and writes one line on standard error, both go
    // on to their end, and every file keeps its old bytes.
    void ExpectRefusedSavesSaySo(const std::function<void()>& refuse) {
        // These are the data and slot files of both saves; their bytes after the good saves are
        // the reference for the comparison at the end.
        const char* const files[] = {"systemData_0000.sav", "systemData_0000.savslot",
                                     "SaveData_0003.sav", "SaveData_0003.savslot"};
        ASSERT_EQ(SaveSystemData(), kSaveResultOk);
        ASSERT_EQ(SaveSlot3(), 1);
        std::vector<std::string> before;
        for (const char* name : files) {
            before.push_back(Bytes(name));
            ASSERT_FALSE(before.back().empty()) << name;
        }
        refuse();
        // New contents make any partial overwrite show up in the byte comparison. The system image
        // changes from byte 100 on, which leaves the configuration bytes at 52 to 55 as they were.
        std::fill(gImages.system.begin() + 100, gImages.system.end(), 0x33);
        std::fill(gImages.game.begin(), gImages.game.end(), 0x44);

        const std::string failed = SlSaveFailedText();
        for (int which = 0; which < 2; ++which) {
            SCOPED_TRACE(which == 0 ? "the system data" : "slot 3");
            // Cleared on each pass, so the failure message counted for slot 3 is not the one shown
            // for the system data.
            StubClearCalls();
            testing::internal::CaptureStderr();
            if (which == 0) {
                EXPECT_NE(SaveSystemData(), kSaveResultOk);
            } else {
                EXPECT_EQ(SaveSlot3(), 2) << "failed";
            }
            const std::string errors = testing::internal::GetCapturedStderr();
            const std::vector<std::string> shown = Messages();
            EXPECT_EQ(std::count(shown.begin(), shown.end(), failed), 1);
            EXPECT_EQ(std::count(shown.begin(), shown.end(), "SYSTEM 29"), 0);
            // One newline means a single report line, so a retry that reported again would fail
            // here.
            EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
            EXPECT_NE(
                errors.find(which == 0 ? "SaveData/CN/systemData_0000.sav could not be written"
                                       : "SaveData/CN/SaveData_0003.sav could not be written"),
                std::string::npos)
                << errors;
            EXPECT_EQ(velmora::test::FindWindow("SaveList"), nullptr) << "the dialog closed";
        }
        for (size_t i = 0; i < std::size(files); ++i)
            EXPECT_EQ(Bytes(files[i]), before[i]) << files[i] << " keeps its old bytes";
        EXPECT_EQ(SlotVerify("systemData", 0, nullptr), kSlotValid);
        EXPECT_EQ(SlotVerify("SaveData", 3, nullptr), kSlotValid);
    }

    std::unique_ptr<StorefrontSandbox> sandbox;
    std::string cloud;
    // Set only after the mount has worked, so TearDown does not try to unmount when the test was
    // skipped.
    bool mounted = false;
};

TEST_F(SaveLayerDiskTest, AFolderInTheWayOfTheWriteIsReportedAndChangesNoFile) {
    StartStorage();
    ExpectRefusedSavesSaySo([this] {
        // Opening a folder for writing fails, so a folder with the side file's name stops the save
        // at its first step. The folders are made after the good saves, which need those names
        // free.
        for (const char* side : {"systemData_0000.sav.new", "SaveData_0003.sav.new"})
            ASSERT_EQ(mkdir(Path(side).c_str(), 0700), 0) << side;
    });
}

TEST_F(SaveLayerDiskTest, AFullDiskIsReportedAndChangesNoFile) {
    ASSERT_EQ(mkdir(cloud.c_str(), 0700), 0);
    // Mounting needs rights that an ordinary test run lacks, hence the skip. The 2 MiB hold both
    // saves, about 833 KB, with room for another system image, so the space left over has to be
    // filled as well.
    if (mount("tmpfs", cloud.c_str(), "tmpfs", 0, "size=2m,mode=0700") != 0)
        GTEST_SKIP() << "no tmpfs can be mounted here (" << std::strerror(errno) << ")";
    mounted = true;
    StartStorage();
    ExpectRefusedSavesSaySo([this] {
        // Every block the old saves left free is taken.
        std::ofstream filler(cloud + "/filler", std::ios::binary);
        // Whole blocks take up most of the space quickly until a write fails. The second file then
        // goes byte by byte to use up what a 4096-byte write could not.
        const std::string block(4096, 'f');
        while (filler.write(block.data(), block.size()))
            ;
        filler.close();
        std::ofstream rest(cloud + "/filler2", std::ios::binary);
        while (rest.put('f'))
            ;
    });
}

}  // namespace
