/*
 * Turns an algorithm name and a message into a newly allocated digest. The wrappers fix the name
 * and end in QPXCreateHash, which sizes the buffer from the name before the platform call fills
 * it.
 */
#include "base/digest.h"

#include <cstdlib>
#include <cstring>

#include "base/file_utils.h"
#include "platform/platform.h"

namespace {

// Digest length of a known algorithm name; 0 for any other.
size_t DigestLength(const char* algo) {
  if (algo == nullptr) return 0;
  if (strcmp(algo, "md5") == 0) return QPX_DIGEST_MD5_BYTES;
  if (strcmp(algo, "sha256") == 0 || strcmp(algo, "hmac(sha256)") == 0) return QPX_DIGEST_SHA256_BYTES;
  return 0;
}

}  // namespace

unsigned char* QPXCreateHash(const char* algo, const unsigned char* data, size_t datalen, const unsigned char* key,
                             size_t keylen) {
  const size_t nDigest = DigestLength(algo);
  // Null data is accepted with a length of 0, so an empty message can reach the platform call.
  if (nDigest == 0 || (data == nullptr && datalen != 0)) return nullptr;
  unsigned char* pDigest = static_cast<unsigned char*>(calloc(nDigest, 1));
  if (pDigest == nullptr) {
    perror("calloc");
    return nullptr;
  }
  if (PlatformDigest(algo, data, datalen, key, keylen, pDigest, nDigest) != 0) {
    free(pDigest);
    return nullptr;
  }
  return pDigest;
}

unsigned char* HmacSha256(const unsigned char* msg, size_t msglen, const unsigned char* key, size_t keylen) {
  return QPXCreateHash("hmac(sha256)", msg, msglen, key, keylen);
}

unsigned char* Sha2_256(const unsigned char* msg, size_t msglen) {
  return QPXCreateHash("sha256", msg, msglen, nullptr, 0);
}

unsigned char* MD5Hash(const char* MsgFile) {
  long nSize = 0;
  // One try means no sleep after a failed open. An empty file gives null here, not the MD5 of an
  // empty message, because ReadBinaryFile refuses it.
  unsigned char* pData = ReadBinaryFile("./", MsgFile, &nSize, 1);
  if (pData == nullptr) return nullptr;
  unsigned char* pDigest = QPXCreateHash("md5", pData, static_cast<size_t>(nSize), nullptr, 0);
  free(pData);
  return pDigest;
}
