// The CL3 container: one file that bundles the resources of one game object (a
// scene script, animations, layouts, textures, meshes, a sound bank), each stored
// whole, with a link table that says which embedded file fills which slot of
// another. This is the format and its accessors; Cl3Upload.h turns the files into
// live objects.
//
// Every accessor that takes the image and its size checks the whole layout first
// (sections, entries, each file's data and links, names terminated in their fields)
// and answers null for a damaged or big-endian image; the per-entry accessors then
// index what such a check has passed.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr size_t kCl3HeaderSize = 28;
constexpr size_t kCl3SectionSize = 80;
constexpr size_t kCl3SectionNameSize = 32;
constexpr size_t kCl3FileEntrySize = 560;
constexpr size_t kCl3FileNameSize = 512;
constexpr size_t kCl3LinkSize = 32;

// Header fields.
enum : size_t {
    kCl3HeaderMagic = 0,      // "CL3"
    kCl3HeaderByteOrder = 3,  // 'L' little-endian, 'B' big-endian
    kCl3HeaderWord8 = 8,      // converted, not used
    kCl3HeaderSectionCount = 12,
    kCl3HeaderSectionTable = 16,
    kCl3HeaderVersion = 20,  // 4 links layout textures by name
    kCl3HeaderWord24 = 24,   // converted, not used
};
// Section fields.
enum : size_t {
    kCl3SectionName = 0,
    kCl3SectionCount = 32,
    kCl3SectionBytes = 36,
    kCl3SectionData = 40,
};
// File-entry fields (FILE_COLLECTION).
enum : size_t {
    kCl3FileName = 0,
    kCl3FileWord512 = 512,  // converted, not read
    kCl3FileDataOffset = 516,  // from the start of the FILE_COLLECTION data
    kCl3FileDataSize = 520,
    kCl3FileFirstLink = 524,
    kCl3FileLinkCount = 528,
};
// Link fields (FILE_LINK).
enum : size_t {
    kCl3LinkWord0 = 0,  // converted, not read
    kCl3LinkTarget = 4,  // the embedded file whose object fills the slot
    kCl3LinkSlot = 8,    // the slot in the source object's own table
};

constexpr uint32_t kCl3LayoutByNameVersion = 4;

extern const char kCl3FileCollection[];  // "FILE_COLLECTION"
extern const char kCl3FileLink[];        // "FILE_LINK"

// True for a little-endian image ("CL3L") whose whole layout lies inside size.
bool Cl3IsValid(const void* image, size_t size);
// Brings a big-endian image to little-endian in place; true when the image is
// little-endian and sound now. A damaged image, or one that is not "CL3", is
// refused (false) and left as it was.
bool Cl3ByteOrder(void* image, size_t size);

// The data of the first section of that name, with its entry count and byte size,
// or null when the image is not a sound little-endian container or has no such
// section.
const uint8_t* Cl3FindSection(const void* image, size_t size, const char* name, uint32_t* count,
                              uint32_t* bytes);
// The same for an image that Cl3IsValid has passed, without checking it again.
const uint8_t* Cl3FindCheckedSection(const void* image, const char* name, uint32_t* count,
                                     uint32_t* bytes);
// Entry index of the FILE_COLLECTION data (its name first); index below its count.
const uint8_t* Cl3GetFileEntry(const uint8_t* collection, uint32_t index);
const uint8_t* Cl3GetFileData(const uint8_t* collection, uint32_t index);
uint32_t Cl3GetFileSize(const uint8_t* collection, uint32_t index);
// The file's n-th link, or null when the image is not sound, has no FILE_COLLECTION
// or FILE_LINK, or n is not below the file's link count.
const uint8_t* Cl3GetLink(const void* image, size_t size, uint32_t file, uint32_t n);
// The header's version word; 0 for an image that is not sound.
uint32_t Cl3GetVersion(const void* image, size_t size);

// Little-endian u32 at an offset of a record (unaligned-safe).
uint32_t Cl3Word(const uint8_t* record, size_t offset);
