// A drive of the Tirnel group (PCI 1F31h:5402h, a P4L60PRO by its part
// number) beside the demonstration drives: the listing names it, ends with
// 0 and sends it no vendor-specific request (C1h/C2h).
#include <gtest/gtest.h>

#include <string>

#include "e2e/qpxcli_runner.h"
#include "sim_fixture.h"

namespace {

void AddTirnelDrive(cJSON* pRoot) {
  cJSON* pDrive = cJSON_Parse(R"({"id": "tirnel", "type": "nvme", "adapter": "vmhba5",
      "model": "QVFDNF41T9TN5-01", "serial": "QVTIRNEL0001", "firmware": "TRFM10.1",
      "pci": {"address": "0000:05:00.0", "vendor": "0x1f31", "device": "0x5402", "subsystem_vendor": "0x1f31",
              "subsystem_device": "0x0130", "revision": "0x01", "class": "0x010802"},
      "namespaces": [{"id": 1, "blocks": 3750748848, "lbaf": 0}]})");
  cJSON_AddItemToArray(cJSON_GetObjectItemCaseSensitive(pRoot, "drives"), pDrive);
}

TEST(NvmeVendorSpecificListTest, TirnelDriveIsListedWithoutVendorRequests) {
  simtest::SimHost host("demo", [](cJSON* pRoot) { AddTirnelDrive(pRoot); });
  host.ClearTrace();
  const e2e::RunResult result = e2e::RunQpxcli({"-L", "-n", "vmhba5"});
  EXPECT_EQ(result.nExitStatus, 0) << result.strOut << result.strErr;
  EXPECT_NE(result.strOut.find("Device Name          : vmhba5\nModel No             : QVFDNF41T9TN5-01\n"),
            std::string::npos)
      << result.strOut;
  EXPECT_EQ(result.strOut.find("Panic State"), std::string::npos) << result.strOut;
  size_t nCommands = 0;
  for (const sim::TRACE_RECORD& r : host.Trace("nvme")) {
    EXPECT_NE(r.nOpcode, 0xC1) << r.strLine;
    EXPECT_NE(r.nOpcode, 0xC2) << r.strLine;
    if (r.strDrive == "tirnel") ++nCommands;
  }
  EXPECT_GT(nCommands, 0u);
}

}  // namespace
