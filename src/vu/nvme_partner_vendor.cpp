#include "vu/nvme_partner_vendor.h"

#include <cstdlib>
#include <cstring>
#include <memory>

#include "base/byte_fields.h"
#include "base/log.h"
#include "base/status.h"
#include "transport/nvme_admin.h"
#include "vu/nvme_vendor_opcode.h"

namespace {

const uint8_t kOpcodeWrite = 0xFD;
const uint8_t kOpcodeLogMarker = 0xF0;
const uint8_t kOpcodeDrevik = 0xC4;
const int kTimeoutS = 10;
const int kEraseCountLargeBytes = 128 * 1024;

// Plain fields of one command; the rest of the record stays 0.
struct PARTNER_COMMAND {
  uint8_t ucOpcode;
  uint32_t uiCDW10;
  uint32_t uiCDW11, uiCDW12, uiCDW13, uiCDW14, uiCDW15;
};

// Sends the command and logs strFailure (its %s the drive) on a transport
// failure; the completion is left in *pResult when asked for.
int Send(const char* strFunction, PDRIVE_INFO pDrive, const PARTNER_COMMAND& c, unsigned char* pBuffer,
         int nBytes, const char* strFailure, NVME_ADMIN_COMMAND* pResult = nullptr) {
  if (pDrive == nullptr) return QPX_STATUS_INVALID_PARAMETER;
  if (nBytes > 0 && pBuffer == nullptr) return QPX_STATUS_INVALID_PARAMETER;
  NVME_ADMIN_COMMAND cmd = MakeNVMEVendorCommand(c.ucOpcode, c.uiCDW10);
  cmd.uiCDW11 = c.uiCDW11;
  cmd.uiCDW12 = c.uiCDW12;
  cmd.uiCDW13 = c.uiCDW13;
  cmd.uiCDW14 = c.uiCDW14;
  cmd.uiCDW15 = c.uiCDW15;
  const int nStatus = SendNVMEAdminCommand(pDrive, &cmd, pBuffer, nBytes, kTimeoutS);
  if (nStatus != 0 && strFailure) LogMessage(strFunction, LOGLEVEL_ERROR, strFailure, pDrive->strDriveId);
  if (pResult) *pResult = cmd;
  return nStatus;
}

// As Send, with a rejected command logged with strRejected (its %X the
// completion status) and answered 24.
int SendJudged(const char* strFunction, PDRIVE_INFO pDrive, const PARTNER_COMMAND& c, unsigned char* pBuffer,
               int nBytes, const char* strFailure, const char* strRejected) {
  NVME_ADMIN_COMMAND done;
  const int nStatus = Send(strFunction, pDrive, c, pBuffer, nBytes, strFailure, &done);
  if (nStatus != 0) return nStatus;
  if (done.uiReturnCode != 0) {
    LogMessage(strFunction, LOGLEVEL_ERROR, strRejected, done.uiReturnCode);
    return QPX_STATUS_COMMAND_FAILED;
  }
  return 0;
}

uint32_t U(int n) { return static_cast<uint32_t>(n); }

uint32_t TrimCdw14(int nLSB, int nMSB, int nLunInfo, int nReset) {
  return U(nLSB) + U(nMSB) * 0x100u + U(nLunInfo) * 0x10000u + ((nReset & 1) ? 1u << 23 : 0u);
}

}  // namespace

int VUHolvenarkSetPowerThrottle(PDRIVE_INFO pDrive, unsigned long ulPowerStateValue) {
  if (pDrive == nullptr) return QPX_STATUS_INVALID_PARAMETER;
  std::unique_ptr<unsigned char, decltype(&free)> value(static_cast<unsigned char*>(calloc(4, 1)), &free);
  if (!value) {
    LogMessage(__func__, LOGLEVEL_ERROR, "Failed to allocate memory to set power throttle level for drive %s!\n",
               pDrive->strDriveId);
    return QPX_STATUS_INSUFFICIENT_MEMORY;
  }
  PutLittleEndianField(value.get(), 4, ulPowerStateValue);
  return SendJudged(__func__, pDrive, {kOpcodeWrite, 0x31, 0, 4, 0, 0, 0}, value.get(), 4,
                    "Failed to set power throttle level for drive %s!\n",
                    "Set power throttle level failed with status code %X\n");
}

int VUHolvenarkDisablePowerThrottle(PDRIVE_INFO pDrive) {
  return SendJudged(__func__, pDrive, {NVME_VU_OPCODE_ACTION, 0x32, 0, 0, 0, 0, 0}, nullptr, 0,
                    "Failed to disable power throttle for drive %s!\n",
                    "Disable power throttle failed with status code %X\n");
}

