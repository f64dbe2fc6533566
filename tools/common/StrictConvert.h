#pragma once

// One text conversion through iconv that fails on any character the target encoding
// cannot hold and on input that is not valid in the source encoding, instead of
// dropping or replacing it: what the format writers need when they store UTF-8 texts
// in code page 932 and print them back.

#include <iconv.h>

#include <string>
#include <string_view>
#include <utility>

inline bool ConvertStrict(const char* to, const char* from, std::string_view in, std::string* out) {
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) return false;
    std::string result(in.size() * 4 + 16, '\0');
    char* inPtr = const_cast<char*>(in.data());
    size_t inLeft = in.size();
    char* outPtr = result.data();
    size_t outLeft = result.size();
    const size_t rc = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    const size_t flushed = iconv(cd, nullptr, nullptr, &outPtr, &outLeft);
    iconv_close(cd);
    if (rc != 0 || flushed == static_cast<size_t>(-1) || inLeft != 0) return false;
    result.resize(result.size() - outLeft);
    *out = std::move(result);
    return true;
}
