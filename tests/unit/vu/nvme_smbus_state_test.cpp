// SMBus access of the older and the partner NVMe set against the simulated
// controllers: the command each operation sends, the state read back, a
// toggle that persists in host.json, and the failures (transport, rejected
// command, drive outside both sets).
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "base/status.h"
#include "vu/nvme_smbus_state.h"
#include "vu_test_host.h"

using vu_test::Cdw;
using vu_test::ClearTraceAndLog;
using vu_test::HostJson;
using vu_test::LogText;
using vu_test::Nvme;

namespace {

// Checks the operations that switch or read SMBus access to a drive's VPD and NVMe-MI interfaces.
// The drive model selects the opcode, while CDW12-14 carry the interface, the direction and the
// new state. The persistence test resets the host between a toggle and the next read, so the state
// has to survive in host.json. The failure tests pin one status, QPX_STATUS_COMMAND_FAILED, for
// transport and drive errors alike, and a failed read must leave the caller's value as it was.
typedef std::function<int(PDRIVE_INFO)> SMBUS_CALL;

// Gives the read the signature of SMBUS_CALL so that it fits the table. The value is dropped, as
// the table checks the command sent.
int GetVpd(PDRIVE_INFO d) {
  unsigned int v = 0;
  return VUGetVPDSMBUStatus(d, 20, &v);
}
int GetNvme(PDRIVE_INFO d) {
  unsigned int v = 0;
  return VUGetNVMESMBUSStatus(d, 20, &v);
}

TEST(NvmeSmbus, CommandsSent) {
  struct Case {
    const char* strName;
    DRIVE_MODEL eModel;
    SMBUS_CALL call;
    uint32_t uiOpcode, uiCdw12, uiCdw13, uiCdw14;
  } cases[] = {
      // Partner set: opcode C2h; older set: C1h. CDW12 23h VPD, 24h NVMe-MI;
      // CDW13 1 sets, 0 reads; CDW14 FFh disables, 0 enables.
      {"NVMe-MI off, P4J30PRO", P4J30PRO,
       [](PDRIVE_INFO d) { return VUToggleNVMESMBUS(d, nullptr, 0, 20, false); }, 0xC2, 0x24, 1, 0xFF},
      {"NVMe-MI on, P4J30PRO", P4J30PRO,
       [](PDRIVE_INFO d) { return VUToggleNVMESMBUS(d, nullptr, 0, 20, true); }, 0xC2, 0x24, 1, 0x00},
      {"NVMe-MI off, P8M60PRO", P8M60PRO,
       [](PDRIVE_INFO d) { return VUToggleNVMESMBUS(d, nullptr, 0, 20, false); }, 0xC1, 0x24, 1, 0xFF},
      {"VPD off, P8M60PRO", P8M60PRO,
       [](PDRIVE_INFO d) { return VUToggleVPDSMBUS(d, nullptr, 0, 20, false); }, 0xC1, 0x23, 1, 0xFF},
      {"VPD on, P8S90MAX", P8S90MAX,
       [](PDRIVE_INFO d) { return VUToggleVPDSMBUS(d, nullptr, 0, 20, true); }, 0xC2, 0x23, 1, 0x00},
      {"VPD read, P8S90MAX", P8S90MAX, GetVpd, 0xC2, 0x23, 0, 0},
      {"NVMe-MI read, P8M60MAX", P8M60MAX, GetNvme, 0xC1, 0x24, 0, 0},
  };
  simtest::SimHost host(HostJson());
  for (const Case& c : cases) {
    // The trace alone is cleared, since these rows look at no log text.
    host.ClearTrace();
    auto pDrive = Nvme(c.eModel);
    EXPECT_EQ(c.call(pDrive.get()), QPX_STATUS_SUCCESS) << c.strName;
    auto trace = host.Trace("nvme");
    ASSERT_EQ(trace.size(), 1u) << c.strName;
    const sim::TRACE_RECORD& r = trace[0];
    EXPECT_EQ(r.nOpcode, static_cast<int>(c.uiOpcode)) << c.strName;
    EXPECT_EQ(Cdw(r, 1), 0u) << c.strName;   // no namespace
    EXPECT_EQ(Cdw(r, 10), 0u) << c.strName;
    EXPECT_EQ(Cdw(r, 11), 0u) << c.strName;
    EXPECT_EQ(Cdw(r, 12), c.uiCdw12) << c.strName;
    EXPECT_EQ(Cdw(r, 13), c.uiCdw13) << c.strName;
    EXPECT_EQ(Cdw(r, 14), c.uiCdw14) << c.strName;
    EXPECT_EQ(Cdw(r, 15), 0u) << c.strName;
    // Neither a toggle nor a read moves a data buffer, so a state that is read comes back in the
    // completion.
    EXPECT_EQ(r.ullLength, 0u) << c.strName;
    EXPECT_EQ(r.ullTimeout, 20000000u) << c.strName;  // 20 s in microseconds
  }
}

TEST(NvmeSmbus, StatesReadBackAndTogglesPersist) {
  simtest::SimHost host(HostJson());
  // One model from each set. The first pass leaves NVMe-MI off on its drive, yet the second
  // expects both interfaces enabled, so the state is kept per drive.
  for (DRIVE_MODEL eModel : {P8M60PRO, P4J30PRO}) {
    auto pDrive = Nvme(eModel);
    // 7 differs from the 0 expected first, so reading 0 proves that the call stored it.
    unsigned int uiVpd = 7, uiNvme = 7;
    ASSERT_EQ(VUGetVPDSMBUStatus(pDrive.get(), 20, &uiVpd), QPX_STATUS_SUCCESS);
    ASSERT_EQ(VUGetNVMESMBUSStatus(pDrive.get(), 20, &uiNvme), QPX_STATUS_SUCCESS);
    EXPECT_EQ(uiVpd, 0u);  // enabled until switched off
    EXPECT_EQ(uiNvme, 0u);

    ASSERT_EQ(VUToggleVPDSMBUS(pDrive.get(), nullptr, 0, 20, false), QPX_STATUS_SUCCESS);
    // A later run reads the state from host.json.
    sim::ResetHost();
    ASSERT_EQ(VUGetVPDSMBUStatus(pDrive.get(), 20, &uiVpd), QPX_STATUS_SUCCESS);
    ASSERT_EQ(VUGetNVMESMBUSStatus(pDrive.get(), 20, &uiNvme), QPX_STATUS_SUCCESS);
    // A value other than 0 counts as disabled; the exact dword is left open here.
    EXPECT_NE(uiVpd, 0u) << eModel;
    EXPECT_EQ(uiNvme, 0u) << eModel;  // the other interface is untouched

    // Now the two states are swapped, which shows that switching one interface on does not bring
    // back the other.
    ASSERT_EQ(VUToggleNVMESMBUS(pDrive.get(), nullptr, 0, 20, false), QPX_STATUS_SUCCESS);
    ASSERT_EQ(VUToggleVPDSMBUS(pDrive.get(), nullptr, 0, 20, true), QPX_STATUS_SUCCESS);
    sim::ResetHost();
    ASSERT_EQ(VUGetVPDSMBUStatus(pDrive.get(), 20, &uiVpd), QPX_STATUS_SUCCESS);
    ASSERT_EQ(VUGetNVMESMBUSStatus(pDrive.get(), 20, &uiNvme), QPX_STATUS_SUCCESS);
    EXPECT_EQ(uiVpd, 0u) << eModel;
    EXPECT_NE(uiNvme, 0u) << eModel;
  }
}

// The configured 1 differs from the FFh that a toggle sends to disable, and the caller gets that
// 1: the read does not translate it into the disable code.
TEST(NvmeSmbus, TheDrivesDwordIsStoredAsItCame) {
  simtest::SimHost host(HostJson(R"(, "smbus": {"vpd": 1})"));
  auto pDrive = Nvme(P4J30PRO);
  unsigned int uiVpd = 0;
  EXPECT_EQ(VUGetVPDSMBUStatus(pDrive.get(), 20, &uiVpd), QPX_STATUS_SUCCESS);
  EXPECT_EQ(uiVpd, 1u);
}

TEST(NvmeSmbus, FailuresGive24AndLeaveTheValue) {
  struct Case {
    const char* strName;
    // transport_fail takes a list of decimal opcodes here: 194 is C2h and 193 is C1h, matching the
    // set of the model in the row.
    const char* strFaults;  // faults of every drive
    DRIVE_MODEL eModel;
    // The value 1 puts the P8P70MAX record on the adapter of an older controller, so that model
    // and controller disagree.
    int nAdapter;  // 0: the adapter of the model's controller
    bool bVpd;
    const char* strLogLine;
  } cases[] = {
      {"transport failure, VPD", R"({"transport_fail": [194]})", P8S90MAX, 0, true,
       "ERROR: VUGetVPDSMBUStatus: GetVPDSMBUStatus VU Command Failed!\n"},
      {"transport failure, NVMe-MI", R"({"transport_fail": [193]})", P8M60PRO, 0, false,
       "ERROR: VUGetNVMESMBUSStatus: GetNVMESMBUSStatus VU Command Failed!\n"},
      // Invalid Field (SCT 0, SC 02h): a rejected read is no state.
      {"rejected read", R"({"fail": [{"nvme_opcode": "0xC2", "sct": 0, "sc": 2}]})", P4J30PRO, 0, true,
       "ERROR: VUGetVPDSMBUStatus: GetVPDSMBUStatus VU Command failed with status code 2\n"},
      // The record says partner set, the controller is an older one: the
      // drive does not take SMBus access on C2h.
      {"opcode of the other set", "{}", P8P70MAX, 1, false,
       "ERROR: VUGetNVMESMBUSStatus: GetNVMESMBUSStatus VU Command failed with status code 2\n"},
  };
  for (const Case& c : cases) {
    simtest::SimHost host(HostJson(std::string(R"(, "faults": )") + c.strFaults));
    auto pDrive = Nvme(c.eModel, c.nAdapter);
    // Clearing comes after the drive is made, so the count of 1 below concerns the read alone.
    ClearTraceAndLog(host);
    // A marker value that a failed read must not overwrite.
    unsigned int uiValue = 0xABCD;
    const int nStatus = c.bVpd ? VUGetVPDSMBUStatus(pDrive.get(), 20, &uiValue)
                               : VUGetNVMESMBUSStatus(pDrive.get(), 20, &uiValue);
    EXPECT_EQ(nStatus, QPX_STATUS_COMMAND_FAILED) << c.strName;
    EXPECT_EQ(uiValue, 0xABCDu) << c.strName;
    EXPECT_NE(LogText(host).find(c.strLogLine), std::string::npos) << c.strName << "\n" << LogText(host);
    // Holds for the transport failures too: a command that fails in transport is traced as well.
    EXPECT_EQ(host.Trace("nvme").size(), 1u) << c.strName;
  }
}

// The toggles turn a transport failure into QPX_STATUS_COMMAND_FAILED, unlike the older vendor
// commands tested with the same fault, which pass on QPX_STATUS_IO_ERROR.
TEST(NvmeSmbus, ToggleTransportFailureGives24) {
  simtest::SimHost host(HostJson(R"(, "faults": {"transport_fail": true})"));
  auto pDrive = Nvme(P4J30PRO);
  ClearTraceAndLog(host);
  EXPECT_EQ(VUToggleVPDSMBUS(pDrive.get(), nullptr, 0, 20, false), QPX_STATUS_COMMAND_FAILED);
  EXPECT_EQ(VUToggleNVMESMBUS(pDrive.get(), nullptr, 0, 20, true), QPX_STATUS_COMMAND_FAILED);
  const std::string log = LogText(host);
  EXPECT_NE(log.find("ERROR: VUToggleVPDSMBUS: ToggleVPDSMBUS VU Command Failed!\n"), std::string::npos) << log;
  EXPECT_NE(log.find("ERROR: VUToggleNVMESMBUS: ToggleNVMESMBUS VU Command Failed!\n"), std::string::npos) << log;
}

TEST(NvmeSmbus, OtherDrivesAndBadArgumentsSendNothing) {
  simtest::SimHost host(HostJson());
  auto pOther = Nvme(P4L60PRO);
  auto pPartner = Nvme(P4J30PRO);
  unsigned int uiValue = 5;
  unsigned char buffer[8];
  EXPECT_EQ(VUGetVPDSMBUStatus(pOther.get(), 20, &uiValue), QPX_STATUS_COMMAND_NOT_SUPPORTED);
  EXPECT_EQ(VUToggleNVMESMBUS(pOther.get(), nullptr, 0, 20, false), QPX_STATUS_COMMAND_NOT_SUPPORTED);
  EXPECT_EQ(VUGetNVMESMBUSStatus(nullptr, 20, &uiValue), QPX_STATUS_INVALID_PARAMETER);
  EXPECT_EQ(VUGetNVMESMBUSStatus(pPartner.get(), 20, nullptr), QPX_STATUS_INVALID_PARAMETER);
  // A null buffer is accepted with length 0, as the tests above do, but not with length 8. The
  // next call pairs a real buffer with -1.
  EXPECT_EQ(VUToggleVPDSMBUS(pPartner.get(), nullptr, 8, 20, true), QPX_STATUS_INVALID_PARAMETER);
  EXPECT_EQ(VUToggleVPDSMBUS(pPartner.get(), buffer, -1, 20, true), QPX_STATUS_INVALID_PARAMETER);
  // Still 5 after the refused read on the other drive, so that path returns without storing a
  // state.
  EXPECT_EQ(uiValue, 5u);
  EXPECT_TRUE(host.Trace("nvme").empty());
}

}  // namespace
