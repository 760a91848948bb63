// The Replay Protected Memory Block of a simulated drive: security protocol
// EAh with protocol specific field 0001h, on any carrier (NVMe Security Send
// and Receive for the drives that have one); drives without "rpmb" refuse it.
// A request frame is
// 256 bytes (key or MAC at 191, target 223, nonce 224, write counter 240,
// address 244, sector count 248, result 252, message type 254; little-endian)
// with its 512-byte sectors behind it; the drive keeps one response, which
// the next receive returns (response type = 100h + request type).
// Authenticated writes (types 3 and 6) are checked with the simulator's own
// HMAC-SHA-256 over bytes 223 to the end, then the counter, then the address.
//
//   "rpmb": {"key": hex (absent: not programmed), "write_counter": n,
//            "sectors": n (64), "access_size": n (0), "data": hex,
//            "bp_protection": n, "bp_lock": n, "result": n (forced in every
//            response), "response": hex (the pending response)}
#include <string>
#include <vector>

#include "sim/byte_util.h"
#include "sim/handler_tables.h"
#include "sim/security_protocol.h"
#include "sim/hmac_sha256.h"
#include "sim/json_util.h"

namespace sim {

namespace {

const size_t kFrame = 256;
const size_t kSector = 512;
const uint8_t kProtocolRpmb = 0xEA;
enum : uint16_t {
  kSuccess = 0, kGeneralFailure = 1, kAuthFailure = 2, kCounterFailure = 3, kAddressFailure = 4,
  kWriteFailure = 5, kKeyNotProgrammed = 7,
};


std::string Bytes(const cJSON* pRpmb, const char* pKey) {
  std::string bytes;
  ParseHexText(JsonText(pRpmb, pKey), &bytes);
  return bytes;
}

// Handles one request frame against the state object; the response goes
// into "response".
void Handle(cJSON* pRpmb, const uint8_t* pReq, size_t nLength) {
  const uint16_t type = GetLe16(pReq + 254);
  const uint32_t counter = static_cast<uint32_t>(JsonU64(pRpmb, "write_counter"));
  const uint32_t address = GetLe32(pReq + 244), count = GetLe32(pReq + 248);
  const uint64_t sectors = JsonU64(pRpmb, "sectors", 64);
  const std::string key = Bytes(pRpmb, "key");
  std::vector<uint8_t> resp(kFrame, 0);
  uint16_t result = kSuccess;
  auto authenticated = [&](size_t nSectors) -> uint16_t {
    if (key.size() != 32) return kKeyNotProgrammed;
    if (nLength != kFrame + nSectors * kSector || nSectors == 0 ||
        nSectors > JsonU64(pRpmb, "access_size") + 1)
      return kGeneralFailure;
    const std::vector<uint8_t> mac = HmacSha256(reinterpret_cast<const uint8_t*>(key.data()), 32, pReq + 223,
                                                nLength - 223);
    if (!std::equal(mac.begin(), mac.end(), pReq + 191)) return kAuthFailure;
    if (GetLe32(pReq + 240) != counter) return kCounterFailure;
    return kSuccess;
  };
  switch (type) {
    case 1:
      if (!key.empty()) {
        result = kWriteFailure;
      } else {
        JsonSet(pRpmb, "key", cJSON_CreateString(HexText(pReq + 191, 32).c_str()));
      }
      break;
    case 2:
      if (key.empty()) result = kKeyNotProgrammed;
      break;
    case 3:
      result = authenticated(count);
      if (result == kSuccess && address + static_cast<uint64_t>(count) > sectors) result = kAddressFailure;
      if (result == kSuccess) {
        std::string data = Bytes(pRpmb, "data");
        data.resize(sectors * kSector, '\0');
        data.replace(address * kSector, count * kSector, reinterpret_cast<const char*>(pReq + kFrame), count * kSector);
        JsonSet(pRpmb, "data", cJSON_CreateString(HexText(reinterpret_cast<const uint8_t*>(data.data()), data.size()).c_str()));
        JsonSet(pRpmb, "write_counter", cJSON_CreateNumber(counter + 1));
      }
      break;
    case 4: {
      if (count == 0 || count > JsonU64(pRpmb, "access_size") + 1) {
        result = kGeneralFailure;
        break;
      }
      if (address + static_cast<uint64_t>(count) > sectors) result = kAddressFailure;
      std::string data = Bytes(pRpmb, "data");
      data.resize(sectors * kSector, '\0');
      resp.resize(kFrame + count * kSector, 0);
      if (result == kSuccess) std::copy(data.begin() + address * kSector, data.begin() + (address + count) * kSector, resp.begin() + kFrame);
      break;
    }
    case 5:  // the pending result of the last write stays
      return;
    case 6:
      result = authenticated(1);
      if (result == kSuccess) {
        JsonSet(pRpmb, "bp_protection", cJSON_CreateNumber(pReq[kFrame]));
        JsonSet(pRpmb, "bp_lock", cJSON_CreateNumber(pReq[kFrame + 1]));
        JsonSet(pRpmb, "write_counter", cJSON_CreateNumber(counter + 1));
      }
      break;
    case 7:
      resp.resize(kFrame + kSector, 0);
      resp[kFrame] = static_cast<uint8_t>(JsonU64(pRpmb, "bp_protection"));
      resp[kFrame + 1] = static_cast<uint8_t>(JsonU64(pRpmb, "bp_lock"));
      break;
    default:
      result = kGeneralFailure;
  }
  if (const cJSON* forced = JsonItem(pRpmb, "result")) result = static_cast<uint16_t>(JsonItemU64(forced));
  resp[223] = pReq[223];
  PutLe32(&resp[240], static_cast<uint32_t>(JsonU64(pRpmb, "write_counter")));
  PutLe32(&resp[244], address);
  PutLe32(&resp[248], count);
  PutLe16(&resp[252], result);
  PutLe16(&resp[254], static_cast<uint16_t>(0x100 + type));
  JsonSet(pRpmb, "response", cJSON_CreateString(HexText(resp.data(), resp.size()).c_str()));
}

bool RpmbOut(const DRIVE_REF& drive, uint16_t usSpecific, const uint8_t* pData, uint32_t uiLength) {
  if (usSpecific != 1 || uiLength < kFrame || !JsonItem(drive.pEntry, "rpmb")) return false;
  const std::vector<uint8_t> request(pData, pData + uiLength);
  return UpdateDrive(drive.strId, [&](cJSON* d) {
    Handle(cJSON_GetObjectItemCaseSensitive(d, "rpmb"), request.data(), request.size());
  });
}

bool RpmbIn(const DRIVE_REF& drive, uint16_t usSpecific, uint32_t uiLength, std::vector<uint8_t>* pData) {
  const cJSON* rpmb = JsonItem(drive.pEntry, "rpmb");
  if (usSpecific != 1 || !rpmb) return false;
  const std::string response = Bytes(rpmb, "response");
  pData->assign(response.begin(), response.end());
  pData->resize(uiLength, 0);
  return true;
}

const SECURITY_PROTOCOL gaRpmb[] = {{kProtocolRpmb, RpmbIn, RpmbOut}};

}  // namespace

extern const SECURITY_PROTOCOL_SET gRpmbSecurityProtocol = {gaRpmb, 1};

}  // namespace sim
