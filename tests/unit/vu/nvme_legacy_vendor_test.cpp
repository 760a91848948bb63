// The older NVMe vendor opcodes against the simulated controllers, which do
// not serve them (FAh, FCh, C4h, C5h, D0h: Invalid Command Opcode, SC 01h;
// the data forms of C1h and C2h: Invalid Field, SC 02h): the command each
// operation sends, the judged completion with its log line, the drives a
// command is not defined for, and transport failures.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "base/status.h"
#include "config/qpx_config.h"
#include "vu/nvme_legacy_vendor.h"
#include "vu_test_host.h"

using vu_test::Cdw;
using vu_test::ClearTraceAndLog;
using vu_test::HostJson;
using vu_test::LogText;
using vu_test::Nvme;

namespace {

// Checks the older vendor operations from two sides: the submission entry that reaches the
// simulated controller, and the status and log line that come back to the caller. CommandCases
// builds a table whose rows pair a call with its expected entry, and one test plays the rows in
// turn against a shared host. Further tests cover refusals before sending, transport failures, an
// injected drive status and bad arguments. The rows of a test share one trace and one log, so the
// loops clear both before each call.
typedef std::function<int(PDRIVE_INFO, unsigned char*)> VU_CALL;

// The expected submission entry: opcode, NSID and CDW10-15 (CDW2-9 are 0
// except PRP2, CDW8-9).
struct SQE {
  // aCdw[0] stands for CDW10 and aCdw[5] for CDW15. Rows are filled by position: {0xFA, 0, {0x4B,
  // 0, 4096, 0, 0, 0}, 0} means opcode FAh, NSID 0, CDW10 4Bh, CDW12 4096 and PRP2 0.
  uint32_t uiOpcode, uiNsid, aCdw[6];
  uint64_t ullPrp2;
};

struct Case {
  const char* strName;
  DRIVE_MODEL eModel;
  // Takes the drive and the test's shared buffer. Commands without data leave the second parameter
  // unnamed, so one signature fits both kinds.
  VU_CALL call;
  SQE sqe;
  // Both "" and nullptr make the test skip the direction comparison, so for a row without data
  // ullLength 0 is the check that counts.
  const char* strDirection;  // "in", "out", or "" for no data
  uint64_t ullLength;
  // Microseconds, where the calls take seconds: 15 becomes 15000000. The bad block list and OOB
  // firmware rows pass 99 yet expect 10000000 and 20000000, so their argument does not set the
  // timeout.
  uint64_t ullTimeoutUs;
  // The closing newline is part of the search text, so status code 1 cannot match a longer number
  // such as 12.
  const char* strLogLine;  // the completion message with the drive's status code
};

// Returns the table by value. Its strings are literals and its lambdas hold no reference to
// locals, so the rows stay usable after the return.
std::vector<Case> CommandCases() {
  // Eight different bytes make swapped halves visible: the namespace rows expect the low half
  // 55667788h in CDW11 and the high half 11223344h in CDW12. The size 0000000200000010h splits the
  // same way, 10h in CDW13 and 2 in CDW14.
  const uint64_t kEui = 0x1122334455667788ull;
  // The model decides the form of some commands: a bad block count sends 4Bh with CDW12 4096 on
  // P8P70PRO but 32h with CDW12 2 on P4L60PRO. CDW12 need not equal the transfer length either:
  // the SMART counters expect C4h there with 512 bytes moved. The firmware log with last argument
  // 1 expects CDW13 0, CDW14 1 and CDW15 400h, while id 2 with last argument 0 expects 2, 0 and
  // 3FFh.
  return {
      {"bad block count, partner set", P8P70PRO, [](PDRIVE_INFO d, unsigned char* b) { return VUBadBlockCountNVME(d, b, 4096, 15); },
       {0xFA, 0, {0x4B, 0, 4096, 0, 0, 0}, 0}, "in", 4096, 15000000,
       "ERROR: VUBadBlockCountNVME: NVME Bad Block Count failed with status code 1\n"},
      {"bad block count, other drive", P4L60PRO, [](PDRIVE_INFO d, unsigned char* b) { return VUBadBlockCountNVME(d, b, 4096, 15); },
       {0xFA, 0, {0x32, 0, 2, 0, 0, 0}, 0}, "in", 4096, 15000000,
       "ERROR: VUBadBlockCountNVME: NVME Bad Block Count failed with status code 1\n"},
      {"bad block list, older set", P8M60MAX, [](PDRIVE_INFO d, unsigned char* b) { return VUBadBlockInfoNVME(d, b, 1024, 99); },
       {0xFA, 0, {0x37, 0, 1024, 0, 0, 0}, 0}, "in", 1024, 10000000,
       "ERROR: VUBadBlockInfoNVME: NVME Bad Block Retrieval failed with status code 1\n"},
      {"bad block list, partner set", P4J30MAX, [](PDRIVE_INFO d, unsigned char* b) { return VUBadBlockInfoNVME(d, b, 1024, 99); },
       {0xFA, 0, {0x4C, 0, 1024, 0xFFFF, 0xFFFF, 0}, 0}, "in", 1024, 10000000,
       "ERROR: VUBadBlockInfoNVME: NVME Bad Block Retrieval failed with status code 1\n"},
      // The unlock and lock codes are configuration values.
      {"unlock all", P8P70PRO, [](PDRIVE_INFO d, unsigned char*) { return VUUnlockAllNVME(d); },
       {0xFC, 0, {3, qpxconfig::kNvmeVuUnlockAllCode, 0, 0, 0, 0}, 0}, "", 0, 10000000,
       "ERROR: VUUnlockAllNVME: VU Unlock All failed with status code 1\n"},
      {"lock", P8P70PRO, [](PDRIVE_INFO d, unsigned char*) { return VULockNVME(d); },
       {0xFC, 0, {3, qpxconfig::kNvmeVuLockCode, 0, 0, 0, 0}, 0}, "", 0, 10000000,
       "ERROR: VULockNVME: VU Lock failed with status code 1\n"},
      // CDW15: FLBAS 1 in bits 7:0, DPS 2 in 15:8, public bit 16, EPIF bit 17, T10 bit 18.
      {"create namespace", P8P70PRO,
       [=](PDRIVE_INFO d, unsigned char*) { return VUCreateNamespace(d, kEui, 0x0000000200000010ull, 1, 2, 1, 1, 1); },
       {0xC4, 0, {0xC0, 0x55667788, 0x11223344, 0x00000010, 0x2, 0x00070201}, 0}, "", 0, 30000000,
       "ERROR: VUCreateNamespace: Create namespace VU command indicates failure with status code 1\n"},
      {"delete namespace", P8P70PRO, [=](PDRIVE_INFO d, unsigned char*) { return VUDeleteNamespace(d, 3, kEui, 1); },
       {0xC4, 3, {0xC4, 0x55667788, 0x11223344, 0, 0, 0x00010000}, 0}, "", 0, 1200000000,
       "ERROR: VUDeleteNamespace: Delete namespace VU command indicates failure with status code 1\n"},
      {"product model number", P8P70PRO, [](PDRIVE_INFO d, unsigned char*) { return SetProductModelNumber(d, 0x1234); },
       {0xFC, 0, {0x1F, 0, 0, 0x1234, 0, 0}, 0}, "", 0, 10000000,
       "ERROR: SetProductModelNumber: Setting product model number failed with status code 1\n"},
      {"user parameters", P8P70PRO, [](PDRIVE_INFO d, unsigned char* b) { return VUGetUserParametersNVME(d, b, 512, 0x1F0, 15); },
       {0xFA, 0, {0x91, 0, 0x1F0, 0, 0, 0}, 0}, "in", 512, 15000000,
       "ERROR: VUGetUserParametersNVME: VU Get User Params failed with status code 1\n"},
      {"system parameters", P8P70PRO, [](PDRIVE_INFO d, unsigned char* b) { return VUGetSystemParametersNVME(d, b, 512, 0x1F0, 15); },
       {0xFA, 0, {0x92, 0, 0x1F0, 0, 0, 0}, 0}, "in", 512, 15000000,
       "ERROR: VUGetSystemParametersNVME: VU Get Sys Params failed with status code 1\n"},
      {"write user parameters", P8P70PRO, [](PDRIVE_INFO d, unsigned char* b) { return VUWriteUserParametersNVME(d, b, 512, 0x1F0, 15); },
       {0xC5, 0, {0xAC, 0, 0x1F0, 0, 0, 0}, 0}, "out", 512, 15000000,
       "ERROR: VUWriteUserParametersNVME: VU Write User Params failed with status code 1\n"},
      {"write system parameters", P8P70PRO, [](PDRIVE_INFO d, unsigned char* b) { return VUWriteSystemParametersNVME(d, b, 512, 0x1F0, 15); },
       {0xC5, 0, {0xBF, 0, 0x1F0, 0, 0, 0}, 0}, "out", 512, 15000000,
       "ERROR: VUWriteSystemParametersNVME: VU Write Sys Params failed with status code 1\n"},
      // CDW11: selector 12h in bits 23:16, offset 0340h in bits 15:0.
      {"vendor log", P8P70PRO, [](PDRIVE_INFO d, unsigned char* b) { return VUReadLogPage(d, 0x12, 0x0340, 1024, b); },
       {0xFA, 0, {0x44, 0x00120340, 1024, 0, 0, 0}, 0}, "in", 1024, 30000000,
       "ERROR: VUReadLogPage: Get Log Page VU command indicates failure with status code 1\n"},
      {"SMART counters", P8P70PRO, [](PDRIVE_INFO d, unsigned char* b) { return VUGetSMARTCountersNVME(d, b, 512, 15); },
       {0xFA, 0, {0x60, 0, 0xC4, 0, 0, 0}, 0}, "in", 512, 15000000,
       "ERROR: VUGetSMARTCountersNVME: VU Get Smart Counters failed with status code 1\n"},
      {"operations per second", P8P70PRO,
       [](PDRIVE_INFO d, unsigned char* b) { return VUGetReadWriteOperationsPerSecondNVME(d, b, 512, 15); },
       {0xFA, 0, {0x61, 0, 8, 0, 0, 0}, 0}, "in", 512, 15000000,
       "ERROR: VUGetReadWriteOperationsPerSecondNVME: VU Read Write Operations Per Second failed with status code 1\n"},
      {"CPU1 counters", P8P70PRO, [](PDRIVE_INFO d, unsigned char* b) { return VUGetCPU1CountersNVME(d, b, 512, 15); },
       {0xFA, 0, {0x62, 0, 0xC0, 0, 0, 0}, 0}, "in", 512, 15000000,
       "ERROR: VUGetCPU1CountersNVME: VU Get CPU1 Counters failed with status code 1\n"},
      {"flash program counter", P8P70PRO, [](PDRIVE_INFO d, unsigned char* b) { return VUReadFlashProgramCounterNVME(d, b, 512, 15); },
       {0xFA, 0, {0x90, 0, 0x30, 0, 0, 0}, 0}, "in", 512, 15000000,
       "ERROR: VUReadFlashProgramCounterNVME: VU Read Flash Program Counter failed with status code 1\n"},
      {"temperature sensors", P8P70PRO, [](PDRIVE_INFO d, unsigned char* b) { return VUReadAllTemperatureSensorsNVME(d, b, 512, 15); },
       {0xFA, 0, {0x46, 0, 0x20, 0, 0, 0}, 0}, "in", 512, 15000000,
       "ERROR: VUReadAllTemperatureSensorsNVME: VU Read All Temperature Sensors failed with status code 1\n"},
      // CDW14: P-list request in bits 23:16, G-list request in 15:8, address format 6.
      {"defect data", P8P70PRO, [](PDRIVE_INFO d, unsigned char* b) { return VUReadDefectDataNVME(d, 1, 1, 5, 0x40, b, 512, 15); },
       {0xFA, 0, {0x32, 0, 0x40, 5, 0x00010106, 0}, 0}, "in", 512, 15000000,
       "ERROR: VUReadDefectDataNVME: VU Read Defect Data failed with status code 1\n"},
      {"config read", P8P70PRO,
       [](PDRIVE_INFO d, unsigned char*) {
         // Starts as all ones, so the 0 expected below can come from nothing but a store by the
         // call.
         uint32_t uiData = 0xFFFFFFFF;
         const int nStatus = VUConfigReadNVME(d, 0xABCD, &uiData);
         EXPECT_EQ(uiData, 0u);  // dword 0 of the failed command, copied all the same
         return nStatus;
       },
       {0xFC, 0, {0x92, 0xABCD, 0, 0, 0, 0}, 0}, "", 0, 20000000,
       "ERROR: VUConfigReadNVME: VU Config Read failed with status code 1\n"},
      {"drive configuration data, older set", P8M60PRO,
       [](PDRIVE_INFO d, unsigned char* b) { return VUGetDriveConfigDataNVME(d, b, 2048, 15); },
       {0xFA, 0, {0x92, 0, 2048, 0, 0, 0}, 0}, "in", 2048, 15000000,
       "ERROR: VUGetDriveConfigDataNVME: VU Get Drive Config Data NVME failed with status code 1\n"},
      // CDW12 {sub-code FAh, class 4, code 10h, specific 0}: 001004FAh.
      {"erase count through C2h", P8P70PRO, [](PDRIVE_INFO d, unsigned char* b) { return VUGetEraseCountVareskNVME(d, b, 2048, 15); },
       {0xC2, 0, {0x400, 0, 0x001004FA, 0xFFFF0000, 0xFFFFFFFF, 0}, 0}, "in", 2048, 15000000,
       "ERROR: VUGetEraseCountVareskNVME: VU Get erase count NVME failed with status code 2\n"},
      {"erase count through FAh", P8P70PRO,
       [](PDRIVE_INFO d, unsigned char* b) { return VUGetEraseCountToskNVME(d, 8, 4, 1000, b, 2048, 15); },
       {0xFA, 0, {0x29, 0, 2048, 0xFFFFFFFF, 0xFFFF, 0}, 0}, "in", 2048, 15000000,
       "ERROR: VUGetEraseCountToskNVME: VU Get erase count NVME failed with status code 1\n"},
      {"UB-to-SB table", P8P70PRO, [](PDRIVE_INFO d, unsigned char* b) { return VUDumpUB2SBTable(d, b, 2048, 15); },
       {0xC2, 0, {0x400, 0, 0x71, 0, 0, 0}, 0}, "in", 2048, 15000000,
       "ERROR: VUDumpUB2SBTable: DumpUB2SBTable VU Command Failed with status code 2\n"},
      {"firmware log, first", P4J30MAX, [](PDRIVE_INFO d, unsigned char* b) { return VUGetFirmwareLogNVME(d, 4096, b, 0, 1); },
       {0xFA, 0, {0x2B, 0, 4096, 0, 1, 0x400}, 0}, "in", 4096, 20000000,
       "ERROR: VUGetFirmwareLogNVME: Get Firmware Log VU Command failed with status code 1\n"},
      {"firmware log, by id", P4J30MAX, [](PDRIVE_INFO d, unsigned char* b) { return VUGetFirmwareLogNVME(d, 4096, b, 2, 0); },
       {0xFA, 0, {0x2B, 0, 4096, 2, 0, 0x3FF}, 0}, "in", 4096, 20000000,
       "ERROR: VUGetFirmwareLogNVME: Get Firmware Log VU Command failed with status code 1\n"},
      // PRP2 (bytes 32-39) carries 12. The transport's direction for C1h with
      // data is host to device, so the direction is not checked here.
      {"OOB firmware", P8M60MAX, [](PDRIVE_INFO d, unsigned char* b) { return VUGetOOBFirmware(d, b, 4096, 99); },
       {0xC1, 0, {3, 0, 0x21, 0, 0, 0}, 12}, nullptr, 4096, 20000000,
       "ERROR: VUGetOOBFirmware: Get OOB FW VU Command failed with status code 2\n"},
      {"SMI clear", P8P70PRO, [](PDRIVE_INFO d, unsigned char*) { return VUClearSMARTAndTelemetrySMI(d); },
       {0xD0, 0, {0, 0, 0x0E, 0, 0, 0}, 0}, "", 0, 5000000,
       "ERROR: VUClearSMARTAndTelemetrySMI: SMI Clear SMART and Telemetry VU Command failed with status code 1\n"},
  };
}

// The controllers reject these commands, so the expected outcome is a command that was delivered
// and then failed by its completion. That exercises the whole path without a drive that serves the
// opcodes.
TEST(NvmeLegacyVendor, CommandsSentAndCompletionJudged) {
  simtest::SimHost host(HostJson());
  // Twice the largest transfer in the table, 4096 bytes. The zero fill also gives the two C5h
  // writes defined bytes to send.
  std::vector<unsigned char> buffer(8192, 0);
  for (const Case& c : CommandCases()) {
    // Without this the second row would find two records and fail the size check below.
    ClearTraceAndLog(host);
    auto pDrive = Nvme(c.eModel);
    // This status means that the completion carried an error. A transport failure gives
    // QPX_STATUS_IO_ERROR instead, as a later test shows.
    EXPECT_EQ(c.call(pDrive.get(), buffer.data()), QPX_STATUS_COMMAND_FAILED) << c.strName;
    auto trace = host.Trace("nvme");
    // A fatal check, because trace[0] is read next. It ends the test, so the rows after a failing
    // one do not run. The count of 1 also rules out a retry or a helper command.
    ASSERT_EQ(trace.size(), 1u) << c.strName;
    const sim::TRACE_RECORD& r = trace[0];
    EXPECT_EQ(r.nOpcode, static_cast<int>(c.sqe.uiOpcode)) << c.strName;
    EXPECT_EQ(Cdw(r, 1), c.sqe.uiNsid) << c.strName;
    // CDW6-7 are PRP1 in the NVMe entry. They are expected to be 0 even in rows with data, so the
    // trace shows no buffer address there.
    for (int n = 2; n <= 7; ++n) EXPECT_EQ(Cdw(r, n), 0u) << c.strName << " CDW" << n;
    // CDW9 is widened before the shift, because shifting a 32-bit value by 32 is undefined. In the
    // OOB firmware row CDW8 12 and CDW9 0 give 12.
    EXPECT_EQ(Cdw(r, 8) | static_cast<uint64_t>(Cdw(r, 9)) << 32, c.sqe.ullPrp2) << c.strName;
    for (int n = 10; n <= 15; ++n) EXPECT_EQ(Cdw(r, n), c.sqe.aCdw[n - 10]) << c.strName << " CDW" << n;
    EXPECT_EQ(r.ullLength, c.ullLength) << c.strName;
    // The null test must come first, as the OOB firmware row has no string to dereference.
    if (c.strDirection && *c.strDirection) {
      EXPECT_EQ(r.strDirection, c.strDirection) << c.strName;
    }
    EXPECT_EQ(r.ullTimeout, c.ullTimeoutUs) << c.strName;
    EXPECT_NE(LogText(host).find(c.strLogLine), std::string::npos) << c.strName << "\n" << LogText(host);
  }
}

// Support is decided per operation, not per drive: P4L60PRO is refused the bad block list here
// though the table above sends it a bad block count, and the firmware log goes out on P4J30MAX but
// not on P8M60MAX. The refusal has a status of its own and comes before a submission is made.
TEST(NvmeLegacyVendor, CommandsNotDefinedForTheDriveAreNotSent) {
  struct Refusal {
    const char* strName;
    // Also fixes the adapter named in the log line: vmhba1 for P8M60MAX, vmhba2 for P8P70PRO and
    // P4J30PRO, vmhba3 for P4L60PRO.
    DRIVE_MODEL eModel;
    VU_CALL call;
    const char* strLogLine;
  } cases[] = {
      {"bad block list", P4L60PRO, [](PDRIVE_INFO d, unsigned char* b) { return VUBadBlockInfoNVME(d, b, 1024, 10); },
       "ERROR: VUBadBlockInfoNVME: Bad Block data not supported for the drive vmhba3\n"},
      {"drive configuration data", P8P70PRO, [](PDRIVE_INFO d, unsigned char* b) { return VUGetDriveConfigDataNVME(d, b, 1024, 10); },
       "ERROR: VUGetDriveConfigDataNVME: Get Drive Config Data not supported for the drive vmhba2\n"},
      {"firmware log", P8M60MAX, [](PDRIVE_INFO d, unsigned char* b) { return VUGetFirmwareLogNVME(d, 1024, b, 0, 0); },
       "ERROR: VUGetFirmwareLogNVME: Get Firmware Log not supported for the drive vmhba1\n"},
      {"OOB firmware", P4J30PRO, [](PDRIVE_INFO d, unsigned char* b) { return VUGetOOBFirmware(d, b, 1024, 20); },
       "ERROR: VUGetOOBFirmware: Get OOB FW not supported for the drive vmhba2\n"},
  };
  simtest::SimHost host(HostJson());
  unsigned char buffer[1024];
  for (const Refusal& c : cases) {
    ClearTraceAndLog(host);
    auto pDrive = Nvme(c.eModel);
    EXPECT_EQ(c.call(pDrive.get(), buffer), QPX_STATUS_COMMAND_NOT_SUPPORTED) << c.strName;
    // The status alone would not show whether a command had gone out before the refusal.
    EXPECT_TRUE(host.Trace("nvme").empty()) << c.strName;
    EXPECT_NE(LogText(host).find(c.strLogLine), std::string::npos) << c.strName << "\n" << LogText(host);
  }
}

// With the transport failing there is no completion to judge, so the operations hand its status on
// unchanged and log a message without a status code. This keeps a command that was not carried out
// apart from one the drive rejected.
TEST(NvmeLegacyVendor, TransportFailuresAreReturnedAsTheyCame) {
  struct Failure {
    const char* strName;
    VU_CALL call;
    const char* strLogLine;
  } cases[] = {
      {"create namespace", [](PDRIVE_INFO d, unsigned char*) { return VUCreateNamespace(d, 1, 1000, 0, 0, 0, 0, 0); },
       "ERROR: VUCreateNamespace: Create namespace VU Command failed on drive vmhba2\n"},
      {"bad block count", [](PDRIVE_INFO d, unsigned char* b) { return VUBadBlockCountNVME(d, b, 512, 10); },
       "ERROR: VUBadBlockCountNVME: Failed to retrieve Bad Block Count!\n"},
      {"firmware log", [](PDRIVE_INFO d, unsigned char* b) { return VUGetFirmwareLogNVME(d, 512, b, 1, 0); },
       "ERROR: VUGetFirmwareLogNVME: Failed to retrieve Event Log from drive vmhba2!\n"},
  };
  // The value true hits the three rows alike, though their opcodes differ (C4h and FAh).
  simtest::SimHost host(HostJson(R"(, "faults": {"transport_fail": true})"));
  unsigned char buffer[512];
  for (const Failure& c : cases) {
    ClearTraceAndLog(host);
    auto pDrive = Nvme(P4J30PRO);
    EXPECT_EQ(c.call(pDrive.get(), buffer), QPX_STATUS_IO_ERROR) << c.strName;  // the transport's 7
    EXPECT_NE(LogText(host).find(c.strLogLine), std::string::npos) << c.strName << "\n" << LogText(host);
  }
}

// On P8P70PRO this FAh command ends with status code 1 when nothing is injected, so finding the
// injected 2 in the log proves that the number is taken from the completion and is not fixed text.
TEST(NvmeLegacyVendor, RejectedCommandLogsItsStatusCode) {
  // Invalid Field (0002h) from the drive.
  simtest::SimHost host(HostJson(R"(, "faults": {"fail": [{"nvme_opcode": "0xFA", "sct": 0, "sc": 2}]})"));
  ClearTraceAndLog(host);
  auto pDrive = Nvme(P8P70PRO);
  unsigned char buffer[4096];
  EXPECT_EQ(VUBadBlockCountNVME(pDrive.get(), buffer, sizeof buffer, 10), QPX_STATUS_COMMAND_FAILED);
  EXPECT_NE(LogText(host).find("VUBadBlockCountNVME: NVME Bad Block Count failed with status code 2\n"),
            std::string::npos)
      << LogText(host);
}

// Each call spoils one argument: a null buffer, a zero or oversized length, a null output or a
// null drive. The single trace check at the end covers the seven of them.
TEST(NvmeLegacyVendor, BadArgumentsSendNothing) {
  simtest::SimHost host(HostJson());
  auto pDrive = Nvme(P8P70PRO);
  unsigned char buffer[16];
  uint32_t uiData = 0;
  EXPECT_EQ(VUGetSMARTCountersNVME(pDrive.get(), nullptr, 512, 10), QPX_STATUS_INVALID_PARAMETER);
  EXPECT_EQ(VUWriteUserParametersNVME(pDrive.get(), buffer, 0, 16, 10), QPX_STATUS_INVALID_PARAMETER);
  // 80000000h is 2147483648, one more than a signed 32-bit int can hold. The buffer has 16 bytes,
  // so the refusal must come before a transfer starts.
  EXPECT_EQ(VUReadLogPage(pDrive.get(), 1, 0, 0x80000000u, buffer), QPX_STATUS_INVALID_PARAMETER);
  EXPECT_EQ(VUConfigReadNVME(pDrive.get(), 0, nullptr), QPX_STATUS_INVALID_PARAMETER);
  EXPECT_EQ(VUBadBlockCountNVME(nullptr, buffer, 16, 10), QPX_STATUS_INVALID_PARAMETER);
  EXPECT_EQ(VULockNVME(nullptr), QPX_STATUS_INVALID_PARAMETER);
  EXPECT_EQ(VUConfigReadNVME(nullptr, 0, &uiData), QPX_STATUS_INVALID_PARAMETER);
  EXPECT_TRUE(host.Trace("nvme").empty());
}

}  // namespace
