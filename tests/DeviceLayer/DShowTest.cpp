// The video player over real movies from the movie writer, read as host files and
// through a pack archive, with the decoder's clock moved by hand.
#include "DeviceLayer/DShow.h"

#include <gtest/gtest.h>

#include <memory>

#include "DeviceLayer/PackArchive.h"
#include "support/MovieFixtures.h"

namespace {

using testmovie::ManualClock;
using testmovie::Spec;

class DShowTest : public ::testing::Test {
protected:
    void SetUp() override { ManualClock::Install(); }
    void TearDown() override {
        player.Close();
        BinkSetClock(nullptr);
    }
    std::string Movie(const std::string& name, const MovieSpec& spec) {
        testmovie::MakeMovie(folder, name, spec);
        return folder / name;
    }
    int32_t ShownFrame() const {
        uint32_t w = 0, h = 0;
        player.GetInfo(&w, &h, nullptr, nullptr);
        return MovieReadFrameNumber(player.GetFrameBuffer(), player.GetRowPitch(), w, h);
    }
    testpack::TempFolder folder;
    DShow player;
};

// The picture shown is the decoder's own, with no copy of the player's: nothing
// before the first step, then rows of at least four bytes a pixel, a pitch apart.
TEST_F(DShowTest, ThePictureShownIsTheDecodersOwnRowsAPitchApart) {
    ASSERT_TRUE(player.Open(Movie("odd.mkv", Spec(958, 64, 2)).c_str(), nullptr));
    EXPECT_EQ(player.GetState(), kDShowOpen);
    EXPECT_EQ(player.GetFrameBuffer(), nullptr);
    player.Step();
    ASSERT_NE(player.GetFrameBuffer(), nullptr);
    EXPECT_GE(player.GetRowPitch(), 958u * 4);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(player.GetFrameBuffer()) % 16, 0u);
    EXPECT_EQ(ShownFrame(), 0);  // the odd width is read back through the pitch
    uint32_t pitch = 0;
    EXPECT_EQ(BinkConvertFrame(player.GetVideo(), &pitch), player.GetFrameBuffer());
    EXPECT_EQ(pitch, player.GetRowPitch());
}

TEST_F(DShowTest, PlaysEachFrameWhenDueAndClosesAfterTheLast) {
    ASSERT_TRUE(player.Open(Movie("ten.mkv", Spec(320, 180, 10)).c_str(), nullptr));
    EXPECT_EQ(player.GetState(), kDShowOpen);
    std::vector<int32_t> shown;
    for (int step = 0; step < 40 && player.GetState() == kDShowOpen; ++step) {
        player.Step();  // two steps a frame: the second finds nothing due
        if (player.GetState() == kDShowOpen) shown.push_back(ShownFrame());
        ManualClock::Advance(0.5);
    }
    EXPECT_EQ(player.GetState(), kDShowClosed);
    EXPECT_EQ(player.GetFrameBuffer(), nullptr);
    ASSERT_EQ(shown.size(), 18u);  // frames 0..8 twice each; frame 9 closes the movie
    for (size_t i = 0; i < shown.size(); ++i) EXPECT_EQ(shown[i], static_cast<int32_t>(i / 2)) << i;
}

TEST_F(DShowTest, AOneFrameMovieClosesInTheStepThatCopiesIt) {
    ASSERT_TRUE(player.Open(Movie("one.mkv", Spec(64, 32, 1)).c_str(), nullptr));
    player.Step();
    EXPECT_EQ(player.GetState(), kDShowClosed);
}

TEST_F(DShowTest, SkipsFramesWhileMoreThanAFrameLate) {
    ASSERT_TRUE(player.Open(Movie("late.mkv", Spec(320, 180, 30)).c_str(), nullptr));
    player.Step();
    EXPECT_EQ(ShownFrame(), 0);
    ManualClock::Advance(6.2);  // frame 6 is due; 1..4 are more than a frame late
    player.Step();
    EXPECT_EQ(ShownFrame(), 5);
    EXPECT_EQ(player.GetVideo()->FrameNum, 6u);
    player.Step();  // frame 6 is due already
    EXPECT_EQ(ShownFrame(), 6);
}

