/*
 * Plays small pictures, built from a text description, and checks how the part physics moves their
 * vertices. In the usual path OnePart makes the text, MaTestPicture turns it into an accepted
 * image, MA_PlayInit makes an instance of it and MA_Update advances that instance. A test then
 * compares the vertex buffer with the positions held in the part state, so a difference between
 * the two is what the physics added. The picture is declared before its instance, so the instance
 * is destroyed while the image still exists. The last test skips the updates and calls the force
 * functions on a hand-filled list.
 */
#include "SystemLayer/highend/zel/lib/MA_Lib/MaPhysics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "MaTestPicture.h"

namespace {

struct InstanceDeleter {
    // A unique_ptr calls its deleter only for a non-null pointer, so a failed MA_PlayInit does not
    // reach MA_Destroy.
    void operator()(MaInstance* instance) const { MA_Destroy(instance); }
};
using Instance = std::unique_ptr<MaInstance, InstanceDeleter>;

// A picture of one part of the given physics statement: a 3 x 2 grid whose first column
// has no influence, with the given extra part words and lines after the grid.
std::string OnePart(const std::string& physics, const std::string& after = "",
                    const std::string& texture = "texture t 128 64") {
    // A grid of 3 x 2 cells has 4 x 3 = 12 vertices, numbered row by row, and scale 100 50
    // stretches it to 100 by 50. Vertex 6 is therefore row 1, column 2, and vertex 11 is the far
    // corner. The physics words stand before the shared ones on the part line, while `after`
    // starts on a line of its own.
    return texture + "\ngroup g texture t\npart p " + physics +
           " amplitude 1 scale 100 50 maxforce 1000\ngrid 3 2 0 0 1 1 depth 0.2\nregion 0 2 cols 0 0 influence 0\n" + after;
}

// Puts force point 0 of the instance.
void PlaceForce(MaInstance* instance, float vx, float vy, float x, float y, float radius) {
    // The position is in the same units as the scaled grid, so (100, 50) is the grid's last
    // corner. The push has no z component.
    instance->forcePoints[0] = MaForcePoint{{vx, vy, 0.0f}, {x, y}, radius};
}

// The index is the physics type number, which the tests rely on when they single out type 0. Keep
// the order when adding an entry.
const char* const kTypes[] = {"physics none",  "physics spring forces", "physics cloth forces",
                              "physics sway forces", "physics jelly forces", "physics groups forces"};

TEST(MaPhysics, TypeNoneShowsExactlyItsPositions) {
    MaTestPicture picture(OnePart("physics none depth 0.5 usedepth"));
    Instance instance(MA_PlayInit(picture.image(), 1));
    ASSERT_NE(instance, nullptr);
    // A radius of 1000 covers the whole 100 x 50 grid, so a type that listened to force points
    // would show it here. The comparisons below are exact, not approximate.
    PlaceForce(instance.get(), 50, 50, 0, 0, 1000);
    for (int i = 0; i < 5; ++i) MA_Update(instance.get());
    const MaPartState* s = MaTestPart(instance.get(), 0);
    for (uint32_t v = 0; v < 12; ++v) {
        const MaBufferVertex& out = MaTestVertex(instance.get(), 0, v);
        EXPECT_EQ(out.x, s->positions[3 * v]);
        EXPECT_EQ(out.y, s->positions[3 * v + 1]);
        EXPECT_EQ(out.z, s->positions[3 * v + 2] * 15.0f);  // 30 x the depth scale
    }
}

// Every type, pushed by a force point and a motion offset: the vertices of influence 0
// stay on their positions, the others move (except under type 0).
TEST(MaPhysics, AVertexOfInfluenceZeroIsNeverMoved) {
    for (int type = 0; type < 6; ++type) {
        MaTestPicture picture(OnePart(kTypes[type], "motion\nchannel position\nframe 1 3 2 0\n"));
        ASSERT_TRUE(picture.accepted()) << type;
        Instance instance(MA_PlayInit(picture.image(), 1));
        ASSERT_NE(instance, nullptr);
        PlaceForce(instance.get(), 20, 10, 50, 25, 1000);
        // Collected over all vertices and all 20 updates, because a swinging vertex may happen to
        // be on its position in a single frame. One difference in x or y is enough.
        bool moved = false;
        for (int i = 0; i < 20; ++i) {
            MA_Update(instance.get());
            const MaPartState* s = MaTestPart(instance.get(), 0);
            for (uint32_t v = 0; v < 12; ++v) {
                const MaBufferVertex& out = MaTestVertex(instance.get(), 0, v);
                // Rows are four vertices long, so this picks vertices 0, 4 and 8: the first
                // column, to which the region line gives influence 0.
                if (v % 4 == 0) {
                    EXPECT_EQ(out.x, s->positions[3 * v]) << kTypes[type] << " vertex " << v;
                    EXPECT_EQ(out.y, s->positions[3 * v + 1]) << kTypes[type] << " vertex " << v;
                } else if (out.x != s->positions[3 * v] || out.y != s->positions[3 * v + 1]) {
                    moved = true;
                }
            }
        }
        // Guards against a vacuous pass: if nothing moved under types 1 to 5, the checks on the
        // first column would prove nothing.
        EXPECT_EQ(moved, type != 0) << kTypes[type];
    }
}

TEST(MaPhysics, ASpringAtRestWithoutForceStaysAtRest) {
    MaTestPicture picture(OnePart("physics spring params 0.5 0.5"));
    Instance instance(MA_PlayInit(picture.image(), 1));
    ASSERT_NE(instance, nullptr);
    for (int i = 0; i < 10; ++i) MA_Update(instance.get());
    // The work memory is untyped, and reading it as MaSpringWork is right only because this part
    // was made with spring physics. The cloth and sway tests depend on their part's type in the
    // same way.
    const MaSpringWork& work = *reinterpret_cast<const MaSpringWork*>(MaTestPart(instance.get(), 0)->physicsWork);
    for (float d : work.displacement) EXPECT_EQ(d, 0.0f);
    const MaPartState* s = MaTestPart(instance.get(), 0);
    for (uint32_t v = 0; v < 12; ++v) EXPECT_EQ(MaTestVertex(instance.get(), 0, v).x, s->positions[3 * v]);
}

// Points on their positions and links at their rest lengths: only gravity (and in three
// dimensions the lift) moves the cloth, so x never changes.
TEST(MaPhysics, ClothOnItsRestLengthsMovesOnlyByForceAndGravity) {
    // The empty string gives the flat cloth, " 3d" the one with depth; both run through the same
    // checks up to the one on z.
    for (const char* depth : {"", " 3d"}) {
        MaTestPicture picture(OnePart(std::string("physics cloth params 0 0.5 0.5 0 0 0") + depth,
                                      "link 1 2\nlink 2 3\nlink 5 6\nlink 1 5\nlink 2 6\n"));
        ASSERT_TRUE(picture.accepted());
        Instance instance(MA_PlayInit(picture.image(), 1));
        ASSERT_NE(instance, nullptr);
        const MaPartState* s = MaTestPart(instance.get(), 0);
        // Points into the part's own work memory, so the z values read after the loop are those of
        // the last update without fetching the pointer again.
        const MaClothPoint* points = reinterpret_cast<const MaClothPoint*>(s->vertexWork);
        float lastY = s->positions[3 * 6 + 1];
        for (int i = 0; i < 4; ++i) {
            MA_Update(instance.get());
            for (uint32_t v = 0; v < 12; ++v) EXPECT_EQ(MaTestVertex(instance.get(), 0, v).x, s->positions[3 * v]);
            const float y = MaTestVertex(instance.get(), 0, 6).y;
            // Update 0 only sets the baseline. Updates 1 to 3 must then each put vertex 6 strictly
            // lower on the screen, where y grows downwards.
            if (i > 0) {
                EXPECT_GT(y, lastY) << depth << " update " << i;  // gravity pulls down the screen
            }
            lastY = y;
        }
        if (*depth != '\0') {
            EXPECT_GT(points[6].point[2], 0.0f);  // the lift
        } else {
            EXPECT_EQ(points[6].point[2], 0.0f);
        }
    }
}

// The first two parameters are the phase steps per update, here 1 and -2. A phase that passes half
// a turn on either side is brought back by 6.28318: x goes 1, 2, 3 and then 4 - 6.28318 =
// -2.28318, while y already wraps on its second update, from -4 to 2.28318.
TEST(MaPhysics, SwayPhasesWrapIntoOneTurn) {
    MaTestPicture picture(OnePart("physics sway params 1 -2 0.1 0.1 0.1 0.1"));
    Instance instance(MA_PlayInit(picture.image(), 1));
    ASSERT_NE(instance, nullptr);
    const MaSwayWork& work = *reinterpret_cast<const MaSwayWork*>(MaTestPart(instance.get(), 0)->physicsWork);
    const float x[] = {1.0f, 2.0f, 3.0f, 4.0f - 6.28318f, 5.0f - 6.28318f};
    // The last value has wrapped twice: -8 + 6.28318 = -1.71682, less 2 is -3.71682, and one more
    // turn gives 2.56636.
    const float y[] = {-2.0f, -4.0f + 6.28318f, -6.0f + 6.28318f, -8.0f + 6.28318f, -10.0f + 2 * 6.28318f};
    for (int i = 0; i < 5; ++i) {
        MA_Update(instance.get());
        EXPECT_NEAR(work.phase[0], x[i], 1e-4f) << i;
        EXPECT_NEAR(work.phase[1], y[i], 1e-4f) << i;
    }
}

TEST(MaPhysics, JellyForcePointPushesTheVerticesItsRadiusReaches) {
    MaTestPicture picture(OnePart("physics jelly forces params 0 0.5"));
    Instance instance(MA_PlayInit(picture.image(), 1));
    ASSERT_NE(instance, nullptr);
    const MaPartState* s = MaTestPart(instance.get(), 0);
    // Vertex 11 sits at (100, 50); the radius reaches it and nothing else.
    PlaceForce(instance.get(), 5, 0, 100, 50, 10);
    for (int i = 0; i < 3; ++i) MA_Update(instance.get());
    EXPECT_GT(MaTestVertex(instance.get(), 0, 11).x, s->positions[3 * 11]);
    // The nearest neighbours are vertex 7, 25 units above, and vertex 10, about 33 units to the
    // left, both well outside the radius of 10. Exact equality shows that they get no share of the
    // push.
    for (uint32_t v = 0; v < 11; ++v) EXPECT_EQ(MaTestVertex(instance.get(), 0, v).x, s->positions[3 * v]) << v;
}

// A force-group entry is pushed only when one of its first 50 vertices lies inside the
// radius; the pinned list takes the fading push. The grid has 66 vertices; vertex 65
// is its last corner at (100, 50), vertex 1 lies at (10, 0).
TEST(MaPhysics, ForceGroupsTestTheirFirst50VerticesAndThePinnedList) {
    std::string first50;
    // Vertices 2 to 51 fill the 50 tested places of the entry, so the 65 and 1 appended to it in
    // the first case come 51st and 52nd.
    for (int v = 2; v < 52; ++v) first50 += " " + std::to_string(v);
    struct Case {
        std::string groups;
        bool moves1, moves65;
        const char* what;
    } cases[] = {
        {"forcegroup" + first50 + " 65 1\n", false, false, "the hit lies after the first 50"},
        {"forcegroup 65 1\n", true, true, "the whole entry follows its first hit"},
        {"forcegroup skip 65 1\n", false, false, "a skipped entry"},
        {"forcetable\npinned 65\n", false, true, "a pinned vertex inside the radius"},
    };
    for (const Case& c : cases) {
        // Needs its own text because OnePart's 12 vertices cannot fill 50 places. A grid of 10 x 5
        // cells has 11 x 6 = 66 vertices, spaced 10 units apart in both directions.
        MaTestPicture picture("texture t 128 64\ngroup g texture t\npart p physics groups forces amplitude 1 "
                              "scale 100 50 maxforce 1000 params 0 0.5\ngrid 10 5 0 0 1 1\n" + c.groups);
        ASSERT_TRUE(picture.accepted()) << c.what;
        Instance instance(MA_PlayInit(picture.image(), 1));
        ASSERT_NE(instance, nullptr);
        // With a spacing of 10, a radius of 5 around (100, 50) holds vertex 65 alone. If vertex 1
        // moves, it can only have been carried along by its group entry.
        PlaceForce(instance.get(), 5, 0, 100, 50, 5);
        for (int i = 0; i < 3; ++i) MA_Update(instance.get());
        const MaPartState* s = MaTestPart(instance.get(), 0);
        EXPECT_EQ(MaTestVertex(instance.get(), 0, 1).x != s->positions[3], c.moves1) << c.what;
        EXPECT_EQ(MaTestVertex(instance.get(), 0, 65).x != s->positions[3 * 65], c.moves65) << c.what;
        // Vertex 30 lies at (80, 20), outside the radius. It is listed in the first case, whose
        // entry must not be pushed, and in none of the others, so it has to stay still throughout.
        EXPECT_EQ(MaTestVertex(instance.get(), 0, 30).x, s->positions[3 * 30]) << c.what;
    }
}

// Blends outside 0..1, a texture height of 0, a force point of radius 0 and extreme
// amplitudes: every type keeps finite vertices.
TEST(MaPhysics, OddParametersGiveFiniteVertices) {
    const char* const extra[] = {" params -1 -1 -1 -1 -1 -1", " params 2 2 2 2 2 2"};
    // Runs 6 types x 2 parameter sets x 3 amplitude words, 36 pictures in all. Each gets the
    // links, the force group and the pinned list, whether its type reads them or not.
    for (int type = 0; type < 6; ++type)
        for (const char* params : extra)
            for (const char* amplitude : {"", " amplitude -3", " amplitude 1e30"}) {
                MaTestPicture picture(OnePart(std::string(kTypes[type]) + params + amplitude,
                                              "link 1 2\nlink 2 3\nforcegroup 1 2 3\npinned 5 6\n", "texture t 128 0"));
                ASSERT_TRUE(picture.accepted());
                Instance instance(MA_PlayInit(picture.image(), 1));
                ASSERT_NE(instance, nullptr);
                // Squaring 1e30 gives 1e60, beyond the float range of about 3.4e38, so a length
                // worked out in floats becomes infinite. Radius 0 would in addition make a
                // division by the radius blow up.
                PlaceForce(instance.get(), 1e30f, -1e30f, 10, 0, 0);
                // Two components of 3e38 already overflow when added, and this point's radius of
                // 1e30 covers the whole grid, unlike that of point 0.
                instance->forcePoints[1] = MaForcePoint{{3e38f, 3e38f, 3e38f}, {10, 0}, 1e30f};
                for (int i = 0; i < 50; ++i) MA_Update(instance.get());
                for (uint32_t v = 0; v < 12; ++v)
                    EXPECT_TRUE(MaTestFinite(MaTestVertex(instance.get(), 0, v)))
                        << kTypes[type] << params << amplitude << " vertex " << v;
            }
}

TEST(MaPhysics, ComputeForceSumsAndLimits) {
    MaTestPicture picture(OnePart("physics spring forces"));
    Instance instance(MA_PlayInit(picture.image(), 1));
    ASSERT_NE(instance, nullptr);
    MaPartState* s = MaTestPart(instance.get(), 0);
    // A copy, so that changing maxForceLength below leaves the part inside the state as it was.
    // The functions take the part and the state separately.
    MaPart part = s->part;
    // Fills the active list by hand. No update runs in this test, so nothing rebuilds the list
    // between the calls.
    instance->activeCount = 2;
    instance->activeForces[0] = MaForcePoint{{3, 0, 0}, {0, 0}, 1};
    instance->activeForces[1] = MaForcePoint{{0, 1, 0}, {0, 0}, 1};
    s->positionOffset[1] = 3;
    float out[3];
    // The two forces add up to (3, 1), and the position offset of 3 in y makes it (3, 4). Its
    // length of 5 is far below 100, so the sum comes back unchanged.
    part.maxForceLength = 100;
    EXPECT_EQ(MA_ComputeForce(instance.get(), part, s, out), 1);
    EXPECT_FLOAT_EQ(out[0], 3);
    EXPECT_FLOAT_EQ(out[1], 4);
    // The same sum of length 5 now exceeds the limit of 1 and is shortened to that length.
    part.maxForceLength = 1;
    MA_ComputeForce(instance.get(), part, s, out);
    EXPECT_FLOAT_EQ(std::hypot(out[0], out[1]), 1.0f);
    // The offset of -1 cancels the second force's y of 1, which leaves a sum of (0.001, 0). For
    // such a tiny force the result is -1 instead of 1.
    s->positionOffset[1] = -1;
    instance->activeForces[0].vector[0] = 0.001f;
    EXPECT_EQ(MA_ComputeForce(instance.get(), part, s, out), -1);
    // The limit of types 4 and 5 shortens the list itself.
    instance->activeForces[0] = MaForcePoint{{30, 40, 0}, {0, 0}, 1};
    part.maxForceLength = 10;
    // Force 0 is (30, 40), of length 50; the limit of 10 scales it by 0.2 to (6, 8). It is
    // measured on its own: the sum with force 1 would be longer and give a smaller factor. The
    // output receives the position offset, still -1 in y, and not the sum of the forces.
    MA_LimitForces(instance.get(), part, s, out);
    EXPECT_FLOAT_EQ(instance->activeForces[0].vector[0], 6);
    EXPECT_FLOAT_EQ(instance->activeForces[0].vector[1], 8);
    EXPECT_FLOAT_EQ(out[1], -1);
}

}  // namespace
