// The key-configuration fuzz target keeps its settings file in memory: every input is
// loaded, bound, read and saved back as the target does it, and nothing of it reaches
// a file (a write and sync an input held the target to a few inputs a second).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "DeviceLayer/CloudStorage.h"
#include "DeviceLayer/IniFile.h"
#include "FuzzFiles.h"
#include "FuzzTarget.h"

namespace {

TEST(KeyConfigFuzz, TheSettingsFileLivesInMemory) {
    FuzzSeedList seeds;
    VelmoraFuzzSeeds(&seeds);
    ASSERT_FALSE(seeds.empty());
    for (const std::vector<uint8_t>& seed : seeds) {
        EXPECT_EQ(LLVMFuzzerTestOneInput(seed.data(), seed.size()), 0);
        // What the save wrote back is there to read, and names the active set.
        std::vector<char> saved(8192);
        const int32_t read = CloudRead(IniGetFilePath(), saved.data(), static_cast<int32_t>(saved.size()));
        ASSERT_GT(read, 0);
        EXPECT_NE(std::string(saved.data(), static_cast<size_t>(read)).find("[System]"), std::string::npos);
    }
    // The cloud folder the storefront stand-in would have written is not there.
    EXPECT_FALSE(std::filesystem::exists(FuzzTempFolder() + "/cloud"));
}

}  // namespace
