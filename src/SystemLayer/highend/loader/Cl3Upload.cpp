/*
 * Turns the files embedded in a container into live objects and joins them through its link table.
 * CreateCl3Upload offers each file to the handlers of kHandlers, chooses a main record, and runs
 * the link functions in a second pass, when the objects they refer to exist. Most links become
 * object ids written into the upload's own copy of a file, while meshes take texture pointers.
 * CL3_Load wraps this in a file request whose completion, Cl3Loaded, builds the upload; callers
 * poll Cl3LoadIsComplete and finish with CL3_Load_Release, which also copes with a request still
 * pending.
 */
#include "SystemLayer/highend/loader/Cl3Upload.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "DeviceLayer/AllocHooks.h"
#include "SystemLayer/highend/loader/Cl3Container.h"
#include "SystemLayer/highend/loader/FileService.h"
#include "SystemLayer/highend/loader/ScriptLoader.h"
#include "SystemLayer/highend/zel/LrdFile.h"
#include "SystemLayer/highend/zel/Lumenreel.h"
#include "SystemLayer/highend/zel/MemoryAreas.h"
#include "SystemLayer/highend/zel/Stcm2Image.h"
#include "SystemLayer/highend/zel/Stcm2Vm.h"
#include "SystemLayer/highend/zel/TexturePool.h"
#include "SystemLayer/highend/zel/TidFile.h"
#include "SystemLayer/highend/zel/Zkn2Model.h"
#include "SystemLayer/highend/zel/lib/MA_Lib/MaFile.h"
#include "SystemLayer/highend/zel/lib/TI_Lib/TiFile.h"
#include "SystemLayer/highend/zel/multimedia/Multimedia.h"
#include "platform/base/ByteReader.h"
#include "platform/base/DebugPrint.h"

