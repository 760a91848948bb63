// The security protocol carriers of the SCSI and NVMe command sets, and the
// lookup of the protocol handlers. SCSI: protocol in CDB byte 1, protocol
// specific field in bytes 2-3, INC_512 in byte 4 bit 7, transfer length in
// bytes 6-9 (512-byte units with INC_512); a refusal is ILLEGAL REQUEST,
// INVALID FIELD IN CDB. NVMe: protocol in CDW10 bits 31:24, protocol specific
// field in bits 23:8, transfer length in CDW11; a refusal is Invalid Field.
// ATA (ACS): protocol in the features register, transfer length in 512-byte
// units in the count (7:0) and LBA low (15:8), protocol specific field in LBA
// mid (7:0) and LBA high (15:8); a refusal is an abort.
#include "sim/security_protocol.h"

#include "sim/byte_util.h"
#include "sim/handler_tables.h"
#include "sim/nvme_controller.h"
#include "sim/sas_drive.h"
#include "sim/sata_drive.h"

namespace sim {

namespace {

const SECURITY_PROTOCOL* FindProtocol(uint8_t ucProtocol) {
  for (size_t s = 0; s < gnSecurityProtocolSets; ++s)
    for (size_t i = 0; i < gapSecurityProtocolSets[s]->nCount; ++i)
      if (gapSecurityProtocolSets[s]->pProtocols[i].ucProtocol == ucProtocol)
        return &gapSecurityProtocolSets[s]->pProtocols[i];
  return nullptr;
}

uint32_t ScsiSecurityLength(const SCSI_REQUEST& req) {
  const uint32_t uiLength = GetBe32(&req.pCdb[6]);
  return (req.pCdb[4] & 0x80) ? uiLength * 512 : uiLength;
}

void ScsiSecurityIn(const DRIVE_REF& drive, const SCSI_REQUEST& req, SCSI_REPLY* pReply) {
  if (req.nCdbLength < 12) return ScsiRefuse(drive, pReply, kSenseIllegalRequest, kAscInvalidFieldInCdb, 0);
  const uint32_t uiLength = ScsiSecurityLength(req);
  std::vector<uint8_t> data;
  if (!SecurityIn(drive, req.pCdb[1], static_cast<uint16_t>((req.pCdb[2] << 8) | req.pCdb[3]), uiLength, &data))
    return ScsiRefuse(drive, pReply, kSenseIllegalRequest, kAscInvalidFieldInCdb, 0);
  if (data.size() > uiLength) data.resize(uiLength);
  pReply->data.swap(data);
}

void ScsiSecurityOut(const DRIVE_REF& drive, const SCSI_REQUEST& req, SCSI_REPLY* pReply) {
  if (req.nCdbLength < 12 || !req.pDataOut)
    return ScsiRefuse(drive, pReply, kSenseIllegalRequest, kAscInvalidFieldInCdb, 0);
  uint32_t uiLength = ScsiSecurityLength(req);
  if (uiLength > req.nDataLength) uiLength = static_cast<uint32_t>(req.nDataLength);
  if (!SecurityOut(drive, req.pCdb[1], static_cast<uint16_t>((req.pCdb[2] << 8) | req.pCdb[3]), req.pDataOut,
                   uiLength))
    ScsiRefuse(drive, pReply, kSenseIllegalRequest, kAscInvalidFieldInCdb, 0);
}

void NvmeSecurityReceive(const DRIVE_REF& drive, const NVME_REQUEST& req, NVME_REPLY* pReply) {
  const uint32_t uiDw10 = req.Cdw(10);
  std::vector<uint8_t> data;
  if (!SecurityIn(drive, static_cast<uint8_t>(uiDw10 >> 24), static_cast<uint16_t>(uiDw10 >> 8), req.Cdw(11), &data)) {
    pReply->ucSc = kNvmeScInvalidField;
    pReply->bDnr = true;
    return;
  }
  if (data.size() > req.Cdw(11)) data.resize(req.Cdw(11));
  pReply->data.swap(data);
}

void NvmeSecuritySend(const DRIVE_REF& drive, const NVME_REQUEST& req, NVME_REPLY* pReply) {
  const uint32_t uiDw10 = req.Cdw(10);
  uint32_t uiLength = req.Cdw(11);
  if (uiLength > req.uiLength) uiLength = req.uiLength;
  if (!req.pData || !SecurityOut(drive, static_cast<uint8_t>(uiDw10 >> 24), static_cast<uint16_t>(uiDw10 >> 8),
                                 req.pData, uiLength)) {
    pReply->ucSc = kNvmeScInvalidField;
    pReply->bDnr = true;
  }
}

uint32_t AtaSecurityLength(const ATA_REQUEST& req) { return (req.ucCount | (req.ucLbaLow << 8)) * 512u; }
uint16_t AtaSecuritySpecific(const ATA_REQUEST& req) { return static_cast<uint16_t>(req.ucLbaMid | (req.ucLbaHigh << 8)); }

void AtaTrustedReceive(const DRIVE_REF& drive, const ATA_REQUEST& req, ATA_REPLY* pReply) {
  const uint32_t uiLength = AtaSecurityLength(req);
  std::vector<uint8_t> data;
  if (!SecurityIn(drive, req.ucFeatures, AtaSecuritySpecific(req), uiLength, &data)) return AtaAbort(pReply);
  data.resize(uiLength, 0);
  pReply->data.swap(data);
}

void AtaTrustedSend(const DRIVE_REF& drive, const ATA_REQUEST& req, ATA_REPLY* pReply) {
  uint32_t uiLength = AtaSecurityLength(req);
  if (uiLength > req.nDataLength) uiLength = static_cast<uint32_t>(req.nDataLength);
  if (!req.pDataOut || !SecurityOut(drive, req.ucFeatures, AtaSecuritySpecific(req), req.pDataOut, uiLength))
    AtaAbort(pReply);
}

const ATA_HANDLER gaAtaSecurity[] = {
    {0x5C, SIM_DATA_IN, AtaTrustedReceive},
    {0x5E, SIM_DATA_OUT, AtaTrustedSend},
};

const SCSI_HANDLER gaScsiSecurity[] = {
    {0xA2, ScsiSecurityIn},
    {0xB5, ScsiSecurityOut},
};

const NVME_HANDLER gaNvmeSecurity[] = {
    {0x81, SIM_DATA_OUT, NvmeSecuritySend},
    {0x82, SIM_DATA_IN, NvmeSecurityReceive},
};

}  // namespace

extern const ATA_HANDLER_SET gAtaSecurityProtocolHandlers = {gaAtaSecurity, 2};
extern const SCSI_HANDLER_SET gScsiSecurityHandlers = {gaScsiSecurity, 2};
extern const NVME_HANDLER_SET gNvmeSecurityHandlers = {gaNvmeSecurity, 2};

bool SecurityIn(const DRIVE_REF& drive, uint8_t ucProtocol, uint16_t usSpecific, uint32_t uiLength,
                std::vector<uint8_t>* pData) {
  const SECURITY_PROTOCOL* p = FindProtocol(ucProtocol);
  return p && p->pfnIn && p->pfnIn(drive, usSpecific, uiLength, pData);
}

bool SecurityOut(const DRIVE_REF& drive, uint8_t ucProtocol, uint16_t usSpecific, const uint8_t* pData,
                 uint32_t uiLength) {
  const SECURITY_PROTOCOL* p = FindProtocol(ucProtocol);
  return p && p->pfnOut && p->pfnOut(drive, usSpecific, pData, uiLength);
}

}  // namespace sim
