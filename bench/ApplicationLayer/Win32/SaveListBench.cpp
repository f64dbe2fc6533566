// The save paths that must fit in a frame, each beside plain reads of the same
// files: opening the save list and loading the newest save verify 50 slots (two
// reads and two digests each), and the boot reads the system data on the main
// thread. A save's digests are measured against the whole save.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "ApplicationLayer/Win32/SaveDataUtility.h"
#include "ApplicationLayer/Win32/SaveLayer.h"
#include "ApplicationLayer/Win32/SaveListDialog.h"
#include "DeviceLayer/CloudStorage.h"
#include "DeviceLayer/Cp932Convert.h"
#include "DeviceLayer/Md5.h"
#include "DeviceLayer/ProcessLocks.h"
#include "DeviceLayer/ThreadFactory.h"
#include "platform/steam/SteamApi.h"
#include "save/SaveWriter.h"

namespace {

// The size checks in kImages accept these exact sizes and nothing else, so every image that Cloud
// writes must be made with the same two constants.
constexpr size_t kImageSize = 35620;
constexpr size_t kSystemSize = 797572;

// These stand at namespace scope because the lambdas in kImages capture nothing and can only reach
// such objects. They are built before main and TheCloud's static during it, so they are also
// destroyed after it.
std::vector<uint8_t> gGameImage(kImageSize), gSystemImage(kSystemSize);
const SlSaveImages kImages = {
    [](uint32_t* size) {
        *size = kImageSize;
        return gGameImage.data();
    },
    [](uint32_t* size) {
        *size = kSystemSize;
        return gSystemImage.data();
    },
    [](const void*, size_t size) { return size == kImageSize; },
    [](const void*, size_t size) { return size == kSystemSize; },
    []() -> uint32_t { return 50; },
    []() -> uint32_t { return 50; },
    []() -> uint32_t { return 50; },
};

// Byte i is (seed * 31 + i * 7) mod 256: seed 2 gives 62 at i = 0 and 83 at i = 3. As 31 is odd,
// seeds 1 to 50 all start with a different byte, so no two slots hold the same image.
std::vector<uint8_t> Image(uint8_t seed) {
    std::vector<uint8_t> bytes(kImageSize);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<uint8_t>(seed * 31 + i * 7);
    return bytes;
}

// A cloud folder of 50 full slots, made once for the whole run.
struct Cloud {
    std::string folder;
    Cloud() {
        // mkdtemp writes the name it made over the X's, so this has to be a writable array and not
        // a pointer to a literal.
        char pattern[] = "/tmp/savebench.XXXXXX";
        folder = mkdtemp(pattern);
        // Set ahead of the start-up calls below, so that whatever reads the variable from here on
        // finds the temporary folder.
        setenv("VELMORA_CLOUD_DIR", folder.c_str(), 1);
        InitializeProcessLocks();
        InitThreadFactory();
        SteamAPI_Init();
        CloudSetRemoteStorage(SteamRemoteStorage());
        SlSetLanguage(4);
        // The save layer's services, as start-up installs them into the game.
        static AppServices services{};
        // The struct is static because its address is handed on and must stay valid after this
        // constructor returns.
        SlFillServices(&services);
        AppServicesInstall(&services);
        SaveDataUtilityLockInit();
        for (int32_t slot = 1; slot <= 50; ++slot) {
            SaveSlotSpec spec;
            spec.slot = slot;
            spec.title = "Chapter " + std::to_string(slot);
            spec.detail = std::string(400, 'd');
            std::string error;
            WriteSaveSlot(folder, spec, Image(static_cast<uint8_t>(slot)), &error);
        }
        SaveSlotSpec system;
        system.prefix = "systemData";
        system.slot = 0;
        std::string error;
        WriteSaveSlot(folder, system, std::vector<uint8_t>(kSystemSize, 7), &error);
        SlSetSaveImages(&kImages);
    }
    // Runs when the program's statics are destroyed. The remote storage is taken away before the
    // Steam shutdown that ends it, and the folder goes last, once nothing here uses it.
    ~Cloud() {
        SaveDataUtilityLockTerm();
        CloudSetRemoteStorage(nullptr);
        SteamAPI_Shutdown();
        std::filesystem::remove_all(folder);
    }
};

// The first caller pays for writing all the slots, so each benchmark that needs them calls this
// before its timed loop.
Cloud& TheCloud() {
    static Cloud cloud;
    return cloud;
}

void BM_SaveListOpen(benchmark::State& state) {
    TheCloud();
    for (auto _ : state) {
        SaveListOpen(false);
        SaveListClose();
    }
}
BENCHMARK(BM_SaveListOpen)->Unit(benchmark::kMillisecond);

void BM_PlainReadsOfTheSameFiles(benchmark::State& state) {
    TheCloud();
    for (auto _ : state) {
        for (int32_t slot = 1; slot <= 50; ++slot) {
            for (const char* extension : {"sav", "savslot"}) {
                char name[96];
                // Slot 7 gives SaveData_0007.sav and SaveData_0007.savslot, so one iteration makes
                // 100 reads.
                std::snprintf(name, sizeof name, "SaveData/CN/SaveData_%04d.%s", slot, extension);
                char16_t wide[96];
                Cp932Convert(wide, name);
                uint8_t* bytes = nullptr;
                int32_t read = 0;
                CloudReadWhole(wide, &bytes, &read);
                benchmark::DoNotOptimize(bytes);
                // The buffer belongs to the caller; starting from null keeps this harmless when a
                // read hands none over.
                delete[] bytes;
            }
        }
    }
}
BENCHMARK(BM_PlainReadsOfTheSameFiles)->Unit(benchmark::kMillisecond);

// Both files of a slot, read whole as a plain read would.
void ReadPair(const char* name) {
    // The name passed in already ends in .sav, so the second round reads the .savslot file.
    for (const char* extension : {"", "slot"}) {
        char full[96];
        std::snprintf(full, sizeof full, "%s%s", name, extension);
        char16_t wide[96];
        Cp932Convert(wide, full);
        uint8_t* bytes = nullptr;
        int32_t read = 0;
        CloudReadWhole(wide, &bytes, &read);
        benchmark::DoNotOptimize(bytes);
        delete[] bytes;
    }
}

void BM_BootSystemDataRead(benchmark::State& state) {
    TheCloud();
    for (auto _ : state)
        benchmark::DoNotOptimize(SlSystemDataRead());
}
BENCHMARK(BM_BootSystemDataRead)->Unit(benchmark::kMillisecond);

void BM_PlainReadOfTheSystemData(benchmark::State& state) {
    TheCloud();
    for (auto _ : state)
        ReadPair("SaveData/CN/systemData_0000.sav");
}
BENCHMARK(BM_PlainReadOfTheSystemData)->Unit(benchmark::kMillisecond);

void BM_LoadNewestGameData(benchmark::State& state) {
    TheCloud();
    for (auto _ : state) {
        SlLoadNewestGameData();
        // Waiting inside the timed loop makes an iteration last until the load is done and keeps
        // loads from overlapping. The sleep can add 20 microseconds or more to the time.
        while (SaveDataUtilityDirect()->IsBusy())
            usleep(20);
    }
}
BENCHMARK(BM_LoadNewestGameData)->Unit(benchmark::kMillisecond);

// Works in memory alone, so it needs no cloud folder.
void BM_DigestsOfOneSave(benchmark::State& state) {
    const std::vector<uint8_t> image = Image(1);
    SlotRecord record = {};
    uint8_t header[kSlotHeaderSize];
    for (auto _ : state) {
        SlotHeaderBuild(record, image.data(), image.size(), header);
        benchmark::DoNotOptimize(header);
    }
}
BENCHMARK(BM_DigestsOfOneSave)->Unit(benchmark::kMicrosecond);

void BM_OneWholeSave(benchmark::State& state) {
    TheCloud();
    const std::vector<uint8_t> image = Image(2);
    SaveDataParam param = {};
    std::snprintf(param.prefix, sizeof param.prefix, "SaveData");
    // Outside slots 1 to 50, so the files the other benchmarks read stay as they were written.
    // This benchmark is also registered last.
    param.slot = 60;
    // Points into param itself; a copy of param would still point at this one's room.
    param.text = &param.textRoom;
    IWinSaveDataUtility* utility = SaveDataUtilityDirect();
    for (auto _ : state) {
        utility->Save(&param, static_cast<int32_t>(image.size()), image.data());
        while (utility->IsBusy())
            usleep(20);
    }
}
BENCHMARK(BM_OneWholeSave)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
