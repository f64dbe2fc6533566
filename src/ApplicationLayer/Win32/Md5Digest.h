// The one MD5 digest (RFC 1321) of the program, over OpenSSL's libcrypto: cue
// sheets are recognised by it, and save slots are verified with it.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr size_t kMd5DigestSize = 16;

// The digest of size bytes at data into out; false only when the library fails.
bool Md5Digest(const void* data, size_t size, uint8_t out[kMd5DigestSize]);
