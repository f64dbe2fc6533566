/*
 * Builds a description of animations, tracks, keys, events and resources into file bytes, lists
 * those bytes as text, and builds the listing again to get the same bytes. The bytes are also
 * walked with the game's own readers, from animation to track to key to event, so that the writer
 * cannot agree only with its own lister. The remaining tests feed in broken descriptions and junk
 * bytes, which have to end in lrd::Error.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SystemLayer/highend/zel/LrdFile.h"
#include "lrd/LrdWriter.h"

namespace {

// Every record kind: both kinds of track, every event type with a handler, the stop type,
// and resources with and without their extension kept.
const char* const kDescription = R"(# a balloon that pops in, wobbles and plays a sound
design 1920 1080
animation root kind 3 flags 0x1
track 0
key 0 0.5 0.5
animation balloon kind 1 flags 0x9 priority 3 layer 1   # ends at its last key
track 2
key 0 0.5 0.5 1
key 8 1.25 1.25 1 curve
key 12 1 1 1 step flags 0x100
track 0
key 0
key 20 120 60 0
track 8
key 0 event 1 params 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 1 0x9
key 1 event 3 params 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 2 0
key 2 event 5 params 0x40 2 2 10 5 1.5 1.5 1 0 0 0 0 0
key 3 event 5 size 64 params 0x41 1 0 10 5 1.5 -2 1 0 0 0 0.25 0 0 2 2
key 4 event 6 params 1 2 4
key 5 event 7 params 7 1 0 0 0 0.1 0 0 0.2 30
key 6 event 8 params 7 0 0 1 0 0 0 0 0 20
key 7 event 9 params 0 1 999
key 8 event 10 params 0x6 3 0.8 0 0 0 0 0 1
key 9 event 11 params 1 2 8 0 0 0 0 1 0 0 0 0 0 0 1 0
key 10 event 13 params 0x13 0.2 0.3 0 20 4 4 0 1 0.5
key 11 event 14 params 0 0 3 1 1
key 12 event 2 params 5 1 0 3 2
key 13 event 12
key 30 event 64
resource balloon_layout file layout/Balloon.tib keep 1 kind 5
resource pop file sound\blood.acb kind 3
)";

// The round trip compares bytes, not text, because the listing writes values in its own form: 1920
// comes back as 1920.0, the parameter 0x41 as 65, and a key without values as three zeros. Tracks
// come back in number order, so track 0 is listed before track 2 although the description gives
// them the other way round.
TEST(LrdTool, ADescriptionListsBackAsTheSameFile) {
    const std::vector<uint8_t> bytes = lrd::Build(lrd::Parse(kDescription));
    const std::string listed = lrd::List(bytes.data(), bytes.size());
    EXPECT_EQ(lrd::Build(lrd::Parse(listed)), bytes);
    for (const char* line : {
             "design 1920.0 1080.0\n",
             "animation balloon kind 1 flags 0x9 priority 3 layer 1\n",
             "track 0\nkey 0 0.0 0.0 0.0\nkey 20 120.0 60.0 0.0\ntrack 2\n",
             "key 8 1.25 1.25 1.0 curve\n",
             "key 12 1.0 1.0 1.0 step flags 0x100\n",
             "key 3 0.0 0.0 0.0 event 5 params 65 1 0 10 5 1.5 -2.0 1.0 0.0 0.0 0.0 0.25 0.0 0 2 2\n",
             "key 8 0.0 0.0 0.0 event 10 params 6 3 0.8 0 0 0 0 0 1\n",
             "key 13 0.0 0.0 0.0 event 12\n",
             "key 30 0.0 0.0 0.0 event 64\n",
             "resource pop file sound\\blood.acb keep 0 kind 3\n",
         })
        EXPECT_NE(listed.find(line), std::string::npos) << line << "\nin:\n" << listed;

    // The game's readers see the same records.
    const LrdImage image{bytes.data(), bytes.size()};
    // Animations are numbered in the order of the description: root is 0 and balloon is 1.
    LrdAnimation balloon;
    ASSERT_TRUE(LrdReadAnimation(image, 1, &balloon));
    // Starts at the head of the event track and follows its keys; each key leads to its event
    // through eventOffset.
    LrdKeyWalk walk(image, balloon.trackHeads[kLrdTrackEvents]);
    std::vector<uint32_t> types;
    for (LrdKey key; walk.Next(&key);) {
        LrdEvent event;
        ASSERT_TRUE(LrdReadEvent(image, key.eventOffset, &event)) << key.frame;
        types.push_back(event.type);
        // Two events have type 5, at frames 2 and 3, so the frame picks the first. Counted from 0,
        // its parameter 5 is the 1.5 after 0x40 2 2 10 5.
        if (event.type == 5 && key.frame == 2) {
            EXPECT_FLOAT_EQ(LrdEventFloat(event, 5), 1.5f);
        }
    }
    // The types come in frame order, which is why 2 stands after 14: its key is at frame 12.
    EXPECT_EQ(types, (std::vector<uint32_t>{1, 3, 5, 5, 6, 7, 8, 9, 10, 11, 13, 14, 2, 12, 64}));
}

TEST(LrdTool, BadDescriptionsNameTheirLine) {
    struct Case {
        const char* text;
        const char* message;
    };
    // These fail in Parse alone, and the whole message is compared. In the last case the key takes
    // 1, 2 and 3 as its values, so the 4 is read as the name of a field.
    const Case cases[] = {
        {"design 1 1\nwobble 3\n", "line 2: unknown record: wobble"},
        {"key 0\n", "line 1: a key outside a track"},
        {"animation a\ntrack 1\nkey x\n", "line 3: bad frame: x"},
        {"animation a\ntrack 1\nkey 0 event 2 params 1 2.5\n", "line 3: bad parameter: 2.5"},
        {"animation a kind 1 colour 3\n", "line 1: unknown animation field: colour"},
        {"resource r kind 3\n", "line 1: resource without a file name"},
        {"animation a\ntrack 1\nkey 0 1 2 3 4\n", "line 3: unknown key field: 4"},
    };
    for (const Case& c : cases) {
        try {
            lrd::Parse(c.text);
            // Reached only when Parse did not throw; without it an accepted description would pass
            // the test unnoticed.
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const lrd::Error& error) {
            EXPECT_STREQ(error.what(), c.message);
        }
    }
    // Here either Parse or Build may throw: a track number of 32, the same track twice in one
    // animation, an event 2 without parameters, a key of track 8 without an event, and an overlong
    // name.
    const char* const unbuildable[] = {
        "animation a\ntrack 32\nkey 0\n",
        "animation a\ntrack 1\nkey 0\ntrack 1\nkey 1\n",
        "animation a\ntrack 1\nkey 0 event 2\n",
        "animation a\ntrack 8\nkey 0\n",
        "animation a0123456789012345678901234567890123456789012345678901234567890123\n",
    };
    for (const char* text : unbuildable)
        EXPECT_THROW(lrd::Build(lrd::Parse(text)), lrd::Error) << text;
    const std::vector<uint8_t> junk = {'L', 'R', 'X'};
    EXPECT_THROW(lrd::List(junk.data(), junk.size()), lrd::Error);
}

}  // namespace