namespace {

constexpr uint32_t kNamedMemoryFlags = 26;  // fixed, from the high end, zeroed

// --- Shared steps of the handlers ----------------------------------------------

const char* EntryName(const uint8_t* entry) {
    return reinterpret_cast<const char*>(entry + kCl3FileName);
}

// A copy of the data in a block of the engine library, or null.
uint8_t* CopyData(const uint8_t* data, uint32_t size, const char* name) {
    // An empty file still asks for one byte, so a null result means that the allocation failed and
    // not that there was nothing to copy.
    auto* copy = static_cast<uint8_t*>(LibAlloc(size == 0 ? 1 : size, 0, 0, name));
    if (copy != nullptr && size != 0) std::memcpy(copy, data, size);
    return copy;
}

// Writes a linked object's id into a 4-byte word of an image we own, when the word
// lies inside it.
void PutLinkWord(uint8_t* image, size_t size, uint64_t at, const Cl3UploadRecord* target) {
    // A word outside the image is skipped without a report; the remaining links are still written.
    if (!RangeFits(at, 4, size)) return;
    // A missing target is written as kObjectNoId, so the slot does not keep the bytes the file
    // came with.
    const uint32_t id =
        target == nullptr || target->row == nullptr ? kObjectNoId
                                                    : ObjectIdFor(target->object, target->row->kind);
    std::memcpy(image + at, &id, sizeof id);
}

// Offset of a table entry that an accessor found inside an image, or false when
// it lies outside it.
bool OffsetInside(const uint8_t* image, size_t size, const uint8_t* at, size_t length,
                  uint64_t* offset) {
    // The accessors return pointers computed from file contents, so null and addresses before the
    // image are dropped before the subtraction.
    if (at == nullptr || at < image) return false;
    *offset = static_cast<uint64_t>(at - image);
    return RangeFits(*offset, length, size);
}

// Calls fn(slot, target record or null) for each link of the record whose target
// is an embedded file of the upload.
template <typename Fn>
void ForEachLink(Cl3Upload* upload, const Cl3UploadRecord* record, Fn fn) {
    // The record's links are one run of the shared array, from firstLink on; the layout check has
    // kept that run inside it.
    for (uint32_t n = 0; n < record->linkCount; ++n) {
        const Cl3UploadLink& link = upload->links[record->firstLink + n];
        // An index past the last file leaves the slot untouched, whereas a file that no handler
        // accepted reaches fn as null and so clears its slot.
        if (link.target >= upload->count) continue;
        const Cl3UploadRecord* target = &upload->records[link.target];
        fn(link.slot, target->object == nullptr ? nullptr : target);
    }
}

// The text up to its last ".", bounded by the field.
size_t StemLength(const char* text, size_t field) {
    // "face.tid" gives 4, "a.b.tid" gives 3, and a text without a dot counts whole. A field
    // without a zero byte is read to its end and no further.
    const void* zero = std::memchr(text, 0, field);
    const size_t length = zero ? static_cast<size_t>(static_cast<const char*>(zero) - text) : field;
    for (size_t i = length; i-- > 0;)
        if (text[i] == '.') return i;
    return length;
}

// "bg01.tid" and "bg01" match, both with stem length 4. The comparison is case-sensitive, and the
// lengths are compared first so that memcmp stays inside both names.
bool SameStem(const char* a, size_t aField, const char* b, size_t bField) {
    const size_t length = StemLength(a, aField);
    return length == StemLength(b, bField) && std::memcmp(a, b, length) == 0;
}

// --- LRD frame animations ------------------------------------------------------

void* CreateLumenreel(const uint8_t* data, uint32_t size, uint32_t, const uint8_t* entry,
                      Cl3Upload* upload) {
    // Null tells CreateRecord to try the next handler, so a file of another format is no error
    // here.
    if (LrdCheckMagic(data, size) != 0) return nullptr;
    char name[1024];
    LrdResourceName(EntryName(entry), name, sizeof name);
    Cl3UploadSetName(upload, name);
    Cl3UploadRecord& record = upload->records[upload->current];
    // One block holds the work area followed by the copy of the file, so FreeLibraryBlock releases
    // both with a single call.
    auto* block = static_cast<uint8_t*>(LibAlloc(kLrpFileWorkBytes + size, 0, 0, record.name));
    if (block == nullptr) return nullptr;
    std::memset(block, 0, kLrpFileWorkBytes);
    std::memcpy(block + kLrpFileWorkBytes, data, size);
    reinterpret_cast<LR_FileWork*>(block)->image = block + kLrpFileWorkBytes;
    // The size of the file alone, without the work area; LinkLumenreel measures its offsets from
    // the start of the copy.
    record.objectSize = size;
    return block;
}

// Sets up the work area on the embedded copy, then writes each target's id into the handle word of
// the resource record that the link's slot names.
void LinkLumenreel(Cl3Upload* upload, Cl3UploadRecord* record, uint32_t group, uint32_t) {
    auto* work = static_cast<LR_FileWork*>(record->object);
    uint8_t* image = reinterpret_cast<uint8_t*>(record->object) + kLrpFileWorkBytes;
    const size_t size = record->objectSize;
    work->imageSize = size;  // the set-up keeps it and reads the copy within it
    LumenreelInitFileWork(LumenreelGetSystem(), work, image, group);
    // The resource section's count is -1 when its records would not lie inside the
    // file: then no slot is below it.
    const LrdImage file = {image, size};
    const int32_t count = LrdResourceCount(file);
    const uint8_t* resources = LrdGetSection(file, kLrdSectionResources);
    ForEachLink(upload, record, [&](int32_t slot, const Cl3UploadRecord* target) {
        uint64_t at = 0;
        // The sign is tested before the slot is cast to unsigned below. Length 0 asks only whether
        // the section starts inside the file; the record itself is tested after its offset is
        // known.
        if (slot < 0 || slot >= count || !OffsetInside(image, size, resources, 0, &at)) return;
        const uint64_t resource = at + uint64_t{static_cast<uint32_t>(slot)} * kLrdResourceSize;
        if (RangeFits(resource, kLrdResourceSize, size))
            PutLinkWord(image, size, resource + kLrdResourceHandleOffset, target);
    });
}

// --- ZKN2 meshes ---------------------------------------------------------------

void* CreateMesh(const uint8_t* data, uint32_t size, uint32_t, const uint8_t*, Cl3Upload*) {
    // The size is tested first so that the magic is not read past a shorter file.
    if (size < 4 || std::memcmp(data, "ZKN2", 4) != 0) return nullptr;
    return Zkn2Create(1, data, size);
}

// A mesh receives the texture pointer itself and not an object id. A target that failed or is of
// another type is passed as null, because the cast to GptTexture would be wrong for it.
void LinkMesh(Cl3Upload* upload, Cl3UploadRecord* record, uint32_t, uint32_t) {
    auto* mesh = static_cast<Zkn2Handle*>(record->object);
    ForEachLink(upload, record, [&](int32_t slot, const Cl3UploadRecord* target) {
        // Only a texture may stand in a mesh's texture table.
        const bool texture = target != nullptr && target->type == kCl3TypeTexture;
        Zkn2SetMeshTexture(mesh, static_cast<uint32_t>(slot),
                           texture ? static_cast<GptTexture*>(target->object) : nullptr);
    });
}

void FreeMesh(Cl3UploadRecord* record) {
    Zkn2Destroy(static_cast<Zkn2Handle*>(record->object));
}

// --- TIB/TIL layouts -----------------------------------------------------------

void* CreateLayout(const uint8_t* data, uint32_t size, uint32_t, const uint8_t* entry,
                   Cl3Upload* upload) {
    // Either magic is accepted; both kinds share the link and free functions of the layout row.
    if (size < 3 || (std::memcmp(data, "TIB", 3) != 0 && std::memcmp(data, "TIL", 3) != 0))
        return nullptr;
    char name[512];
    LrdResourceName(EntryName(entry), name, sizeof name);
    Cl3UploadSetName(upload, name);
    Cl3UploadRecord& record = upload->records[upload->current];
    // The name has to be set before this, because the block is labelled with the record's name.
    uint8_t* copy = CopyData(data, size, record.name);
    record.objectSize = size;
    // The library checks the whole image once, here; a damaged one is not uploaded.
    if (copy != nullptr && !TI_AcceptImage(copy, size)) {
        // CreateRecord stores only objects that are returned, so nothing else would free the
        // refused copy.
        LibFree(copy);
        return nullptr;
    }
    return copy;
}

// The texture of the same name: first among the upload's textures, then in the pool.
const Cl3UploadRecord* TextureNamed(Cl3Upload* upload, const char* name, size_t field,
                                    GptTexture** pooled) {
    *pooled = nullptr;
    // Runs in the link pass, when textures that come later in the container have their records
    // too. A texture of this upload is preferred to any other pooled one of the same stem.
    for (uint32_t i = 0; i < upload->count; ++i) {
        const Cl3UploadRecord& record = upload->records[i];
        if (record.type == kCl3TypeTexture &&
            SameStem(record.name, kCl3RecordNameSize, name, field))
            return &record;
    }
    const uint32_t count = gptGetTextureCount();
    for (uint32_t i = 0; i < count; ++i) {
        GptTexture* texture = gptGetTextureByIndex(i);
        if (texture != nullptr &&
            SameStem(gptGetTextureName(texture), kGptTextureNameSize, name, field)) {
            *pooled = texture;
            // Null together with a set pooled pointer means found in the pool; null with a null
            // pooled pointer means found nowhere.
            return nullptr;
        }
    }
    return nullptr;
}

// Fills the handle word of the layout's texture entries, either from the container's links or by
// matching names. The count and the whole table are tested before anything is written, so the
// loops below may index freely up to count.
void LinkLayout(Cl3Upload* upload, Cl3UploadRecord* record, uint32_t, uint32_t) {
    auto* image = static_cast<uint8_t*>(record->object);
    const size_t size = record->objectSize;
    ByteReader layout(image, size);
    const uint32_t count = layout.u32At(kTiTextureCount);
    uint64_t table = 0;
    if (layout.failed() ||
        !OffsetInside(image, size, TI_GetTextureTable(image, size), 0, &table) ||
        !layout.table(table, count, kTiTextureSize).ok())
        return;
    auto word = [&](uint32_t slot) { return table + uint64_t{slot} * kTiTextureSize + kTiTextureHandle; };
    // Version 3 with two links uses the links; version 3 without links, or version 4 even with
    // links, goes by name.
    if (upload->version != kCl3LayoutByNameVersion && record->linkCount != 0) {
        ForEachLink(upload, record, [&](int32_t slot, const Cl3UploadRecord* target) {
            // A negative slot becomes a very large unsigned number (-1 is 4294967295) and fails
            // this test.
            if (static_cast<uint32_t>(slot) < count) PutLinkWord(image, size, word(slot), target);
        });
        return;
    }
    // Every entry gets a word here, also one whose name matches no texture; the link path writes
    // only the slots its links name.
    for (uint32_t slot = 0; slot < count; ++slot) {
        const char* name =
            reinterpret_cast<const char*>(image + table + uint64_t{slot} * kTiTextureSize + kTiTextureName);
        GptTexture* pooled = nullptr;
        const Cl3UploadRecord* target = TextureNamed(upload, name, kTiTextureNameSize, &pooled);
        const uint32_t id = target != nullptr ? ObjectIdFor(target->object, kObjectTexture)
                                              : ObjectIdFor(pooled, kObjectTexture);
        std::memcpy(image + word(slot), &id, sizeof id);
    }
}

// --- STCM2 scripts -------------------------------------------------------------

void* CreateScript(const uint8_t* data, uint32_t size, uint32_t group, const uint8_t*,
                   Cl3Upload* upload) {
    if (!IsStcm2Image(data, size)) return nullptr;
    char name[64];
    // The name comes from the group alone: group 3 registers "STCM2SCRIPT_GROUP3" whatever the
    // embedded file is called.
    std::snprintf(name, sizeof name, "STCM2SCRIPT_GROUP%d", static_cast<int32_t>(group));
    auto* copy = reinterpret_cast<uint8_t*>(
        gMemoryAreas.resourceRegistry.Register(name, group, kNamedMemoryFlags, size));
    if (copy == nullptr) return nullptr;
    std::memcpy(copy, data, size);
    // A create function is not handed its record and finds it through upload->current. LinkScript
    // needs this size to bound its writes.
    upload->records[upload->current].objectSize = size;
    return copy;
}

void LinkScript(Cl3Upload* upload, Cl3UploadRecord* record, uint32_t, uint32_t) {
    auto* image = static_cast<uint8_t*>(record->object);
    const size_t size = record->objectSize;
    ForEachLink(upload, record, [&](int32_t slot, const Cl3UploadRecord* target) {
        // A negative slot is dropped before the cast, which would turn it into a large index.
        if (slot < 0) return;
        uint64_t at = 0;
        const uint8_t* link =
            GetScriptCollectionLink(Stcm2Image{image, size}, static_cast<uint32_t>(slot));
        // The whole link entry must lie inside the image, not just the word that is written.
        if (OffsetInside(image, size, link, kStcm2LinkEntrySize, &at)) {
            PutLinkWord(image, size, at + kStcm2LinkWordOffset, target);
            // A crafted image may lay its link table over its code: the VM then runs
            // the action as patched.
            ScriptImageWritten(image, at + kStcm2LinkWordOffset, 4);
        }
    });
}

void FreeScript(Cl3UploadRecord* record) {
    // The registry takes the address of the block as its handle, so the object pointer is all that
    // has to be kept.
    gMemoryAreas.resourceRegistry.FreeByHandle(reinterpret_cast<uintptr_t>(record->object));
}

// --- TID textures --------------------------------------------------------------

void* CreateTexture(const uint8_t* data, uint32_t size, uint32_t, const uint8_t* entry,
                    Cl3Upload* upload) {
    // Validity of the whole TID decides here, before a name is given to the record.
    if (!TidIsValid(TidImage{data, size})) return nullptr;
    char name[256];
    const char* given = EntryName(entry);
    const size_t stem = StemLength(given, kCl3FileNameSize);
    // "bg01.tid" becomes "bg01". The stem is cut to 255 characters, which leaves room for the
    // terminator in the 256-byte buffer.
    std::snprintf(name, sizeof name, "%.*s", static_cast<int>(stem < 255 ? stem : 255), given);
    Cl3UploadSetName(upload, name);
    // The texture is created under the plain stem. If two files share it, their records are told
    // apart by a suffix such as "_(1)", but both textures are asked for as "bg01".
    return gptCreateTextureDataTid(name, data, size);
}

void FreeTexture(Cl3UploadRecord* record) {
    gptReleaseTexture(static_cast<GptTexture*>(record->object));
}

// --- ACB sound banks -----------------------------------------------------------

void* CreateCueSheet(const uint8_t* data, uint32_t size, uint32_t group, const uint8_t* entry,
                     Cl3Upload* upload) {
    // The file is recognised by the extension of its name, where the other handlers look at the
    // data. Without an extension upper stays empty and the comparison below refuses the file.
    const char* extension = sclGetExtension(EntryName(entry));
    char upper[8] = {};
    if (extension != nullptr) std::snprintf(upper, sizeof upper, "%s", extension);
    sclToUpper(upper);
    if (std::strncmp(upper, "ACB", 3) != 0) return nullptr;
    Cl3UploadSetName(upload, EntryName(entry));
    // Read back from the record and not from the entry, because Cl3UploadSetName may have
    // shortened it or added a suffix.
    const char* name = upload->records[upload->current].name;
    if (name[0] == '\0') {
        DebugPrint("LU_Upload_ACB Entry Error!\n");
        return nullptr;
    }
    char workName[kCl3RecordNameSize + 32];
    sclMakeAcbWorkName(workName, sizeof workName, name);
    // mmCreateMemoryACB is given the size as a signed 32-bit number; a larger one is refused
    // before anything is registered.
    if (size > INT32_MAX) {
        DebugPrint("LU_Upload_ACB Init Error!\n");
        return nullptr;
    }
    auto* work = reinterpret_cast<mmMemoryAcbWork*>(
        gMemoryAreas.resourceRegistry.Register(workName, group, kNamedMemoryFlags, sizeof(mmMemoryAcbWork)));
    if (work == nullptr) {
        DebugPrint("LU_Upload_ACB alloc Error!\n");
        return nullptr;
    }
    if (!mmCreateMemoryACB(work, data, static_cast<int32_t>(size))) {
        DebugPrint("LU_Upload_ACB Init Error!\n");
        // No record refers to the work yet, so it has to leave the registry here.
        gMemoryAreas.resourceRegistry.FreeByHandle(reinterpret_cast<uintptr_t>(work));
        return nullptr;
    }
    return work;
}

// The bank, then its work (which would otherwise stay registered until its group
// is freed, and for ever under group 0).
void FreeCueSheet(Cl3UploadRecord* record) {
    mmReleaseMemoryACB(static_cast<mmMemoryAcbWork*>(record->object));
    gMemoryAreas.resourceRegistry.FreeByHandle(reinterpret_cast<uintptr_t>(record->object));
}

// --- MA picture animations -----------------------------------------------------

void* CreatePictureAnimation(const uint8_t* data, uint32_t size, uint32_t, const uint8_t*,
                             Cl3Upload* upload) {
    if (size < 2 || std::memcmp(data, "MA", 2) != 0) return nullptr;
    // No name is taken from the container, so several animations of one upload become "NoName",
    // "NoName_(1)", "NoName_(2)".
    Cl3UploadSetName(upload, "NoName");
    Cl3UploadRecord& record = upload->records[upload->current];
    record.objectSize = size;
    uint8_t* image = CopyData(data, size, record.name);
    // The library checks the whole image once, here; a damaged one is not uploaded.
    if (image != nullptr && !MA_AcceptImage(image, size)) {
        LibFree(image);
        return nullptr;
    }
    return image;
}

// Writes the targets' ids into the handle words of the animation's texture entries. The entry
// found for a slot is tested as a whole against the image, and a slot without one is skipped.
void LinkPictureAnimation(Cl3Upload* upload, Cl3UploadRecord* record, uint32_t, uint32_t) {
    auto* image = static_cast<uint8_t*>(record->object);
    const size_t size = record->objectSize;
    ForEachLink(upload, record, [&](int32_t slot, const Cl3UploadRecord* target) {
        uint64_t at = 0;
        const uint8_t* entry = MA_GetTextureEntry(image, static_cast<uint32_t>(slot));
        if (OffsetInside(image, size, entry, kMaTextureSize, &at))
            PutLinkWord(image, size, at + kMaTextureHandle, target);
    });
}

// Enough for frame animations, whose work area and image are one block.
void FreeLibraryBlock(Cl3UploadRecord* record) {
    LibFree(record->object);
}

// The library has to forget the image before the block is freed, since the address may be given to
// a different block afterwards.
void FreeLayout(Cl3UploadRecord* record) {
    TI_ForgetImage(record->object);
    LibFree(record->object);
}

// Same order as for layouts: first the library's knowledge of the address, then the memory.
void FreePictureAnimation(Cl3UploadRecord* record) {
    MA_ForgetImage(record->object);
    LibFree(record->object);
}

// The table order is the order in which files are offered, and the first handler to return an
// object wins. The number after the type is the rank that ChooseMainRecord compares. A null link
// function marks objects without slots of their own. Records keep pointers to these rows, so the
// table has to outlive every upload.
const Cl3Handler kHandlers[] = {
    {kCl3TypeLumenreel, 8, kObjectLumenreel, "frame animation", CreateLumenreel, LinkLumenreel,
     FreeLibraryBlock},
    {kCl3TypeMesh, 5, kObjectMesh, "mesh", CreateMesh, LinkMesh, FreeMesh},
    {kCl3TypeLayout, 5, kObjectLayout, "layout", CreateLayout, LinkLayout, FreeLayout},
    {kCl3TypeScript, 9, kObjectScript, "script", CreateScript, LinkScript, FreeScript},
    {kCl3TypeTexture, 1, kObjectTexture, "texture", CreateTexture, nullptr, FreeTexture},
    {kCl3TypeCueSheet, 1, kObjectCueSheet, "sound bank", CreateCueSheet, nullptr, FreeCueSheet},
    {kCl3TypePictureAnimation, 5, kObjectPictureAnimation, "picture animation",
     CreatePictureAnimation, LinkPictureAnimation, FreePictureAnimation},
};

// --- The upload ----------------------------------------------------------------

// Allocates the upload with its records and its copy of every file's links.
Cl3Upload* AllocUpload(uint32_t files, uint32_t links) {
    // The structure, its records and the links share one block, in that order, so a single LibFree
    // releases them.
    const size_t bytes = sizeof(Cl3Upload) + sizeof(Cl3UploadRecord) * files +
                         sizeof(Cl3UploadLink) * links;
    auto* upload = static_cast<Cl3Upload*>(LibAlloc(bytes, 0, 0, "Cl3Upload"));
    if (upload == nullptr) return nullptr;
    // Zeroing gives records a null row and object, which the later passes read as no object.
    std::memset(upload, 0, bytes);
    upload->records = reinterpret_cast<Cl3UploadRecord*>(upload + 1);
    upload->links = reinterpret_cast<Cl3UploadLink*>(upload->records + files);
    upload->count = files;
    upload->linkCount = links;
    // Zero would name the first record, so -1 stands for no main record.
    upload->main = -1;
    return upload;
}

// Copies each file's links; the layout check has put them inside FILE_LINK.
void CopyLinks(Cl3Upload* upload, const uint8_t* collection, const uint8_t* links) {
    // The links are copied because LinkLayout and its siblings, and later Cl3UploadGetLink, read
    // them from the upload, which outlives the image. Without a FILE_LINK section the links
    // pointer is null and linkCount is 0, so the second loop never touches it.
    for (uint32_t i = 0; i < upload->count; ++i) {
        const uint8_t* entry = Cl3GetFileEntry(collection, i);
        Cl3UploadRecord& record = upload->records[i];
        record.firstLink = Cl3Word(entry, kCl3FileFirstLink);
        record.linkCount = Cl3Word(entry, kCl3FileLinkCount);
    }
    for (uint32_t l = 0; l < upload->linkCount; ++l) {
        const uint8_t* link = links + uint64_t{l} * kCl3LinkSize;
        upload->links[l] = {Cl3Word(link, kCl3LinkTarget),
                            static_cast<int32_t>(Cl3Word(link, kCl3LinkSlot))};
    }
}

// Offers the file to each handler in table order until one makes an object.
void CreateRecord(Cl3Upload* upload, const uint8_t* collection, uint32_t index, uint32_t group) {
    Cl3UploadRecord& record = upload->records[index];
    // Must be set before any create function runs: they, and Cl3UploadSetName, find their record
    // through it.
    upload->current = index;
    record.object = nullptr;
    record.row = nullptr;
    record.group = group;
    const uint8_t* entry = Cl3GetFileEntry(collection, index);
    const uint8_t* data = Cl3GetFileData(collection, index);
    const uint32_t size = Cl3GetFileSize(collection, index);
    for (const Cl3Handler& handler : kHandlers) {
        // Null covers both a foreign format and a failed creation; the remaining handlers are
        // tried in either case. If none accepts the file, row stays null and linking and release
        // pass over it. The data belongs to the caller's buffer, so a create function has to copy
        // what its object needs later.
        void* object = handler.create(data, size, group, entry, upload);
        if (object == nullptr) continue;
        record.type = handler.type;
        record.row = &handler;
        record.object = object;
        return;
    }
}

// The highest rank wins, and the strict comparison keeps the earlier file on a tie: a texture (1),
// a layout (5) and a mesh (5) make the layout the main record. With no object at all main stays
// -1.
void ChooseMainRecord(Cl3Upload* upload) {
    for (uint32_t i = 0; i < upload->count; ++i) {
        const Cl3UploadRecord& record = upload->records[i];
        if (record.row == nullptr) continue;
        if (upload->main < 0 || record.row->rank > upload->records[upload->main].row->rank)
            upload->main = static_cast<int32_t>(i);
    }
}

// --- CL3_Load ------------------------------------------------------------------

enum : int32_t { kLoadUserHandle = 0 };

// Completion of the request that CL3_Load starts. Its user word holds the handle, or 0 once
// CL3_Load_Release has let go of it, and that decides who frees the buffer.
uint32_t Cl3Loaded(void* buffer, FsoLoadRequest* request) {
    auto* handle = reinterpret_cast<Cl3LoadHandle*>(fsoGetLoadUserData(request, kLoadUserHandle));
    if (handle == nullptr) {
        // Released while pending: the buffer was left to this request.
        LibFree(fsoGetLoadBuffer(request));
        return 1;
    }
    // A null buffer leaves upload null. The objects of this path are made under group 0.
    if (buffer != nullptr)
        handle->upload = CreateCl3Upload(buffer, static_cast<size_t>(fsoGetLoadSize(request)), 0,
                                         nullptr);
    // The upload holds no pointer into the image once CreateCl3Upload returns, so the file buffer
    // can go at once.
    LibFree(handle->image);
    handle->image = nullptr;
    // Set even when no upload came out, so that Cl3LoadIsComplete does not report a failed load as
    // pending.
    handle->ended = 1;
    return 1;
}

}  // namespace

