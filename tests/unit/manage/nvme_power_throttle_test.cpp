// The power limit of the partner-controller models, which is the partner's
// power throttle: 0 turns it off, 10 and more set that level, 1-9 is refused
// before anything is sent, and a controller that refuses the command ends
// with its status and the failure text.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "base/printer.h"
#include "cli/run_globals.h"
#include "manage/nvme_power_settings.h"
#include "sim/drive_entry.h"
#include "sim/json_util.h"
#include "unit/vu/vu_test_host.h"

namespace {

// A P8P70MAX (5192h) and a P8S90ECO (51B0h) on the partner controller, their
// throttle on at 30; a P4L60PRO controller (51C0h) that knows no throttle.
std::string Host() {
  auto drive = [](const char* id, const char* adapter, const char* device) {
    return std::string(R"({"id": ")") + id + R"(", "type": "nvme", "adapter": ")" + adapter +
           R"(", "model": "THROTTLE TEST", "serial": ")" + id + R"(", "firmware": "TF01",
        "pci": {"vendor": "0x1f31", "device": ")" + device + R"("},
        "namespaces": [{"id": 1, "blocks": 1000, "lbaf": 0}],
        "partner": {"throttle": 30, "throttle_enabled": true}})";
  };
  return R"({"drives": [)" + drive("p8p70", "vmhba1", "0x5192") + "," + drive("p8s90", "vmhba2", "0x51b0") + "," +
         drive("other", "vmhba3", "0x51c0") + "]}";
}

// "<throttle>/<on|off>" as the drive holds it.
std::string Throttle(const char* strId) {
  sim::ResetHost();
  sim::DRIVE_REF ref;
  if (!sim::FindDriveById(strId, &ref)) return "no drive";
  const cJSON* p = sim::JsonItem(ref.pEntry, "partner");
  return std::to_string(sim::JsonU64(p, "throttle")) + (sim::JsonFlag(p, "throttle_enabled", false) ? "/on" : "/off");
}

TEST(NvmePowerThrottle, LevelsOffAndRefusals) {
  struct CASE {
    const char* pWhat;
    DRIVE_MODEL eModel;
    int nAdapter;
    const char* pId;
    unsigned long ulValue;
    int nStatus;
    size_t nSent;
    const char* pHeld;
    const char* pText;
  } kCases[] = {
      {"0 turns it off", P8P70MAX, 1, "p8p70", 0, 0, 1, "30/off", "Setting the power limit succeeded"},
      {"10, the lowest level", P8P70MAX, 1, "p8p70", 10, 0, 1, "10/on", "Setting the power limit succeeded"},
      {"a high level on a P8S90", P8S90ECO, 2, "p8s90", 250, 0, 1, "250/on", "Setting the power limit succeeded"},
      {"1 is below the lowest level", P8S90ECO, 2, "p8s90", 1, QPX_STATUS_INVALID_PARAMETER, 0, "30/on",
       "Setting the power limit failed"},
      {"a controller without the throttle", P8P70MAX, 3, "other", 20, -1, 1, "30/on",
       "Setting the power limit failed"},
      {"off on a controller without it", P8S90ECO, 3, "other", 0, -1, 1, "30/on", "Setting the power limit failed"},
  };
  for (const CASE& c : kCases) {
    SCOPED_TRACE(c.pWhat);
    simtest::SimHost host(Host());
    auto pDrive = vu_test::Nvme(c.eModel, c.nAdapter);
    gpQuveraDrive = pDrive.get();
    gbIsSuppressSet = true;
    FILE* pOut = tmpfile();
    ASSERT_NE(nullptr, pOut);
    gfp = pOut;
    host.ClearTrace();
    const int nStatus = SetPowerLimitNVME(c.ulValue);
    gfp = nullptr;
    gpQuveraDrive = nullptr;
    gbIsSuppressSet = false;
    if (c.nStatus < 0) {
      EXPECT_NE(0, nStatus);
    } else {
      EXPECT_EQ(c.nStatus, nStatus);
    }
    EXPECT_EQ(c.nSent, host.Trace("nvme").size());
    EXPECT_EQ(c.pHeld, Throttle(c.pId));
    rewind(pOut);
    char strText[512] = {};
    fread(strText, 1, sizeof strText - 1, pOut);
    fclose(pOut);
    EXPECT_NE(nullptr, strstr(strText, c.pText)) << strText;
  }
}

}  // namespace
