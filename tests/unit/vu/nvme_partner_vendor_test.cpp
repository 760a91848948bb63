// The partner vendor's commands against the simulated controllers: the
// submission each operation sends, the drive state the reached ones change
// (throttle, markers), the judged completions of the throttle commands, and
// the zero-bit count of the direct read.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "base/status.h"
#include "sim/drive_entry.h"
#include "sim/json_util.h"
#include "sim/sim_host.h"
#include "vu/nvme_partner_vendor.h"
#include "vu_test_host.h"

using vu_test::Cdw;
using vu_test::ClearTraceAndLog;
using vu_test::HostJson;
using vu_test::LogText;
using vu_test::Nvme;

namespace {

// Drives the partner vendor's operations against the simulated controllers and checks both ends:
// the submission in the trace, and what the drive keeps or returns. One table covers the
// submissions; separate tests follow the throttle and marker state through PartnerState, the
// errors of a drive outside the partner set, and the counting in the direct read. PartnerState
// resets the host before its lookup, so it sees the stored state. The pointer it returns belongs
// to the host's JSON and is used at once, before another call resets the host again.
const cJSON* PartnerState(const char* strKey) {
  sim::ResetHost();
  sim::DRIVE_REF ref;
  // A null result fails the checks built on it, as cJSON_IsTrue and cJSON_IsFalse are both false
  // for a null item.
  if (!sim::FindDriveById("partner", &ref)) return nullptr;
  return sim::JsonItem(sim::JsonItem(ref.pEntry, "partner"), strKey);
}

// Holds no NSID or PRP2, since the test expects CDW1-9 to be 0 for every row.
struct Case {
  const char* strName;
  // The table test drops the return value and looks at the submission alone; the throttle and
  // hello results are judged further down.
  std::function<int(PDRIVE_INFO, unsigned char*)> call;
  uint8_t ucOpcode;
  uint32_t aCdw[6];  // CDW10-15
  uint64_t ullLength;
};

TEST(PartnerVendor, CommandsAsTheDriveExpectsThem) {
  // Captured by reference in the table, so these must be declared before it and outlive it.
  uint32_t uiZero = 0;
  int nMode = 0, nRate = 0;
  // Small arguments share dwords. The flash feature arguments 1 to 5 give 03020001h (1 in bits
  // 15:0, 2 in 23:16, 3 in 31:24) and 0504h. The trim read packs 3, 4, 5 as 050403h, and its reset
  // flag adds bit 23, giving 850403h. The erase count changes form with the size: for 131072 bytes
  // 2, 3 and 1 stand alone in CDW13-15, for 8 bytes CDW14 and CDW15 become 30001h and 10003h.
  const std::vector<Case> cases = {
      {"power throttle 25", [](PDRIVE_INFO d, unsigned char*) { return VUHolvenarkSetPowerThrottle(d, 25); }, 0xFD,
       {0x31, 0, 4, 0, 0, 0}, 4},
      {"power throttle off", [](PDRIVE_INFO d, unsigned char*) { return VUHolvenarkDisablePowerThrottle(d); }, 0xFC,
       {0x32, 0, 0, 0, 0, 0}, 0},
      {"log marker", [](PDRIVE_INFO d, unsigned char*) { return VUSolvarinLogMarker(d); }, 0xF0, {0, 0, 0, 0, 0, 0}, 0},
      {"hello", [](PDRIVE_INFO d, unsigned char* b) { return VUHelloNVMESolvarin(d, reinterpret_cast<PHOLVENARK_HELLO_DATA>(b)); },
       0xFA, {0x11, 0, 0x1FF, 0, 0, 0}, 512},
      {"serial number set", [](PDRIVE_INFO d, unsigned char* b) { return VUSetHolvenarkSerialNumber(d, b); }, 0xFD,
       {0x8E, 0, 20, 0, 0, 0}, 20},
      {"model number read", [](PDRIVE_INFO d, unsigned char* b) { return VUGetHolvenarkModelNumber(d, b); }, 0xFA,
       {0x94, 0, 40, 0, 0, 0}, 40},
      // {op 7, debug 0, enable 1, mode 1} from bit 0 up.
      {"fast cRLC set", [](PDRIVE_INFO d, unsigned char*) { return VUSolvarinSetFastCRLC(d); }, 0xFA,
       {0xB1, 0x01010007, 8, 0, 0, 0}, 8},
      // {hold-off time 120, updates 0, iterations 5}.
      {"fast cRLC clear", [](PDRIVE_INFO d, unsigned char*) { return VUSolvarinClearFastCRLC(d, 300); }, 0xFC,
       {0x48, 0, 0, 0x05000078, 300, 1}, 0},
      {"fast cRLC read", [&](PDRIVE_INFO d, unsigned char*) { return VUSolvarinGetFastCRLC(d, &nMode, &nRate); }, 0xFA,
       {0x49, 0, 12, 0, 0, 0}, 12},
      {"erase count, 128 KiB", [](PDRIVE_INFO d, unsigned char*) {
         std::vector<unsigned char> big(131072);
         return VUSolvarinGetEraseCount(d, big.data(), 131072, 2, 3, 1); }, 0xFA, {0x40, 0, 0x20000, 2, 3, 1}, 131072},
      {"erase count, 8 bytes", [](PDRIVE_INFO d, unsigned char* b) { return VUSolvarinGetEraseCount(d, b, 8, 2, 3, 1); },
       0xFA, {0x40, 0, 8, 2, 0x30001, 0x10003}, 8},
      {"flash feature", [](PDRIVE_INFO d, unsigned char* b) { return VUSolvarinGetFlashFeature(d, b, 4, 1, 2, 3, 4, 5); },
       0xFA, {0x9D, 0, 4, 0x03020001, 0x0504, 0}, 4},
      {"trim read with reset", [](PDRIVE_INFO d, unsigned char* b) { return VUSolvarinGetTrim(d, b, 1, 2, 3, 4, 5, 1); },
       0xFA, {0x4E, 0, 4, 0x20001, 0x850403, 0}, 4},
      {"trim set", [](PDRIVE_INFO d, unsigned char*) { return VUSolvarinSetTrim(d, 1, 2, 3, 4, 5, 6, 0); }, 0xFC,
       {0x4D, 0, 0, 0x20001, 0x06050403, 0}, 0},
      {"direct read, option 2", [&](PDRIVE_INFO d, unsigned char*) { return VUSolvarinReadDirect(d, &uiZero, 1, 2, 3, 4, 5, 2); },
       0xFA, {0x24A, 0, 18592, 1, 0x30002, 0x50004}, 18592},
      {"Drevik I2C", [](PDRIVE_INFO d, unsigned char* b) { return VUDrevikAccessI2c(d, 0x50, 7, 9, b); }, 0xC4,
       {0x69, 0, 1, 0x50, 7, 9}, 1},
  };
  simtest::SimHost host(HostJson());
  std::vector<unsigned char> buffer(8192, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.strName);
    ClearTraceAndLog(host);
    // The temporary drive lives until the end of this statement, so the raw pointer is valid for
    // the whole call.
    c.call(Nvme(P4J30PRO).get(), buffer.data());
    const auto trace = host.Trace("nvme");
    ASSERT_EQ(1u, trace.size());
    EXPECT_EQ(c.ucOpcode, trace[0].nOpcode);
    for (int n = 1; n <= 9; ++n) EXPECT_EQ(0u, Cdw(trace[0], n)) << "CDW" << n;
    for (int n = 10; n <= 15; ++n) EXPECT_EQ(c.aCdw[n - 10], Cdw(trace[0], n)) << "CDW" << n;
    EXPECT_EQ(c.ullLength, trace[0].ullLength);
    EXPECT_EQ(10000000u, trace[0].ullTimeout);
  }
}