const Cl3Handler* Cl3Handlers(uint32_t* count) {
    if (count != nullptr) *count = sizeof kHandlers / sizeof kHandlers[0];
    return kHandlers;
}

// Gives the current record a name that no earlier record of the upload has. Each attempt starts
// again from the given name, so suffixes do not pile up: a third "bg" tries "bg", then "bg_(1)",
// and settles on "bg_(2)".
void Cl3UploadSetName(Cl3Upload* upload, const char* given) {
    Cl3UploadRecord* records = upload->records;
    const uint32_t index = upload->current;
    char* name = records[index].name;
    const size_t length = std::strlen(given);
    const int keep = static_cast<int>(length < kCl3RecordNameKeep ? length : kCl3RecordNameKeep);
    std::snprintf(name, kCl3RecordNameSize, "%.*s", keep, given);
    for (int32_t counter = 1;; ++counter) {
        bool clash = false;
        // Only lower indexes are compared, since the files are named in order and later records
        // have no name yet.
        for (uint32_t j = 0; j < index && !clash; ++j)
            clash = std::strcmp(records[j].name, name) == 0;
        if (!clash) return;
        // The given name is cut so that the whole suffix always fits the field.
        char suffix[16];
        const int suffixLength = std::snprintf(suffix, sizeof suffix, "_(%d)", counter);
        // One byte is for the terminator: with "_(1)" the given name may take the field size less
        // 5, with "_(12)" less 6.
        const int room = static_cast<int>(kCl3RecordNameSize) - 1 - suffixLength;
        std::snprintf(name, kCl3RecordNameSize, "%.*s%s", keep < room ? keep : room, given, suffix);
    }
}

