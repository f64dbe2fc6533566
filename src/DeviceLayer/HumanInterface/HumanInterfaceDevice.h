// The input device object the engine layer talks to: an interface, its Win32
// implementation, and the engine-side object over the bridge, in the same three
// tiers as the graphics objects. It does one thing: after each frame is presented,
// its update calls the installed callback with message 0 and then message 1. The
// pad state installs its message broadcaster there.
#pragma once

#include <cstdint>

// The description given at creation; only its first word is kept (and not read).
struct HIDDesc {
    uint32_t word;
    uint32_t count;
};

// A callback: (message, the user value it was installed with, two values).
using HIDCallback = int32_t (*)(int32_t message, uintptr_t user, int32_t a, int32_t b);

// Messages sent by Update, in this order, once a frame.
inline constexpr int32_t kHIDMessageFirst = 0;
inline constexpr int32_t kHIDMessageSecond = 1;

class IHumanInterfaceDevice {
public:
    virtual ~IHumanInterfaceDevice() = default;
    // False for a null description; otherwise keeps its first word, clears the
    // callback, true.
    virtual bool Initialize(const HIDDesc*) { return false; }
    virtual void ClearCallback() {}
    // Installs fn with its user value and returns the previous callback; a null fn
    // changes nothing and returns the installed one.
    virtual HIDCallback SetCallback(HIDCallback, uintptr_t) { return nullptr; }
    virtual void Update() {}
    virtual HIDCallback GetCallback() { return nullptr; }
    virtual uintptr_t GetCallbackUser() { return 0; }
};

class IWin32HumanInterfaceDevice final : public IHumanInterfaceDevice {
public:
    bool Initialize(const HIDDesc* desc) override;
    void ClearCallback() override;
    HIDCallback SetCallback(HIDCallback fn, uintptr_t user) override;
    void Update() override;
    HIDCallback GetCallback() override { return callback_; }
    uintptr_t GetCallbackUser() override { return user_; }

private:
    uint32_t descWord_ = 0;
    uint32_t unused_ = 0;  // set by nothing
    HIDCallback callback_ = nullptr;
    uintptr_t user_ = 0;
};

// The bridge: holds the native object and forwards to it.
class CHumanInterfaceDeviceBase {
public:
    explicit CHumanInterfaceDeviceBase(IHumanInterfaceDevice* native) : native_(native) {}
    // Leaves the native object alone: its owner releases both.
    virtual ~CHumanInterfaceDeviceBase() = default;
    virtual HIDCallback GetCallback() { return native_->GetCallback(); }
    virtual uintptr_t GetCallbackUser() { return native_->GetCallbackUser(); }

    bool Initialize(const HIDDesc* desc) { return native_->Initialize(desc); }
    HIDCallback SetUpdateCallback(HIDCallback fn, uintptr_t user) {
        return native_->SetCallback(fn, user);
    }
    void Update() { native_->Update(); }

private:
    IHumanInterfaceDevice* native_;
};

class CHumanInterfaceDevice final : public CHumanInterfaceDeviceBase {
public:
    using CHumanInterfaceDeviceBase::CHumanInterfaceDeviceBase;
};

// Makes the engine object ("HIDGlobalInstance") and the implementation
// ("HIDNativeInstance"), 16-aligned through the default allocator hooks, and
// initialises it. False for a null description or a failed allocation.
bool HIDInitialize(const HIDDesc* desc);
// Once a frame, after present.
void HIDUpdate();
HIDCallback HIDSetCallback(HIDCallback fn, uintptr_t user);
