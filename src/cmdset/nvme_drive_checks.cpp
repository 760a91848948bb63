/*
 * Answers two questions from the stored drive record without sending a command: whether a
 * self-test may be run, and what a reported temperature is in Celsius.
 */
#include "cmdset/nvme_drive_checks.h"

#include "base/status.h"

namespace {

// Models that have no device self-test.
bool IsSelfTestlessModel(DRIVE_MODEL eModel) {
  // The range follows the order of the DRIVE_MODEL enumerators, so a model inserted between its
  // ends joins the set.
  return (eModel >= P8M60MAX && eModel <= P8P70PRO) || eModel == P8S90PRO ||
         eModel == P8S90MAX || eModel == P8S90ECO;
}

// Models that offer the short and extended tests but not the vendor test.
bool HasNoVendorSelfTest(DRIVE_MODEL eModel) {
  return eModel == P1X80 || eModel == Y3 || eModel == Y8 || eModel == P1U70IT ||
         (eModel >= P1Z40 && eModel <= P3H30) || eModel == P1W30;
}

}  // namespace

int ISCommandSupported(PDRIVE_INFO pDrive, NVME_DST_TYPE nSelfTestType) {
  if (!pDrive) return QPX_STATUS_INVALID_PARAMETER;
  const NVME_DRIVE_INFO& nvme = pDrive->NVMEDriveInfo;
  // The model list comes before the capability bit, so a listed model is refused even if its
  // identify data offers the test. The driver is judged after both: its status means the drive
  // itself has the feature.
  if (IsSelfTestlessModel(pDrive->eModel)) return QPX_STATUS_COMMAND_NOT_SUPPORTED;
  if ((nvme.sControllerIdentify.admin_command_capabilities.usOACS & NVME_OACS_SELF_TEST) == 0) {
    return QPX_STATUS_COMMAND_NOT_SUPPORTED;
  }
  if (nvme.eDriverType == INTEL_RST_DRIVER) return QPX_STATUS_CMD_NOT_SUPRT_BY_DRIVER;
  if (HasNoVendorSelfTest(pDrive->eModel) && nSelfTestType == NVME_VU_SELF_TEST) {
    return QPX_STATUS_COMMAND_NOT_SUPPORTED;
  }
  return QPX_STATUS_SUCCESS;
}

int GetActualNVMeTemperature(PDRIVE_INFO pDrive, uint16_t usTemperature) {
  if (usTemperature == 0) return 0;
  // A null pDrive falls through to the conversion: 300 gives 27.
  if (pDrive && pDrive->eModel != DASK2 && pDrive->eDriveType == NVME &&
      pDrive->NVMEDriveInfo.eDriverType == WINDOWS81_INBOX_DRIVER) {
    return usTemperature;
  }
  return NVMeKelvinToCelsius(usTemperature);
}

int NVMeKelvinToCelsius(uint16_t usKelvin) { return static_cast<int>(usKelvin) - NVME_KELVIN_OFFSET; }
