// Opening ".gbin" tables in place: a large big-endian table (conversion and string
// checks) and the demo's tables as the demo build packs them.
#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "SystemLayer/highend/loader/GbnTable.h"
#include "gbn/GbnWriter.h"

namespace {

// 10,000 records of eight fields, two of them strings.
std::vector<uint8_t> LargeTable() {
    // The fields fill the 32-byte record without gaps: each text field takes four bytes (8 to 12,
    // 16 to 20), and the last u32 at 28 ends at 32. The u64 starts at 20, which is not a multiple
    // of eight.
    std::ostringstream text;
    text << "record 32\norder B\n"
            "field u32 0\nfield u16 4\nfield u16 6\nfield text 8\nfield u32 12\n"
            "field text 16\nfield u64 20\nfield u32 28\n";
    // Row 1234 holds 1234, 2, 34, "name_1234", 3702, "label_234", 1234003702 and 1234. Names are
    // all different while labels repeat every 500 rows. The ull suffix matters because the product
    // exceeds a 32-bit int from row 2148 on.
    for (int i = 0; i < 10000; ++i)
        text << "row " << i << " " << i % 7 << " " << i % 100 << " \"name_" << i << "\" " << i * 3
             << " \"label_" << i % 500 << "\" " << i * 1000003ull << " " << i << "\n";
    gbn::Table table;
    std::string error;
    std::vector<uint8_t> file;
    if (!gbn::ParseDescription(text.str(), &table, &error) || !gbn::BuildTable(table, &file, &error))
        std::abort();
    return file;
}

// Opening works on the buffer in place, so each iteration first restores the copies from the
// untouched originals, with the clock stopped. Without that, later iterations would open tables
// already processed by the first.
void OpenEach(benchmark::State& state, const std::vector<std::vector<uint8_t>>& files) {
    std::vector<std::vector<uint8_t>> copies = files;
    size_t bytes = 0;
    for (const auto& file : files) bytes += file.size();
    for (auto _ : state) {
        state.PauseTiming();
        for (size_t i = 0; i < files.size(); ++i)
            std::memcpy(copies[i].data(), files[i].data(), files[i].size());
        state.ResumeTiming();
        for (auto& copy : copies)
            if (GbnOpen(copy.data(), copy.size(), nullptr) != kGbnOk) state.SkipWithError("refused");
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

void BM_OpenLargeBigEndianTable(benchmark::State& state) {
    OpenEach(state, {LargeTable()});
}
BENCHMARK(BM_OpenLargeBigEndianTable)->Unit(benchmark::kMicrosecond);

void BM_OpenDemoTables(benchmark::State& state) {
    std::vector<std::vector<uint8_t>> files;
    // Every entry in both folders must parse as a table description, or the run aborts; a missing
    // folder throws. Iteration order is unspecified, but the timing covers the whole set.
    for (const char* set : {"SYSTEM", "DLC"})
        for (const auto& entry :
             std::filesystem::directory_iterator(std::filesystem::path(VELMORA_DEMO_TABLES) / set)) {
            std::ifstream in(entry.path());
            std::stringstream text;
            text << in.rdbuf();
            gbn::Table table;
            std::string error;
            std::vector<uint8_t> file;
            if (!gbn::ParseDescription(text.str(), &table, &error) ||
                !gbn::BuildTable(table, &file, &error))
                std::abort();
            files.push_back(std::move(file));
        }
    OpenEach(state, files);
}
BENCHMARK(BM_OpenDemoTables)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
