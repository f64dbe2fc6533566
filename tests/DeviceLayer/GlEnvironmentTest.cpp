// The shared GL test environment and the frame-to-PNG helper.
#include <GL/glew.h>
#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <filesystem>

#include "support/GlTestEnvironment.h"

namespace {

using velmora::test::GlTest;

TEST_F(GlTest, ClearedFrameReadsBackIntoAPng) {
    // Each component times 255 gives a whole byte: 51, 102, 153 and 255, so the comparisons below
    // can be exact.
    glClearColor(0.2f, 0.4f, 0.6f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    // One corner differs, to show which way up the picture is written.
    glEnable(GL_SCISSOR_TEST);
    // glClear obeys the scissor box, whose origin is the lower left corner, so only the bottom two
    // rows of the first two columns turn red.
    glScissor(0, 0, 2, 2);
    glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);

    const std::vector<uint8_t> pixels = velmora::test::ReadFrameRgba(0, 0, 8, 8);
    ASSERT_EQ(pixels.size(), 8u * 8u * 4u);
    const uint8_t* topLeft = &pixels[0];
    // Rows come back top first, the reverse of GL's own order: the bottom row is row 7 and starts
    // at byte 224.
    const uint8_t* bottomLeft = &pixels[7 * 8 * 4];
    EXPECT_EQ(topLeft[0], 51);
    EXPECT_EQ(topLeft[1], 102);
    EXPECT_EQ(topLeft[2], 153);
    EXPECT_EQ(topLeft[3], 255);
    EXPECT_EQ(bottomLeft[0], 255);
    EXPECT_EQ(bottomLeft[1], 0);

    const std::filesystem::path path =
        std::filesystem::temp_directory_path() /
        ("velmora-frame-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
         "-" + std::to_string(reinterpret_cast<uintptr_t>(&path)) + ".png");
    ASSERT_TRUE(velmora::test::WriteFramePng(path.string(), 0, 0, 8, 8));

    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&image, path.string().c_str()));
    // Must be set between the begin and finish calls: it selects the layout libpng converts to,
    // and PNG_IMAGE_SIZE depends on it.
    image.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> decoded(PNG_IMAGE_SIZE(image));
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, decoded.data(), 0, nullptr));
    std::filesystem::remove(path);
    EXPECT_EQ(image.width, 8u);
    EXPECT_EQ(image.height, 8u);
    EXPECT_EQ(decoded, pixels);
}

TEST(GlPng, RefusesPixelsThatDoNotFill) {
    // These four bytes do fill one pixel, so the folder that does not exist causes this failure;
    // the next call has a byte too few.
    EXPECT_FALSE(velmora::test::WritePng("/nonexistent-dir/x.png", {0, 0, 0, 255}, 1, 1));
    EXPECT_FALSE(velmora::test::WritePng(
        (std::filesystem::temp_directory_path() / "velmora-short.png").string(), {0, 0, 0}, 1, 1));
}

}  // namespace
