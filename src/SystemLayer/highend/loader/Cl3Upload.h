// The CL3 upload: turns every embedded file of a container into a live object of
// its library (a script in named memory, a texture in the pool, a mesh, an
// animation, a layout, a sound bank) through a table of per-type handlers, picks
// the upload's main record, and resolves the links between the objects. Also the
// asynchronous CL3_Load handle that loads a container and uploads it.
//
// A linked object reaches a 4-byte word of a loaded image as its id in the registry
// of live objects (ObjectRegistry.h), never as its address; the mesh takes its
// textures through its own setter.
#pragma once

#include <cstddef>
#include <cstdint>

#include "SystemLayer/highend/zel/ObjectRegistry.h"

struct Cl3Upload;
struct Cl3UploadRecord;

// Record types, one a handler.
enum : uint32_t {
    kCl3TypeNone = 0,  // no handler took the file
    kCl3TypeMesh = 2,
    kCl3TypeLayout = 3,
    kCl3TypeLumenreel = 4,
    kCl3TypeScript = 5,
    kCl3TypeTexture = 6,
    kCl3TypePictureAnimation = 7,
    kCl3TypeCueSheet = 8,
};

constexpr size_t kCl3RecordNameSize = 128;
constexpr size_t kCl3RecordNameKeep = 121;  // characters of the given name kept
constexpr size_t kCl3LoadSlack = 2048;      // bytes a CL3_Load buffer has beyond the file

// A handler's create function: the new object, or null when the data is not its
// type (or could not be made). It names its record through Cl3UploadSetName.
using Cl3CreateFn = void* (*)(const uint8_t* data, uint32_t size, uint32_t group,
                              const uint8_t* entry, Cl3Upload* upload);
// Fills the record's object with the objects its links name.
using Cl3LinkFn = void (*)(Cl3Upload* upload, Cl3UploadRecord* record, uint32_t group,
                           uint32_t index);
using Cl3FreeFn = void (*)(Cl3UploadRecord* record);

struct Cl3Handler {
    uint32_t type;
    uint32_t rank;  // the highest rank gives the main record
    ObjectKind kind;
    const char* what;
    Cl3CreateFn create;
    Cl3LinkFn link;  // null when the type takes no links
    Cl3FreeFn free;
};

// One link of an embedded file, copied out of the image.
struct Cl3UploadLink {
    uint32_t target;
    int32_t slot;
};

struct Cl3UploadRecord {
    char name[kCl3RecordNameSize];  // unique within the upload
    uint32_t type;
    void* object;
    size_t objectSize;  // bytes of the object's image (script, animation, layout)
    const Cl3Handler* row;
    uint32_t group;
    uint32_t firstLink;  // into the upload's links
    uint32_t linkCount;
};

struct Cl3Upload {
    Cl3UploadRecord* records;
    const uint8_t* image;  // the container, during the upload only
    size_t imageSize;
    uint32_t current;  // the record being created
    uint32_t count;
    int32_t main;  // -1 when no record has a handler
    uint32_t version;
    Cl3UploadLink* links;
    uint32_t linkCount;
};

// The handlers, in the order they are offered each file.
const Cl3Handler* Cl3Handlers(uint32_t* count);

// Uploads every embedded file of a sound little-endian image. The new upload, or
// null: for a big-endian image ("CL3 Endian NG!! group=[%d]"), a damaged one, one
// without embedded files, or no memory. The first script object is given out when
// asked. The image is not kept.
Cl3Upload* CreateCl3Upload(const void* image, size_t size, uint32_t group, void** firstScript);
// Runs every record's free function and frees the upload; 1, also for null.
int32_t Cl3UploadRelease(Cl3Upload* upload);
Cl3UploadRecord* Cl3UploadGetMainRecord(Cl3Upload* upload);
Cl3UploadRecord* Cl3UploadGetRecord(Cl3Upload* upload, uint32_t index);
// The n-th record of the type, or null.
Cl3UploadRecord* Cl3UploadFindRecordByType(Cl3Upload* upload, uint32_t type, uint32_t n);
// The file's n-th link: 1 with its slot, the target's object and record; 0 when
// there is none or its target is not below the record count.
int32_t Cl3UploadGetLink(Cl3Upload* upload, uint32_t file, uint32_t n, int32_t* slot,
                         void** target, Cl3UploadRecord** targetRecord);
// Names the record being created: the given name (its first 121 characters), made
// unique among the records before it by "_(%d)" with a rising counter.
void Cl3UploadSetName(Cl3Upload* upload, const char* given);

// The asynchronous load of a container (the character pictures).
struct Cl3LoadHandle {
    uintptr_t request;  // the file-service request while the load is pending
    uint8_t* image;     // the load buffer, null once uploaded
    Cl3Upload* upload;  // null until the load has completed with data
    uint8_t ended;      // the request has ended, with or without data
};

// Queues the load; null when the file is absent or the queue refuses it.
Cl3LoadHandle* CL3_Load(int32_t volumeId, const char* path, int32_t priority);
// -1 without a handle; 0 while pending or while an embedded texture is not ready;
// 1 when complete, also once the load has ended without an upload.
int32_t Cl3LoadIsComplete(const Cl3LoadHandle* handle);
// The main record's object, or null.
void* CL3_Load_GetBasePointer(const Cl3LoadHandle* handle);
// Releases the upload and frees the handle; a pending load is stopped first. 1, or
// 0 without a handle.
int32_t CL3_Load_Release(Cl3LoadHandle* handle);