Cl3Upload* CreateCl3Upload(const void* image, size_t size, uint32_t group, void** firstScript) {
    // Cleared before the first return, so the caller never reads an old pointer after a failure.
    if (firstScript != nullptr) *firstScript = nullptr;
    if (image == nullptr || size < 4 || std::memcmp(image, "CL3L", 4) != 0) {
        DebugPrint("CL3 Endian NG!! group=[%d]\n", static_cast<int32_t>(group));
        return nullptr;
    }
    // One check of the whole layout; everything below reads what it has passed.
    if (!Cl3IsValid(image, size)) return nullptr;
    uint32_t files = 0, links = 0;
    const uint8_t* collection = Cl3FindCheckedSection(image, kCl3FileCollection, &files, nullptr);
    // A container needs at least one file, but no FILE_LINK: its absence leaves links at 0 and
    // linkData null.
    if (collection == nullptr || files == 0) return nullptr;
    const uint8_t* linkData = Cl3FindCheckedSection(image, kCl3FileLink, &links, nullptr);
    Cl3Upload* upload = AllocUpload(files, links);
    if (upload == nullptr) return nullptr;
    upload->image = static_cast<const uint8_t*>(image);
    upload->imageSize = size;
    // Copied now because LinkLayout chooses between links and names by it without going back to
    // the image.
    upload->version = Cl3Word(upload->image, kCl3HeaderVersion);
    CopyLinks(upload, collection, linkData);

    for (uint32_t i = 0; i < files; ++i) {
        CreateRecord(upload, collection, i, group);
        const Cl3UploadRecord& record = upload->records[i];
        // The first script in file order, which need not be the main record.
        if (firstScript != nullptr && *firstScript == nullptr && record.type == kCl3TypeScript)
            *firstScript = record.object;
    }
    ChooseMainRecord(upload);
    // A separate pass, because a link may point forward: file 0 can refer to file 5, which has no
    // object until the loop above has ended.
    for (uint32_t i = 0; i < files; ++i) {
        Cl3UploadRecord& record = upload->records[i];
        if (record.row != nullptr && record.row->link != nullptr)
            record.row->link(upload, &record, record.group, i);
    }
    // The caller owns the image and may free it after this call, as Cl3Loaded does, so no pointer
    // to it is kept.
    upload->image = nullptr;
    upload->imageSize = 0;
    return upload;
}

