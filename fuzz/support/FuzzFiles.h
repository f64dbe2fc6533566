// Helpers for fuzz entries whose reader opens files by name: one private
// temporary folder per process (in memory where /dev/shm exists), removed at exit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The folder, made on first use.
const std::string& FuzzTempFolder();
// Writes size bytes to name inside the folder, replacing it; false on failure.
bool FuzzWriteTempFile(const std::string& name, const uint8_t* data, size_t size);
