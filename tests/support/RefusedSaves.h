// For the suites of the screens that save the system data and wait for the save: while
// a RefusedSaves lives, the save layer writes the game's own save images through the
// save-data utility into a storage that refuses every write, as a full disk does, and
// its message windows are recorded in the stub log ("simpleOpenWindow <text>", the
// system texts reading "SYSTEM n"). Destroying it waits for the writes and puts back
// the screen services it found.
#pragma once

#include <algorithm>
#include <string>

#include "ApplicationLayer/Win32/SaveDataUtility.h"
#include "ApplicationLayer/Win32/SaveLayer.h"
#include "DeviceLayer/CloudStorage.h"
#include "DeviceLayer/ProcessLocks.h"
#include "DeviceLayer/ScreenServices.h"
#include "DeviceLayer/ThreadFactory.h"
#include "Game/AdvConfig.h"
#include "Game/AdvSave.h"
#include "support/FakeRemoteStorage.h"
#include "support/NumberedScreenTexts.h"
#include "support/SaveServices.h"
#include "support/StubLog.h"

class RefusedSaves {
public:
    RefusedSaves() : services_(ScreenServicesGet()) {
        InitializeProcessLocks();
        InitThreadFactory();
        storage.failWrites = true;
        CloudSetRemoteStorage(&storage);
        SaveDataUtilityLockInit();
        RegisterSaveServicesForTest();
        static const SlSaveImages images = {
            advSaveGetGameData,      advSaveGetSystemData,  advSaveAcceptGameData,
            advSaveAcceptSystemData, advConfigGetBgmVolume, advConfigGetSeVolume,
            advConfigGetMovieVolume,
        };
        SlSetSaveImages(&images);
        ScreenServicesInstall(&testscreens::kNumberedTexts);
        StubRecordCalls(true);
    }
    ~RefusedSaves() {
        SaveDataUtilityLockTerm();
        SlSetSaveImages(nullptr);
        CloudSetRemoteStorage(nullptr);
        ScreenServicesInstall(services_);
    }
    RefusedSaves(const RefusedSaves&) = delete;
    RefusedSaves& operator=(const RefusedSaves&) = delete;

    // How often a message window of the save layer showed the text.
    static long Shown(const std::string& text) {
        const std::vector<std::string>& calls = StubCalls();
        return std::count(calls.begin(), calls.end(), "simpleOpenWindow " + text);
    }
    static long ShownFailure() { return Shown(SlSaveFailedText()); }
    static long ShownSaved() { return Shown("SYSTEM 29"); }

    FakeRemoteStorage storage;

private:
    const ScreenServices* services_;
};
