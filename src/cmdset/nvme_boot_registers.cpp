/*
 * Splits raw boot-partition register values, which the caller has already read, into their fields;
 * the decoders do no I/O and touch no drive record. A zero BPRSEL or BPMBL is an error and leaves
 * the outputs unwritten, whereas a zero BPINFO counts as success.
 */
#include "cmdset/nvme_boot_registers.h"

#include "base/log.h"
#include "base/status.h"

int GetBPInfoDetails(unsigned int nbpInfo, unsigned int& nbpSize, unsigned char& ucbpID) {
  // Success does not prove the outputs were written, so callers should initialise both first.
  if (nbpInfo == 0) {
    LogMessage(__func__, LOGLEVEL_INFO, "\tBoot Partition Info Register contains zero\n");
    return QPX_STATUS_SUCCESS;
  }
  ucbpID = static_cast<unsigned char>(nbpInfo >> 31);
  nbpSize = nbpInfo & 0x7FFF;
  return QPX_STATUS_SUCCESS;
}

int GetBPReadStatus(unsigned int nbpInfo, READ_STATUS& eStatus) {
  // The two-bit mask limits the result to 0 to 3, so NVME_BP_READ_STATUS_INVALID is never produced
  // here.
  eStatus = static_cast<READ_STATUS>((nbpInfo >> 24) & 0x3);
  return QPX_STATUS_SUCCESS;
}

int GetBPRSelDetails(unsigned int nbprsel, unsigned int& nbpOffset, unsigned int& nbpSize, unsigned char& ucbpID) {
  if (nbprsel == 0) {
    LogMessage(__func__, LOGLEVEL_INFO, "\tBoot Partition feature is not supported\n");
    return QPX_STATUS_BP_REGISTER_READ_ERROR;
  }
  ucbpID = static_cast<unsigned char>(nbprsel >> 31);
  // Example: 80000C04h decodes to partition 1, offset 3 and size 4.
  nbpOffset = (nbprsel >> 10) & 0xFFFFF;
  nbpSize = nbprsel & 0x3FF;
  return QPX_STATUS_SUCCESS;
}

int GetBPMBLDetails(unsigned long long ullbpmbl, unsigned long long& ullBMBBA) {
  if (ullbpmbl == 0) {
    LogMessage(__func__, LOGLEVEL_INFO, "\tBoot Partition feature is not supported\n");
    return QPX_STATUS_BP_BASE_REGISTER_ADDRESS_ZERO;
  }
  ullBMBBA = ullbpmbl;
  return QPX_STATUS_SUCCESS;
}

int SetBPRSelDetails(PDRIVE_INFO, unsigned int, unsigned int, unsigned char) { return QPX_STATUS_SUCCESS; }
int SetBPMBLDetails(PDRIVE_INFO, unsigned long long) { return QPX_STATUS_SUCCESS; }
int NVMEBootImageRead(PDRIVE_INFO, unsigned char, int, unsigned char*) { return QPX_STATUS_COMMAND_NOT_SUPPORTED; }
