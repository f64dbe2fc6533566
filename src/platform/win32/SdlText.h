// Text handed to and taken from SDL, which speaks UTF-8, by the stand-in's windows and
// message boxes, which speak UTF-16. Malformed input becomes U+FFFD; a null text is empty.
#pragma once

#include <string>

std::u16string SdlTextToUtf16(const char* text);
std::string SdlTextFromUtf16(const char16_t* text);
