// The face overlay corrections: the wildcard matcher, the container-path rows (with
// their frame rewrites) and the body-name rules against the key table, as tables of
// cases.
#include "Game/scene/AdvCharaFaceFix.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

TEST(FaceFix, WildcardMatch) {
    struct Case {
        const char* name;
        const char* pattern;
        bool match;
    } cases[] = {
        {"/ADV/CHARA/4516.CL3", "*45??.CL3", true},
        {"/ADV/CHARA/451.CL3", "*45??.CL3", false},
        {"/ADV/CHARA/4516.CL3", "*45##.CL3", true},
        {"/ADV/CHARA/45a6.CL3", "*45##.CL3", false},  // "#" is a digit only
        {"mio_a001", "mio_a###", true},
        {"mio_a001", "mio%001", true},
        {"mio_a001", "mio?a001", true},
        {"mio_a001", "mio_a00", false},
        {"", "", true},
        {"", "*x", true},  // a used-up name meets a run: matched
        {"", "x", false},
        {"abc", "", false},
        {"abc", "*", true},
        {"abc", "a*c", true},
        {"abc", "a*d", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WildcardMatch(c.name, c.pattern), c.match) << c.name << " ~ " << c.pattern;
    EXPECT_FALSE(WildcardMatch(nullptr, "*"));
    EXPECT_FALSE(WildcardMatch("a", nullptr));
}

AdvCharaPicture Picture(const char* path) {
    AdvCharaPicture picture{};
    std::strncpy(picture.read.path, path, sizeof picture.read.path - 1);
    return picture;
}

TEST(FaceFix, TheContainerRowsCorrectTheEyeAndRewriteItsFrames) {
    struct Case {
        const char* path;
        uint8_t frame;
        AdvEyeFix fix;  // dx, dy, dw, sxfix, swfix, syfix
        int16_t sourceX;
        int16_t height;
    } cases[] = {
        {"/ADV/CHARA/4502.CL3", 2, {-22, 0, 0, 0, 0, 0}, 296, 40},
        {"/ADV/CHARA/4516.CL3", 1, {-22, 0, 0, 0, 0, 0}, 148, 40},
        {"/ADV/CHARA/4588.CL3", 2, {2, 0, 0, 0, 0, 0}, 500, 40},  // the group, no step
        {"/ADV/CHARA/4601.CL3", 3, {26, 84, 0, 0, 0, 0}, 152, 40},
        {"/ADV/CHARA/2802.CL3", 2, {-37, -32, -8, 0, -8, 0}, 169, 40},
        {"/ADV/CHARA/2802.CL3", 3, {-37, -32, -8, 1, -8, 0}, 84, 40},
        {"/ADV/CHARA/2806.CL3", 1, {-34, -32, -10, 0, -10, 0}, 86, 40},
        {"/ADV/CHARA/2806.CL3", 0, {-37, -32, -8, 0, -8, 0}, 0, 40},
        {"/ADV/CHARA/6801.CL3", 5, {-38, 0, 20, 0, 20, 0}, 0, 40},  // past four: x 0
        {"/ADV/CHARA/12202.CL3", 1, {0, -2, 0, 0, 0, -1}, 500, 52},
        {"/ADV/CHARA/9300.CL3", 1, {0, 0, 0, 2, 0, 0}, 120, 40},
        {"/ADV/CHARA/1802.CL3", 1, {2, 0, 0, 0, 0, 0}, 500, 40},
        {"/ADV/CHARA/7777.CL3", 1, {0, 0, 0, 0, 0, 0}, 500, 40},  // no row
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.path << " frame " << int{c.frame});
        const AdvCharaPicture picture = Picture(c.path);
        AdvCharaBlink blink{};
        blink.current = c.frame;
        AdvCharaBlinkFrame frame{};
        frame.sourceX = 500;
        frame.height = 40;
        AdvEyeFix fix{};
        advCharaEyeFileFix(&picture, &blink, &frame, &fix);
        EXPECT_EQ(fix.dx, c.fix.dx);
        EXPECT_EQ(fix.dy, c.fix.dy);
        EXPECT_EQ(fix.dw, c.fix.dw);
        EXPECT_EQ(fix.sxfix, c.fix.sxfix);
        EXPECT_EQ(fix.swfix, c.fix.swfix);
        EXPECT_EQ(fix.syfix, c.fix.syfix);
        EXPECT_EQ(frame.sourceX, c.sourceX);
        EXPECT_EQ(frame.height, c.height);
    }
}

