#include "Game/scene/AdvCharaContainer.h"

#include <cstring>

#include "SystemLayer/highend/loader/Cl3Container.h"
#include "SystemLayer/highend/loader/FileService.h"
#include "SystemLayer/highend/zel/MemoryAreas.h"
#include "SystemLayer/highend/zel/TexturePool.h"

namespace {

constexpr uint32_t kBodyEntry = 0;
constexpr uint32_t kFaceEntry = 1;

// User words of the read's callback block.
constexpr int32_t kUserBody = 0;
constexpr int32_t kUserFace = 1;
constexpr int32_t kUserFaceCount = 2;

// An embedded file's name as an allocation name: its first 63 characters. The
// container check has already found its terminator inside the field.
struct EntryName {
    explicit EntryName(const uint8_t* entry) {
        std::memcpy(value, entry + kCl3FileName, sizeof value - 1);
        value[sizeof value - 1] = '\0';
    }
    char value[kAdvCharaNameSize];
};

// A little-endian view of a container: the image itself, or a converted copy of a
// big-endian one (freed with the view), so the loaded image is never written.
class LittleEndianView {
public:
    LittleEndianView(const void* image, size_t size) : size_(size) {
        if (!image || size == 0) return;
        if (Cl3IsValid(image, size)) {
            data_ = static_cast<const uint8_t*>(image);
            return;
        }
        copy_ = static_cast<uint8_t*>(MemoryAreas::AllocResourceLow(size, "AdvCharaCl3"));
        if (!copy_) return;
        std::memcpy(copy_, image, size);
        if (Cl3ByteOrder(copy_, size)) data_ = copy_;
    }
    ~LittleEndianView() {
        if (copy_) MemoryAreas::FreeResource(copy_);
    }
    LittleEndianView(const LittleEndianView&) = delete;
    LittleEndianView& operator=(const LittleEndianView&) = delete;

    // The FILE_COLLECTION data and its count, or null.
    const uint8_t* Collection(uint32_t* count) const {
        *count = 0;
        if (!data_) return nullptr;
        uint32_t bytes = 0;
        return Cl3FindSection(data_, size_, kCl3FileCollection, count, &bytes);
    }

private:
    const uint8_t* data_ = nullptr;
    uint8_t* copy_ = nullptr;
    size_t size_;
};

}  // namespace

bool advCopyToNamedBuffer(AdvCharaBuffer* buffer, const void* data, uint32_t size,
                          const char* name) {
    if (!buffer) return false;
    if (buffer->data) return true;
    if (!data || size == 0) return false;
    void* block = MemoryAreas::AllocResourceLow(size, name ? name : "");
    if (!block) return false;
    std::memcpy(block, data, size);
    buffer->data = block;
    buffer->size = size;
    return true;
}

void advCharaBufferFree(AdvCharaBuffer* buffer) {
    if (!buffer) return;
    if (buffer->data) MemoryAreas::FreeResource(buffer->data);
    buffer->data = nullptr;
    buffer->size = 0;
}

bool advCharaTakeContainer(const void* image, size_t size, AdvCharaBuffer* body,
                           AdvCharaBuffer* face, uint32_t* faceCount) {
    const LittleEndianView view(image, size);
    uint32_t count = 0;
    const uint8_t* collection = view.Collection(&count);
    if (!collection) return false;
    if (count > kBodyEntry && Cl3GetFileSize(collection, kBodyEntry) != 0)
        advCopyToNamedBuffer(body, Cl3GetFileData(collection, kBodyEntry),
                             Cl3GetFileSize(collection, kBodyEntry),
                             EntryName(Cl3GetFileEntry(collection, kBodyEntry)).value);
    if (count > kFaceEntry && Cl3GetFileSize(collection, kFaceEntry) != 0 && face &&
        !face->data) {
        if (advCopyToNamedBuffer(face, Cl3GetFileData(collection, kFaceEntry),
                                 Cl3GetFileSize(collection, kFaceEntry),
                                 EntryName(Cl3GetFileEntry(collection, kFaceEntry)).value)) {
            // The copy is ours: it is brought to host order once, in place. A sheet that
            // is no sound container is left as it was and kept with no faces: every
            // later reader checks it again and finds nothing, and the face step still
            // releases the face the slot showed before.
            uint32_t faces = 0;
            uint32_t bytes = 0;
            if (Cl3ByteOrder(face->data, face->size) &&
                !Cl3FindSection(face->data, face->size, kCl3FileCollection, &faces, &bytes))
                faces = 0;
            if (faceCount) *faceCount = faces;
        }
    }
    return true;
}

uint32_t advCharaPictureLoaded(void* image, FsoLoadRequest* request) {
    if (!image || !request) return 1;
    auto* body = reinterpret_cast<AdvCharaBuffer*>(fsoGetLoadUserData(request, kUserBody));
    auto* face = reinterpret_cast<AdvCharaBuffer*>(fsoGetLoadUserData(request, kUserFace));
    auto* count = reinterpret_cast<uint32_t*>(fsoGetLoadUserData(request, kUserFaceCount));
    advCharaTakeContainer(image, static_cast<size_t>(fsoGetLoadSize(request)), body, face,
                          count);
    return 1;
}

bool advCharaFaceEntry(const AdvCharaBuffer* sheet, int32_t i, const uint8_t** data,
                       uint32_t* size) {
    if (!sheet || !sheet->data || i < 0) return false;
    uint32_t count = 0;
    uint32_t bytes = 0;
    const uint8_t* collection =
        Cl3FindSection(sheet->data, sheet->size, kCl3FileCollection, &count, &bytes);
    if (!collection || static_cast<uint32_t>(i) >= count) return false;
    *data = Cl3GetFileData(collection, static_cast<uint32_t>(i));
    *size = Cl3GetFileSize(collection, static_cast<uint32_t>(i));
    return *size != 0;
}

GptTexture* advCl3CreateTexture(int32_t i, const void* image, size_t size) {
    if (!image || i < 0) return nullptr;
    uint32_t count = 0;
    uint32_t bytes = 0;
    const uint8_t* collection = Cl3FindSection(image, size, kCl3FileCollection, &count, &bytes);
    if (!collection || static_cast<uint32_t>(i) >= count) return nullptr;
    const uint32_t index = static_cast<uint32_t>(i);
    const uint32_t length = Cl3GetFileSize(collection, index);
    if (length == 0) return nullptr;
    return gptCreateTextureDataTid(EntryName(Cl3GetFileEntry(collection, index)).value,
                                   Cl3GetFileData(collection, index), length);
}
