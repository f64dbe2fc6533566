/*
 * Keeps one process-wide input device as two objects: an engine-side one reached through gDevice
 * and the native one it forwards to. HIDInitialize has to build both first; until then an update
 * does nothing and installing a callback returns null.
 */
#include "DeviceLayer/HumanInterface/HumanInterfaceDevice.h"

#include <new>

#include "DeviceLayer/AllocHooks.h"

namespace {
CHumanInterfaceDevice* gDevice = nullptr;
}  // namespace

bool IWin32HumanInterfaceDevice::Initialize(const HIDDesc* desc) {
    if (!desc) return false;
    descWord_ = desc->word;
    ClearCallback();
    return true;
}

void IWin32HumanInterfaceDevice::ClearCallback() {
    callback_ = nullptr;
    user_ = 0;
}

HIDCallback IWin32HumanInterfaceDevice::SetCallback(HIDCallback fn, uintptr_t user) {
    if (!fn) return callback_;
    const HIDCallback previous = callback_;
    callback_ = fn;
    user_ = user;
    return previous;
}

// callback_ is read afresh for the second message, so a callback that installs another during the
// first message hands the second to its replacement.
void IWin32HumanInterfaceDevice::Update() {
    if (!callback_) return;
    callback_(kHIDMessageFirst, user_, 0, 0);
    callback_(kHIDMessageSecond, user_, 0, 0);
}

bool HIDInitialize(const HIDDesc* desc) {
    if (!desc) return false;
    void* engine =
        gDefaultAllocHooks.aligned(sizeof(CHumanInterfaceDevice), 16, "HIDGlobalInstance");
    void* native =
        gDefaultAllocHooks.aligned(sizeof(IWin32HumanInterfaceDevice), 16, "HIDNativeInstance");
    // One allocation can fail alone, so the other is given back; gDevice is not touched on this
    // path.
    if (!engine || !native) {
        if (engine) gDefaultAllocHooks.free(engine);
        if (native) gDefaultAllocHooks.free(native);
        return false;
    }
    // The objects live until the process ends.
    auto* implementation = new (native) IWin32HumanInterfaceDevice();
    gDevice = new (engine) CHumanInterfaceDevice(implementation);
    return gDevice->Initialize(desc);
}

void HIDUpdate() {
    if (gDevice) gDevice->Update();
}

HIDCallback HIDSetCallback(HIDCallback fn, uintptr_t user) {
    return gDevice ? gDevice->SetUpdateCallback(fn, user) : nullptr;
}
