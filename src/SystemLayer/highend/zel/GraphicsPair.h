// The shape shared by every graphics object of the engine: an engine-side wrapper
// that holds one native object and forwards each operation to it unchanged, and the
// helpers with which the pair functions allocate, construct and free both halves
// (16-byte aligned through the default allocator hooks, each under its own name).
#pragma once

#include <cstddef>
#include <new>
#include <utility>

#include "SystemLayer/highend/zel/AllocHooks.h"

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