// The order matters: the throttle is set before it is disabled, so the flag is seen to change, and
// two markers in a row show a count and not a flag.
TEST(PartnerVendor, ThrottleAndMarkersChangeTheDrive) {
  simtest::SimHost host(HostJson());
  auto pDrive = Nvme(P8P70PRO);
  ASSERT_EQ(0, VUHolvenarkSetPowerThrottle(pDrive.get(), 25));
  // 25 is 19h, sent as a little-endian dword, hence 19 00 00 00.
  EXPECT_EQ("19000000", simtest::TraceText(host.Trace("nvme").back(), "data"));
  EXPECT_EQ(25u, sim::JsonItemU64(PartnerState("throttle")));
  EXPECT_TRUE(cJSON_IsTrue(PartnerState("throttle_enabled")));
  ASSERT_EQ(0, VUHolvenarkDisablePowerThrottle(pDrive.get()));
  EXPECT_TRUE(cJSON_IsFalse(PartnerState("throttle_enabled")));
  ASSERT_EQ(0, VUSolvarinLogMarker(pDrive.get()));
  ASSERT_EQ(0, VUSolvarinLogMarker(pDrive.get()));
  EXPECT_EQ(2u, sim::JsonItemU64(PartnerState("log_markers")));

  HOLVENARK_HELLO_DATA sHello;
  ASSERT_EQ(0, VUHelloNVMESolvarin(pDrive.get(), &sHello));
  EXPECT_EQ(31, sHello.ucNonce[31]);
  EXPECT_EQ(2, sHello.ucMID[0]);
}

