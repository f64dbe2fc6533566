// The manager's movie handles and the utility movie, playing movies from the movie
// writer out of a pack archive, frame by frame with the decoder's clock moved by
// hand. Each scenario runs in a forked child (the manager is made once a process).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <vector>
#include <string>

#include "DeviceLayer/DShow.h"
#include "DeviceLayer/LkFs.h"
#include "DeviceLayer/MkPad.h"
#include "DeviceLayer/MovieLow.h"
#include "DeviceLayer/ProcessLocks.h"
#include "DeviceLayer/ThreadFactory.h"
#include "SystemLayer/highend/loader/FileService.h"
#include "SystemLayer/highend/zel/GptTexture.h"
#include "SystemLayer/highend/zel/multimedia/Multimedia.h"
#include "SystemLayer/highend/zel/multimedia/UtilMovie.h"
#include "platform/bink/Bink.h"
#include "support/ChildProcess.h"
#include "support/MovieFixtures.h"
#include "support/SilentSoundPlayers.h"
#include "support/TestHeap.h"

namespace {

#define CHILD_CHECK(cond)                                                                          \
    do {                                                                                           \
        if (!(cond)) failures += std::string(#cond) + " (line " + std::to_string(__LINE__) + ")\n"; \
    } while (0)

using testmovie::ManualClock;
using testmovie::Spec;

// Movie textures in memory: 32-bit pixels in rows of width x 4, by texture.
struct FakeTexture {
    uint32_t width, height;
    std::vector<uint8_t> pixels;
};
std::map<GptTexture*, FakeTexture> gTextures;
int gCreates = 0;
int gLocks = 0;
int gWrites = 0;  // locks and row writes
bool gFailCreate = false;
GptTexture* FakeCreate(const char*, int32_t w, int32_t h) {
    ++gCreates;
    if (gFailCreate) return nullptr;
    auto* t = new GptTexture{};
    // Filled, so that a frame's clear rows are seen to arrive.
    gTextures[t] = FakeTexture{uint32_t(w), uint32_t(h), std::vector<uint8_t>(size_t(w) * h * 4, 0xA5)};
    return t;
}
uint8_t* FakeLock(GptTexture* t, uint32_t* pitch, uint32_t* w, uint32_t* h) {
    ++gLocks;
    ++gWrites;
    FakeTexture& f = gTextures.at(t);
    *pitch = f.width * 4;
    *w = f.width;
    *h = f.height;
    return f.pixels.data();
}
bool FakeRelease(GptTexture* t) {
    const bool found = gTextures.erase(t) == 1;
    if (found) delete t;
    return found;
}
bool FakeUpload(GptTexture* t, const uint8_t* rows, uint32_t pitch, uint32_t width, uint32_t top, uint32_t count) {
    ++gWrites;
    FakeTexture& f = gTextures.at(t);
    if (width != f.width || pitch < width * 4 || top > f.height || count > f.height - top) return false;
    for (uint32_t row = 0; row < count; ++row)
        std::memcpy(&f.pixels[size_t{top + row} * f.width * 4], rows + size_t{row} * pitch, size_t{width} * 4);
    return true;
}
const MmMovieTextureInterface kFakeTextures = {FakeCreate, FakeLock, [](GptTexture*) {}, FakeRelease, nullptr};
// The same textures written straight from the decoder's rows where they can be.
const MmMovieTextureInterface kUploadTextures = {FakeCreate, FakeLock, [](GptTexture*) {}, FakeRelease,
                                                 FakeUpload};

// The archive of the scenarios (volumes 0 and 3): movies of 30 frames a second.
class MovieArchive {
public:
    MovieArchive() {
        const auto add = [this](const char* name, const MovieSpec& spec) {
            sources_.push_back({name, testmovie::MakeMovie(folder_, "m.mkv", spec)});
        };
        add("movie/ten.mkv", Spec(320, 180, 10));
        add("movie/wide.mkv", Spec(958, 90, 6));
        add("movie/long.mkv", Spec(160, 90, 90, MovieAudioCodec::Pcm));
        add("movie/long_Low.mkv", Spec(80, 46, 90));
        testpack::WritePack(folder_ / "MOVIE", sources_);
    }
    std::string Path() const { return folder_ / "MOVIE.cpk"; }

private:
    testpack::TempFolder folder_;
    std::vector<pack::Source> sources_;
};

void RunScenario(const MovieArchive& archive, const std::function<std::string()>& body,
                 const MmMovieTextureInterface* textures = &kFakeTextures) {
    const testchild::Result result = testchild::Run([&] {
        static TestHeap heapA(kAmasKindHandles, 8 << 20, 256), heapB(kAmasKindHandles, 8 << 20, 256);
        mmSetSoundInterface(&testsound::kSilentPlayers);  // the movie handles need no sound players
        mmSetMovieTextureInterface(textures);
        MmHeapPair heaps = {&heapA.heap, &heapB.heap};
        if (!mmInitialize(&heaps, nullptr)) return std::string("mmInitialize failed");
        InitializeProcessLocks();
        InitThreadFactory();
        LkFsSetManualWorker(true);
        const FsoThreadParam param = {{172, 0, 155, 0}};
        if (!fsoInit(&param, 0) || !fsoEntryArchive(0, archive.Path().c_str(), 0, 0, 0) ||
            !fsoEntryArchive(kUtilMovieArchive, archive.Path().c_str(), 0, 0, 0))
            return std::string("no file service");
        ManualClock::Install();
        std::string failures = body();
        fsoShutdown();
        return failures;
    });
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.output, "");
}

// One game frame at 60 frames a second: the update, the players' step, a half movie frame.
void Frame(int count = 1) {
    for (int i = 0; i < count; ++i) {
        while (LkFsRunWorkerPass()) {
        }
        fsoUpdate();
        mmUpdateMOVIE(60.0f);
        mmDoWork();
        ManualClock::Advance(0.5);
    }
}

// Frames until the movies have ended; the frames taken, or -1 after limit.
int FramesUntilEnd(int limit = 600) {
    for (int n = 0; n < limit; ++n) {
        if (mmIsMovieEnd()) return n;
        Frame();
    }
    return -1;
}

mmMOVIEHandle& Movie(int n) {
    return mmGetMovieHandles()[n];
}

int32_t TextureFrameNumber(mmHandle* h) {
    GptTexture* t = mmHandleGetMovieTexture(h);
    if (t == nullptr) return -2;
    const FakeTexture& f = gTextures.at(t);
    return MovieReadFrameNumber(f.pixels.data(), f.width * 4, f.width, f.height);
}

// How many pictures the handle's texture moves on over the frames; -1 without a picture.
int32_t PicturesOver(mmHandle* h, int frames) {
    const int32_t before = TextureFrameNumber(h);
    Frame(frames);
    return before >= 0 ? TextureFrameNumber(h) - before : -1;
}

MovieArchive& Archive() {
    static MovieArchive archive;
    return archive;
}

// Both ways into the texture: through its lock, and straight from the decoder's rows
// (no lock taken then).
struct TexturePath {
    const char* name;
    const MmMovieTextureInterface* textures;
    bool locks;
};
const TexturePath kTexturePaths[] = {{"lock", &kFakeTextures, true}, {"upload", &kUploadTextures, false}};

// A scenario played once each way into the texture.
void RunEachTexturePath(const std::function<std::string()>& body) {
    for (const TexturePath& path : kTexturePaths) {
        SCOPED_TRACE(path.name);
        RunScenario(Archive(), body, path.textures);
    }
}

TEST(MovieTest, AMoviePlaysIntoItsTextureAndIsReleasedThreeFramesAfterItsEnd) {
    for (const TexturePath& path : kTexturePaths) {
        SCOPED_TRACE(path.name);
        RunScenario(Archive(), [&] {
            std::string failures;
            mmHandle* h = mmPlayMOVIE(0, "/movie/ten.mkv", -1, 0);
            CHILD_CHECK(h == &Movie(0).head && h->state == kMmMovieWaitHeader && !mmIsMovieEnd());
            Frame(2);  // header requested, decoded; set up in the second update
            CHILD_CHECK(h->state == kMmStatePlaying && Movie(0).texture != nullptr);
            CHILD_CHECK(mmHandleGetMovieTexture(h) == nullptr);  // no frame copied yet
            Frame(2);
            uint32_t w = 0, hgt = 0;
            CHILD_CHECK(mmHandleGetMovieTexture(h, &w, &hgt) != nullptr && w == 320 && hgt == 180);
            CHILD_CHECK(TextureFrameNumber(h) == 0);
            Frame(8);
            CHILD_CHECK(TextureFrameNumber(h) == 4);
            CHILD_CHECK((gLocks > 0) == path.locks);
            const int rest = FramesUntilEnd();
            CHILD_CHECK(rest > 0 && rest < 20);
            CHILD_CHECK(h->active == 0 && Movie(0).texture == nullptr && gTextures.size() == 0);
            CHILD_CHECK(mmPlayMOVIE(0, "/movie/none.mkv", -1, 0) == nullptr);
            return failures;
        }, path.textures);
    }
}

TEST(MovieTest, TheFrameCopyFollowsTheRowPitchOfAnOddWidth) {
    RunEachTexturePath([] {
        std::string failures;
        mmHandle* h = mmPlayMOVIE(0, "/movie/wide.mkv", 0, 0);
        Frame(4);
        CHILD_CHECK(TextureFrameNumber(h) == 0);
        Frame(2);
        CHILD_CHECK(TextureFrameNumber(h) == 1);
        return failures;
    });
}

// A movie held by the window's pause before its first picture is decoded shows clear
// rows, whichever way they reach the texture; its pictures follow once it goes on.
TEST(MovieTest, AMoviePausedBeforeItsFirstPictureShowsClearRows) {
    RunEachTexturePath([] {
        std::string failures;
        MovieSetAppPause(true);
        mmHandle* h = mmPlayMOVIE(0, "/movie/ten.mkv", -1, 0);
        Frame(4);
        GptTexture* t = mmHandleGetMovieTexture(h);
        CHILD_CHECK(t != nullptr);
        if (t != nullptr) {
            const std::vector<uint8_t>& pixels = gTextures.at(t).pixels;
            CHILD_CHECK(std::all_of(pixels.begin(), pixels.end(), [](uint8_t b) { return b == 0; }));
        }
        MovieSetAppPause(false);
        Frame(2);
        CHILD_CHECK(TextureFrameNumber(h) == 0);
        return failures;
    });
}

// The texture is written once for each picture: a game frame between two of a
// 30-a-second movie's pictures, or one while the movie is paused, writes nothing, and
// the texture keeps showing the last picture.
TEST(MovieTest, EachPictureIsWrittenIntoTheTextureOnce) {
    RunEachTexturePath([] {
        std::string failures;
        mmHandle* h = mmPlayMOVIE(0, "/movie/long.mkv", -1, 0);
        Frame(6);
        const auto framesWriting = [](int frames) {
            int writing = 0;
            for (int i = 0; i < frames; ++i) {
                const int before = gWrites;
                Frame();
                writing += gWrites != before;
            }
            return writing;
        };
        const int32_t first = TextureFrameNumber(h);
        CHILD_CHECK(first >= 0);
        CHILD_CHECK(framesWriting(8) == 4);
        CHILD_CHECK(TextureFrameNumber(h) == first + 4);
        MovieSetAppPause(true);
        Frame();  // the picture decoded in the last frame before the pause arrives
        const int32_t held = TextureFrameNumber(h);
        CHILD_CHECK(framesWriting(6) == 0);
        CHILD_CHECK(TextureFrameNumber(h) == held);
        MovieSetAppPause(false);  // the pictures go on, each written once
        const int writing = framesWriting(6);
        CHILD_CHECK(writing >= 2 && TextureFrameNumber(h) == held + writing);
        return failures;
    });
}

// A movie read from memory through the decoder's file callbacks.
namespace memorymovie {
const std::vector<uint8_t>* gBytes = nullptr;
size_t gAt = 0;
uint64_t gNow = 0;
bool Open(const char*, uintptr_t* file) {
    *file = 1;
    gAt = 0;
    return true;
}
uint32_t Read(uintptr_t, void* destination, uint32_t count) {
    const size_t n = std::min<size_t>(count, gBytes->size() - gAt);
    std::memcpy(destination, gBytes->data() + gAt, n);
    gAt += n;
    return static_cast<uint32_t>(n);
}
bool Seek(uintptr_t, uint64_t position) {
    if (position > gBytes->size()) return false;
    gAt = static_cast<size_t>(position);
    return true;
}
void Close(uintptr_t) {}
bool Size(uintptr_t, uint64_t* size) {
    *size = gBytes->size();
    return true;
}
uint64_t Clock() {
    return gNow;
}
}  // namespace memorymovie

// The frame copy writes within pitch x height, whatever the width, the pitch and the
// place of the picture in the destination: the bytes behind the destination and
// beside the picture keep their fill.
TEST(MovieTest, TheFrameCopyWritesWithinPitchTimesHeight) {
    constexpr size_t kGuard = 256;
    struct Case {
        uint32_t width, height, extraPitch, extraRows, x, y;
    };
    const Case cases[] = {{64, 32, 0, 0, 0, 0},  {62, 30, 0, 0, 0, 0}, {100, 18, 0, 0, 0, 0},
                          {318, 20, 0, 0, 0, 0}, {64, 32, 8, 0, 2, 0}, {64, 32, 0, 3, 0, 3},
                          {36, 16, 4, 2, 1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " at " +
                     std::to_string(c.x) + "," + std::to_string(c.y));
        MovieSpec spec;
        spec.width = c.width;
        spec.height = c.height;
        spec.frames = 3;
        std::vector<uint8_t> bytes;
        std::string error;
        ASSERT_TRUE(WriteMovieBytes(spec, &bytes, &error)) << error;
        memorymovie::gBytes = &bytes;
        memorymovie::gNow = 0;
        BinkSetClock(memorymovie::Clock);
        BinkSetOSFileCallbacks(memorymovie::Open, memorymovie::Read, memorymovie::Seek,
                               memorymovie::Close, memorymovie::Size);
        HBINK bink = BinkOpen("movie", 0);
        ASSERT_NE(bink, nullptr);
        const uint32_t pitch = (c.x + c.width) * 4 + c.extraPitch;
        const uint32_t height = c.y + c.height + c.extraRows;
        const size_t size = size_t{pitch} * height;
        std::vector<uint8_t> destination(size + kGuard, 0xA5);
        int copies = 0;
        for (int step = 0; step < 20 && copies < 3; ++step) {
            memorymovie::gNow += 40000;
            if (BinkWait(bink)) continue;
            BinkDoFrame(bink);
            BinkNextFrame(bink);
            if (BinkCopyToBuffer(bink, destination.data(), pitch, height, c.x, c.y, BINKSURFACE32))
                ++copies;
        }
        BinkClose(bink);
        BinkSetClock(nullptr);
        EXPECT_GT(copies, 0);
        size_t spoiled = 0, outside = 0;
        for (size_t i = size; i < destination.size(); ++i) spoiled += destination[i] != 0xA5;
        for (size_t i = 0; i < size; ++i) {
            const size_t row = i / pitch, column = i % pitch;
            const bool inPicture = row >= c.y && row < c.y + c.height && column >= c.x * 4u &&
                                   column < (c.x + c.width) * 4u;
            outside += !inPicture && destination[i] != 0xA5;
        }
        EXPECT_EQ(spoiled, 0u) << "bytes written past pitch x height";
        EXPECT_EQ(outside, 0u) << "bytes written beside the picture";
        // The picture itself arrived: its first pixel is the background, not the fill.
        const uint8_t* first = destination.data() + size_t{c.y} * pitch + c.x * 4u;
        EXPECT_NE(std::memcmp(first, "\xA5\xA5\xA5\xA5", 4), 0);
    }
    BinkSetOSFileCallbacks(nullptr, nullptr, nullptr, nullptr, nullptr);
}

// The handle operations on a movie through its life: playing from the request until
// the stop, never ready (a movie is never held), halted exactly while paused. A paused
// movie keeps its picture and its clock; a stop leaves the handle active until the
// update sees the idle player, and the movie after it is not left paused.
TEST(MovieTest, TheHandleOperationsFollowAMovieThroughItsLife) {
    RunScenario(Archive(), [] {
        std::string failures;
        mmHandle* h = mmPlayMOVIE(0, "/movie/long.mkv", -1, 0);
        CHILD_CHECK(mmHandleIsPlaying(h) && mmHandleIsReady(h) == -1 && mmHandleIsHalted(h) == 0);
        Frame(6);
        CHILD_CHECK(h->state == kMmStatePlaying && mmHandleIsPlaying(h));
        CHILD_CHECK(mmHandleIsReady(h) == -1);
        const HBINK video = mmLowMovie_GetVideoPlayer()->GetVideo();

        mmHandlePause(h, 1);
        CHILD_CHECK(mmHandleIsHalted(h) == 1 && mmHandleIsPlaying(h));
        Frame();  // the picture decoded in the last frame before the pause arrives
        const uint32_t decoded = video->FrameNum;
        const int writes = gWrites;
        CHILD_CHECK(PicturesOver(h, 20) == 0 && gWrites == writes);  // ten of the movie's frames
        CHILD_CHECK(video->FrameNum == decoded && mmHandleIsPlaying(h));

        mmHandlePause(h, 0);
        CHILD_CHECK(mmHandleIsHalted(h) == 0);
        // Six game frames are three of the movie's: no catching up on the paused time.
        const int32_t advanced = PicturesOver(h, 6);
        CHILD_CHECK(advanced >= 2 && advanced <= 3);

        mmHandlePause(h, 1);
        mmHandleStop(h);
        CHILD_CHECK(h->active != 0 && h->state == kMmMovieStopRequested && !mmIsMovieEnd());
        CHILD_CHECK(!mmHandleIsPlaying(h) && mmHandleIsHalted(h) == 0);
        CHILD_CHECK(mmHandleGetMovieTexture(h) == nullptr);
        CHILD_CHECK(mmLowMovie_GetVideoPlayer()->GetState() == kDShowClosed);
        mmHandleStop(h);  // a second stop changes nothing
        Frame();
        CHILD_CHECK(h->active != 0 && h->state == kMmMovieStopping);
        Frame();
        CHILD_CHECK(h->active == 0 && mmIsMovieEnd() && gTextures.size() == 0);
        CHILD_CHECK(!mmHandleIsPlaying(h) && mmHandleIsHalted(h) == -1);

        CHILD_CHECK(mmPlayMOVIE(0, "/movie/ten.mkv", -1, 0) == h);
        Frame(6);
        CHILD_CHECK(PicturesOver(h, 4) == 2 && mmHandleIsHalted(h) == 0);
        return failures;
    });
}

// Null and inactive handles, movie and sound: the queries answer "not playing", -1 and
// -1, and a stop or a pause changes nothing: the inactive handle stays free and the
// movie on the other handle plays on.
TEST(MovieTest, NullAndInactiveHandlesAnswerAndChangeNothing) {
    RunScenario(Archive(), [] {
        std::string failures;
        mmHandle* playing = mmPlayMOVIE(0, "/movie/long.mkv", 1, 0);
        Frame(6);
        struct Row {
            const char* name;
            int32_t (*call)(mmHandle*);
            int32_t answer;
        };
        const Row rows[] = {
            {"stop", [](mmHandle* h) { mmHandleStop(h); return int32_t{0}; }, 0},
            {"pause", [](mmHandle* h) { mmHandlePause(h, 1); return int32_t{0}; }, 0},
            {"playing", [](mmHandle* h) { return int32_t{mmHandleIsPlaying(h)}; }, 0},
            {"ready", mmHandleIsReady, -1},
            {"halted", mmHandleIsHalted, -1},
        };
        mmHandle* movie = &Movie(0).head;
        mmHandle* sound = &mmGetSEHandles()[0].head;
        const struct {
            const char* name;
            mmHandle* handle;
        } handles[] = {{"null", nullptr}, {"inactive movie", movie}, {"inactive sound", sound}};
        for (const Row& row : rows)
            for (const auto& [name, h] : handles)
                if (const int32_t got = row.call(h); got != row.answer)
                    failures += std::string(row.name) + " of " + name + ": " + std::to_string(got) + "\n";
        CHILD_CHECK(movie->active == 0 && movie->state == kMmStateFadingOut);
        CHILD_CHECK(mmLowMovie_GetPause(static_cast<mmLowMoviePlayer*>(movie->moviePlayer)) == 0);
        CHILD_CHECK(sound->active == 0 && sound->soundPlayer->pauseFlag == 0);
        CHILD_CHECK(mmHandleIsHalted(playing) == 0);
        CHILD_CHECK(mmLowMovie_GetVideoPlayer()->GetPauseFlags() == 0);
        CHILD_CHECK(PicturesOver(playing, 4) == 2);
        CHILD_CHECK(mmPlayMOVIE(0, "/movie/ten.mkv", -1, 0) == movie);  // still free
        return failures;
    });
}

// One video player serves both handles: a pause or a stop of the movie that waits for
// its turn reaches only that movie, which goes without ever being set up, and the one
// that plays goes on.
TEST(MovieTest, APauseOrStopOfAWaitingMovieLeavesThePlayingOneAlone) {
    const struct {
        const char* name;
        void (*stop)(mmHandle*);
    } stops[] = {{"handle stop", mmHandleStop},
                 {"movie stop", [](mmHandle*) { mmStopMOVIE(0, 1); }}};
    for (const auto& way : stops) {
        SCOPED_TRACE(way.name);
        RunScenario(Archive(), [&way] {
            std::string failures;
            mmHandle* first = mmPlayMOVIE(0, "/movie/long.mkv", -1, 0);
            mmHandle* second = mmPlayMOVIE(0, "/movie/ten.mkv", -1, 0);
            Frame(6);
            CHILD_CHECK(first->state == kMmStatePlaying && second->state == kMmMovieWaitHeader);
            mmHandlePause(second, 1);
            CHILD_CHECK(mmHandleIsHalted(second) == 1 && mmHandleIsHalted(first) == 0);
            CHILD_CHECK(PicturesOver(first, 4) == 2);
            way.stop(second);
            CHILD_CHECK(PicturesOver(first, 4) == 2 && mmHandleIsPlaying(first));
            CHILD_CHECK(second->active == 0 && gCreates == 1);
            return failures;
        });
    }
}

TEST(MovieTest, TheMovieVolumeReachesTheDecoderScaledBy32768) {
    RunScenario(Archive(), [] {
        std::string failures;
        mmSetMOVIEVolume(1.0f);  // stored as 0.75
        mmPlayMOVIE(0, "/movie/long.mkv", 0, 0);
        Frame(4);
        HBINK video = mmLowMovie_GetVideoPlayer()->GetVideo();
        CHILD_CHECK(video != nullptr && BinkGetVolume(video) == 24576);
        return failures;
    });
}

TEST(MovieTest, TwoFreeHandleRequestsTakeBothHandlesAndTheSecondWaitsForTheFirst) {
    RunScenario(Archive(), [] {
        std::string failures;
        mmHandle* first = mmPlayMOVIE(0, "/movie/ten.mkv", -1, 0);
        mmHandle* second = mmPlayMOVIE(0, "/movie/wide.mkv", -1, 0);
        CHILD_CHECK(first == &Movie(0).head && second == &Movie(1).head);
        CHILD_CHECK(mmPlayMOVIE(0, "/movie/ten.mkv", -1, 0) == nullptr);  // none free
        Frame(10);
        CHILD_CHECK(first->state == kMmStatePlaying && second->state == kMmMovieWaitHeader);
        for (int n = 0; n < 60 && first->active != 0; ++n) Frame();
        CHILD_CHECK(first->active == 0);
        Frame(2);
        CHILD_CHECK(second->state == kMmStatePlaying && Movie(1).frameSize[0] == 958);
        return failures;
    });
}

TEST(MovieTest, ARequestOnABusyHandleStopsItAndPlaysAfterTheRelease) {
    RunScenario(Archive(), [] {
        std::string failures;
        mmHandle* h = mmPlayMOVIE(0, "/movie/long.mkv", 1, 0);
        Frame(6);
        CHILD_CHECK(h == &Movie(1).head && TextureFrameNumber(h) >= 0);
        CHILD_CHECK(mmPlayMOVIE(0, "/movie/wide.mkv", 1, 0) == h);
        CHILD_CHECK(h->state == kMmMovieStopRequested && mmHandleGetMovieTexture(h) == nullptr);
        CHILD_CHECK(!mmIsMovieEnd());
        Frame(6);
        CHILD_CHECK(h->active != 0 && h->state == kMmStatePlaying && Movie(1).frameSize[0] == 958);
        return failures;
    });
}

TEST(MovieTest, AFadingStopDropsThePictureAtOnceAndFadesTheSound) {
    RunScenario(Archive(), [] {
        std::string failures;
        mmHandle* h = mmPlayMOVIE(0, "/movie/long.mkv", 0, 0);
        Frame(6);
        CHILD_CHECK(mmHandleGetMovieTexture(h) != nullptr);
        mmStopMOVIE(1, -1);
        CHILD_CHECK(mmHandleGetMovieTexture(h) == nullptr && gTextures.size() == 0);
        CHILD_CHECK(h->state == kMmStateFadingOut);
        Frame(24);  // half the fade time of 0.8 s
        CHILD_CHECK(h->currentVolume > 0.4f && h->currentVolume < 0.6f);
        CHILD_CHECK(mmLowMovie_GetVideoPlayer()->GetState() == kDShowOpen && !mmIsMovieEnd());
        const int rest = FramesUntilEnd();
        CHILD_CHECK(rest >= 24 && rest <= 30);
        CHILD_CHECK(gTextures.size() == 0);
        return failures;
    });
}

TEST(MovieTest, AStopBeforeTheFirstUpdateNeverMakesATexture) {
    RunScenario(Archive(), [] {
        std::string failures;
        mmPlayMOVIE(0, "/movie/ten.mkv", -1, 0);
        mmStopMOVIE(0, -1);
        CHILD_CHECK(!mmIsMovieEnd());
        CHILD_CHECK(FramesUntilEnd() > 0);
        CHILD_CHECK(gCreates == 0);
        return failures;
    });
}

TEST(MovieTest, ASetUpThatKeepsFailingIsGivenUpAfterThreeAttempts) {
    RunScenario(Archive(), [] {
        std::string failures;
        gFailCreate = true;
        mmHandle* h = mmPlayMOVIE(0, "/movie/ten.mkv", -1, 0);
        CHILD_CHECK(h != nullptr);
        const int frames = FramesUntilEnd(100);
        CHILD_CHECK(frames > 0);
        CHILD_CHECK(gCreates == 3);
        CHILD_CHECK(h->active == 0 && mmLowMovie_GetVideoPlayer()->GetState() == kDShowClosed);
        return failures;
    });
}

TEST(MovieTest, LowPathsFollowTheResolution) {
    const struct {
        int32_t resolution;
        const char* source;
        size_t extra;  // destination size beyond the source's length
        bool ok;
        const char* result;
    } cases[] = {
        {0, "/movie/op.usm", 1, true, "/movie/op.usm"},
        {2, "/movie/op.usm", 1, true, "/movie/op.usm"},
        {1, "/movie/op.usm", 5, true, "/movie/op_Low.usm"},
        {1, "/movie/op.usm", 4, false, ""},
        {1, "/movie/op", 5, true, "/movie/op_Low"},
        {1, "/mo.vie/op", 5, true, "/mo.vie/op_Low"},
        {1, "/a.0123456789012345678901234567890123456789", 5, true, "/a_Low.012345678901234567890123456789"},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(UtilMovieSetResolution(c.resolution));
        char out[128] = {};
        EXPECT_EQ(UtilMovieMakeLowPath(out, c.source, std::strlen(c.source) + c.extra), c.ok) << c.source;
        EXPECT_STREQ(out, c.result) << c.resolution << " " << c.source;
    }
    EXPECT_FALSE(UtilMovieSetResolution(3));
    EXPECT_FALSE(UtilMovieSetResolution(-1));
    EXPECT_EQ(UtilMovieGetResolution(), 1);
    char out[8];
    EXPECT_FALSE(UtilMovieMakeLowPath(out, nullptr, sizeof out));
    EXPECT_FALSE(UtilMovieMakeLowPath(out, "/a", 0));
    UtilMovieSetResolution(0);
}

TEST(MovieTest, TheUtilityMovieEndsOnAClickWithAFadeAndPlaysTheLowFileUnderResolution1) {
    RunScenario(Archive(), [] {
        std::string failures;
        UtilMovieSetResolution(1);
        CHILD_CHECK(UtilMovieStart("movie/long.mkv"));  // made absolute, then "_Low"
        CHILD_CHECK(!UtilMovieStart("/movie/ten.mkv"));  // one at a time
        Frame(4);
        CHILD_CHECK(UtilMovieUpdate(UtilMovieDefaultMask()));
        CHILD_CHECK(Movie(0).frameSize[0] == 80 && mmHandleGetMovieTexture(&Movie(0).head) != nullptr);
        MkPadGetTouchEmulation()->pressed[kMouseLeft] = 1;
        CHILD_CHECK(UtilMovieUpdate(UtilMovieDefaultMask()));
        MkPadGetTouchEmulation()->pressed[kMouseLeft] = 0;
        CHILD_CHECK(mmHandleGetMovieTexture(&Movie(0).head) == nullptr && Movie(0).head.state == kMmStateFadingOut);
        int frames = 0;
        while (UtilMovieUpdate(UtilMovieDefaultMask()) && frames < 200) {
            Frame();
            ++frames;
        }
        CHILD_CHECK(frames >= 48 && frames < 60);  // the fade time, then the release
        CHILD_CHECK(!UtilMovieUpdate(UtilMovieDefaultMask()));
        UtilMovieSetResolution(0);
        CHILD_CHECK(UtilMovieStart("/movie/ten.mkv"));
        return failures;
    });
}

}  // namespace
