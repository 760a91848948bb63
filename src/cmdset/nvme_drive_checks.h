// Two small NVMe judgements: whether a device self-test may be run on a
// drive, and the Celsius value of a temperature the drive reports in Kelvin.
#pragma once

#include <cstdint>

#include "record/drive_info.h"

typedef enum _NVME_DST_TYPE {
  NVME_SHORT_SELF_TEST = 1,
  NVME_EXTENDED_SELF_TEST = 2,
  NVME_VU_SELF_TEST = 3,
} NVME_DST_TYPE;

// 0 when the self-test of this type may be run; 18
// (QPX_STATUS_COMMAND_NOT_SUPPORTED) for models and drives without it; 56
// (QPX_STATUS_CMD_NOT_SUPRT_BY_DRIVER) under a driver that cannot carry it.
int ISCommandSupported(PDRIVE_INFO pDrive, NVME_DST_TYPE nSelfTestType);

// The distance of the Kelvin scale from the Celsius scale, in whole degrees.
constexpr int NVME_KELVIN_OFFSET = 273;

// Kelvin to Celsius of a temperature word of the NVMe data (health log,
// identify thresholds, temperature threshold feature). The word is unsigned:
// FFFFh is 65262 degrees, never a wrapped negative one.
int NVMeKelvinToCelsius(uint16_t usKelvin);

// Kelvin to Celsius: 0 stays 0 (no reading), other values minus 273. A
// drive reached through the Windows 8.1 inbox driver already reports
// Celsius (not the DASK2). The result is wide enough for every 16-bit
// Kelvin reading.
int GetActualNVMeTemperature(PDRIVE_INFO pDrive, uint16_t usTemperature);
