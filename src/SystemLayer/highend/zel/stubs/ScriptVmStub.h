// Stand-in for the script VM until it lands: the STCM2 check, the collection-link
// table of an image, and the threads the script loader starts, ends and waits for.
// Each call is recorded. Tests place an image's link table where they like and
// end a group's play themselves.
#pragma once

#include <cstddef>
#include <cstdint>

// A compiled script image and its size, as the VM takes it.
struct Stcm2Image {
    const uint8_t* bytes;
    size_t size;
};

struct Stcm2Vm;
// The VM's global instance (none in the stand-in).
extern Stcm2Vm* gStcm2Vm;

constexpr size_t kScriptCollectionLinkSize = 32;
constexpr size_t kScriptCollectionLinkObject = 8;  // word 2: the linked object

// True when the data begins with "STCM2".
bool IsStcm2Image(const void* bytes, size_t size);
// The n-th 32-byte entry of the image's collection-link table, or null past the
// table or the image.
const uint8_t* GetScriptCollectionLink(Stcm2Image image, uint32_t n);
// A new thread of the group at the export label: its index, or -1.
int32_t SpawnScriptThread(Stcm2Vm* vm, Stcm2Image image, const char* label, uint32_t group,
                          int32_t priority);
void SetJointActiveFlags(int32_t thread, uint8_t first, uint8_t second);
// True when no live thread belongs to the group.
bool IsScriptGroupIdle(Stcm2Vm* vm, uint32_t group);
void KillScriptGroup(Stcm2Vm* vm, uint32_t group);
void KillScriptFileThreads(Stcm2Vm* vm, const uint8_t* image);

// Test helpers: where the link table stands in every image (none by default), and
// the end of a group's play.
void StubSetScriptLinkTable(uint32_t offset, uint32_t count);
void StubEndScriptGroup(uint32_t group);
void StubResetScriptVm();
