// The containers of a character's texture picture, read where they were loaded and
// never written: a CL3 image whose "FILE_COLLECTION" holds the body (entry 0, a TID
// image) and the face sheet (entry 1, itself a CL3 image with one TID image per face).
// The picture keeps copies of both, named after their embedded files, so its textures
// are built again from memory without another read. Every offset and size goes through
// the container reader's checks; a damaged image gives empty records.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Game/scene/AdvChara.h"

struct FsoLoadRequest;

// Copies the data into a new named block of the first resource heap unless the record
// already holds one; false when it holds none afterwards.
bool advCopyToNamedBuffer(AdvCharaBuffer* buffer, const void* data, uint32_t size,
                          const char* name);
// Frees the record's block (resource heap) and clears it.
void advCharaBufferFree(AdvCharaBuffer* buffer);
// Takes the body and face sheet of a character container of size bytes into the
// records (each only when it holds nothing yet); faceCount receives the sheet's entry
// count. The image itself is not changed: a big-endian one is read through a converted
// copy. False for an image that is no sound container.
bool advCharaTakeContainer(const void* image, size_t size, AdvCharaBuffer* body,
                           AdvCharaBuffer* face, uint32_t* faceCount);
// The completion of a texture picture's read: user words 0 and 1 of the request are
// the body and face records, word 2 the face count. Always done (1).
uint32_t advCharaPictureLoaded(void* image, FsoLoadRequest* request);
// The data and size of entry i of a face sheet held in a record; false when the sheet
// is not sound or has no such entry.
bool advCharaFaceEntry(const AdvCharaBuffer* sheet, int32_t i, const uint8_t** data,
                       uint32_t* size);
// A texture from the TID image of entry i of a CL3 image of size bytes, or null.
GptTexture* advCl3CreateTexture(int32_t i, const void* image, size_t size);
