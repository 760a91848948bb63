/*
 * Describes three management interfaces of the NVMe drivers as tables of kernel callbacks and
 * fills the signature with which a caller opens one. KernelCallback turns a callback id and its
 * parameter sizes and directions into a table entry, and each Build function passes its table,
 * name and vendor to FillSignature. The tables have static lifetime, and a filled signature points
 * into them rather than holding copies.
 */
#include "transport/nvme_mgmt_signatures.h"

#include <cstring>
#include <initializer_list>
#include <iterator>

namespace {

constexpr uint32_t IN = VMK_MGMT_PARMTYPE_IN;
constexpr uint32_t OUT = VMK_MGMT_PARMTYPE_OUT;
constexpr uint32_t INOUT = VMK_MGMT_PARMTYPE_INOUT;

// One callback parameter: its size in bytes and its direction (IN, OUT or INOUT).
struct ParmSpec {
  uint32_t uiSize;
  uint32_t uiType;
};

// A synchronous kernel callback with its parameters in order.
vmk_MgmtCallbackInfo KernelCallback(uint64_t ullId, std::initializer_list<ParmSpec> parms) {
  // numParms starts at zero from the memset and serves as the index of the next free slot, so the
  // list order becomes the parameter order.
  vmk_MgmtCallbackInfo info;
  memset(&info, 0, sizeof info);
  info.location = VMK_MGMT_CALLBACK_KERNEL;
  info.synchronous = 1;
  for (const ParmSpec& parm : parms) {
    info.parmSizes[info.numParms] = parm.uiSize;
    info.parmTypes[info.numParms] = parm.uiType;
    ++info.numParms;
  }
  info.callbackId = ullId;
  return info;
}

// The count and the entries are two separate outputs: 4 bytes, then 64 entries of 80 bytes, which
// makes 5,120. Together they match the 5,124 bytes of nvme_adapter_list.
vmk_MgmtCallbackInfo gNvmeGlobalCallbacks[] = {
    KernelCallback(NVME_MGMT_GLOBAL_CB_LISTADAPTERS,
                   {{NVME_MGMT_ADAPTER_COUNT_SIZE, OUT}, {NVME_MGMT_ADAPTER_TABLE_SIZE, OUT}}),
};

// Callback 16 here is not the listing callback 16 of the global instance; an id has a meaning only
// within its own signature. The request record is INOUT because it carries the command in and the
// results back.
vmk_MgmtCallbackInfo gNvmeAdapterCallbacks[] = {
    KernelCallback(NVME_MGMT_CB_SMART, {{NVME_MGMT_SMART_IN_SIZE, IN}, {NVME_MGMT_SMART_OUT_SIZE, OUT}}),
    KernelCallback(NVME_MGMT_CB_IOCTL,
                   {{NVME_MGMT_IOCTL_CODE_SIZE, IN}, {NVME_MGMT_IOCTL_RECORD_SIZE, INOUT}}),
};

// A scoped enum does not convert to an integer by itself, hence the explicit cast.
uint64_t Id(QUVERA_PCIE_MGMT_CB eId) { return static_cast<uint64_t>(eId); }

vmk_MgmtCallbackInfo gQuveraPcieCallbacks[QUVERA_PCIE_MGMT_CALLBACK_COUNT] = {
    KernelCallback(Id(QUVERA_PCIE_MGMT_CB::execDriveTaskfile), {{8, INOUT}, {4, IN}, {4, OUT}}),
    KernelCallback(Id(QUVERA_PCIE_MGMT_CB::getDriverVersion), {{512, OUT}, {4, OUT}}),
    KernelCallback(Id(QUVERA_PCIE_MGMT_CB::getDeviceStatus), {{512, OUT}, {4, OUT}}),
    KernelCallback(Id(QUVERA_PCIE_MGMT_CB::readPciConfigSpace), {{256, OUT}, {4, OUT}}),
    KernelCallback(Id(QUVERA_PCIE_MGMT_CB::readRegister), {{4, IN}, {4, OUT}, {4, OUT}}),
    KernelCallback(Id(QUVERA_PCIE_MGMT_CB::writeRegister), {{4, IN}, {4, IN}, {4, OUT}}),
    KernelCallback(Id(QUVERA_PCIE_MGMT_CB::getSuperDebugData), {{8, INOUT}, {4, OUT}}),
    KernelCallback(Id(QUVERA_PCIE_MGMT_CB::mgmt_AtaPassThroughEnable), {{4, IN}, {4, OUT}}),
    KernelCallback(Id(QUVERA_PCIE_MGMT_CB::device_detach), {{4, OUT}}),
};

void FillSignature(const char* strName, size_t nNameLen, const char* strVendor,
                   vmk_MgmtCallbackInfo* pCallbacks, size_t nCount, vmk_MgmtApiSignature* pSignature) {
  memset(pSignature, 0, sizeof *pSignature);
  pSignature->version = NVME_MGMT_SIGNATURE_VERSION;
  // A name that fills the whole field is stored without a terminator; a shorter one is followed by
  // the zeros of the memset. The vendor below always keeps its final zero.
  memcpy(pSignature->name, strName, nNameLen < sizeof pSignature->name ? nNameLen : sizeof pSignature->name);
  strncpy(pSignature->vendor, strVendor, sizeof pSignature->vendor - 1);
  pSignature->numCallbacks = static_cast<uint32_t>(nCount);
  pSignature->callbacks = pCallbacks;
}

}  // namespace

void BuildNvmeGlobalSignature(vmk_MgmtApiSignature* pSignature) {
  FillSignature(NVME_MGMT_GLOBAL_NAME, strlen(NVME_MGMT_GLOBAL_NAME), NVME_MGMT_VENDOR,
                gNvmeGlobalCallbacks, std::size(gNvmeGlobalCallbacks), pSignature);
}

void BuildNvmeAdapterSignature(const char* strSignatureName, vmk_MgmtApiSignature* pSignature) {
  // The adapter's signature text may use all its bytes with no terminator, so strnlen stops at the
  // field's size.
  FillSignature(strSignatureName, strnlen(strSignatureName, VMK_MGMT_NAME_LEN), NVME_MGMT_VENDOR,
                gNvmeAdapterCallbacks, std::size(gNvmeAdapterCallbacks), pSignature);
}

void BuildQuveraPcieSignature(vmk_MgmtApiSignature* pSignature) {
  FillSignature("", 0, QUVERA_PCIE_MGMT_VENDOR, gQuveraPcieCallbacks, std::size(gQuveraPcieCallbacks),
                pSignature);
}
