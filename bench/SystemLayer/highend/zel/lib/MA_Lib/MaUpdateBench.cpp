// MA_Update per character per frame: the demo character and a heavy generated one (20
// parts, about 4,000 vertices, 30 bones, parts of every physics type, a cross-fade
// running), set beside the 16.7 ms frame and the scene's eight character slots.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "SystemLayer/highend/zel/lib/MA_Lib/MaInstance.h"
#include "ma/MaWriter.h"

namespace {

// About 16,666,667 ns; PrintBudget divides it by 1e6 to show 16.7 ms.
constexpr double kFrameNs = 1e9 / 60.0;
constexpr int kCharacterSlots = 8;

std::string DemoDescription() {
    // A file that can't be opened raises nothing here: the stream stays empty and the parser gets
    // an empty description.
    std::ifstream file(VELMORA_DEMO_CHARACTER);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// 30 bones in a chain that breathe and swing, 20 parts of 15 x 14 vertices over them,
// the physics types in turn, each part with a layer switch that keeps two layers blending.
std::string HeavyDescription() {
    std::string text = "texture skin 1024 1024\ntexture glow 1024 1024\nmain\ntrack 0 default 1\ntrack 1 default 1\n";
    for (int b = 0; b < 30; ++b) {
        text += "bone b" + std::to_string(b) + " pivot " + std::to_string(b * 10) + " -100 0";
        // b0 is the root; each later bone hangs from the one before it, so b29 sits at the end of
        // 29 parent links.
        if (b > 0) text += " parent b" + std::to_string(b - 1) + " swing";
        if (b % 3 == 0) text += " breathing";
        // The key at 120 repeats the values of the key at 0, so the loop from 0 to 120 closes
        // without a jump.
        text += "\ntrack 0\ntrack 1\ntrack 2 default 1\nclip 0 hold loop 0 120\nkey 1 0 0 0 0\nkey 1 60 0 0 0.1\nkey 1 120 0 0 0\n";
    }
    text += "group g texture skin\n";
    const char* const physics[] = {"none", "spring", "cloth", "sway", "jelly", "groups"};
    for (int p = 0; p < 20; ++p) {
        // Twenty parts over six types: "none" and "spring" come four times, the other four types
        // three times.
        text += "part p" + std::to_string(p) + " physics " + physics[p % 6] +
                " forces amplitude 0.5 params 0.3 0.5 0.2 0.1 0.02 0.01 scale 256 256 maxforce 50\n";
        text += "grid 14 13 0 0 1 1\n";
        for (int r = 0; r < 14; r += 2) {
            // The modulo wraps the bone number past b29: part 19 with r = 12 gives 31 % 30, so b1
            // at 0.6 and b2 at 0.4. The two weights add up to 1.
            const int bone = (p + r) % 30;
            text += "region " + std::to_string(r) + " " + std::to_string(r + 1) + " bone b" + std::to_string(bone) +
                    " 0.6 bone b" + std::to_string((bone + 1) % 30) + " 0.4\n";
        }
        text += "region 0 0 influence 0\n";
        // Cloth parts only. Links join neighbours within a row of 15; v = 14 is skipped because 15
        // % 15 is 0, which would tie the end of one row to the start of the next. That leaves 14
        // links in each of 14 rows, 196 a part.
        if (p % 6 == 2)
            for (int v = 0; v + 1 < 15 * 14; ++v)
                if ((v + 1) % 15 != 0) text += "link " + std::to_string(v) + " " + std::to_string(v + 1) + "\n";
        // These vertex numbers must stay below the grid's 210 if the grid is made smaller.
        if (p % 6 == 5) text += "forcegroup 20 21 22 23 24\npinned 100 101 102\n";
        text += "track 0 default 1\ntrack 5\nclip 0\nlayer 0 0.5 textures skin glow\n";
    }
    return text;
}

// Holds the image bytes together with the instance played from them. A refused image leaves
// instance null, which callers test before updating.
struct Character {
    std::vector<uint8_t> image;
    MaInstance* instance = nullptr;

    explicit Character(const std::string& description) : image(ma::Build(ma::Parse(description))) {
        if (!MA_AcceptImage(image.data(), image.size())) return;
        instance = MA_PlayInit(image.data(), 1);
        if (instance != nullptr) instance->forcePoints[0] = MaForcePoint{{3, 1, 0}, {0, -50}, 80};
    }
    ~Character() {
        // The instance goes first, then the image's registration; the bytes themselves are freed
        // after this body, when the vector is destroyed.
        MA_Destroy(instance);
        MA_ForgetImage(image.data());
    }
    uint32_t vertices() const { return instance != nullptr ? instance->layout.vertexCount : 0; }
};

void Update(benchmark::State& state, const std::string& description) {
    // Parsing, building and start-up happen before the timed loop. Each call makes a fresh
    // character, whose state then carries on from update to update.
    Character character(description);
    if (character.instance == nullptr) {
        state.SkipWithError("the picture was refused");
        return;
    }
    for (auto _ : state) {
        MA_Update(character.instance);
        // Makes the compiler assume memory is read here, so the update's writes can't be optimised
        // away.
        benchmark::ClobberMemory();
    }
    state.counters["vertices"] = character.vertices();
}

void BM_DemoCharacter(benchmark::State& state) { Update(state, DemoDescription()); }
void BM_HeavyCharacter(benchmark::State& state) { Update(state, HeavyDescription()); }
BENCHMARK(BM_DemoCharacter);
BENCHMARK(BM_HeavyCharacter);

// The mean of many updates after a warm-up, in ns.
double MeanUpdateNs(const std::string& description, uint32_t* vertices) {
    Character character(description);
    *vertices = character.vertices();
    if (character.instance == nullptr) return 0.0;
    // Untimed updates, so the mean leaves out the first ones after start-up.
    for (int i = 0; i < 200; ++i) MA_Update(character.instance);
    constexpr int kUpdates = 3000;
    // One clock span covers all 3,000 updates, which spreads the cost of reading the clock.
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kUpdates; ++i) MA_Update(character.instance);
    const auto end = std::chrono::steady_clock::now();
    return std::chrono::duration<double, std::nano>(end - start).count() / kUpdates;
}

void PrintBudget(const char* name, const std::string& description) {
    uint32_t vertices = 0;
    const double ns = MeanUpdateNs(description, &vertices);
    // For example, 10,000 ns an update gives 80.0 us for eight characters, 0.48% of the frame. A
    // refused image prints as 0 vertices and 0 ns.
    std::printf("%-16s %5u vertices: %9.0f ns an update; eight characters %7.1f us = %5.2f%% of the %.1f ms frame\n",
                name, vertices, ns, ns * kCharacterSlots / 1000.0, 100.0 * ns * kCharacterSlots / kFrameNs,
                kFrameNs / 1e6);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The budget lines take their own measurements, so they appear whatever benchmark filter was
    // given.
    PrintBudget("demo character", DemoDescription());
    PrintBudget("heavy character", HeavyDescription());
    return 0;
}