TEST(PartnerVendor, ThrottleAndHelloJudgeTheCompletion) {
  simtest::SimHost host(HostJson());
  auto pOther = Nvme(P4L60PRO);  // not a partner controller: Invalid Command Opcode
  EXPECT_EQ(QPX_STATUS_COMMAND_FAILED, VUHolvenarkSetPowerThrottle(pOther.get(), 25));
  EXPECT_EQ(QPX_STATUS_COMMAND_FAILED, VUHolvenarkDisablePowerThrottle(pOther.get()));
  HOLVENARK_HELLO_DATA sHello;
  EXPECT_EQ(QPX_STATUS_COMMAND_FAILED, VUHelloNVMESolvarin(pOther.get(), &sHello));
  EXPECT_NE(std::string::npos, LogText(host).find("Hello VU command failed with status code 1"));
  EXPECT_EQ(QPX_STATUS_INVALID_PARAMETER, VUHolvenarkSetPowerThrottle(nullptr, 1));
}

// The read moves 18592 bytes, or 148736 bits. A fill of FFh has no zero bits, 00h has 148736, and
// 0Fh has four in each byte, 74368.
TEST(PartnerVendor, DirectReadCountsZeroBits) {
  struct Fill {
    int nFill;
    uint32_t uiZero;
  };
  for (const Fill& f : {Fill{0xFF, 0}, Fill{0x00, 148736}, Fill{0x0F, 74368}}) {
    SCOPED_TRACE(f.nFill);
    // The fill is part of the host description, so each value needs a host of its own.
    simtest::SimHost host(HostJson(R"(, "partner": {"read_direct_fill": )" + std::to_string(f.nFill) + "}"));
    // Differs from the three expected counts, so a call that stored nothing would be noticed even
    // where 0 is expected.
    uint32_t uiZero = 12345;
    EXPECT_EQ(0, VUSolvarinReadDirect(Nvme(P4J30PRO).get(), &uiZero, 0, 0, 0, 0, 0, 0));
    EXPECT_EQ(f.uiZero, uiZero);
  }
  simtest::SimHost host(HostJson());
  EXPECT_EQ(QPX_STATUS_INVALID_PARAMETER, VUSolvarinReadDirect(Nvme(P4J30PRO).get(), nullptr, 0, 0, 0, 0, 0, 0));
  EXPECT_TRUE(host.Trace("nvme").empty());
}

}  // namespace
