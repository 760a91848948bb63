// NVMe settings that few or no command lines reach, on the demonstration host's
// vmhba1: the Set Features values the controller keeps, and the refusals
// that send nothing.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "base/printer.h"
#include "cli/run_globals.h"
#include "manage/nvme_power_settings.h"
#include "manage/nvme_unreached_settings.h"
#include "sim_fixture.h"
#include "unit/drive/erase_fixture.h"

namespace {

// Runs NVMe settings from a table, each on a fresh simulated host and a newly filled drive. The
// operations act on gpQuveraDrive, so the loop publishes the drive before calling them. A case
// then compares the status, the number of NVMe commands sent, and the feature value the simulated
// controller holds afterwards, which HeldFeature reads back as decimal text.
std::string HeldFeature(const char* feature) {
  sim::ResetHost();
  sim::DRIVE_REF ref;
  if (!sim::FindDriveById("nvme0", &ref)) return "no drive";
  const cJSON* item = cJSON_GetObjectItem(cJSON_GetObjectItem(ref.pEntry, "nvme_features"), feature);
  // An empty text means the feature was never stored, which keeps it apart from a stored 0.
  return item ? std::to_string(static_cast<long long>(item->valuedouble)) : "";
}

// Held values are decimal: arbitration 0303h is 3 * 256 + 3 = 771, and 70 degrees Celsius is 70 +
// 273 = 343 Kelvin.
TEST(NvmeUnreachedSettings, ValuesSentAndRefusals) {
  COMMONVARIABLES record = {};
  struct CASE {
    const char* pWhat;
    NVME_DRIVER_TYPE eDriver;  // 0: as filled
    // The call is deferred because gpQuveraDrive is still unset while the table is built. It also
    // lets a case change the model of the filled drive just before the call.
    std::function<QPX_STATUS()> operation;
    QPX_STATUS eStatus;
    const char* pFeature;
    const char* pHeld;
    // Kept apart from the held value: the first SMBus case sends one command, yet feature 01h
    // stays unset.
    int nSent;
  } kCases[] = {
      {"arbitration", static_cast<NVME_DRIVER_TYPE>(0), [] { return SetArbitrationNVME(0x0303); },
       QPX_STATUS_SUCCESS, "0x01", "771", 1},
      {"arbitration, inbox driver", WINDOWS10_INBOX_DRIVER, [] { return SetArbitrationNVME(0x0303); },
       QPX_STATUS_CMD_NOT_SUPRT_BY_DRIVER, "0x01", "", 0},
      {"temperature in Kelvin", static_cast<NVME_DRIVER_TYPE>(0), [] { return SetTemperatureNVME(70); },
       QPX_STATUS_SUCCESS, "0x04", "343", 1},
      {"SMBus on the older set", static_cast<NVME_DRIVER_TYPE>(0), [&] { return ToggleNVMESMBUS(&record); },
       QPX_STATUS_SUCCESS, "0x01", "", 1},
      {"SMBus outside the older set", static_cast<NVME_DRIVER_TYPE>(0),
       [&] {
         // The model is replaced after filling, so only the model check sees a different drive.
         gpQuveraDrive->eModel = P4L60PRO;
         return ToggleNVMESMBUS(&record);
       },
       QPX_STATUS_COMMAND_NOT_SUPPORTED, "0x01", "", 0},
      {"power state", static_cast<NVME_DRIVER_TYPE>(0), [] { return SetPowerStateNVME(2); }, QPX_STATUS_SUCCESS,
       "0x02", "2", 1},
      {"APST without APSTA", static_cast<NVME_DRIVER_TYPE>(0), [] { return enableDisableAPST(1, false); },
       QPX_STATUS_COMMAND_NOT_SUPPORTED, "0x0C", "", 0},
      {"power limit by Set Features", static_cast<NVME_DRIVER_TYPE>(0),
       [] {
         gpQuveraDrive->eModel = P8M60MAX;
         return SetPowerLimitNVME(25);
       },
       QPX_STATUS_SUCCESS, "0xC6", "25", 1},
      {"power limit, inbox driver", WINDOWS10_INBOX_DRIVER,
       [] {
         // The driver type decides here: the Set Features case above accepts the same 25 W value
         // on a P8M60 with the driver as filled.
         gpQuveraDrive->eModel = P8M60PRO;
         return SetPowerLimitNVME(25);
       },
       QPX_STATUS_CMD_NOT_SUPRT_BY_DRIVER, "0xC6", "", 0},
      {"power throttle below its lowest level", static_cast<NVME_DRIVER_TYPE>(0),
       [] {
         // This model takes the limit as a throttle level, where 10 is the lowest one accepted, so
         // 9 is refused before a command goes out.
         gpQuveraDrive->eModel = P8P70MAX;
         return SetPowerLimitNVME(9);
       },
       QPX_STATUS_INVALID_PARAMETER, "0xC6", "", 0},
      {"power limit on a model without one", static_cast<NVME_DRIVER_TYPE>(0),
       [] {
         gpQuveraDrive->eModel = P4L60PRO;
         return SetPowerLimitNVME(25);
       },
       QPX_STATUS_COMMAND_NOT_SUPPORTED, "0xC6", "", 0},
      {"debug log", static_cast<NVME_DRIVER_TYPE>(0), [] { return ConfigureDebugLog(gpQuveraDrive, 1); },
       QPX_STATUS_COMMAND_NOT_SUPPORTED, "0x01", "", 0},
  };
  for (const CASE& c : kCases) {
    simtest::SimHost host;
    auto pDrive = erase_fixture::Filled("vmhba1");
    if (c.eDriver != 0) pDrive->NVMEDriveInfo.eDriverType = c.eDriver;
    gpQuveraDrive = pDrive.get();
    gbIsSuppressSet = true;
    // Clearing after the fill keeps the commands that read the drive out of nSent.
    host.ClearTrace();
    EXPECT_EQ(c.operation(), c.eStatus) << c.pWhat;
    EXPECT_EQ(host.Trace("nvme").size(), static_cast<size_t>(c.nSent)) << c.pWhat;
    EXPECT_EQ(HeldFeature(c.pFeature), c.pHeld) << c.pWhat;
    // pDrive is freed at the end of this pass, so the global must not keep pointing at it.
    gpQuveraDrive = nullptr;
  }
}

}  // namespace
