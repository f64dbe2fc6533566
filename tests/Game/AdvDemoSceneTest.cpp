// The demo's first scene, the prologue (demo/STORY/script/prologue.s2), compiled the
// way the novel engine compiles it: the start-up script (demo/containers/STORY/system/
// startup/startup.s2) defines the database, then each start label runs in one pass of
// the actor scheduler and the novel process closes the last page. The page chains
// below are the golden fixture that the batch runner, the novel process and the
// start-up replay; the test prints the whole chain when it differs.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "AdvDemoPrologue.h"
#include "AdvSaveTestEngine.h"
#include "Game/AdvDataFlag.h"
#include "Game/AdvDatabase.h"
#include "Game/command/AdvCommand.h"
#include "advscene/AdvSceneRuntime.h"
#include "stcm2/Stcm2Assembler.h"
#include "stcm2/Stcm2Fuzz.h"
#include "support/AdvPageChain.h"
#include "support/ScriptVmHarness.h"

namespace {

class DemoScene : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(AdvSaveTestEngine(), nullptr);
        ASSERT_TRUE(advDbCreate());
        advscene::InstallDatabaseHost();
        RegisterGameCommands(harness_.vm());
        // The start-up script fills the database once per process.
        static const bool defined = [this] {
            const Stcm2Image startup =
                harness_.Load(ReadDemoSource("/demo/containers/STORY/system/startup/startup.s2"));
            return harness_.Spawn(startup, "main") > 0 && harness_.Pass() == 0;
        }();
        ASSERT_TRUE(defined);
        prologue_ = harness_.Load(ReadDemoSource("/demo/STORY/script/prologue.s2"));
    }

    // The chain that the label compiles into in one scheduler pass.
    std::string Compile(const char* label) {
        advDataBatchFreeAll();
        EXPECT_NE(advDataBatchCreateData(), nullptr);
        EXPECT_GT(harness_.Spawn(prologue_, label), 0) << label;
        EXPECT_EQ(harness_.Pass(), 0) << label << " did not end in its first pass";
        advDataBatchFlushPage();
        return AdvPageChainText();
    }

    ScriptVmHarness harness_;
    Stcm2Image prologue_{};
};

// Aoi's morning: the street's movie, the room fades in over the music under the rain
// (created, started, waited for), Aoi enters smiling at full alpha and walks to the
// middle, Mio enters beyond the right edge in front of the window, at full alpha, Aoi speaks
// with her voice (a glossary word in her line), the street is written on the novel
// page as Aoi's face cross-fades to calm; a bell shakes the window, a tint comes over
// the characters behind it, Mio frowns, steps in and asks the question with its two
// choices under her voice; staying in, Aoi smiles again, the room cross-fades to the
// kitchen, the tint fades out and the tea page goes on, then the tea's event picture,
// its erase with a fade, the steam's animated one, its erase with a fade and the end.
constexpr char kMorning[] = R"~(page 0 flags 0x8 ui 0x0
  {17; 1; t0 = "MORNING"}
  {5; 4}
  {5; 6, 0, 960, 780}
  {5; 8, 0, 1600, 260}
  {7; 1, 0, 0, 0, 0, 1000; t0 = "room"}
  {12; 0, 1, 2000}
  {16; 2, 1, -1, 1}
  {16; 4, 1}
  {16; 6, 1}
  "proc_wait()" {2; 60}
  "batch()" {1}
page 1 flags 0xA1 ui 0x0 window 0: 1 texts, 39 bytes
  {8; t0 = "aoi"}
  {9; 0, 0, 0, 200; t0 = "aoi", t1 = "aoi_a001_body.tid"}
  {9; 2, 200; t0 = "aoi", t1 = "smile"}
  {9; 7, 255; t0 = "aoi"}
  {10; 0, 0, 320; t0 = "aoi"}
  {10; 0, 0, 960, 48, 2, 1; t0 = "aoi"}
  {8; t0 = "mio"}
  {9; 1, 2; t0 = "mio"}
  {9; 9, 1; t0 = "mio"}
  {9; 0, 0, 1; t0 = "mio", t1 = "mio_a001_body.tid"}
  {9; 2; t0 = "mio", t1 = "happy"}
  {9; 7, 255; t0 = "mio"}
  {10; 0, 0, 2160; t0 = "mio"}
  {5; 1}
  {6; 2, 0, 1; t0 = "Aoi"}
  {6; 4, 10001, 1, 2; t0 = "aoi"}
  "SetDictionary" {4; 9, 2; t0 = "Night Rain"}
  {6; 1; t0 = "Good morning. The Night Rain stopped."}
  "UiDictionaryPopUp-Open" {14; 7}
  "batch()" {1}
page 2 flags 0x1 ui 0x0 window 0: 1 texts, 16 bytes
  {5}
  {5; 4, 1}
  {9; 2, 500; t0 = "aoi", t1 = "calm"}
  {6; 1; t0 = "Puddles shine."}
  "batch()" {1}
