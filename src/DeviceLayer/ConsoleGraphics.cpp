/*
 * Keeps the records of a small graphics layer over OpenGL: render targets and textures that it
 * only releases, a fixed table of use-counted programs, and memory blocks held in ordinary heap
 * memory. A block's id is its index in one vector. Allocation, address lookup and deferred freeing
 * each take the list's lock and then work through the small helpers, which expect it to be held.
 * The program table and the surface-memory total have no lock.
 */
#include "DeviceLayer/ConsoleGraphics.h"

#include <GL/glew.h>

#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/base/DebugPrint.h"

namespace {

// A GPU memory block: its bytes and its name, both owned.
struct MemBlock {
    // Allocated apart from the table, so the address given out stays the same when the vector of
    // blocks grows.
    std::unique_ptr<uint8_t[]> bytes;
    std::unique_ptr<char[]> name;
};

// The block table by id, the ids given back for reuse, and the deferred frees, all
// under the one lock.
struct MemBlockList {
    std::mutex lock;
    std::vector<std::unique_ptr<MemBlock>> blocks =
        std::vector<std::unique_ptr<MemBlock>>(1);  // id 0 unused
    std::vector<uint32_t> freeIds;
    uint32_t deferred[kLibWinDeferredFreeSlots][kLibWinDeferredFreeIds] = {};
    uint32_t deferredCount[kLibWinDeferredFreeSlots] = {};
    uint32_t currentSlot = 0;
};

// Built on first use, which the language makes thread-safe, so no set-up call is needed before the
// first allocation.
MemBlockList& Blocks() {
    static MemBlockList list;
    return list;
}

LibWinProgram* gPrograms[kLibWinProgramSlots] = {};
int64_t gSurfaceMemory = 0;

// The live block of an id, or null; the lock is held.
MemBlock* FindBlock(MemBlockList& list, uint32_t id) {
    return id != 0 && id < list.blocks.size() ? list.blocks[id].get() : nullptr;
}

// Frees a live block and takes its id back; the lock is held.
void FreeBlock(MemBlockList& list, uint32_t id) {
    list.blocks[id].reset();
    list.freeIds.push_back(id);
}

// The next id for a new block: a freed one first; 0 when every id is taken.
uint32_t NextBlockId(MemBlockList& list) {
    if (!list.freeIds.empty()) {
        const uint32_t id = list.freeIds.back();
        list.freeIds.pop_back();
        return id;
    }
    // The size counts the unused entry 0, so the first new block gets id 1 and the last possible
    // one 65535.
    if (list.blocks.size() >= kLibWinMemBlockSlots) return 0;
    list.blocks.emplace_back();
    return static_cast<uint32_t>(list.blocks.size() - 1);
}

}  // namespace

void libWinDestroyRenderTarget(LibWinRenderTarget* target) {
    if (target == nullptr) return;
    // The zero checks also keep an empty record from reaching these GLEW entry points, which are
    // null until GLEW is initialised.
    if (target->renderbuffer != 0) glDeleteRenderbuffers(1, &target->renderbuffer);
    if (target->framebuffer != 0) glDeleteFramebuffers(1, &target->framebuffer);
    delete target;
}

void libWinReleaseTexture(LibWinTexture** texture) {
    if (texture == nullptr || *texture == nullptr) return;
    LibWinTexture* record = *texture;
    if (record->buffer != 0) glDeleteBuffers(1, &record->buffer);
    if (record->texture != 0) glDeleteTextures(1, &record->texture);
    delete record;
    *texture = nullptr;
}

LibWinProgram* libWinCreateProgram(const char* name) {
    if (name == nullptr) return nullptr;
    for (uint32_t i = 0; i < kLibWinProgramSlots; ++i) {
        if (gPrograms[i] != nullptr) continue;
        // The braces zero the whole name, so copying at most 63 characters always leaves a
        // terminator.
        auto* program = new LibWinProgram{1, {}, static_cast<int32_t>(i)};
        std::strncpy(program->name, name, sizeof program->name - 1);
        gPrograms[i] = program;
        return program;
    }
    return nullptr;
}

LibWinProgram* libWinGetProgram(int32_t index) {
    return index >= 0 && static_cast<uint32_t>(index) < kLibWinProgramSlots ? gPrograms[index]
                                                                            : nullptr;
}

bool libWinReleaseProgram(LibWinProgram* program) {
    if (program == nullptr) return false;
    // A program with two users answers false on the first release (2 to 1) and is freed on the
    // second (1 to 0).
    if (program->useCount > 0) --program->useCount;
    if (program->useCount != 0) return false;
    const int32_t index = program->index;
    if (index >= 0 && static_cast<uint32_t>(index) < kLibWinProgramSlots &&
        gPrograms[index] == program)
        gPrograms[index] = nullptr;
    // Printed before the delete because the name lies inside the record.
    DebugPrint("destroy program, %s\n", program->name);
    delete program;
    return true;
}

uint32_t libWinAllocMemBlock(size_t size, const char* name) {
    auto block = std::make_unique<MemBlock>();
    // A size of 0 still gets one byte, so each block has an address of its own. make_unique
    // zero-fills the array.
    block->bytes = std::make_unique<uint8_t[]>(size == 0 ? 1 : size);
    const size_t length = name ? std::strlen(name) : 0;
    block->name = std::make_unique<char[]>(length + 1);
    if (length) std::memcpy(block->name.get(), name, length);
    MemBlockList& list = Blocks();
    std::lock_guard<std::mutex> hold(list.lock);
    const uint32_t id = NextBlockId(list);
    // When no id is left, the block stays with the local pointer and is freed on return.
    if (id != 0) list.blocks[id] = std::move(block);
    return id;
}

void libWinFreeMemBlockDeferred(uint32_t blockId) {
    MemBlockList& list = Blocks();
    std::lock_guard<std::mutex> hold(list.lock);
    if (FindBlock(list, blockId) == nullptr) return;
    // A reference, so the increment below is stored in the list. A queued block stays in the
    // table, and its id still resolves to its address.
    uint32_t& count = list.deferredCount[list.currentSlot];
    if (count < kLibWinDeferredFreeIds) {
        list.deferred[list.currentSlot][count++] = blockId;
        return;
    }
    FreeBlock(list, blockId);
}

int32_t libWinGetMemBlockAddress(uint32_t blockId, void** address) {
    MemBlockList& list = Blocks();
    std::lock_guard<std::mutex> hold(list.lock);
    const MemBlock* block = FindBlock(list, blockId);
    if (block == nullptr || address == nullptr) return -1;
    *address = block->bytes.get();
    return 0;
}

uint32_t libWinGetDeferredFreeCount() {
    MemBlockList& list = Blocks();
    std::lock_guard<std::mutex> hold(list.lock);
    return list.deferredCount[list.currentSlot];
}

void libWinSubtractSurfaceMemory(uint32_t bytes) {
    // The total is signed, so it can go below zero without wrapping.
    gSurfaceMemory -= bytes;
}

int64_t libWinGetSurfaceMemory() {
    return gSurfaceMemory;
}
