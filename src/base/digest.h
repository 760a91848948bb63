// Message digests, computed by the host's kernel crypto interface through
// the platform seam: MD5, SHA-256 and HMAC-SHA-256. Each result is a new
// buffer the caller releases with free(), or null on any failure (the
// failing step is printed on the error output; nothing is logged).
#pragma once

#include <cstddef>

#define QPX_DIGEST_MD5_BYTES 16
#define QPX_DIGEST_SHA256_BYTES 32

// The digest of datalen bytes of data under "md5", "sha256" or
// "hmac(sha256)" (key and keylen for the HMAC only). Any other name gives
// null.
unsigned char* QPXCreateHash(const char* algo, const unsigned char* data, size_t datalen, const unsigned char* key,
                             size_t keylen);

// HMAC-SHA-256 of msg under key (32 bytes).
unsigned char* HmacSha256(const unsigned char* msg, size_t msglen, const unsigned char* key, size_t keylen);
// SHA-256 of msg (32 bytes).
unsigned char* Sha2_256(const unsigned char* msg, size_t msglen);
// MD5 of the whole file MsgFile of the working directory (16 bytes); null
// when the file cannot be read.
unsigned char* MD5Hash(const char* MsgFile);
