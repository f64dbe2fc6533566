// The shape shared by every graphics object of the engine: an engine-side wrapper
// that holds one native object and forwards each operation to it unchanged, and the
// helpers with which the pair functions allocate, construct and free both halves
// (16-byte aligned through the default allocator hooks, each under its own name).
#pragma once

#include <cstddef>
#include <new>
#include <utility>

#include "DeviceLayer/AllocHooks.h"

// The bridge: the native pointer right after the interface table pointer. Its
// destructor leaves the native object alone; the owning module's destroy function
// releases and frees both halves.
template <class Native>
class NativeBridge {
public:
    explicit NativeBridge(Native* native) : native_(native) {}
    virtual ~NativeBridge() = default;
    NativeBridge(const NativeBridge&) = delete;
    NativeBridge& operator=(const NativeBridge&) = delete;

    Native* GetNative() const { return native_; }

protected:
    Native* native_;
};

// One half of a pair: size from the type, 16-byte aligned, under the given name.
template <class T>
void* AllocateGraphicsObject(const char* name) {
    return gDefaultAllocHooks.aligned(sizeof(T), 16, name);
}

// Constructs a T in memory from AllocateGraphicsObject; null memory gives null.
template <class T, class... Args>
T* ConstructGraphicsObject(void* memory, Args&&... args) {
    return memory ? new (memory) T(std::forward<Args>(args)...) : nullptr;
}

// Runs the destructor without freeing, then frees the memory. Null does nothing.
template <class T>
void DestroyGraphicsObject(T* object) {
    if (!object) return;
    object->~T();
    gDefaultAllocHooks.free(object);
}

// The destroy functions' order: take the native half, destroy and free the wrapper,
// clear the caller's pointer, then finish the native half (release(native)) and
// destroy and free it. A null pointer or wrapper does nothing.
template <class Wrapper, class Finish>
void DestroyGraphicsPair(Wrapper** wrapper, Finish finish) {
    if (!wrapper || !*wrapper) return;
    auto* native = (*wrapper)->GetNative();
    DestroyGraphicsObject(*wrapper);
    *wrapper = nullptr;
    finish(native);
    DestroyGraphicsObject(native);
}

// A pair allocated wrapper first: when the native half cannot be allocated the
// wrapper's memory goes back and the result is null.
template <class Wrapper, class Native>
Wrapper* CreateGraphicsPairWrapperFirst(const char* wrapperName, const char* nativeName) {
    void* wrapperMemory = AllocateGraphicsObject<Wrapper>(wrapperName);
    if (!wrapperMemory) return nullptr;
    void* nativeMemory = AllocateGraphicsObject<Native>(nativeName);
    if (!nativeMemory) {
        gDefaultAllocHooks.free(wrapperMemory);
        return nullptr;
    }
    return ConstructGraphicsObject<Wrapper>(wrapperMemory, ConstructGraphicsObject<Native>(nativeMemory));
}

// A pair allocated native half first (and constructed at once): when the wrapper
// cannot be allocated the native half is destroyed and the result is null.
template <class Wrapper, class Native>
Wrapper* CreateGraphicsPairNativeFirst(const char* nativeName, const char* wrapperName) {
    Native* native = ConstructGraphicsObject<Native>(AllocateGraphicsObject<Native>(nativeName));
    if (!native) return nullptr;
    void* wrapperMemory = AllocateGraphicsObject<Wrapper>(wrapperName);
    if (!wrapperMemory) {
        DestroyGraphicsObject(native);
        return nullptr;
    }
    return ConstructGraphicsObject<Wrapper>(wrapperMemory, native);
}
