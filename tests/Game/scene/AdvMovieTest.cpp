// The in-scene movie: the movie window over the real multimedia manager, playing movies
// from the movie writer out of a pack archive with the decoder's clock moved by hand,
// the window system on a work area of its own, and a pad whose presses the test sets.
// A frame is one game frame at 60 frames a second. Each scenario runs in a forked child
// (the manager is made once a process).
#include "Game/scene/AdvMovie.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "DeviceLayer/LkFs.h"
#include "DeviceLayer/MkPad.h"
#include "SystemLayer/highend/loader/FileService.h"
#include "SystemLayer/highend/zel/GptTexture.h"
#include "SystemLayer/highend/zel/multimedia/Multimedia.h"
#include "SystemLayer/highend/zel/multimedia/UtilMovie.h"
#include "SystemLayer/highend/zel/window/WindowLife.h"
#include "support/ChildProcess.h"
#include "support/FileServiceFixtures.h"
#include "support/MovieFixtures.h"
#include "support/RecordingGraphicsDevice.h"
#include "support/SilentSoundPlayers.h"
#include "support/TestHeap.h"
#include "support/WindowTestSupport.h"

namespace {

#define CHILD_CHECK(cond)                                                                  \
    do {                                                                                   \
        if (!(cond))                                                                       \
            failures += std::string(#cond) + " (line " + std::to_string(__LINE__) + ")\n"; \
    } while (0)

using testmovie::ManualClock;
using testmovie::Spec;

constexpr int32_t kArchive = 3;
constexpr float kFrame = 1.0f / 60.0f;

// Movie textures in memory; a creation can be made to fail.
bool gFailCreate = false;
std::map<GptTexture*, std::vector<uint8_t>> gTextures;
const MmMovieTextureInterface kFakeTextures = {
    [](const char*, int32_t w, int32_t h) -> GptTexture* {
        if (gFailCreate) return nullptr;
        auto* t = new GptTexture{};
        gTextures[t] = std::vector<uint8_t>(size_t(w) * h * 4);
        return t;
    },
    [](GptTexture* t, uint32_t* pitch, uint32_t* w, uint32_t* h) -> uint8_t* {
        *pitch = 160 * 4;
        *w = 160;
        *h = 90;
        return gTextures.at(t).data();
    },
    [](GptTexture*) {},
    [](GptTexture* t) {
        const bool found = gTextures.erase(t) == 1;
        if (found) delete t;
        return found;
    },
    nullptr,
};

class MovieArchive {
public:
    MovieArchive() {
        const auto add = [this](const char* name, const MovieSpec& spec) {
            sources_.push_back({name, testmovie::MakeMovie(folder_, "m.mkv", spec)});
        };
        add("movie/rain.mkv", Spec(160, 90, 60, MovieAudioCodec::Pcm));  // two seconds
        add("movie/rain_Low.mkv", Spec(160, 90, 30));
        sources_.push_back({"movie/empty.mkv", {}});
        testpack::WritePack(folder_ / "MOVIE", sources_);
    }
    std::string Path() const { return folder_ / "MOVIE.cpk"; }

private:
    testpack::TempFolder folder_;
    std::vector<pack::Source> sources_;
};

MovieArchive& Archive() {
    static MovieArchive archive;
    return archive;
}

void RunScenario(const std::function<std::string()>& body) {
    const std::string path = Archive().Path();
    const testchild::Result result = testchild::Run([&] {
        static TestHeap heapA(kAmasKindHandles, 8 << 20, 256),
            heapB(kAmasKindHandles, 8 << 20, 256);
        velmora::test::RecordingGraphicsDevice device{60.0f, kFrame};
        mmSetSoundInterface(&testsound::kSilentPlayers);
        mmSetMovieTextureInterface(&kFakeTextures);
        MmHeapPair heaps = {&heapA.heap, &heapB.heap};
        if (!mmInitialize(&heaps, nullptr)) return std::string("mmInitialize failed");
        if (!testfso::StartFileService() || !fsoEntryArchive(kArchive, path.c_str(), 0, 0, 0))
            return std::string("no file service");
        MkPadInitialize();
        velmora::test::WindowsReset();
        ManualClock::Install();
        std::string failures = body();
        fsoShutdown();
        return failures;
    });
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.output, "");
}

// One game frame: loading, the movie players, half a movie frame, then the engine's
// movie update and the window system's step and draw pass. A press of the decide
// button lasts the frame.
void Frame(int count = 1, bool decide = false) {
    for (int i = 0; i < count; ++i) {
        MkPadState* pad = MkPadGetState(0);
        pad->pressed = decide ? MkPadDecideMask : 0;
        while (LkFsRunWorkerPass()) {
        }
        fsoUpdate();
        mmUpdateMOVIE(60.0f);
        mmDoWork();
        ManualClock::Advance(0.5);
        advMovieUpdate();
        wndExecAll(60.0f);
        wndDrawAll(60.0f);
        pad->pressed = 0;
    }
}

// Frames until the window is gone; the frames taken, or -1 after limit.
int FramesUntilGone(int limit = 400) {
    for (int n = 0; n < limit; ++n) {
        if (!advMovieIsPlaying()) return n;
        Frame();
    }
    return -1;
}

// Frames until the phase is reached; false after limit.
bool FramesUntilPhase(uint8_t phase, int limit = 60) {
    for (int n = 0; n < limit; ++n) {
        const AdvMovieState* state = advMovieGetState();
        if (state && state->phase >= phase) return true;
        Frame();
    }
    return false;
}

TEST(AdvMovie, AMovieFadesInPlaysToItsEndAndTheWindowGoes) {
    RunScenario([] {
        std::string failures;
        CHILD_CHECK(advMoviePlay(kArchive, "/movie/rain.mkv"));
        CHILD_CHECK(advMovieIsPlaying());
        // A second movie while one plays does nothing.
        CHILD_CHECK(!advMoviePlay(kArchive, "/movie/rain_Low.mkv"));
        const AdvMovieState* state = advMovieGetState();
        CHILD_CHECK(state != nullptr && std::string(state->path) == "/movie/rain.mkv");
        CHILD_CHECK(state->x == 960.0f && state->y == 540.0f && state->width == 1920.0f);
        CHILD_CHECK(FramesUntilPhase(kAdvMoviePlaying));
        CHILD_CHECK(state->handle != nullptr && !state->skipFading);
        Frame(30);  // half a second of the fade-in
        const float half = EaseCurveEvaluate(&state->fadeIn);
        CHILD_CHECK(half > 0.5f && half < 1.0f);
        CHILD_CHECK(std::fabs(mmHandleGetVolume(state->handle) - half) < 0.05f);
        Frame(40);
        CHILD_CHECK(EaseCurveEvaluate(&state->fadeIn) == 1.0f);
        const int rest = FramesUntilGone();
        CHILD_CHECK(rest > 0);
        Frame(4);  // the manager lets the handle go a few frames after the end
        CHILD_CHECK(mmIsMovieEnd());
        return failures;
    });
}

TEST(AdvMovie, DecideDuringTheFadeInJumpsToFullStrengthAndFadesOutOverThreeTenths) {
    RunScenario([] {
        std::string failures;
        CHILD_CHECK(advMoviePlay(kArchive, "/movie/rain.mkv"));
        CHILD_CHECK(FramesUntilPhase(kAdvMoviePlaying));
        AdvMovieState* state = advMovieGetState();
        Frame(6);  // a tenth of a second into the fade-in
        CHILD_CHECK(EaseCurveEvaluate(&state->fadeIn) < 0.5f);
        Frame(1, true);
        CHILD_CHECK(state->skipFading);
        // Full strength, then down: after one frame of the fade 17/18 of it is left.
        CHILD_CHECK(std::fabs(mmHandleGetVolume(state->handle) - (0.3f - kFrame) / 0.3f) < 0.01f);
        Frame(1, true);  // a second press restarts nothing
        CHILD_CHECK(std::fabs(state->skipLeft - (0.3f - 2 * kFrame)) < 1e-4f);
        Frame(8);
        CHILD_CHECK(std::fabs(mmHandleGetVolume(state->handle) - (0.3f - 10 * kFrame) / 0.3f) <
                    0.01f);
        CHILD_CHECK(!mmIsMovieEnd());
        // 0.3 s is 18 frames: the movie stops once the fade has run out.
        const int rest = FramesUntilGone(30);
        CHILD_CHECK(rest >= 8 && rest <= 11);
        Frame(4);
        CHILD_CHECK(mmIsMovieEnd());
        return failures;
    });
}

TEST(AdvMovie, AMissingOrEmptyFileFinishesInTheFirstUpdate) {
    RunScenario([] {
        std::string failures;
        for (const char* path : {"/movie/none.mkv", "/movie/empty.mkv"}) {
            CHILD_CHECK(advMoviePlay(kArchive, path));
            // The window opens first; its first input step ends it.
            const int frames = FramesUntilGone(30);
            CHILD_CHECK(frames > 0 && frames < 15);
            CHILD_CHECK(mmIsMovieEnd());
        }
        return failures;
    });
}

TEST(AdvMovie, AMovieWhoseHandleIsReleasedBeforeItsFirstPictureFinishes) {
    RunScenario([] {
        std::string failures;
        gFailCreate = true;  // every set-up fails: the manager gives the handle up
        CHILD_CHECK(advMoviePlay(kArchive, "/movie/rain.mkv"));
        const int frames = FramesUntilGone(100);
        CHILD_CHECK(frames > 0);
        CHILD_CHECK(mmIsMovieEnd());
        gFailCreate = false;
        return failures;
    });
}

TEST(AdvMovie, TheLowResolutionSettingPlaysTheLowFile) {
    RunScenario([] {
        std::string failures;
        UtilMovieSetResolution(1);
        CHILD_CHECK(advMoviePlay(kArchive, "/movie/rain.mkv"));
        const AdvMovieState* state = advMovieGetState();
        CHILD_CHECK(state && std::string(state->path) == "/movie/rain_Low.mkv");
        CHILD_CHECK(FramesUntilPhase(kAdvMoviePlaying));
        CHILD_CHECK(state->handle != nullptr);
        CHILD_CHECK(FramesUntilGone() > 0);
        UtilMovieSetResolution(0);
        return failures;
    });
}

}  // namespace