// Frees the objects in file order and then the upload itself. Record pointers handed out earlier
// lie in that block and are dead afterwards. Null is accepted and also answers 1.
int32_t Cl3UploadRelease(Cl3Upload* upload) {
    if (upload == nullptr) return 1;
    for (uint32_t i = 0; i < upload->count; ++i) {
        Cl3UploadRecord& record = upload->records[i];
        if (record.row == nullptr || record.object == nullptr) continue;
        // The id goes before the object, so that it does not outlive the memory it stands for.
        ObjectIdRelease(record.object);
        record.row->free(&record);
        record.object = nullptr;
    }
    LibFree(upload);
    return 1;
}

// Null for a null upload and for one in which no file became an object.
Cl3UploadRecord* Cl3UploadGetMainRecord(Cl3Upload* upload) {
    return upload == nullptr || upload->main < 0 ? nullptr : &upload->records[upload->main];
}

// A record is returned for every valid index, even where no handler made an object, so callers
// have to test its object.
Cl3UploadRecord* Cl3UploadGetRecord(Cl3Upload* upload, uint32_t index) {
    return upload == nullptr || index >= upload->count ? nullptr : &upload->records[index];
}

// Counts matches from 0, so n 1 is the second record of that type.
Cl3UploadRecord* Cl3UploadFindRecordByType(Cl3Upload* upload, uint32_t type, uint32_t n) {
    if (upload == nullptr) return nullptr;
    for (uint32_t i = 0; i < upload->count; ++i) {
        Cl3UploadRecord& record = upload->records[i];
        // n is lowered only when the type matches, because && stops before it otherwise.
        if (record.row != nullptr && record.row->type == type && n-- == 0) return &record;
    }
    return nullptr;
}

