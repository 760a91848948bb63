// The simulator's own SHA-256 (FIPS 180-4) and HMAC (RFC 2104), so that a
// simulated drive checks MACs without the product's digest code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace sim {

std::vector<uint8_t> Sha256(const uint8_t* pData, size_t nData);
std::vector<uint8_t> HmacSha256(const uint8_t* pKey, size_t nKey, const uint8_t* pData, size_t nData);

}  // namespace sim