page 3 flags 0xA3 ui 0x2 window 0: 1 texts, 43 bytes
  {5}
  {5; 4}
  {5; 1}
  {12; 4, 1}
  {18; 1, 0, 0, 0, 8, 600}
  {18; 4, 0, 50}
  "screen_mode()" {4; 6, 1, 2, 1000}
  {9; 2, 500; t0 = "mio", t1 = "cross"}
  {10; 0, 0, 1440, 36, 2, 1; t0 = "mio"}
  {6; 2, 0, 1; t0 = "Mio"}
  {6; 4, 40001, 1, 2; t0 = "mio"}
  {6; 1; t0 = "Shall we walk to the station, or stay in?"}
  {13; 1; t0 = "walk"}
  {13; 0, 1, -1; t0 = "Walk to the station", t1 = "station"}
  {13; 0, 0, -1; t0 = "Stay in", t1 = ""}
  "batch()" {1}
page 4 flags 0x9 ui 0x0 window 0: 1 texts, 43 bytes
  "add_flag()" {4; 4, 3, 3, 1}
  {9; 2, 300; t0 = "aoi", t1 = "smile"}
  {7; 1, 0, 0, 0, 1, 1000; t0 = "kitchen"}
  "screen_mode()" {4; 6, 0, 2, 1000}
  {6; 2, 0, 1; t0 = "Aoi"}
  {6; 1; t0 = "Then tea it is. I will put the kettle on."}
  "batch()" {1}
page 5 flags 0x8 ui 0x0
  {7; 1, 1, 0, 0, 2, 500; t0 = "ev100001"}
  "proc_wait()" {2; 90}
  "batch()" {1}
page 6 flags 0x8 ui 0x0
  {7; 2, 1, 500}
  "batch()" {1}
page 7 flags 0x8 ui 0x0
  {7; 1, 1, 1, 0, 3, 1000; t0 = "ev100002"}
  "proc_wait()" {2; 90}
  "batch()" {1}
page 8 flags 0x8 ui 0x0
  {7; 2, 1, 1000}
  {12; 1, 0, 2000}
  "batch()" {1}
page 9 flags 0x8 ui 0x0
  {7; 1, 1, 0, 0, 4, 500; t0 = "ev110000"}
  "proc_wait()" {2; 90}
  "set_flag()" {4; 3, 1, 1, 1}
  "set_flag()" {4; 3, 1, 0, 1}
  "end_script()" {3; 7}
  "batch()" {1}
page 10 flags 0x0 ui 0x0
)~";

// The walk to the station, where the first choice jumps: the room goes dark in six
// growing columns, Aoi and Mio leave, the wind on the platform under her last line, and the end.
constexpr char kStation[] = R"~(page 0 flags 0x10 ui 0x0
  {11; 1, 3}
  {11; 1, 4, 255, 255}
  {11; 1, 5, 160, 540}
  {11; 1, 2, 0, 1}
  {11; 1, 7, 36, 4}
  {11; 1, 1}
  {8; 1; t0 = "aoi"}
  {8; 1; t0 = "mio"}
  "proc_wait()" {2; 36}
  "batch()" {1}
page 1 flags 0x51 ui 0x0 window 0: 1 texts, 43 bytes
  {11; 1, 1, 1}
  {12; 6, 1, 0, 1000, 1}
  {6; 2, 0, 1; t0 = "Aoi"}
  {6; 1; t0 = "The platform is empty. The train is late."}
  "batch()" {1}
page 2 flags 0x0 ui 0x0
  {12; 7, 0, 1000}
  {17; 1; t0 = "station"}
  "proc_unlock" {4; 8, 3; t0 = "station", t1 = ""}
  "set_flag()" {4; 3, 1, 1, 1}
  "set_flag()" {4; 3, 1, 0, 1}
  "end_script()" {3; 7}
  "batch()" {1}
page 3 flags 0x0 ui 0x0
)~";

TEST_F(DemoScene, EachStartCompilesInOneFrameIntoItsGoldenPages) {
    EXPECT_EQ(Compile("start_aoi"), kMorning);
    EXPECT_EQ(advDataFlagWorkGetByName("trust"), 1);
    EXPECT_EQ(Compile("station"), kStation);
    // Ren's start trusts a little first, then plays the same morning; the scene was
    // played to an end before, so its question now gives up after ten seconds.
    std::string ren = kMorning;
    ren.insert(ren.find('\n') + 1, "  \"set_flag()\" {4; 3, 3, 3, 1}\n");
    const std::string stayIn = "{13; 0, 0, -1; t0 = \"Stay in\", t1 = \"\"}\n";
    ren.insert(ren.find(stayIn) + stayIn.size(), "  {13; 2, 0, -1, 10000; t1 = \"\"}\n");
    EXPECT_EQ(Compile("start_ren"), ren);
}

// Damaged copies of the prologue, with every game command registered, end their
// threads without a fault.
TEST_F(DemoScene, DamagedCopiesEndCleanly) {
    const std::vector<uint8_t> image(prologue_.bytes, prologue_.bytes + prologue_.size);
    uint32_t seed = 2024;
    for (int round = 0; round < 400; ++round) {
        std::vector<uint8_t> damaged = image;
        for (int flips = 0; flips < 1 + round % 6; ++flips) {
            seed = seed * 1103515245u + 12345u;
            damaged[(seed >> 8) % damaged.size()] ^= static_cast<uint8_t>(1u << (seed >> 24) % 8);
        }
        if (round % 9 == 0) damaged.resize((seed >> 4) % damaged.size());
        advDataBatchFreeAll();
        advDataBatchCreateData();
        FuzzStcm2VmWith(damaged.data(), damaged.size(), RegisterGameCommands);
        advDataBatchFlushPage();
    }
}

}  // namespace
