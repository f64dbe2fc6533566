// MD5 digests (RFC 1321) for the save slots and the cue sheets, over the crypto library's digest
// interface. A context that could not be set up yields an all-zero digest, which
// no slot file carries, so a slot checked with it reads as damaged.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr size_t kMd5DigestSize = 16;

struct Md5Context {
    void* digest = nullptr;  // the library's context; null when it could not be made
};

void Md5Init(Md5Context* context);
void Md5Update(Md5Context* context, const void* bytes, size_t length);
// Writes the digest and frees the context (Md5Init starts a new one).
void Md5Final(Md5Context* context, uint8_t digest[kMd5DigestSize]);

// The digest of one buffer.
void Md5Digest(const void* bytes, size_t length, uint8_t digest[kMd5DigestSize]);
