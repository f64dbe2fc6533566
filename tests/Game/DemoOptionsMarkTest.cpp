// The game window's skip choices in each language: with "All" chosen, its cursor mark
// stands between the two values, clear of the first one. The values start 300 apart
// and the mark's cell 96 left of the second, so the first value and the mark's
// arrowhead each keep to their side of a gap of the panel's dark.
#include <gtest/gtest.h>

#include <string>

#include "support/DemoGame.h"
#include "support/DemoScript.h"
#include "support/DemoTitle.h"
#include "support/PackFixtures.h"

#if !defined(VELMORA_DEMO_FOLDER)
#error "VELMORA_DEMO_FOLDER names the demo's working folder"
#endif

namespace {

struct MarkCase {
    const char* language;
    const char* toOptions;  // the title's menu to its options entry
};

// Layout J has the options right of new game, layout E four rows below it.
constexpr MarkCase kCases[] = {
    {"4", "key Right\nwait 5\n"},
    {"0", "key Right\nwait 5\n"},
    {"1", "key Down\nwait 5\nkey Down\nwait 5\nkey Down\nwait 5\nkey Down\nwait 5\n"},
};

TEST(DemoOptionsMarkTest, TheSkipMarkOnAllStandsClearOfTheValueBeforeIt) {
    for (const MarkCase& c : kCases) {
        SCOPED_TRACE(std::string("language ") + c.language);
        // Decide on the skip row edits it; right chooses "All" and the mark, lit while
        // the row is edited, moves to it: its arrowhead from x 1044, the panel's dark
        // from the end of the first value ("Seen" ends at 1034) up to it.
        const std::string text = std::string("language ") + c.language +
                                 "\nclock 16\nboot\ntap-until-title-menu\nwait 10\n" + c.toOptions +
                                 "title-cursor 5\nkey Return\nuntil-window uiOptionTop 300\nwait 20\n"
                                 "key Return\nuntil-window uiOptionGame 300\nwait 20\n"
                                 "key Return\nwait 5\nkey Right\nwait 10\n"
                                 "probe 1050 190 FFC040 24\nprobe 1039 190 0E1628 12\n"
                                 "probe 1039 180 0E1628 12\nquit\n";
        testpack::TempFolder sandbox;
        velmora::test::DemoScript script("options-mark");
        velmora::test::DefineTitleCommands(&script);
        std::string error;
        ASSERT_TRUE(script.Parse(text, &error)) << error;
        const testchild::Result run = testdemo::PlayGame(
            sandbox, VELMORA_DEMO_FOLDER, script, [] { return std::string("played"); },
            testdemo::kDemoGameSeconds);
        EXPECT_EQ(run.exitCode, 0) << run.output;
        EXPECT_EQ(run.output, "status 0 played");
    }
}

}  // namespace
