// The script source form (tools/stcm2/SOURCE.md describes it) assembled into an
// image, and an image listed back in that form.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "stcm2/Stcm2Writer.h"

namespace stcm2 {

// Parses UTF-8 source into a program; false with "line N: reason".
bool ParseSource(std::string_view source, Program* program, std::string* error);
// Parses and builds.
bool Assemble(std::string_view source, std::vector<uint8_t>* image, std::string* error);

// Lists an image: a comment block with the header, then the header switches,
// exports, labels, actions with their operands decoded by kind, and the data items,
// in image order. For an image the assembler wrote, the listing assembles back to
// the same bytes. False (with the reason) when the header is damaged.
bool ListImage(const uint8_t* data, size_t size, std::string* listing, std::string* error);

}  // namespace stcm2
