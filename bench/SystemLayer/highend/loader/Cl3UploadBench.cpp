// The upload of a realistic container (a script, a frame animation, 32 textures of
// which 16 share one name, 64 links) against reading the same container through
// the pack reader.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "DeviceLayer/PackArchive.h"
#include "DeviceLayer/ProcessLocks.h"
#include "SystemLayer/highend/loader/Cl3Upload.h"
#include "SystemLayer/highend/zel/MemoryAreas.h"
#include "cl3/Cl3Writer.h"
#include "lrd/LrdWriter.h"
#include "pack/PackWriter.h"
#include "stcm2/Stcm2Writer.h"

namespace {

// Builds one synthetic container in memory and times two ways of obtaining it. Prepare sets up
// process locks and memory areas, and RealisticContainer assembles the bytes from Script,
// Lumenreel and Noise. One benchmark creates and releases an upload from those bytes; the other
// writes them to a temporary pack and reads them back, once per coding. Both report throughput
// against the size of the unpacked container, so their figures can be compared directly.
constexpr uint32_t kTextures = 32;

// Fills the buffer from a linear congruential generator that wraps modulo 2^32, so a given seed
// gives the same bytes on every run. Each byte is the top eight bits of the state, because the low
// bits of such a generator repeat after short cycles. The magic then overwrites the first bytes,
// so size must be at least its length.
std::vector<uint8_t> Noise(size_t size, const char* magic, uint32_t seed) {
    std::vector<uint8_t> data(size);
    for (auto& byte : data) {
        seed = seed * 1664525u + 1013904223u;
        byte = static_cast<uint8_t>(seed >> 24);
    }
    std::memcpy(data.data(), magic, std::strlen(magic));
    return data;
}

// A 64 KiB script with a link entry for each texture.
std::vector<uint8_t> Script() {
    stcm2::Program program;
    program.linkCount = kTextures;
    program.Export("main");
    program.Action(0, {});
    program.Bytes("data", Noise(64 * 1024, "", 1));
    std::vector<uint8_t> image;
    std::string error;
    if (!program.Build(&image, &error)) std::abort();
    return image;
}

// A frame animation with a resource for each texture.
std::vector<uint8_t> Lumenreel() {
    lrd::File file;
    file.animations.push_back({"root", 3, 0, 0, 0, {}});
    for (uint32_t i = 0; i < kTextures; ++i)
        file.resources.push_back(
            {"part" + std::to_string(i), "part" + std::to_string(i) + ".tid", 1, 0});
    return lrd::Build(file);
}

std::vector<uint8_t> RealisticContainer() {
    cl3::Container container;
    // Files 0 and 1: the script and the animation, each linking 32 textures.
    container.files.push_back({"scene.stcm2", Script(), {}});
    container.files.push_back({"effect.lrd", Lumenreel(), {}});
    // Textures follow the two linking files, so texture i is file 2 + i: link 0 points at file 2
    // and link 31 at file 33. The first 16 share a name but each has its own seed, from 10 to 25.
    for (uint32_t i = 0; i < kTextures; ++i) {
        const std::string name = i < 16 ? "face.tid" : "part" + std::to_string(i) + ".tid";
        container.files.push_back({name, Noise(16 * 1024, "TID", 10 + i), {}});
        container.files[0].links.push_back({2 + i, static_cast<int32_t>(i)});
        container.files[1].links.push_back({2 + i, static_cast<int32_t>(i)});
    }
    std::vector<uint8_t> image;
    std::string error;
    if (!cl3::BuildContainer(container, &image, &error)) std::abort();
    return image;
}

// The static initialiser runs once however often the library re-enters a benchmark function while
// choosing its iteration count. The locks are initialised before the memory areas.
void Prepare() {
    static const bool ready = [] {
        InitializeProcessLocks();
        return MemoryAreas::Initialize() == 0;
    }();
    if (!ready) std::abort();
}

void BM_UploadRealisticContainer(benchmark::State& state) {
    Prepare();
    const std::vector<uint8_t> image = RealisticContainer();
    for (auto _ : state) {
        Cl3Upload* upload = CreateCl3Upload(image.data(), image.size(), 5, nullptr);
        if (upload == nullptr || upload->main != 0) state.SkipWithError("upload failed");
        benchmark::DoNotOptimize(upload);
        // Release lies inside the timed loop, so the figure covers creating and releasing
        // together, and uploads do not pile up over the iterations.
        Cl3UploadRelease(upload);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * image.size()));
}
BENCHMARK(BM_UploadRealisticContainer)->Unit(benchmark::kMicrosecond);

void BM_ReadContainerFromPack(benchmark::State& state, pack::Coding coding) {
    Prepare();
    const std::vector<uint8_t> image = RealisticContainer();
    // Must be a writable array, since mkdtemp replaces the trailing X characters in place. Every
    // call gets its own folder, so repeated runs do not collide.
    char folder[] = "/tmp/velmora-bench-XXXXXX";
    if (mkdtemp(folder) == nullptr) std::abort();
    const std::string base = std::string(folder) + "/STORY";
    pack::Image packed;
    std::string error;
    pack::Options options;
    options.coding = coding;
    if (!pack::BuildPack({{"scene.cl3", image}}, options, &packed, &error) ||
        !pack::WritePack(base, packed, &error))
        std::abort();
    std::vector<uint8_t> buffer(image.size());
    for (auto _ : state) {
        // A fresh handle per iteration makes opening the archive and finding the file part of the
        // measured time. The buffer has exactly the container's size, and a shorter read counts as
        // a failure.
        CPackArchiveHandle archive;
        uint32_t file = 0, got = 0;
        if (!archive.Open(base.c_str()) || !archive.OpenFile("scene.cl3", &file) ||
            !archive.ReadFile(file, buffer.data(), static_cast<uint32_t>(buffer.size()), &got) ||
            got != image.size())
            state.SkipWithError("read failed");
        archive.CloseFile(file);
        archive.Close();
    }
    // Counts unpacked bytes for either coding, not the bytes stored in the pack.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * image.size()));
    std::filesystem::remove_all(folder);
}
BENCHMARK_CAPTURE(BM_ReadContainerFromPack, raw, pack::Coding::Raw)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ReadContainerFromPack, huffman, pack::Coding::Huffman)
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
