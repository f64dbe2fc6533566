/*
 * Computes MD5 digests through the crypto library, called in the order Init, any number of
 * Updates, Final. A failed Init or Update leaves the context's pointer null, later Updates then do
 * nothing, and Final turns the null into an all-zero digest, so no step returns an error.
 */
#include "DeviceLayer/Md5.h"

#include <openssl/evp.h>

#include <cstring>
#include <mutex>

namespace {

// The digest's implementation, fetched once for the whole process: fetched anew by
// every context, worker threads would race to fill the library's cache.
const EVP_MD* Md5Method() {
    static std::once_flag once;
    static EVP_MD* method = nullptr;
    // A failed fetch is not retried: the null stays for the life of the process and every digest
    // comes out as zeros.
    std::call_once(once, [] { method = EVP_MD_fetch(nullptr, "MD5", nullptr); });
    return method;
}

}  // namespace

void Md5Init(Md5Context* context) {
    const EVP_MD* method = Md5Method();
    EVP_MD_CTX* digest = method != nullptr ? EVP_MD_CTX_new() : nullptr;
    if (digest != nullptr && EVP_DigestInit_ex(digest, method, nullptr) != 1) {
        EVP_MD_CTX_free(digest);
        digest = nullptr;
    }
    context->digest = digest;
}

void Md5Update(Md5Context* context, const void* bytes, size_t length) {
    auto* digest = static_cast<EVP_MD_CTX*>(context->digest);
    if (digest == nullptr || length == 0) return;
    if (EVP_DigestUpdate(digest, bytes, length) != 1) {
        EVP_MD_CTX_free(digest);
        context->digest = nullptr;
    }
}

void Md5Final(Md5Context* context, uint8_t digest[kMd5DigestSize]) {
    auto* state = static_cast<EVP_MD_CTX*>(context->digest);
    unsigned int length = 0;
    if (state == nullptr || EVP_DigestFinal_ex(state, digest, &length) != 1 ||
        length != kMd5DigestSize) {
        std::memset(digest, 0, kMd5DigestSize);
    }
    // Freeing null does nothing, so the failed case needs no branch of its own.
    EVP_MD_CTX_free(state);
    context->digest = nullptr;
}

void Md5Digest(const void* bytes, size_t length, uint8_t digest[kMd5DigestSize]) {
    Md5Context context;
    Md5Init(&context);
    Md5Update(&context, bytes, length);
    Md5Final(&context, digest);
}