int VUSolvarinLogMarker(PDRIVE_INFO pDrive) {
  return Send(__func__, pDrive, {kOpcodeLogMarker, 0, 0, 0, 0, 0, 0}, nullptr, 0, nullptr);
}

int VUHelloNVMESolvarin(PDRIVE_INFO pDrive, PHOLVENARK_HELLO_DATA pHelloData) {
  return SendJudged(__func__, pDrive, {NVME_VU_OPCODE_READ, 0x11, 0, 0x1FF, 0, 0, 0},
                    reinterpret_cast<unsigned char*>(pHelloData), sizeof(HOLVENARK_HELLO_DATA),
                    "Hello VU Command failed on drive %s\n", "Hello VU command failed with status code %X\n");
}

int VUSetHolvenarkSerialNumber(PDRIVE_INFO pDrive, unsigned char* pBuffer) {
  return Send(__func__, pDrive, {kOpcodeWrite, 0x8E, 0, 20, 0, 0, 0}, pBuffer, 20,
              "Failed to set serial number for drive %s!\n");
}

int VUSetHolvenarkModelNumber(PDRIVE_INFO pDrive, unsigned char* pBuffer) {
  return Send(__func__, pDrive, {kOpcodeWrite, 0x92, 0, 40, 0, 0, 0}, pBuffer, 40,
              "Failed to set model number for drive %s!\n");
}

int VUGetHolvenarkSerialNumber(PDRIVE_INFO pDrive, unsigned char* pBuffer) {
  return Send(__func__, pDrive, {NVME_VU_OPCODE_READ, 0x90, 0, 20, 0, 0, 0}, pBuffer, 20,
              "Failed to retrieve serial number for drive %s!\n");
}

int VUGetHolvenarkModelNumber(PDRIVE_INFO pDrive, unsigned char* pBuffer) {
  return Send(__func__, pDrive, {NVME_VU_OPCODE_READ, 0x94, 0, 40, 0, 0, 0}, pBuffer, 40,
              "Failed to get model number for drive %s!\n");
}

int VUSolvarinSetFastCRLC(PDRIVE_INFO pDrive) {
  CRLC_CMD sCmd;
  sCmd.ucOp = 7;
  sCmd.ucDebug = 0;
  sCmd.ucEnable = 1;
  sCmd.ucMode = 1;
  unsigned char scratch[8] = {0};
  return Send(__func__, pDrive, {NVME_VU_OPCODE_READ, 0xB1, sCmd.uiDW, 8, 0, 0, 0}, scratch, sizeof scratch,
              nullptr);
}

int VUSolvarinClearFastCRLC(PDRIVE_INFO pDrive, int nSampleRate) {
  CRLC_PARAM_CDW13 sCdw13 = {120, 0, 5};
  uint32_t uiCdw13;
  memcpy(&uiCdw13, &sCdw13, sizeof uiCdw13);
  return Send(__func__, pDrive, {NVME_VU_OPCODE_ACTION, 0x48, 0, 0, uiCdw13, U(nSampleRate), 1}, nullptr, 0,
              nullptr);
}

int VUSolvarinGetFastCRLC(PDRIVE_INFO pDrive, int* mode, int* sampleRate) {
  if (mode == nullptr || sampleRate == nullptr) return QPX_STATUS_INVALID_PARAMETER;
  CRLC_PARAMS sParams;
  memset(&sParams, 0, sizeof sParams);
  const int nStatus = Send(__func__, pDrive, {NVME_VU_OPCODE_READ, 0x49, 0, 12, 0, 0, 0},
                           reinterpret_cast<unsigned char*>(&sParams), sizeof sParams, nullptr);
  if (nStatus != 0) return nStatus;
  uint32_t uiSample;
  memcpy(&uiSample, &sParams.sCdw14, sizeof uiSample);
  *mode = static_cast<int>(sParams.sCdw15.uiMode);
  *sampleRate = static_cast<int>(uiSample);
  return 0;
}

int VUSolvarinGetConfig(PDRIVE_INFO pDrive, unsigned char* pBuffer) {
  return Send(__func__, pDrive, {NVME_VU_OPCODE_READ, 0x26, 0, 0x18E4, 0, 0, 0}, pBuffer, 0x18E4, nullptr);
}

int VUSolvarinDisableBG(PDRIVE_INFO pDrive) {
  return Send(__func__, pDrive, {NVME_VU_OPCODE_ACTION, 0x2A, 0, 0, 0, 0, 0}, nullptr, 0, nullptr);
}

