// Entry points for the fuzz targets of the format readers: each takes one input,
// runs the reader over a copy of it and reads whatever the reader accepted, so a
// fault shows under the sanitizers. The damage runs of the test suites call them too.
#pragma once

#include <cstddef>
#include <cstdint>

// A ".gbin" table: GbnOpen, then every field and text of every record.
int FuzzGbnTable(const uint8_t* data, size_t size);
