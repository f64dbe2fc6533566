/*
 * Builds the demo character's description into an image, has the game's MA_CheckImage accept it,
 * and checks both its listing and the parsed structure. The second test gives the parser broken
 * descriptions and compares its messages, then gives the builder a structure it has to refuse.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "SystemLayer/highend/zel/lib/MA_Lib/MaFile.h"
#include "ma/MaWriter.h"

namespace {

// The demo's character builds from its description into an image the game accepts, with
// the body plate that the drawing compares with its texture free of bones and physics.
TEST(MaTool, TheDemoCharacterBuildsAndIsAccepted) {
    std::ifstream in(std::string(VELMORA_PROJECT_DIR) + "/demo/containers/GAME/ADV/CHARA/1/chara.ma.txt");
    ASSERT_TRUE(in);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const ma::File file = ma::Parse(text);
    const std::vector<uint8_t> bytes = ma::Build(file);
    // Has to hold before the image is listed, so a refused image ends the test here.
    ASSERT_TRUE(MA_CheckImage(bytes.data(), bytes.size()));
    const std::string listed = ma::List(bytes.data(), bytes.size());
    for (const char* line : {"texture chara 256 512\n", "group chara texture chara\n", "motion\n",
                             "bone arm pivot -102.0 -256.0 0.0 parent body swing\n"})
        EXPECT_NE(listed.find(line), std::string::npos) << line;
    ASSERT_EQ(file.groups.size(), 1u);
    // The group count is asserted first because the lines below index into it. The plate has to be
    // the first part of the only group.
    const ma::Part& plate = file.groups[0].parts[0];
    EXPECT_EQ(plate.name, "plate");
    EXPECT_EQ(plate.physicsType, kMaPhysicsNone);
    // Looks at the first bone slot of each vertex, which has to hold the no-bone value.
    for (const ma::Vertex& vertex : plate.vertices) EXPECT_EQ(vertex.bones[0], kMaNoBone);
    EXPECT_EQ(file.bones[0].flags, kMaBoneBreathing);
    EXPECT_EQ(file.mainSet.clips.size(), 2u);  // two animation numbers
}

// A description that cannot be written names its line and what is wrong.
TEST(MaTool, DescriptionErrorsNameTheirLine) {
    struct Case {
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {"texture t 1 1\ngroup g texture u\n", "line 2: no texture named u"},
        {"vertex 0 0\n", "line 1: a statement outside a part"},
        {"texture t 1 1\ngroup g texture t\npart p\nkey 0 0\n", "line 4: a key outside a clip"},
        {"texture t 1 1\ngroup g\n", "line 2: a group without its texture"},
        {"bone b\nclip 0\nshape 0 points 1\n", "line 3: a shape point without its y"},
        {"texture t 1 1\ngroup g texture t\npart p\nregion 0 0\n", "line 4: a region without a grid"},
        {"texture t 1 1\ngroup g texture t\npart p\ngrid 0 1 0 0 1 1\n", "line 4: a grid needs"},
        {"bone b parent c\n", "line 1: no bone named c"},
    };
    for (const Case& c : cases) {
        try {
            ma::Parse(c.text);
            ADD_FAILURE() << c.text;
        } catch (const ma::Error& error) {
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
        }
    }
    // This structure is filled in directly, without Parse, so the refusal of the 256-character
    // texture name has to come from Build.
    ma::File file;
    file.textures.push_back({std::string(256, 'n'), 1, 1});
    EXPECT_THROW(ma::Build(file), ma::Error);
}

}  // namespace