int VUSolvarinGetFlashFeature(PDRIVE_INFO pDrive, unsigned char* pBuffer, int nBuffSize, int nChannel, int nFlag,
                              int nFeatAddr, int nLun, int nFeatureType) {
  return Send(__func__, pDrive,
              {NVME_VU_OPCODE_READ, 0x9D, 0, 4, U(nChannel) + U(nFlag) * 0x10000u + U(nFeatAddr) * 0x1000000u,
               U(nLun) + U(nFeatureType) * 0x100u, 0},
              pBuffer, nBuffSize, nullptr);
}

int VUSolvarinGetEraseCount(PDRIVE_INFO pDrive, unsigned char* pBuffer, int nBuffSize, int nChannel, int nBlock,
                            int nLun) {
  const PARTNER_COMMAND c =
      nBuffSize == kEraseCountLargeBytes
          ? PARTNER_COMMAND{NVME_VU_OPCODE_READ, 0x40, 0, 0x20000, U(nChannel), U(nBlock), U(nLun)}
          : PARTNER_COMMAND{NVME_VU_OPCODE_READ, 0x40, 0, 8, U(nChannel), U(nBlock) * 0x10000u + U(nLun),
                            U(nBlock) + 0x10000u};
  return Send(__func__, pDrive, c, pBuffer, nBuffSize, nullptr);
}

int VUSolvarinFlashSetFeature(PDRIVE_INFO pDrive, int nChannel, int nFlag, int nFeatAddr, int nLun,
                              int nSetFeatType, int nVal) {
  return Send(__func__, pDrive,
              {NVME_VU_OPCODE_ACTION, 0xA0, 0, 0, U(nChannel) + U(nFlag) * 0x10000u + U(nFeatAddr) * 0x1000000u,
               U(nLun) + U(nSetFeatType) * 0x100u, U(nVal)},
              nullptr, 0, nullptr);
}

int VUSolvarinGetTrim(PDRIVE_INFO pDrive, unsigned char* pBuffer, int nChannel, int nFlag, int nLSB, int nMSB,
                      int nLunInfo, int nReset) {
  return Send(__func__, pDrive,
              {NVME_VU_OPCODE_READ, 0x4E, 0, 4, U(nChannel) + U(nFlag) * 0x10000u,
               TrimCdw14(nLSB, nMSB, nLunInfo, nReset), 0},
              pBuffer, 4, nullptr);
}

int VUSolvarinSetTrim(PDRIVE_INFO pDrive, int nChannel, int nFlag, int nLSB, int nMSB, int nLunInfo,
                      int nTrimValue, int nReset) {
  return Send(__func__, pDrive,
              {NVME_VU_OPCODE_ACTION, 0x4D, 0, 0, U(nChannel) + U(nFlag) * 0x10000u,
               TrimCdw14(nLSB, nMSB, nLunInfo, nReset) + U(nTrimValue) * 0x1000000u, 0},
              nullptr, 0, nullptr);
}

int VUSolvarinReadDirect(PDRIVE_INFO pDrive, uint32_t* pZero, int nChannel, int nLun, int nBlock, int nPage,
                         int nCodeWord, int nOption) {
  if (pZero == nullptr) return QPX_STATUS_INVALID_PARAMETER;
  std::unique_ptr<unsigned char, decltype(&free)> scratch(
      static_cast<unsigned char*>(calloc(SOLVARIN_READ_DIRECT_BYTES, 1)), &free);
  if (!scratch) {
    LogMessage(__func__, LOGLEVEL_ERROR, "Could not create buffer!\n");
    return QPX_STATUS_MALLOC_FAILED;
  }
  const int nStatus =
      Send(__func__, pDrive,
           {NVME_VU_OPCODE_READ, U(nOption) * 0x100u + 0x4A, 0, SOLVARIN_READ_DIRECT_BYTES, U(nChannel),
            U(nBlock) * 0x10000u + U(nLun), U(nCodeWord) * 0x10000u + U(nPage)},
           scratch.get(), SOLVARIN_READ_DIRECT_BYTES, nullptr);
  *pZero = 0;
  if (nStatus != 0) return nStatus;
  for (int i = 0; i < SOLVARIN_READ_DIRECT_BYTES; ++i)
    *pZero += 8 - static_cast<uint32_t>(__builtin_popcount(scratch.get()[i]));
  return 0;
}

int VUDrevikEnableBG(PDRIVE_INFO pDrive) {
  return Send(__func__, pDrive, {NVME_VU_OPCODE_ACTION, 0x29, 0, 0, 0, 0, 0}, nullptr, 0, nullptr);
}

int VUDrevikAccessI2c(PDRIVE_INFO pDrive, int nAddress, int nOffset, int nValue, unsigned char* pValue) {
  return Send(__func__, pDrive, {kOpcodeDrevik, 0x69, 0, 1, U(nAddress), U(nOffset), U(nValue)}, pValue, 1,
              nullptr);
}
