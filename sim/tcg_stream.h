// The TCG token stream and ComPacket framing as a simulated TPer reads and
// writes them (TCG Storage Architecture Core): atoms (tiny, short, medium,
// long), control tokens, and the ComPacket / packet / data subpacket headers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sim {

struct TCG_TOKEN {
  enum KIND { CONTROL, UINT, BYTES } eKind = CONTROL;
  uint8_t ucControl = 0;  // F0h-FFh
  uint64_t ullValue = 0;  // UINT
  std::string bytes;      // BYTES
  bool IsControl(uint8_t uc) const { return eKind == CONTROL && ucControl == uc; }
};

// The tokens of a byte range; false on a malformed or truncated atom, or a
// signed one.
bool ParseTcgTokens(const uint8_t* pData, size_t nLength, std::vector<TCG_TOKEN>* pTokens);

// Appends atoms and control tokens.
void PutTcgUint(std::vector<uint8_t>* pOut, uint64_t ullValue);
void PutTcgBytes(std::vector<uint8_t>* pOut, const std::string& bytes);
void PutTcgUid(std::vector<uint8_t>* pOut, const std::string& uid);

// A received ComPacket: the ComID and the session numbers of its packet and
// the bytes of its first data subpacket. False when the headers do not fit
// in the nLength bytes or disagree with each other.
struct TCG_COMPACKET {
  uint16_t usComId = 0;
  uint32_t uiTSN = 0, uiHSN = 0;
  std::vector<uint8_t> payload;
};
bool ParseComPacket(const uint8_t* pData, size_t nLength, TCG_COMPACKET* pPacket);

// A ComPacket carrying payload in one data subpacket (padded to 4 bytes).
std::vector<uint8_t> BuildComPacket(uint16_t usComId, uint32_t uiTSN, uint32_t uiHSN,
                                    const std::vector<uint8_t>& payload);

// An empty ComPacket whose header reports outstanding data with minimum
// transfer 0: the TPer has not finished yet.
std::vector<uint8_t> PendingComPacket(uint16_t usComId);

}  // namespace sim
