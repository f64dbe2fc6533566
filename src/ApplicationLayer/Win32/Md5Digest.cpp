/*
 * Hashes a buffer in one libcrypto call and zeroes the output on failure.
 */
#include "ApplicationLayer/Win32/Md5Digest.h"

#include <openssl/evp.h>

#include <cstring>

bool Md5Digest(const void* data, size_t size, uint8_t out[kMd5DigestSize]) {
    unsigned int length = 0;
    static const uint8_t kNothing = 0;
    // Null data is hashed as empty input, whatever size says.
    if (EVP_Digest(data != nullptr ? data : &kNothing, data != nullptr ? size : 0, out, &length,
                   EVP_md5(), nullptr) != 1 ||
        length != kMd5DigestSize) {
        std::memset(out, 0, kMd5DigestSize);
        return false;
    }
    return true;
}
