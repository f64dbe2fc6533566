// Fuzz entry points for compiled script images, shared by the replay tests and the
// fuzz targets: each copies the input into a buffer of exactly its size (so that
// AddressSanitizer sees any read past it) and must never crash, overrun or hang.
#pragma once

#include <cstddef>
#include <cstdint>

// The image reader: header, every export lookup and accessor, and every action
// reached by walking from each export and from the start of the code.
int FuzzStcm2Image(const uint8_t* data, size_t size);
