// Small functions that the command set, the presentation managers and the screens share:
// the easing curve of timed changes, the millisecond-to-frame conversion of every timed
// command, two ways to load a resource file through the file service, and two wrappers
// around the shared text system for text objects.
#pragma once

#include <cstdint>

#include "SystemLayer/highend/loader/FileService.h"
#include "SystemLayer/highend/zel/text/TextObject.h"

// Easing modes.
enum : int32_t {
    kAdvEaseLinear = 0,
    kAdvEaseIn = 1,
    kAdvEaseOut = 2,
    kAdvEaseInOut = 3,
    kAdvEaseOutIn = 4,
};

// The value between start and end after elapsed of duration: start until it begins, end
// once it is over (or for a duration of 0 or less, or an unknown mode).
float AdvEase(float start, float end, float elapsed, float duration, int32_t mode);
// Frames at 60 per second, rounded up and at least 1; 0 for 0 ms or less.
int32_t MsToFrames(int32_t ms);

// The record a readAdvResourceEx load fills: the buffer (a named block of the first
// resource heap, the caller's to free with freeAdvResource (handle, record), see
// Game/scene/AdvResource.h, which also stops a load still pending) and its size.
struct AdvResourceRecord {
    uint8_t* buffer;
    uint32_t reserved;
    uint64_t size;
};

// Queues the load of a file into a buffer of the file service, released through
// advResourceFree after the completion of the block; false (nothing queued) for a file
// that is absent or empty, or when the service refuses it.
bool readAdvResource(uintptr_t* request, const FsoCallbackBlock* block, int32_t archive,
                     const char* path, int32_t priority);
// The same with a completion of its own, run on the main thread, that copies the file
// into the record.
bool readAdvResourceEx(uintptr_t* request, AdvResourceRecord* record, int32_t archive,
                       const char* path, int32_t priority);
// The completion of readAdvResourceEx. A record that holds a buffer already keeps it;
// when no block can be had the record stays empty. Always done (1).
uint32_t readAdvResourceDone(void* data, FsoLoadRequest* request);
// Frees a buffer of the file service's own, which readAdvResource has it allocate with
// lrlMalloc (the releaser it names); 0. Never a block that a completion copied the
// file into: those belong to the resource heap.
uint32_t advResourceFree(void* buffer);

// A text object of the shared text system (the default style for null), or null.
TextObject* advTextObjectCreate(const AdvTextParam* style, const char* name);
// Draws it at (x, y, z) scaled by (scale x, scale y, 1); nothing for null.
void advTextObjectDraw(TextObject* object, float x, float y, float z, float scaleX, float scaleY,
                       float red, float green, float blue, float alpha);
