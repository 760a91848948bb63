/*
 * Encodes and decodes TCG token streams and the packet headers around them. Incoming data goes
 * through ParseComPacket, whose payload is then fit for ParseTcgTokens; for outgoing data the Put
 * functions append tokens to a vector that BuildComPacket wraps. Multi-byte numbers are big-endian
 * throughout.
 */
#include "sim/tcg_stream.h"

#include "sim/byte_util.h"

namespace sim {

// Returns false at the first malformed, reserved or signed token. Tokens read before it stay in
// *pTokens, so check the result before using them.
bool ParseTcgTokens(const uint8_t* p, size_t n, std::vector<TCG_TOKEN>* pTokens) {
  pTokens->clear();
  size_t i = 0;
  while (i < n) {
    const uint8_t b = p[i];
    TCG_TOKEN t;
    size_t header = 1, length = 0;
    bool isBytes = false, isSigned = false;
    if (b < 0x80) {  // tiny atom
      // Bit 6 marks a signed value; signed integers are refused here and, for the longer atoms,
      // below.
      if (b & 0x40) return false;
      t.eKind = TCG_TOKEN::UINT;
      t.ullValue = b & 0x3F;
      pTokens->push_back(t);
      ++i;
      continue;
    }
    if (b < 0xC0) {  // short atom
      // A3h is a byte string of 3 bytes, 82h an integer of 2 bytes.
      isBytes = b & 0x20;
      isSigned = b & 0x10;
      length = b & 0x0F;
    } else if (b < 0xE0) {  // medium atom
      if (i + 2 > n) return false;
      isBytes = b & 0x10;
      isSigned = b & 0x08;
      // Eleven bits of length: D1h 2Ch is a byte string of 12Ch = 300 bytes.
      length = ((b & 0x07) << 8) | p[i + 1];
      header = 2;
    } else if (b < 0xE4) {  // long atom
      if (i + 4 > n) return false;
      isBytes = b & 0x02;
      isSigned = b & 0x01;
      length = (static_cast<size_t>(p[i + 1]) << 16) | (p[i + 2] << 8) | p[i + 3];
      header = 4;
    } else if (b >= 0xF0) {
      // Control tokens carry no data, so the byte itself is the whole token.
      t.ucControl = b;
      pTokens->push_back(t);
      ++i;
      continue;
    } else {
      return false;  // reserved
    }
    // Must precede any use of v: it proves that header and data lie inside the n bytes.
    if (isSigned || i + header + length > n) return false;
    const uint8_t* v = p + i + header;
    if (isBytes) {
      t.eKind = TCG_TOKEN::BYTES;
      t.bytes.assign(reinterpret_cast<const char*>(v), length);
    } else {
      // More than 8 bytes would not fit the 64-bit value.
      if (length > 8) return false;
      t.eKind = TCG_TOKEN::UINT;
      for (size_t k = 0; k < length; ++k) t.ullValue = (t.ullValue << 8) | v[k];
    }
    pTokens->push_back(t);
    i += header + length;
  }
  return true;
}

void PutTcgUint(std::vector<uint8_t>* pOut, uint64_t v) {
  if (v < 64) {
    pOut->push_back(static_cast<uint8_t>(v));
    return;
  }
  // Finds the fewest bytes that hold v: 300 needs 2 and becomes 82h 01h 2Ch. The bound of 8 also
  // avoids a shift by 64, which is undefined.
  size_t n = 1;
  while (n < 8 && (v >> (8 * n)) != 0) ++n;
  pOut->push_back(static_cast<uint8_t>(0x80 | n));
  for (size_t k = 0; k < n; ++k) pOut->push_back(static_cast<uint8_t>(v >> (8 * (n - 1 - k))));
}

void PutTcgBytes(std::vector<uint8_t>* pOut, const std::string& bytes) {
  if (bytes.size() < 16) {
    pOut->push_back(static_cast<uint8_t>(0xA0 | bytes.size()));
  } else {
    // A short atom's length field ends at 15, so longer strings take a medium atom: 20 bytes start
    // with D0h 14h. Its 11 bits hold lengths up to 2047.
    pOut->push_back(static_cast<uint8_t>(0xD0 | (bytes.size() >> 8)));
    pOut->push_back(static_cast<uint8_t>(bytes.size() & 0xFF));
  }
  pOut->insert(pOut->end(), bytes.begin(), bytes.end());
}

void PutTcgUid(std::vector<uint8_t>* pOut, const std::string& uid) { PutTcgBytes(pOut, uid); }

bool ParseComPacket(const uint8_t* p, size_t n, TCG_COMPACKET* pPacket) {
  // 56 is the three headers together: 20 for the ComPacket, 24 for the packet, 12 for the
  // subpacket.
  if (n < 56) return false;
  pPacket->usComId = static_cast<uint16_t>((p[4] << 8) | p[5]);
  const uint64_t comLength = GetBe32(&p[16]);
  const uint64_t packetLength = GetBe32(&p[40]);
  const uint64_t subLength = GetBe32(&p[52]);
  // Each length must fit inside the one around it, which keeps the payload within n. The lengths
  // are 64-bit so that the sums cannot wrap.
  if (20 + comLength > n || packetLength + 24 > comLength || subLength + 12 > packetLength) return false;
  pPacket->uiTSN = GetBe32(&p[20]);
  pPacket->uiHSN = GetBe32(&p[24]);
  pPacket->payload.assign(p + 56, p + 56 + subLength);
  return true;
}

std::vector<uint8_t> BuildComPacket(uint16_t usComId, uint32_t uiTSN, uint32_t uiHSN,
                                    const std::vector<uint8_t>& payload) {
  // Rounds up to a multiple of 4. A payload of 10 bytes is padded to 12, giving lengths 48, 24 and
  // 10 from the outside in.
  const size_t padded = (payload.size() + 3) / 4 * 4;
  std::vector<uint8_t> c(56 + padded, 0);
  PutBe16(&c[4], usComId);
  PutBe32(&c[16], static_cast<uint32_t>(36 + padded));  // ComPacket length
  PutBe32(&c[20], uiTSN);
  PutBe32(&c[24], uiHSN);
  PutBe32(&c[40], static_cast<uint32_t>(12 + padded));  // packet length
  // Leaves out the padding, unlike the two outer lengths, so that ParseComPacket returns exactly
  // the payload.
  PutBe32(&c[52], static_cast<uint32_t>(payload.size()));  // subpacket length
  std::copy(payload.begin(), payload.end(), c.begin() + 56);
  return c;
}

// A bare ComPacket header with length 0, telling the host to ask again; ParseComPacket refuses it
// as shorter than 56 bytes.
std::vector<uint8_t> PendingComPacket(uint16_t usComId) {
  std::vector<uint8_t> c(20, 0);
  PutBe16(&c[4], usComId);
  PutBe32(&c[8], 1);  // outstanding data; minimum transfer 0
  return c;
}

}  // namespace sim
