// The top-level layout of an ASF file that the reader checks before handing the
// file to the demuxer: the header object's size, the length the header and data
// objects declare (so that a file cut short is told from one that ended), and
// the play duration from the file properties.
#pragma once

#include <cstddef>
#include <cstdint>

// Bytes of the header object's own fields (identifier, size, object count, two reserved bytes).
constexpr uint64_t kAsfHeaderFieldBytes = 30;
// Bytes of the data object's identifier and size.
constexpr uint64_t kAsfDataPrefixBytes = 24;
// Bytes of the data object's own fields, before its first packet.
constexpr uint64_t kAsfDataFieldBytes = 50;

struct AsfLayout {
    uint64_t headerSize = 0;      // the header object, from the start of the file
    uint64_t declaredLength = 0;  // header and data objects together; 0 when the data object gives no size
    uint64_t playDuration = 0;    // 100-ns units, the preroll taken off; 0 without file properties
};

// The header object's size from the first kAsfHeaderFieldBytes of a file; 0
// when they are not an ASF header object or its size is smaller than its fields.
uint64_t AsfHeaderSize(const uint8_t* bytes, size_t size);
// The layout from the file's first headerSize + kAsfDataPrefixBytes bytes; false
// when no ASF header object starts them or it does not fit in them.
bool ReadAsfLayout(const uint8_t* bytes, size_t size, AsfLayout* layout);
