// Where the C library puts large blocks. By default it raises its mmap threshold each
// time a large block it had mapped is freed, so that later large blocks (a movie's
// pictures, the GL driver's textures and targets of the next screen) come from the
// heap, whose freed middle is not given back to the system: after a few screens the
// process holds the peak of every one of them. A fixed threshold keeps each block of
// kLargeBlockBytes or more in a mapping of its own, returned whole when it is freed.
// Fixing it also fixes the size of free heap top the library keeps instead of giving
// it back (else twice the raised threshold): at its default of 128 KiB the top was cut
// and grown again (its pages faulted in anew) about three times a frame; at
// kKeptHeapTopBytes less than once, for a quarter of a megabyte more at the peak.
#pragma once

#include <cstddef>

constexpr size_t kLargeBlockBytes = 128 * 1024;
constexpr size_t kKeptHeapTopBytes = 256 * 1024;

// Fixes both (the process's first act, before any large block); false where the C
// library refuses.
bool FixLargeBlockThreshold();
