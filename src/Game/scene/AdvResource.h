// How every scene manager turns a resource number into a file: the host's resource-path
// callback answers an archive and a path for (number, kind), and the file is loaded
// through the file service into an AdvResourceRead record, whose copy of the file the
// record owns until freeAdvResource. The screens that read pictures as data
// (readAdvResourceEx: a load handle and an AdvResourceRecord) release theirs through
// the same operation.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Game/AdvHost.h"  // the path kinds (kAdvPath*)

struct AdvResourceRecord;  // Game/AdvUtility.h

constexpr size_t kAdvResourcePathSize = 256;  // 255 characters and a terminator
constexpr int32_t kAdvResourceModeDefault = 2;  // the load mode after initialisation

// The head of any work that loads one file. The file service clears `request` when the
// load is done; `buffer` is the record's own copy of the file (the service's buffer
// stays the service's, released by its own releaser).
struct AdvResourceRead {
    uintptr_t request;  // the file service's load request; 0 when none
    int32_t archive;
    char path[kAdvResourcePathSize];
    int32_t mode;
    uint8_t* buffer;  // a block of the first resource heap, owned; null when none
    uint64_t size;    // bytes in the buffer
    uint64_t fileSize;  // the file's size when it was asked for
};

// The archive and path of resource `id` of path kind `kind`, asked of the host (slot 2)
// with a cleared request block holding id in word 0 and kind in word 2. True when the
// host resolved it; false without the callback.
bool advGetResourcePath(int32_t id, int32_t kind, uint32_t* archive, char* path, size_t capacity);
// The same with word 3 = extra (the character files name their file slot so).
bool advGetResourcePathEx(int32_t id, int32_t kind, int32_t extra, uint32_t* archive, char* path,
                          size_t capacity);

// Clears the record: no request, no buffer, empty path, load mode 2.
void advResourceReadInit(AdvResourceRead* record);
// Stops a load in flight (its user words cleared first, so its completion finds no
// record), frees the record's copy and zeroes both sizes. Safe on a cleared record.
void freeAdvResource(AdvResourceRead* record);
// The same for a read that readAdvResourceEx started with `request` as its handle and
// `data` as its record: a pending load is stopped the same way and forgotten, and the
// block the completion gave the record goes back to the resource heap it came from;
// both end cleared. Safe on cleared ones and on null.
void freeAdvResource(uintptr_t* request, AdvResourceRecord* data);
