#include "sim/nvme_controller.h"

#include <algorithm>

#include "sim/byte_util.h"
#include "sim/drive_faults.h"
#include "sim/handler_tables.h"
#include "sim/json_util.h"

namespace sim {

namespace {

const NVME_HANDLER* FindNvmeHandler(const NVME_HANDLER_SET* const* apSets, size_t nSets, uint8_t ucOpcode) {
  for (size_t s = 0; s < nSets; ++s)
    for (size_t i = 0; i < apSets[s]->nCount; ++i)
      if (apSets[s]->pHandlers[i].ucOpcode == ucOpcode) return &apSets[s]->pHandlers[i];
  return nullptr;
}

const NVME_IDENTIFY_HANDLER* FindIdentifyHandler(uint8_t ucCns) {
  for (size_t s = 0; s < gnNvmeIdentifySets; ++s)
    for (size_t i = 0; i < gapNvmeIdentifySets[s]->nCount; ++i)
      if (gapNvmeIdentifySets[s]->pHandlers[i].ucCns == ucCns) return &gapNvmeIdentifySets[s]->pHandlers[i];
  return nullptr;
}

// Identify (06h): CNS in CDW10 bits 0-7; the handler of that CNS fills the
// 4,096 bytes.
void NvmeIdentify(const DRIVE_REF& drive, const NVME_REQUEST& req, NVME_REPLY* pReply) {
  const NVME_IDENTIFY_HANDLER* h = FindIdentifyHandler(static_cast<uint8_t>(req.Cdw(10) & 0xFF));
  if (!h) {
    pReply->ucSc = kNvmeScInvalidField;
    return;
  }
  h->pfnHandler(drive, req, pReply);
}

// CNS 01h: Identify Controller.
void IdentifyController(const DRIVE_REF& drive, const NVME_REQUEST&, NVME_REPLY* pReply) {
  pReply->data = NvmeIdentifyController(drive.pEntry);
}

// CNS 00h: Identify Namespace. NSID FFFFFFFFh gives the capabilities common
// to all namespaces (the LBA formats, size fields 0); an id that is not
// active but within NN gives zeroes; 0 or beyond NN is Invalid Namespace.
void IdentifyNamespace(const DRIVE_REF& drive, const NVME_REQUEST& req, NVME_REPLY* pReply) {
  uint32_t nn = static_cast<uint32_t>(JsonU64(drive.pEntry, "nn", 1));
  const cJSON* ns = NvmeNamespace(drive.pEntry, req.uiNsid);
  if (ns || req.uiNsid == 0xFFFFFFFFu) {
    pReply->data = NvmeIdentifyNamespace(drive.pEntry, ns);
  } else if (req.uiNsid == 0 || req.uiNsid > nn) {
    pReply->ucSc = kNvmeScInvalidNamespace;
  } else {
    pReply->data.assign(4096, 0);
  }
}

// CNS 02h: active namespace ids above NSID, ascending, up to 1,024.
void IdentifyActiveNamespaces(const DRIVE_REF& drive, const NVME_REQUEST& req, NVME_REPLY* pReply) {
  if (req.uiNsid >= 0xFFFFFFFEu) {
    pReply->ucSc = kNvmeScInvalidNamespace;
    return;
  }
  std::vector<uint32_t> ids;
  const cJSON* list = JsonItem(drive.pEntry, "namespaces");
  for (const cJSON* ns = cJSON_IsArray(list) ? list->child : nullptr; ns; ns = ns->next) {
    uint32_t id = static_cast<uint32_t>(JsonU64(ns, "id"));
    if (id > req.uiNsid && JsonFlag(ns, "attached", true)) ids.push_back(id);
  }
  std::sort(ids.begin(), ids.end());
  pReply->data.assign(4096, 0);
  for (size_t i = 0; i < ids.size() && i < 1024; ++i) PutLe32(&pReply->data[i * 4], ids[i]);
}

const NVME_HANDLER gaNvmeCore[] = {
    {0x06, SIM_DATA_IN, NvmeIdentify},
};

const NVME_IDENTIFY_HANDLER gaIdentifyCore[] = {
    {0x00, IdentifyNamespace},
    {0x01, IdentifyController},
    {0x02, IdentifyActiveNamespaces},
};

}  // namespace

extern const NVME_HANDLER_SET gNvmeCoreHandlers = {gaNvmeCore, sizeof gaNvmeCore / sizeof gaNvmeCore[0]};
extern const NVME_IDENTIFY_SET gNvmeCoreIdentify = {gaIdentifyCore, sizeof gaIdentifyCore / sizeof gaIdentifyCore[0]};

void NvmeFail(NVME_REPLY* pReply, uint8_t ucSct, uint8_t ucSc) {
  pReply->ucSct = ucSct;
  pReply->ucSc = ucSc;
  pReply->bDnr = true;
}

uint32_t NVME_REQUEST::Cdw(int n) const { return GetLe32(pSqe + 4 * n); }

const cJSON* NvmeNamespace(const cJSON* pDrive, uint32_t uiNsid) {
  const cJSON* list = JsonItem(pDrive, "namespaces");
  for (const cJSON* ns = cJSON_IsArray(list) ? list->child : nullptr; ns; ns = ns->next)
    if (JsonU64(ns, "id") == uiNsid && JsonFlag(ns, "attached", true)) return ns;
  return nullptr;
}

namespace {

// One command of either queue: the driver's direction check, then the
// drive's fault rows (under pFaultKey), then the handler of the opcode.
uint32_t RunNvmeCommand(const NVME_HANDLER_SET* const* apSets, size_t nSets, const char* pFaultKey,
                        const DRIVE_REF& drive, const NVME_REQUEST& req, NVME_REPLY* pReply) {
  const NVME_HANDLER* handler = FindNvmeHandler(apSets, nSets, req.ucOpcode);
  // The driver moves data in the direction the request names; a command whose
  // data goes the other way is refused before it reaches the controller.
  if (handler && handler->nDirection != SIM_DATA_ANY && handler->nDirection != SIM_DATA_NONE && req.uiLength &&
      (handler->nDirection != req.nDirection || !req.pData))
    return kNvmeDriverStatusInvalid;
  if (const cJSON* fault = CommandFault(drive.pEntry, pFaultKey, req.ucOpcode, static_cast<int>(req.Cdw(10) & 0xFF))) {
    pReply->ucSct = static_cast<uint8_t>(JsonU64(fault, "sct", 0));
    pReply->ucSc = static_cast<uint8_t>(JsonU64(fault, "sc", kNvmeScInternalError));
    pReply->bDnr = JsonFlag(fault, "dnr", true);
    return 0;
  }
  if (!handler) {
    pReply->ucSc = kNvmeScInvalidOpcode;
    pReply->bDnr = true;
    return 0;
  }
  handler->pfnHandler(drive, req, pReply);
  return 0;
}

}  // namespace

uint32_t NvmeAdminCommand(const DRIVE_REF& drive, const NVME_REQUEST& req, NVME_REPLY* pReply) {
  return RunNvmeCommand(gapNvmeHandlerSets, gnNvmeHandlerSets, "nvme_opcode", drive, req, pReply);
}

uint32_t NvmeIoCommand(const DRIVE_REF& drive, const NVME_REQUEST& req, NVME_REPLY* pReply) {
  return RunNvmeCommand(gapNvmeIoHandlerSets, gnNvmeIoHandlerSets, "nvme_io_opcode", drive, req, pReply);
}

}  // namespace sim
