// The change-definition command as sent: CDW10 for a capacity and for the
// unlock (which ignores the capacity), the check value in CDW11 bits 23-0,
// the drive's verdict, and a serial number too short for a check value.
#include <gtest/gtest.h>

#include <cstring>

#include "base/status.h"
#include "vu/change_definition.h"
#include "vu_test_host.h"

using vu_test::Cdw;
using vu_test::Nvme;

namespace {

const char kHost[] = R"({"drives": [{"id": "pro", "type": "nvme", "adapter": "vmhba3", "model": "VU TEST",
  "serial": "QV4L60P20300977", "firmware": "VF01", "pci": {"vendor": "0x1f31", "device": "0x51c0"},
  "namespaces": [{"id": 1, "blocks": 1000000}], "cdc": {"key": "0xCAFE0001", "capacity_gb": 1920}}]})";

TEST(ChangeDefinitionCommand, SendsTheRequestTheDriveTakes) {
  struct Case {
    uint16_t usCapacity;
    bool bUnlock;
    uint32_t uiCdw10;
  } cases[] = {
      {3840, false, 0x00200F00},  // 0020h in bits 31-16, 3,840 GB in bits 15-0
      {1, false, 0x00200001},
      {77, true, 0x00300000},     // the unlock request carries no capacity
  };
  simtest::SimHost host(kHost);
  auto pDrive = Nvme(P4L60PRO);
  strcpy(pDrive->strSerialNumber, "QV4L60P20300977");
  for (const Case& c : cases) {
    host.ClearTrace();
    EXPECT_EQ(VUTirnelChangeDefinitionZorvek(pDrive.get(), 0xCAFE0001, c.usCapacity, c.bUnlock), QPX_STATUS_SUCCESS);
    const auto sent = host.Trace("nvme");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].nOpcode, 0xC0);
    EXPECT_EQ(Cdw(sent[0], 1), 0u);  // NSID
    EXPECT_EQ(Cdw(sent[0], 10), c.uiCdw10);
    EXPECT_EQ(Cdw(sent[0], 11) >> 24, 0u);
    for (int n : {12, 13, 14, 15}) EXPECT_EQ(Cdw(sent[0], n), 0u);
  }
  // Another key, or the check value of another serial number: refused.
  EXPECT_EQ(VUTirnelChangeDefinitionZorvek(pDrive.get(), 0xCAFE0002, 100, false), QPX_STATUS_COMMAND_FAILED);
  strcpy(pDrive->strSerialNumber, "QV4L60P20300978");
  EXPECT_EQ(VUTirnelChangeDefinitionZorvek(pDrive.get(), 0xCAFE0001, 100, false), QPX_STATUS_COMMAND_FAILED);
}

TEST(ChangeDefinitionCommand, ShortSerialSendsNothing) {
  simtest::SimHost host(kHost);
  auto pDrive = Nvme(P4L60PRO);
  strcpy(pDrive->strSerialNumber, "0300977");
  EXPECT_EQ(VUTirnelChangeDefinitionZorvek(pDrive.get(), 0xCAFE0001, 100, false), QPX_STATUS_INVALID_PARAMETER);
  EXPECT_EQ(VUTirnelChangeDefinitionZorvek(nullptr, 0xCAFE0001, 100, false), QPX_STATUS_INVALID_PARAMETER);
  EXPECT_TRUE(host.Trace("nvme").empty());
}

}  // namespace
