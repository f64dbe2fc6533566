// A test with the storefront started in a sandbox and the cloud files on its remote
// storage; both are taken down afterwards.
#pragma once

#include <gtest/gtest.h>

#include "DeviceLayer/CloudStorage.h"
#include "DeviceLayer/ProcessLocks.h"
#include "platform/steam/SteamApi.h"
#include "support/StorefrontSandbox.h"

class CloudFixture : public testing::Test {
protected:
    void SetUp() override {
        InitializeProcessLocks();
        ASSERT_TRUE(SteamAPI_Init());
        CloudSetRemoteStorage(SteamRemoteStorage());
    }
    void TearDown() override { CloudSetRemoteStorage(nullptr); }

    StorefrontSandbox sandbox;
};
