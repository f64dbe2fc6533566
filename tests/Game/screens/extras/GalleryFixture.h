// The gallery suites' database: a picture table description written into a system
// archive with the table writer, loaded by the real database core through the file
// service once per test binary.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "DeviceLayer/LkFs.h"
#include "DeviceLayer/ProcessLocks.h"
#include "DeviceLayer/ThreadFactory.h"
#include "SystemLayer/highend/loader/DataBaseCore.h"
#include "SystemLayer/highend/loader/FileService.h"
#include "support/FileServiceFixtures.h"
#include "support/GbnFixtures.h"
#include "support/PackFixtures.h"

namespace gallerytest {

// The columns of dbLibPicture, before its rows.
constexpr const char* kPictureColumns =
    "record 32\nfield u8 0\nfield u8 1\nfield u8 2\nfield text 4\nfield u16 16\n"
    "field u16 18\nfield u16 20\nfield text 24\n";

// Starts the file service on the folder's archive holding the tables (database name,
// table description) and loads the database from it; the engine's heaps must exist.
inline void LoadTables(testpack::TempFolder& folder,
                       const std::vector<std::pair<std::string, std::string>>& tables) {
    std::vector<pack::Source> entries;
    for (const auto& [name, description] : tables)
        entries.push_back({"database/" + name + ".gbin", testgbn::Table(description)});
    testpack::WritePack(folder / "SYSTEM", entries);
    InitializeProcessLocks();
    ASSERT_TRUE(InitThreadFactory());
    LkFsSetManualWorker(true);
    const FsoThreadParam param = {{172, 0, 155, 0}};
    ASSERT_TRUE(fsoInit(&param, 0));
    ASSERT_TRUE(fsoEntryArchive(0, (folder / "SYSTEM.cpk").c_str(), 0, 0, 0));
    ASSERT_TRUE(dbCoreCreate());
    for (int frame = 0; frame < 100 && fsoIsAnyLoadPending(); ++frame)
        testfso::LoadFrame();
}

// The same with the picture table's rows alone.
inline void LoadPictureTable(testpack::TempFolder& folder, const std::string& rows) {
    LoadTables(folder, {{"dbLibPicture", kPictureColumns + rows}});
}

inline void StopDatabase() {
    dbCoreDestroy();
    testfso::StopFileService();
}

}  // namespace gallerytest
