#include "SystemLayer/highend/zel/TexturePool.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <string_view>

#include "DeviceLayer/AllocHooks.h"
#include "DeviceLayer/Texture.h"
#include "DeviceLayer/Win32Surface.h"
#include "SystemLayer/highend/loader/FileService.h"
#include "SystemLayer/highend/zel/ObjectRegistry.h"
#include "SystemLayer/highend/zel/TidFile.h"
#include "SystemLayer/highend/zel/TidTexture.h"
#include "platform/base/DebugPrint.h"

namespace {

// The blank texture's layer: 32-bit colour with alpha, filtered linearly; or the same
// rows kept as grey and alpha.
constexpr uint32_t kBlankPixelFormat = 5;
constexpr uint32_t kGreyAlphaPixelFormat = kPixelFormatGreyAlpha8;
constexpr int32_t kLinearFilter = 1;
// The request's user word that holds the entry, and the flags word the switch sets.
enum : int32_t { kUserEntry = 0 };
constexpr uint32_t kRequestFlagsSwitched = 2;

GptTexturePool* gPool = nullptr;

GptTexture* EntryOf(AdvListNode* node) {
    return reinterpret_cast<GptTexture*>(node);
}

bool IsOn(const GptTexture* entry, const AdvList* list) {
    return entry->node.owner == list;
}

void MoveTo(GptTexture* entry, AdvList* list) {
    LinkedListRemove(&entry->node);
    LinkedListAppend(list, &entry->node);
}

// True when the pointer is one of the pool's entries.
bool IsPoolEntry(const GptTexture* entry) {
    if (gPool == nullptr || entry == nullptr) return false;
    const auto at = reinterpret_cast<uintptr_t>(entry);
    const auto first = reinterpret_cast<uintptr_t>(gPool->entries);
    return at >= first && at < first + sizeof(GptTexture) * gPool->entryCount &&
           (at - first) % sizeof(GptTexture) == 0;
}

// The head of the free list, unlinked; null (with the caller's message) when none is.
GptTexture* TakeEntry(const char* exhausted) {
    if (gPool == nullptr || gPool->free.head == nullptr) {
        DebugPrint("%s", exhausted);
        return nullptr;
    }
    GptTexture* entry = EntryOf(gPool->free.head);
    LinkedListRemove(&entry->node);
    return entry;
}

// A 128-byte-aligned buffer from the engine's default heap.
void* AllocBuffer(size_t size, const char* name) {
    return gDefaultAllocHooks.aligned(size, kGptTextureBufferAlignment, name);
}

void FreeBuffer(void* buffer) {
    if (buffer != nullptr) gDefaultAllocHooks.free(buffer);
}

// Copies at most 31 characters of text into the name field.
void SetName(LowTexture2D* descriptor, std::string_view text) {
    const size_t length =
        text.size() < kGptTextureNameSize - 1 ? text.size() : kGptTextureNameSize - 1;
    std::memcpy(descriptor->name, text.data(), length);
    descriptor->name[length] = '\0';
}

bool IsSjisLead(uint8_t byte) {
    return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

// The part of a name after its last slash or backslash. A code-page-932 character
// is stepped over whole, so its trail byte is never taken for a separator; a lead
// byte before the terminator is a character of its own.
const char* LastNamePart(const char* name) {
    const auto* at = reinterpret_cast<const uint8_t*>(name);
    const uint8_t* part = at;
    while (*at != 0) {
        if (IsSjisLead(at[0]) && at[1] >= 0x40 && at[1] <= 0xFC) {
            at += 2;
            continue;
        }
        if (*at == '/' || *at == '\\') part = at + 1;
        ++at;
    }
    return reinterpret_cast<const char*>(part);
}

// Fills the descriptor from a TID image. Everything but the name is cleared first: a
// load may have named the texture already, and the TID's own name only fills an
// empty one.
void FillFromTid(LowTexture2D* descriptor, TidImage tid) {
    char name[kGptTextureNameSize];
    std::memcpy(name, descriptor->name, sizeof name);
    *descriptor = LowTexture2D{};
    std::memcpy(descriptor->name, name, sizeof name);
    descriptor->width = static_cast<int32_t>(TidGetWidth(tid));
    descriptor->height = static_cast<int32_t>(TidGetHeight(tid));
    descriptor->mipmapCount = static_cast<uint16_t>(TidGetMipCount(tid));
    descriptor->swizzled = TidIsSwizzled(tid) ? 1 : 0;
    descriptor->linearFilter = TidIsLinearFilter(tid) ? 1 : 0;
    descriptor->extendedByte88 = TidGetExtByte0(tid);
    descriptor->extendedByte89 = TidGetExtByte1(tid);
    descriptor->bitsPerTexel = TidGetBitCount(tid);
    descriptor->formatClass = static_cast<uint32_t>(TidGetPixelFormat(tid));
    const uint64_t expanded = TidGetExpandedSize(tid);
    descriptor->dataSize = expanded > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(expanded);
    descriptor->blank = 0;
    descriptor->tid = tid.data;
    if (descriptor->name[0] == '\0') SetName(descriptor, TidGetImageName(tid, 0));
}

// Makes the device texture from the image the descriptor was filled from. The
// image pointer is cleared either way: the image is the caller's or a buffer the
// pool frees next, so nothing may read it later.
void MakeDeviceTexture(LowTexture2D* descriptor, TidImage tid) {
    CTexture* texture = nullptr;
    if (CreateTidTexture(descriptor->name, tid.data, tid.size, &texture) == 1) {
        descriptor->texture = texture;
        descriptor->uploadPending = 0;
        descriptor->uploadStatus = kLowTextureUploadDone;
        descriptor->created = 1;
    }
    descriptor->tid = nullptr;
}

// Where an entry goes once its image was made: on the given list when its device
// texture exists, else on the failed list.
void Settle(GptTexture* entry, AdvList* made) {
    LinkedListAppend(entry->descriptor.texture != nullptr ? made : &gPool->failed, &entry->node);
}

// A converted image: filled and made from a copy the pool owns while it works.
bool CreateFromCopy(GptTexture* entry, TidImage tid) {
    void* copy = AllocBuffer(tid.size, "gptCreateTextureDataTid");
    if (copy == nullptr) return false;
    std::memcpy(copy, tid.data, tid.size);
    const TidImage own{static_cast<const uint8_t*>(copy), tid.size};
    FillFromTid(&entry->descriptor, own);
    MakeDeviceTexture(&entry->descriptor, own);
    FreeBuffer(copy);
    return true;
}

// Destroys a released entry and puts it at the tail of the free list.
void Recycle(GptTexture* entry) {
    LinkedListRemove(&entry->node);
    if (entry->descriptor.texture != nullptr) CTexture::Destroy(&entry->descriptor.texture);
    entry->descriptor = LowTexture2D{};
    entry->pendingLoad = 0;
    LinkedListAppend(&gPool->free, &entry->node);
}

}  // namespace

GptTidCreateType gptClassifyTid(const void* data, size_t size) {
    const TidImage tid{static_cast<const uint8_t*>(data), size};
    if (!TidIsValid(tid)) return GptTidCreateType::Invalid;
    switch (TidGetPixelFormat(tid)) {
        case kTidClassDxt1:
        case kTidClassDxt3:
        case kTidClassDxt5:
            return GptTidCreateType::Direct;
        case kTidClassDxt2:
        case kTidClassDxt4:
            // No layer takes their data.
            return GptTidCreateType::Invalid;
        case kTidClassPvrtc14:
        case kTidClassPvrtc12:
        case kTidClassPvrtc24:
        case kTidClassPvrtc22:
            // Transcoded to 32 bits whatever their bit count says.
            return GptTidCreateType::Converted;
        default:
            break;
    }
    switch (TidGetBitCount(tid)) {
        case 0:
        case 4:
        case 8:
        case 24:
        case 32:
            return GptTidCreateType::Converted;
        default:
            return GptTidCreateType::Invalid;
    }
}

bool gptCreateTexturePool(uint32_t entries) {
    if (gPool != nullptr) return false;
    auto* pool = static_cast<GptTexturePool*>(std::calloc(1, sizeof(GptTexturePool)));
    if (pool == nullptr) return false;
    auto* array =
        static_cast<GptTexture*>(std::calloc(entries == 0 ? 1 : entries, sizeof(GptTexture)));
    if (array == nullptr) {
        std::free(pool);
        return false;
    }
    pool->entries = array;
    pool->entryCount = entries;
    for (uint32_t i = 0; i < entries; ++i)
        LinkedListAppend(&pool->free, &array[i].node);
    gPool = pool;
    return true;
}

const GptTexturePool* gptGetTexturePool() {
    return gPool;
}

namespace {

GptTexture* CreateBlank(const char* name, int32_t width, int32_t height, uint32_t format) {
    GptTexture* entry = TakeEntry("gptCreateTexture [ not Free res ] Error!\n");
    if (entry == nullptr) return nullptr;
    const char* label = name != nullptr ? name : "";
    TextureLayerDesc layer{};
    layer.width = width > 0 ? static_cast<uint32_t>(width) : 0;
    layer.height = height > 0 ? static_cast<uint32_t>(height) : 0;
    layer.levels = 1;
    layer.format = format;
    layer.minFilter = kLinearFilter;
    layer.magFilter = kLinearFilter;
    CTexture* texture =
        layer.width > 0 && layer.height > 0 ? CTexture::CreateColor(label, &layer, 1) : nullptr;
    if (texture == nullptr) {
        DebugPrint("createLowTextureDirect failure [%s]\n", label);
        return entry;
    }
    LowTexture2D& descriptor = entry->descriptor;
    descriptor = LowTexture2D{};
    descriptor.width = width;
    descriptor.height = height;
    descriptor.texture = texture;
    descriptor.uploadStatus = kLowTextureUploadDone;
    descriptor.mipmapCount = 1;
    descriptor.extendedByte88 = 1;
    descriptor.extendedByte89 = 1;
    descriptor.bitsPerTexel = 32;
    descriptor.formatClass = kTidClassRgba;
    descriptor.blank = 1;
    const uint64_t bytes = uint64_t{layer.width} * layer.height * 4;
    descriptor.dataSize = bytes > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(bytes);
    descriptor.created = 1;
    SetName(&descriptor, label);
    LinkedListAppend(&gPool->ready, &entry->node);
    return entry;
}

}  // namespace

GptTexture* gptCreateTexture(const char* name, int32_t width, int32_t height, uint32_t) {
    return CreateBlank(name, width, height, kBlankPixelFormat);
}

GptTexture* gptCreateGreyAlphaTexture(const char* name, int32_t width, int32_t height) {
    return CreateBlank(name, width, height, kGreyAlphaPixelFormat);
}

GptTexture* gptCreateTextureDataTid(const char*, const void* data, size_t size) {
    if (data == nullptr) return nullptr;
    const GptTidCreateType type = gptClassifyTid(data, size);
    if (type == GptTidCreateType::Invalid) return nullptr;
    GptTexture* entry = TakeEntry("gptCreateTextureDataTid resource not free!\n");
    if (entry == nullptr) return nullptr;
    const TidImage tid{static_cast<const uint8_t*>(data), size};
    if (type == GptTidCreateType::Converted) {
        if (!CreateFromCopy(entry, tid)) {
            LinkedListAppend(&gPool->free, &entry->node);
            return nullptr;
        }
        Settle(entry, &gPool->loading);
        return entry;
    }
    FillFromTid(&entry->descriptor, tid);
    MakeDeviceTexture(&entry->descriptor, tid);
    Settle(entry, &gPool->ready);
    return entry;
}

GptTexture* gptCreateTextureLoadTid(int32_t volumeId, const char* path, const char* name,
                                    int32_t priority, int32_t firstWord, int32_t requestFlags) {
    const uint64_t size = fsoGetFileSize(volumeId, path, 0);
    if (size == 0) return nullptr;
    if (size > kGptTextureLoadLimit) {
        DebugPrint("gptCreateTextureLoadTid: %s is larger than a texture may be\n", path);
        return nullptr;
    }
    GptTexture* entry = TakeEntry("gptCreateTextureLoadTid resource not free!\n");
    if (entry == nullptr) return nullptr;
    void* buffer = AllocBuffer(static_cast<size_t>(size), "gptCreateTextureLoadTid");
    if (buffer == nullptr) {
        gptReleaseTexture(entry);
        return nullptr;
    }
    FsoCallbackBlock block = {};
    block.param[0] = firstWord != 0 ? 1 : 0;
    block.user[kUserEntry] = reinterpret_cast<uintptr_t>(entry);
    block.completion = gptLoadCallBack;
    block.flags = requestFlags != 0 ? kRequestFlagsSwitched : 0;
    if (!fsoLoadFileHandleSafe(&entry->pendingLoad, volumeId, path, buffer, &block, priority)) {
        FreeBuffer(buffer);
        gptReleaseTexture(entry);
        return nullptr;
    }
    const char* part = name != nullptr ? LastNamePart(name) : nullptr;
    if (part != nullptr && std::strlen(part) < kGptTextureNameSize)
        SetName(&entry->descriptor, part);
    else
        entry->descriptor.name[0] = '\0';
    LinkedListAppend(&gPool->loading, &entry->node);
    return entry;
}

GptTexture* gptCreateTextureLoadTidMode0(int32_t volumeId, const char* path, const char* name,
                                         int32_t priority, int32_t firstWord) {
    return gptCreateTextureLoadTid(volumeId, path, name, priority, firstWord, 0);
}

uint32_t gptLoadCallBack(void* buffer, FsoLoadRequest* request) {
    void* data = fsoGetLoadBuffer(request);
    auto* entry = reinterpret_cast<GptTexture*>(fsoGetLoadUserData(request, kUserEntry));
    // A request that is no longer its entry's own (released meanwhile, which clears
    // the entry word) only hands back its buffer. The service clears the handle word
    // before it reports a load that ended without data.
    const auto word = reinterpret_cast<uintptr_t>(request);
    if (!IsPoolEntry(entry) || !IsOn(entry, &gPool->loading) ||
        (entry->pendingLoad != word && entry->pendingLoad != 0)) {
        FreeBuffer(data);
        return 1;
    }
    entry->pendingLoad = 0;
    // Nothing was read: the entry fails, drawn untextured until its owner releases it.
    if (buffer == nullptr) {
        MoveTo(entry, &gPool->failed);
        FreeBuffer(data);
        return 1;
    }
    const uint64_t size = fsoGetLoadSize(request);
    const TidImage tid{static_cast<const uint8_t*>(buffer), static_cast<size_t>(size)};
    switch (gptClassifyTid(tid.data, tid.size)) {
        case GptTidCreateType::Converted:
            FillFromTid(&entry->descriptor, tid);
            MakeDeviceTexture(&entry->descriptor, tid);
            // Handed over at the next upkeep; an image its check refused fails now.
            if (entry->descriptor.texture == nullptr) MoveTo(entry, &gPool->failed);
            break;
        case GptTidCreateType::Direct:
            FillFromTid(&entry->descriptor, tid);
            MakeDeviceTexture(&entry->descriptor, tid);
            MoveTo(entry, entry->descriptor.texture != nullptr ? &gPool->ready : &gPool->failed);
            break;
        case GptTidCreateType::Invalid:
            DebugPrint("gptLoadCallBack NG checkCreateTypeLowTexture2D Format Error!\n");
            // Failed, not released: the owner still holds the entry and releases it
            // itself; a release here would let the pool hand it to someone else
            // while the owner still draws and polls it.
            MoveTo(entry, &gPool->failed);
            break;
    }
    FreeBuffer(data);
    return 1;
}

bool gptReleaseTexture(GptTexture* entry) {
    if (!IsPoolEntry(entry) || IsOn(entry, &gPool->free) || IsOn(entry, &gPool->release))
        return false;
    if (entry->pendingLoad != 0) {
        // The worker may still hold the buffer: the request keeps it, and its
        // completion, which comes once the worker has let go, frees it.
        auto* request = reinterpret_cast<FsoLoadRequest*>(entry->pendingLoad);
        fsoSetLoadUserData(request, kUserEntry, 0);
        fsoLoadAbort(request, 1);
        entry->pendingLoad = 0;
    }
    ObjectIdRelease(entry);
    MoveTo(entry, &gPool->release);
    return true;
}

bool gptUpdateTexturePool() {
    if (gPool == nullptr) return true;
    for (AdvListNode* node = gPool->loading.head; node != nullptr;) {
        AdvListNode* next = node->next;
        GptTexture* entry = EntryOf(node);
        if (entry->descriptor.texture != nullptr) MoveTo(entry, &gPool->ready);
        node = next;
    }
    while (gPool->release.head != nullptr)
        Recycle(EntryOf(gPool->release.head));
    return true;
}

uint32_t gptGetTextureCount() {
    return gPool == nullptr ? 0 : gPool->ready.count;
}

GptTexture* gptGetTextureByIndex(uint32_t index) {
    if (gPool == nullptr) return nullptr;
    AdvListNode* node = gPool->ready.head;
    for (; node != nullptr && index > 0; --index)
        node = node->next;
    return node == nullptr ? nullptr : EntryOf(node);
}

const char* gptGetTextureName(const GptTexture* texture) {
    return texture == nullptr ? "" : texture->descriptor.name;
}

bool gptIsTextureReady(const GptTexture* texture) {
    return texture != nullptr && texture->descriptor.texture != nullptr;
}

bool gptIsTextureFailed(const GptTexture* texture) {
    return IsPoolEntry(texture) && IsOn(texture, &gPool->failed);
}

uint32_t gptGetTextureWidth(const GptTexture* texture) {
    return texture == nullptr || texture->descriptor.width < 0
               ? 0
               : static_cast<uint32_t>(texture->descriptor.width);
}

uint32_t gptGetTextureHeight(const GptTexture* texture) {
    return texture == nullptr || texture->descriptor.height < 0
               ? 0
               : static_cast<uint32_t>(texture->descriptor.height);
}