// Answers 1 even if the linked file has no object; *target is then null. On 0 the outputs are left
// as they were.
int32_t Cl3UploadGetLink(Cl3Upload* upload, uint32_t file, uint32_t n, int32_t* slot,
                         void** target, Cl3UploadRecord** targetRecord) {
    const Cl3UploadRecord* record = Cl3UploadGetRecord(upload, file);
    if (record == nullptr || n >= record->linkCount) return 0;
    const Cl3UploadLink& link = upload->links[record->firstLink + n];
    if (link.target >= upload->count) return 0;
    Cl3UploadRecord* linked = &upload->records[link.target];
    if (slot != nullptr) *slot = link.slot;
    if (target != nullptr) *target = linked->object;
    if (targetRecord != nullptr) *targetRecord = linked;
    return 1;
}

Cl3LoadHandle* CL3_Load(int32_t volumeId, const char* path, int32_t priority) {
    const uint64_t size = fsoGetFileSize(volumeId, path, 0);
    // The upper limit keeps the size plus kCl3LoadSlack within 32 bits.
    if (size == 0 || size > UINT32_MAX - kCl3LoadSlack) return nullptr;
    auto* handle = static_cast<Cl3LoadHandle*>(LibAlloc(sizeof(Cl3LoadHandle), 0, 0, "Cl3LoadHandle"));
    auto* buffer = static_cast<uint8_t*>(
        LibAlloc(static_cast<size_t>(size) + kCl3LoadSlack, 0, 0, "Cl3LoadImage"));
    // Either allocation may have failed alone, so both pointers are given back.
    if (handle == nullptr || buffer == nullptr) {
        LibFree(handle);
        LibFree(buffer);
        return nullptr;
    }
    *handle = {0, buffer, nullptr, 0};
    FsoCallbackBlock block = {};
    // Cl3Loaded finds the handle through this word, and CL3_Load_Release clears it to cut the
    // connection.
    block.user[kLoadUserHandle] = reinterpret_cast<uintptr_t>(handle);
    block.completion = Cl3Loaded;
    block.flags = 2;
    // The handle has to be filled in completely before this call, because the completion reads and
    // changes it. If the request is not started, both blocks are still owned here.
    if (!fsoLoadFileHandleSafe(&handle->request, volumeId, path, buffer, &block, priority)) {
        DebugPrint("CL3_Load() fsoLoadFileHandleSafe Failed!! : arcID=%d filename=%s filesize=%d\n",
                   volumeId, path, static_cast<int32_t>(size));
        LibFree(buffer);
        LibFree(handle);
        return nullptr;
    }
    return handle;
}

