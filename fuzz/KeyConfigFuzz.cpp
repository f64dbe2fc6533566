// The stored key configuration: the input is the settings file "VelmoraMiro.ini".
// Its bindings are loaded onto a keyboard, a mouse and a pad with every key,
// button and direction held, a frame is read, every binding is named, and the
// active set is written back, and the file stored at the end must stay within
// what was parsed and the keys written. The settings file lives in an in-memory
// store in place of the cloud folder, so that an input costs no file writes and
// syncs.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "DeviceLayer/CloudStorage.h"
#include "DeviceLayer/HumanInterface/KeyConfig.h"
#include "DeviceLayer/IniFile.h"
#include "DeviceLayer/ProcessLocks.h"
#include "FuzzTarget.h"
#include "platform/dinput/DInputBackend.h"
#include "platform/steam/SteamApi.h"

namespace {

// Every input held: all keys and buttons, the axes at one end, the hats up-right.
class HeldDevices final : public DInputBackend {
public:
    bool HasFocus(HWND) override { return true; }
    uint32_t RefreshPads() override { return 1; }
    bool GetPad(uint32_t index, DInputPadInfo* info) override {
        if (index != 0) return false;
        *info = {};
        info->instance = {0x0300A001, 0x045E, 0x028E, {1, 2, 3, 4, 5, 6, 7, 8}};
        info->product = info->instance;
        info->devType = DI8DEVTYPE_GAMEPAD;
        info->axes = 0xFF;
        info->buttons = 32;
        info->hats = 4;
        return true;
    }
    bool ReadPad(const GUID&, DIJOYSTATE* state) override {
        std::memset(state, 0x80, sizeof(*state));
        state->lX = state->lY = state->lZ = 65536;
        for (DWORD& pov : state->rgdwPOV)
            pov = 4500;
        return true;
    }
    void ReadKeyboard(BYTE keys[256]) override { std::memset(keys, 0x80, 256); }
    void ReadMouse(DIMOUSESTATE2* state) override {
        *state = {};
        state->lX = state->lY = state->lZ = -100000;
        std::memset(state->rgbButtons, 0x80, sizeof(state->rgbButtons));
    }
};

// Remote storage as the cloud folder answers it, kept in memory: whole files by name.
class MemoryStorage final : public ISteamRemoteStorage {
public:
    bool FileWrite(const char* name, const void* data, int32_t size) override {
        if (!name || size < 0 || (size > 0 && !data)) return false;
        const auto* bytes = static_cast<const uint8_t*>(data);
        files_[name].assign(bytes, bytes + size);
        return true;
    }
    int32_t FileRead(const char* name, void* data, int32_t size) override {
        const auto found = name ? files_.find(name) : files_.end();
        if (size <= 0 || !data || found == files_.end()) return 0;
        const int32_t count = std::min<int32_t>(size, static_cast<int32_t>(found->second.size()));
        if (count > 0) std::memcpy(data, found->second.data(), static_cast<size_t>(count));
        return count;
    }
    int32_t GetFileSize(const char* name) override {
        const auto found = name ? files_.find(name) : files_.end();
        return found == files_.end() ? 0 : static_cast<int32_t>(found->second.size());
    }
    bool FileExists(const char* name) override { return name && files_.count(name) != 0; }
    bool FileDelete(const char* name) override { return name && files_.erase(name) != 0; }

private:
    std::map<std::string, std::vector<uint8_t>> files_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    InitializeProcessLocks();
    static HeldDevices devices;
    static MemoryStorage storage;
    static const bool started = [] {
        CloudSetRemoteStorage(&storage);
        DInputSetBackend(&devices);
        InputDevicesCreate();
        return true;
    }();
    (void)started;
    if (!CloudWrite(IniGetFilePath(), data, static_cast<int32_t>(size))) return 0;
    KeyConfigLoad();
    PadRead(0);
    KeyConfigSets* sets = GetKeyConfigSets();
    for (int32_t s = 0; s < sets->sets.count; ++s) {
        KeyConfigSet* set = sets->sets.At(s);
        for (int32_t a = 0; a < set->actions.count; ++a) {
            const InputAction* action = set->actions.At(a);
            for (int32_t b = 0; b < action->bindings.count; ++b) {
                char name[64];
                BindingDisplayName(set->device, action->bindings.buffer[b].type,
                                   action->bindings.buffer[b].index, name, sizeof(name));
            }
        }
    }
    KeyConfigSave();
    // One write stores at most about twice the bytes it parsed (" = " for "=", the
    // blank lines between sections) plus its key, and a stored file is read back as
    // it was written; so the 21 writes of a save must leave a file of the input's
    // order of size. A file that multiplies with every write ends here.
    const int64_t stored = CloudGetFileSize(IniGetFilePath());
    const int64_t bound = 2 * static_cast<int64_t>(size) + 4096;
    if (stored > bound) {
        std::fprintf(stderr, "key_config: %zu stored bytes became %lld over one save\n", size,
                     static_cast<long long>(stored));
        std::abort();
    }
    return 0;
}

void VelmoraFuzzSeeds(FuzzSeedList* seeds) {
    const std::string texts[] = {
        "[System]\r\nController = Controller {6f1d2b60-d5a0-11cf-bfc7-444553540000}\r\n"
        "[Controller {6f1d2b60-d5a0-11cf-bfc7-444553540000}]\r\nInput04 = 1,37,1,28\r\n"
        "Input05 = 1,57\r\n",
        "[System]\r\nController = Controller {0300a001-045e-028e-0102-030405060708}\r\n"
        "[Controller {0300a001-045e-028e-0102-030405060708}]\r\nInput00 = 4,0,3,31\r\n"
        "Input01 = 2,11,4,15\r\n",
        "[Controller {6f1d2b60-d5a0-11cf-bfc7-444553540000}]\r\nInput00 = 99999,-5,4,-1\r\n"
        "Input01 = 2,40\r\nInput02 = abc\r\nInput03 = 12345678901234567890\r\n",
    };
    for (const std::string& text : texts)
        seeds->emplace_back(text.begin(), text.end());
}