TEST(FaceFix, TheMouthRowsDifferWhereTheirsDo) {
    struct Case {
        const char* path;
        uint8_t frame;
        AdvMouthFix start;
        AdvMouthFix fix;  // dx, dy, dw, dh, dh2, sxfix, swfix, syfix
        int16_t sourceX;
    } cases[] = {
        // The group leaves syfix alone and clears dh2; 4601 gets no dx or dy.
        {"/ADV/CHARA/4601.CL3", 1, {0, 0, 0, 0, 5, 0, 0, 7}, {2, 0, 0, 0, 0, 0, 0, 7}, 152},
        // 44xx is outside the group: 4401 takes row 2's step alone.
        {"/ADV/CHARA/4401.CL3", 2, {}, {0, 0, 0, 0, 0, 0, 0, 0}, 320},
        // 2801 keeps syfix and sxfix; 2803 and 2807 set dh2 to -1.
        {"/ADV/CHARA/2801.CL3", 2, {0, 0, 0, 0, 0, 3, 0, 9}, {-41, -31, -7, 0, 0, 3, -7, 9}, 146},
        {"/ADV/CHARA/2803.CL3", 1, {}, {-38, -32, -8, 0, -1, 0, -8, 0}, 92},
        {"/ADV/CHARA/2807.CL3", 2, {}, {0, 0, 0, 0, -1, 0, 0, 0}, 192},
        {"/ADV/CHARA/2202.CL3", 1, {}, {0, 0, 0, 0, 0, 0, 0, 2}, 500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.path << " frame " << int{c.frame});
        const AdvCharaPicture picture = Picture(c.path);
        AdvCharaMouth mouth{};
        mouth.current = c.frame;
        AdvCharaMouthFrame frame{};
        frame.sourceX = 500;
        AdvMouthFix fix = c.start;
        advCharaMouthFileFix(&picture, &mouth, &frame, &fix);
        EXPECT_EQ(fix.dx, c.fix.dx);
        EXPECT_EQ(fix.dy, c.fix.dy);
        EXPECT_EQ(fix.dw, c.fix.dw);
        EXPECT_EQ(fix.dh2, c.fix.dh2);
        EXPECT_EQ(fix.sxfix, c.fix.sxfix);
        EXPECT_EQ(fix.swfix, c.fix.swfix);
        EXPECT_EQ(fix.syfix, c.fix.syfix);
        EXPECT_EQ(frame.sourceX, c.sourceX);
    }
}

TEST(FaceFix, TheBodyNameRulesFollowTheKeys) {
    // The demo's keys: Mio's body is key 2, her name key 5; "kai_" is key 9.
    struct Case {
        const char* body;
        int32_t width;
        AdvEyeFix eye;      // dx, dy, dw, sxfix, swfix, syfix
        AdvMouthFix mouth;  // dx, dy, dw, dh, dh2, sxfix, swfix, syfix
    } cases[] = {
        {"mio_a001_body.tid", 1024, {0, 0, 0, 0, 0, 0}, {1, 1, 0, 0, 0, 0, 0, 0}},
        {"mio_b002_body.tid", 1024, {1, 1, 0, 0, 0, 0}, {1, 1, 0, 0, 0, 0, 0, 0}},
        {"mio_b002_body.tid", 2048, {0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0}},
        {"kai_c3_body.tid", 1024, {0, 0, 0, 0, 0, 0}, {1, 1, 0, 1, 0, 0, 0, 0}},
        {"kai_c2_body.tid", 1024, {0, 0, 0, 0, 0, 0}, {1, 1, 0, 0, 0, 0, 0, 0}},
        {"rena_a1_body.tid", 2048, {4, 28, -4, 4, -4, 14}, {4, 0, -4, 0, 0, 4, -4, 0}},
        {"nobody_body.tid", 1024, {0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.body << " " << c.width);
        AdvEyeFix eye{};
        advCharaEyeNameFix(c.body, c.width, &eye);
        EXPECT_EQ(std::memcmp(&eye, &c.eye, sizeof eye), 0)
            << eye.dx << " " << eye.dy << " " << eye.dw << " " << eye.sxfix << " " << eye.swfix
            << " " << eye.syfix;
        AdvMouthFix mouth{};
        advCharaMouthNameFix(c.body, c.width, &mouth);
        EXPECT_EQ(std::memcmp(&mouth, &c.mouth, sizeof mouth), 0)
            << mouth.dx << " " << mouth.dy << " " << mouth.dw << " " << mouth.dh << " "
            << mouth.sxfix << " " << mouth.swfix;
    }
}

}  // namespace