// Answers -1 for a null handle, 0 while pending and 1 when ended. A load that failed also answers
// 1, so success shows only in CL3_Load_GetBasePointer.
int32_t Cl3LoadIsComplete(const Cl3LoadHandle* handle) {
    if (handle == nullptr) return -1;
    if (handle->upload == nullptr) return handle->ended || handle->request == 0 ? 1 : 0;
    // A texture whose image failed will never be ready: it no longer holds the load.
    for (uint32_t i = 0; i < handle->upload->count; ++i) {
        const Cl3UploadRecord& record = handle->upload->records[i];
        const auto* texture = static_cast<const GptTexture*>(record.object);
        // The type is tested first: only then is the object really a GptTexture, whatever the cast
        // above says. Textures are what can still be unfinished after the upload exists.
        if (record.type == kCl3TypeTexture && !gptIsTextureReady(texture) &&
            !gptIsTextureFailed(texture))
            return 0;
    }
    return 1;
}

// Null while the load is pending, after a failed one, and when no embedded file became an object.
// The object belongs to the upload and dies with CL3_Load_Release.
void* CL3_Load_GetBasePointer(const Cl3LoadHandle* handle) {
    if (handle == nullptr) return nullptr;
    const Cl3UploadRecord* main = Cl3UploadGetMainRecord(handle->upload);
    return main == nullptr ? nullptr : main->object;
}

int32_t CL3_Load_Release(Cl3LoadHandle* handle) {
    if (handle == nullptr) return 0;
    if (handle->request != 0) {
        // The worker may still be reading into the buffer: the request keeps it and
        // its completion frees it once the service has let go.
        auto* request = reinterpret_cast<FsoLoadRequest*>(handle->request);
        // The user word is cleared before the abort, so a completion that runs from then on sees
        // 0, frees the buffer itself and does not touch the handle freed below.
        fsoSetLoadUserData(request, kLoadUserHandle, 0);
        fsoLoadAbort(request, 1);
        // The buffer now belongs to the request; without this the LibFree below would release it a
        // second time.
        handle->image = nullptr;
    }
    LibFree(handle->image);
    // The upload is null if the load never finished or failed, which Cl3UploadRelease accepts.
    Cl3UploadRelease(handle->upload);
    LibFree(handle);
    return 1;
}
