// Stand-in for the formatter of texts whose format comes from data, until it lands
// beside the engine's bounded formatter: each "%s" takes the next text (a missing one
// gives nothing), every other character is copied, and at most size - 1 characters
// are written before the terminator. Returns the characters written.
#pragma once

#include <cstddef>
#include <cstdint>

int32_t FormatTextsOnly(char* destination, size_t size, const char* format,
                        const char* const* texts, size_t count);
