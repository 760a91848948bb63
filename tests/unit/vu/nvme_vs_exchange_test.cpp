// The vendor-specific exchange against the simulated drive's side of the
// protocol: one scenario table (model, request, the drive's script) checked
// against what went out (submissions, reads, CDW10 and NSID, lengths) and
// what came back (delivered bytes, status); then the status mapping, the
// once-per-process response header, the version-3 variant and the serial
// variant.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "base/status.h"
#include "unit/cli/fresh_process.h"
#include "vs_test_host.h"
#include "vu/nvme_vs_exchange.h"

using namespace vu_test;

namespace {

struct Scenario {
  const char* strName;
  DRIVE_MODEL eModel;
  const char* strDevice;
  NVME_DRIVER_TYPE eDriver;
  uint16_t usClass, usCode;
  uint32_t uiPayload;
  const char* strVendorSpecific;
  // What went out: C1h count, C2h count, the first submission's CDW10, NSID
  // and length, the first read's CDW10 and NSID, the last read's length.
  size_t nSubmissions, nReads;
  uint32_t uiSubmitCdw10, uiSubmitNsid;
  uint64_t ullSubmitLength;
  uint32_t uiReadCdw10, uiReadNsid;
  uint64_t ullLastReadLength;
  // What came back: delivered bytes (-1 nothing), status.
  int nDelivered;
  int nStatus;
};

const NVME_DRIVER_TYPE kInbox = static_cast<NVME_DRIVER_TYPE>(0);

// Reads of 65,524 payload bytes: 65,536 in all, CDW10 16,383.
const Scenario kScenarios[] = {
    {"0-byte payload goes out in a 4,096-byte buffer", P1X80, kDeviceClient, kInbox, 4, 0x0E, 0,
     R"({"script": {"answer_size": 100}})", 1, 1, 2, 1, 4096, 16383, 1, 65536, 100, 0},
    {"Tirnel group sends exactly 12 bytes, NSID 0", P4L60PRO, kDeviceTirnel, kInbox, 4, 0x0E, 0,
     R"({"script": {"answer_size": 100}})", 1, 1, 2, 0, 12, 16383, 0, 65536, 100, 0},
    {"RST driver: CDW10 1,023", P1X80, kDeviceClient, INTEL_RST_DRIVER, 4, 0x0E, 0, "{}", 1, 1, 1023, 1, 4096,
     16383, 1, 65536, -1, 0},
    {"RSTe driver, 8 payload bytes", P1X80, kDeviceClient, INTEL_RSTE_DRIVER, 4, 0x0E, 8, "{}", 1, 1, 1023, 1,
     4096, 16383, 1, 65536, -1, 0},
    // Y6: 16,372-byte reads, CDW10 = dwords (not minus one).
    {"Y6 CDW10 1,024 and NSID 0; read CDW10 4,096", Y6, kDeviceY6, kInbox, 4, 0x0E, 0, "{}", 1, 1, 1024, 0, 4096,
     4096, 1, 16384, -1, 0},
    {"FFFEh three times: four reads, one submission", P1X80, kDeviceClient, kInbox, 4, 0x0E, 0,
     R"({"script": {"in_process": 3, "answer_size": 10}})", 1, 4, 2, 1, 4096, 16383, 1, 65536, 10, 0},
    {"FFFDh 100,000: a second read of 100,012 bytes", P1X80, kDeviceClient, kInbox, 4, 0x0E, 0,
     R"({"script": {"answer_size": 100000}})", 1, 2, 2, 1, 4096, 16383, 1, 100012, 100000, 0},
    {"three 4,000-byte segments, final 0 bytes", P1X80, kDeviceClient, kInbox, 4, 0x0E, 0,
     R"({"script": {"answer_size": 12000, "segment_size": 4000}})", 1, 4, 2, 1, 4096, 16383, 1, 65536, 12000, 0},
    {"segments ending with status 5 give 162", P1X80, kDeviceClient, kInbox, 4, 0x0E, 0,
     R"({"script": {"answer_size": 12000, "segment_size": 4000, "status": 5}})", 1, 4, 2, 1, 4096, 16383, 1, 65536,
     -1, 162},
    {"status 12 gives 162", P1X80, kDeviceClient, kInbox, 4, 0x0E, 0, R"({"script": {"status": 12}})", 1, 1, 2, 1,
     4096, 16383, 1, 65536, -1, 162},
    {"Tirnel busy twice, then the answer", P4L60PRO, kDeviceTirnel, kInbox, 4, 0x0E, 0,
     R"({"script": {"busy": 2, "answer_size": 7}})", 3, 3, 2, 0, 12, 16383, 0, 65536, 7, 0},
    {"Tirnel busy 61 times: 61 submissions, 162", P4L60PRO, kDeviceTirnel, kInbox, 4, 0x0E, 0,
     R"({"script": {"busy": 100}})", 61, 61, 2, 0, 12, 16383, 0, 65536, -1, 162},
    {"busy status on another drive is no retry", P1X80, kDeviceClient, kInbox, 4, 0x0E, 0,
     R"({"script": {"status": 32770}})", 1, 1, 2, 1, 4096, 16383, 1, 65536, -1, 162},
    // Sizes a drive reports beyond what was read or what the host accepts.
    {"over-reported single answer is cut to the read", P1X80, kDeviceClient, kInbox, 4, 0x0E, 0,
     R"({"script": {"answer_size": 100, "over_report": 100000}})", 1, 1, 2, 1, 4096, 16383, 1, 65536, 65524, 0},
    {"over-reported segments are cut to the read", P1X80, kDeviceClient, kInbox, 4, 0x0E, 0,
     R"({"script": {"answer_size": 8000, "segment_size": 4000, "over_report": 70000}})", 1, 3, 2, 1, 4096, 16383, 1,
     65536, 2 * 65524, 0},
    {"read-too-small above 64 MiB gives 202", P1X80, kDeviceClient, kInbox, 4, 0x0E, 0,
     R"({"script": {"answer_size": 70000, "over_report": 67108864}})", 1, 1, 2, 1, 4096, 16383, 1, 65536, -1, 202},
    {"endless FFFEh stops after 720 s with 202", P1X80, kDeviceClient, kInbox, 4, 0x0E, 0,
     R"({"script": {"in_process": "forever"}})", 1, 0, 2, 1, 4096, 16383, 1, 65536, -1, 202},
};

TEST(NvmeVsExchange, Scenarios) {
  for (const Scenario& s : kScenarios) {
    simtest::SimHost host(VsHostJson(s.strDevice, s.strVendorSpecific));
    auto pDrive = Nvme(s.eModel, 4);
    pDrive->NVMEDriveInfo.eDriverType = s.eDriver;
    std::string request(12 + s.uiPayload, '\0');
    NVME_VS_CMD_REQ header = {};
    header.usCmdClass = s.usClass;
    header.usCmdCode = s.usCode;
    header.uiPayloadSize = s.uiPayload;
    memcpy(&request[0], &header, sizeof header);
    unsigned char* pOut = nullptr;
    int nSize = -1;
    const int nStatus = ProcessVSCommandNVME(pDrive.get(), reinterpret_cast<const NVME_VS_CMD_REQ*>(request.data()),
                                             &pOut, &nSize, nullptr);
    EXPECT_EQ(nStatus, s.nStatus) << s.strName;
    if (s.nDelivered < 0) {
      EXPECT_EQ(pOut, nullptr) << s.strName;
    } else {
      ASSERT_NE(pOut, nullptr) << s.strName;
      EXPECT_EQ(nSize, s.nDelivered) << s.strName;
      EXPECT_EQ(pOut[nSize], 0) << s.strName << ": no zero byte after the answer";
    }
    free(pOut);
    const VS_TRACE t = VsTrace(host);
    EXPECT_EQ(t.requests.size(), s.nSubmissions) << s.strName;
    if (s.nReads > 0) {
      EXPECT_EQ(t.reads.size(), s.nReads) << s.strName;
    }
    ASSERT_FALSE(t.requests.empty()) << s.strName;
    ASSERT_FALSE(t.reads.empty()) << s.strName;
    EXPECT_EQ(Cdw(t.requests[0], 10), s.uiSubmitCdw10) << s.strName;
    EXPECT_EQ(Cdw(t.requests[0], 1), s.uiSubmitNsid) << s.strName;
    EXPECT_EQ(t.requests[0].ullLength, s.ullSubmitLength) << s.strName;
    EXPECT_EQ(t.requests[0].ullTimeout, 10000000u) << s.strName;  // 10 s
    EXPECT_EQ(Cdw(t.reads[0], 10), s.uiReadCdw10) << s.strName;
    EXPECT_EQ(Cdw(t.reads[0], 1), s.uiReadNsid) << s.strName;
    EXPECT_EQ(t.reads[0].ullTimeout, 720000000u) << s.strName;  // 720 s
    EXPECT_EQ(t.reads.back().ullLength, s.ullLastReadLength) << s.strName;
    // The request header at the start of the zero-padded buffer.
    ASSERT_EQ(DataLength(t.requests[0]), s.ullSubmitLength) << s.strName;
    EXPECT_EQ(DataByte(t.requests[0], 2) | DataByte(t.requests[0], 3) << 8, s.usClass) << s.strName;
    EXPECT_EQ(DataByte(t.requests[0], 4) | DataByte(t.requests[0], 5) << 8, s.usCode) << s.strName;
    EXPECT_EQ(DataByte(t.requests[0], 8), s.uiPayload) << s.strName;
  }
}

TEST(NvmeVsExchange, AnswersAreTheDrivesBytes) {
  // A single answer, a larger one read again, and segments put together in
  // order.
  const char* scripts[] = {
      R"({"script": {"answer_size": 300}})",
      R"({"script": {"answer_size": 70000}})",
      R"({"script": {"answer_size": 10001, "segment_size": 1000}})",
  };
  for (const char* script : scripts) {
    simtest::SimHost host(VsHostJson(kDeviceClient, script));
    auto pDrive = Nvme(P1X80, 4);
    NVME_VS_CMD_REQ header = {};
    header.usCmdClass = 0x8001;
    header.usCmdCode = 0x43;
    unsigned char* pOut = nullptr;
    int nSize = 0;
    ASSERT_EQ(ProcessVSCommandNVME(pDrive.get(), &header, &pOut, &nSize, nullptr), QPX_STATUS_SUCCESS) << script;
    EXPECT_TRUE(IsPattern(pOut, static_cast<size_t>(nSize), 0x8001, 0x43)) << script;
    free(pOut);
  }
}

TEST(NvmeVsExchange, FailuresOfTheTransportAndTheCommand) {
  struct Case {
    const char* strName;
    const char* strFaults;
    int nStatus;
    size_t nCommands;
  } cases[] = {
      {"submission fails in the transport", R"({"transport_fail": [193]})", QPX_STATUS_IO_ERROR, 1},
      {"read fails in the transport", R"({"transport_fail": [194]})", QPX_STATUS_IO_ERROR, 2},
      // A completion with an error is judged, not read as an empty answer.
      {"read rejected by the drive", R"({"fail": [{"nvme_opcode": "0xC2", "sct": 0, "sc": 6}]})", -1, 2},
  };
  for (const Case& c : cases) {
    const std::string json = VsHostJson(kDeviceClient, R"({"script": {"answer_size": 10}})");
    simtest::SimHost host(json, [&](cJSON* root) {
      cJSON* drive = cJSON_GetArrayItem(cJSON_GetObjectItem(root, "drives"), 0);
      cJSON_AddItemToObject(drive, "faults", cJSON_Parse(c.strFaults));
    });
    auto pDrive = Nvme(P1X80, 4);
    NVME_VS_CMD_REQ header = {};
    header.usCmdClass = 4;
    unsigned char* pOut = nullptr;
    int nSize = 0;
    const int nStatus = ProcessVSCommandNVME(pDrive.get(), &header, &pOut, &nSize, nullptr);
    if (c.nStatus >= 0)
      EXPECT_EQ(nStatus, c.nStatus) << c.strName;
    else
      EXPECT_NE(nStatus, QPX_STATUS_SUCCESS) << c.strName;
    EXPECT_EQ(pOut, nullptr) << c.strName;
    EXPECT_EQ(host.Trace("nvme").size(), c.nCommands) << c.strName;
  }
  unsigned char* pOut = nullptr;
  int nSize = 0;
  NVME_VS_CMD_REQ header = {};
  EXPECT_EQ(ProcessVSCommandNVME(nullptr, &header, &pOut, &nSize, nullptr), QPX_STATUS_INVALID_PARAMETER);
  auto pDrive = Nvme(P1X80, 4);
  EXPECT_EQ(ProcessVSCommandNVME(pDrive.get(), nullptr, &pOut, &nSize, nullptr), QPX_STATUS_INVALID_PARAMETER);
}

TEST(NvmeVsExchange, VendorStatusMapping) {
  const std::pair<int, int> rows[] = {
      {1, 163}, {2, 167}, {3, 168}, {4, 169}, {5, 170}, {6, 171}, {7, 172}, {8, 162}, {9, 173}, {10, 174},
      {11, 175}, {12, 162}, {13, 176}, {32, 201}, {0xFFFC, 202}, {0xFFFF, 162}, {0x1234, 162},
  };
  simtest::SimHost host(VsHostJson(kDeviceClient));
  auto pDrive = Nvme(P1X80, 4);
  for (const auto& row : rows) {
    host.Edit([&](cJSON* root) {
      cJSON* drive = cJSON_GetArrayItem(cJSON_GetObjectItem(root, "drives"), 0);
      cJSON* vs = cJSON_CreateObject();
      cJSON* script = cJSON_AddObjectToObject(vs, "script");
      cJSON_AddNumberToObject(script, "status", row.first);
      cJSON_ReplaceItemInObject(drive, "vendor_specific", vs);
    });
    NVME_VS_CMD_REQ header = {};
    header.usCmdClass = 2;
    unsigned char* pOut = nullptr;
    int nSize = 0;
    EXPECT_EQ(ProcessVSCommandNVME(pDrive.get(), &header, &pOut, &nSize, nullptr), row.second) << row.first;
    EXPECT_EQ(pOut, nullptr);
  }
  // A segmented answer without its size, or without an output, is refused.
  host.Edit([](cJSON* root) {
    cJSON* drive = cJSON_GetArrayItem(cJSON_GetObjectItem(root, "drives"), 0);
    cJSON_ReplaceItemInObject(drive, "vendor_specific",
                              cJSON_Parse(R"({"script": {"answer_size": 10, "segment_size": 5}})"));
  });
  NVME_VS_CMD_REQ header = {};
  EXPECT_EQ(ProcessVSCommandNVME(pDrive.get(), &header, nullptr, nullptr, nullptr), QPX_STATUS_INVALID_PARAMETER);
}

// The response header goes in front of the first class 4 code 2Ah answer of
// a process on Y6, and of no later one.
TEST(NvmeVsExchange, VtSweepHeaderOncePerProcess) {
  simtest::SimHost host(VsHostJson(kDeviceY6, R"({"script": {"answer_size": 100}})"));
  const int nResult = clitest::RunInFreshProcess([] {
    auto pDrive = Nvme(Y6, 4);
    NVME_VS_CMD_REQ header = {};
    header.usCmdClass = 4;
    header.usCmdCode = 0x2A;
    int aSizes[2] = {};
    for (int i = 0; i < 2; ++i) {
      unsigned char* pOut = nullptr;
      if (ProcessVSCommandNVME(pDrive.get(), &header, &pOut, &aSizes[i], nullptr) != 0) return 1;
      const bool bHeader = i == 0;
      // Header: class 4 at 2, code 2Ah at 4, status 0 at 6, size 100 at 8.
      if (bHeader && (pOut[2] != 4 || pOut[4] != 0x2A || pOut[6] != 0 || pOut[8] != 100)) return 2;
      if (!IsPattern(pOut + (bHeader ? 12 : 0), 100, 4, 0x2A)) return 3;
      free(pOut);
    }
    return aSizes[0] == 112 && aSizes[1] == 100 ? 0 : 4;
  });
  EXPECT_EQ(nResult, 0);
  // The first read of 4/2Ah on Y6 asks for 4,084 bytes: CDW10 (4,096) / 4.
  const VS_TRACE t = VsTrace(host);
  ASSERT_EQ(t.reads.size(), 2u);
  EXPECT_EQ(Cdw(t.reads[0], 10), 1024u);
}

// The version-3 variant fetches each piece with a new submission whose
// payload header carries the bytes collected so far (the drive refuses a
// wrong offset with status 6).
TEST(NvmeVsExchange, Version3PiecesBySubmission) {
  simtest::SimHost host(VsHostJson(kDeviceTirnel, R"({"script": {"answer_size": 150000}})"));
  auto pDrive = Nvme(P4L60PRO, 4);
  std::string request(12 + sizeof(VS_INPUT_PAYLOAD_HDR_VER_03), '\0');
  NVME_VS_CMD_REQ* pHeader = reinterpret_cast<NVME_VS_CMD_REQ*>(&request[0]);
  pHeader->usCmdClass = 1;
  pHeader->usCmdCode = 0x20;
  pHeader->uiPayloadSize = sizeof(VS_INPUT_PAYLOAD_HDR_VER_03);
  PVS_INPUT_PAYLOAD_HDR_VER_03 pV3 = reinterpret_cast<PVS_INPUT_PAYLOAD_HDR_VER_03>(&request[12]);
  pV3->uiPayloadHdrVersion = 3;
  pV3->uiPayloadHdrLength = 32;
  unsigned char* pOut = nullptr;
  int nSize = 0;
  ASSERT_EQ(ProcessTirnelType3HdrVSCommandNVME(pDrive.get(), pHeader, pV3, &pOut, &nSize), QPX_STATUS_SUCCESS);
  EXPECT_EQ(nSize, 150000);
  EXPECT_TRUE(IsPattern(pOut, 150000, 1, 0x20));
  EXPECT_EQ(pOut[nSize], 0);
  free(pOut);
  const VS_TRACE t = VsTrace(host);
  ASSERT_EQ(t.requests.size(), 3u);
  const uint32_t aOffsets[] = {0, 65524, 131048};
  for (size_t i = 0; i < 3; ++i) {
    const unsigned nOffset = DataByte(t.requests[i], 32) | DataByte(t.requests[i], 33) << 8 |
                             DataByte(t.requests[i], 34) << 16;
    EXPECT_EQ(nOffset, aOffsets[i]) << i;
  }
}

// The serial variant only reads: 4,084-byte reads, the last vendor status
// stored.
TEST(NvmeVsExchange, SerialLineCollectsOnly) {
  simtest::SimHost host(VsHostJson(kDeviceClient, R"({"script": {"answer_size": 5000, "segment_size": 4000}})"));
  auto pDrive = Nvme(P1X80, 4);
  NVME_VS_CMD_REQ header = {};
  header.usCmdClass = 2;
  ASSERT_EQ(SubmitVSCommandNVME(pDrive.get(), &header), QPX_STATUS_SUCCESS);
  uint16_t usStatus = 0xABCD;
  unsigned char* pOut = nullptr;
  int nSize = 0;
  // 4,000-byte segments do not fit a 4,084-byte read twice: one segment, then
  // the final 1,000 bytes.
  EXPECT_EQ(ProcessVSResponseOverUart(pDrive.get(), &usStatus, &pOut, &nSize), QPX_STATUS_SUCCESS);
  EXPECT_EQ(usStatus, 0);
  EXPECT_EQ(nSize, 5000);
  free(pOut);
  const VS_TRACE t = VsTrace(host);
  EXPECT_EQ(t.requests.size(), 1u);
  ASSERT_EQ(t.reads.size(), 2u);
  EXPECT_EQ(t.reads[0].ullLength, 4096u);
  usStatus = 1;
  EXPECT_EQ(ProcessVSResponseOverUart(nullptr, &usStatus, &pOut, &nSize), QPX_STATUS_INVALID_PARAMETER);
  EXPECT_EQ(usStatus, 0);
}

}  // namespace
