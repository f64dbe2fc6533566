// Stand-in for the multimedia manager's in-memory cue sheets until they land: the
// sound banks that the container upload makes from embedded ".acb" files. Each call
// is recorded and can be made to fail.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr size_t kAcbWorkSize = 16;

// Creates the cue sheet of the image in the 16-byte work; false on failure.
bool mmCreateMemoryACB(void* work, const void* image, size_t size);
void mmReleaseMemoryACB(void* work);

uint32_t StubLiveCueSheetCount();