TEST_F(DShowTest, EitherPauseFlagHoldsTheClock) {
    ASSERT_TRUE(player.Open(Movie("pause.mkv", Spec(320, 180, 30)).c_str(), nullptr));
    player.Step();
    for (uint32_t flag : {kDShowPauseMovie, kDShowPauseApp}) {
        player.Pause(true, flag);
        ManualClock::Advance(10);
        player.Step();
        EXPECT_EQ(player.GetVideo()->FrameNum, 1u) << flag;
        player.Pause(false, flag);
    }
    ManualClock::Advance(1);
    player.Step();
    EXPECT_EQ(ShownFrame(), 1);  // the paused time does not count
}

TEST_F(DShowTest, ASecondOpenChangesNothingAndVolumeIsScaledTo32768) {
    ASSERT_TRUE(player.Open(Movie("a.mkv", Spec(320, 180, 3)).c_str(), nullptr));
    EXPECT_FALSE(player.Open(Movie("b.mkv", Spec(160, 90, 3)).c_str(), nullptr));
    uint32_t w = 0, h = 0, w2 = 0, h2 = 0;
    EXPECT_TRUE(player.GetInfo(&w, &h, &w2, &h2));
    EXPECT_EQ(std::vector<uint32_t>({w, h, w2, h2}), std::vector<uint32_t>({320, 180, 320, 180}));
    player.SetVolume(0.75f);
    EXPECT_EQ(BinkGetVolume(player.GetVideo()), 24576);
    player.Close();
    EXPECT_FALSE(player.GetInfo(&w, &h, &w2, &h2));
    EXPECT_EQ(w + h + w2 + h2, 0u);
}

TEST_F(DShowTest, ReadsThroughAPackArchiveAndAMissingFileLeavesItClosed) {
    const std::vector<uint8_t> movie = testmovie::MakeMovie(folder, "m.mkv", Spec(320, 180, 4, MovieAudioCodec::Flac));
    testpack::WritePack(folder / "MOVIE", {{"movie/op.mkv", movie}});
    CPackArchiveHandle pack;
    ASSERT_TRUE(pack.Open((folder / "MOVIE").c_str()));
    EXPECT_FALSE(player.Open("movie/none.mkv", &pack));
    EXPECT_EQ(player.GetState(), kDShowClosed);
    ASSERT_TRUE(player.Open("movie/op.mkv", &pack));
    int steps = 0;
    for (; steps < 20 && player.GetState() == kDShowOpen; ++steps) {
        player.Step();
        ManualClock::Advance(1);
    }
    EXPECT_EQ(steps, 4);
}

// Damaged copies: each either fails to open or plays to a clean end.
TEST_F(DShowTest, DamagedMoviesEndCleanly) {
    const std::vector<uint8_t> good = testmovie::MakeMovie(folder, "g.mkv", Spec(320, 180, 12, MovieAudioCodec::Pcm));
    std::vector<std::vector<uint8_t>> copies = {{}, {good.begin(), good.begin() + good.size() / 2},
                                                {good.begin(), good.begin() + 64}};
    testpack::XorShift random{12345};
    for (int i = 0; i < 60; ++i) {
        std::vector<uint8_t> copy = good;
        const int hits = 1 + static_cast<int>(random() % 16);
        for (int k = 0; k < hits; ++k) copy[random() % copy.size()] = static_cast<uint8_t>(random());
        copies.push_back(std::move(copy));
    }
    for (size_t i = 0; i < copies.size(); ++i) {
        const std::string path = folder / ("d" + std::to_string(i) + ".mkv");
        testpack::WriteFile(path, copies[i]);
        if (!player.Open(path.c_str(), nullptr)) continue;
        for (int step = 0; step < 200 && player.GetState() == kDShowOpen; ++step) {
            player.Step();
            ManualClock::Advance(1);
        }
        EXPECT_EQ(player.GetState(), kDShowClosed) << i;
        player.Close();
    }
}

}  // namespace
