// A test with the save-data utility up over an in-memory remote storage, the
// language set to 4 (the "SaveData/CN/" folder), and the tools' slot writer to
// plant slots directly.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "ApplicationLayer/Win32/SaveDataUtility.h"
#include "ApplicationLayer/Win32/SaveLayer.h"
#include "DeviceLayer/CloudStorage.h"
#include "DeviceLayer/ProcessLocks.h"
#include "DeviceLayer/ThreadFactory.h"
#include "save/SaveWriter.h"
#include "support/FakeRemoteStorage.h"
#include "support/SaveServices.h"

// size bytes of a recognisable image.
inline std::vector<uint8_t> SaveTestImage(size_t size, uint8_t seed) {
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<uint8_t>(seed + i * 7);
    return bytes;
}

class SaveFixture : public testing::Test {
protected:
    void SetUp() override {
        InitializeProcessLocks();
        ASSERT_TRUE(InitThreadFactory());
        CloudSetRemoteStorage(&storage);
        SlSetLanguage(4);
        RegisterSaveServicesForTest();
        SaveDataUtilityLockInit();
    }
    void TearDown() override {
        SaveDataUtilityFailThreadsForTest(false);
        SaveDataUtilityLockTerm();
        CloudSetRemoteStorage(nullptr);
        SlSetLanguage(1);
    }

    std::string& File(const std::string& name) { return storage.files[name]; }
    bool Has(const std::string& name) { return storage.files.count(name) != 0; }
    // Writes a slot pair straight into the storage.
    void Plant(const SaveSlotSpec& slot, const std::vector<uint8_t>& data) {
        const std::vector<uint8_t> header = BuildSaveSlotFile(slot, data);
        storage.files[SaveSlotFileName(slot)].assign(header.begin(), header.end());
        storage.files[SaveDataFileName(slot)].assign(data.begin(), data.end());
    }

    FakeRemoteStorage storage;
};
