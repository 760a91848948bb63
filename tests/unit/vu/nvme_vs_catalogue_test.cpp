// The vendor-specific catalogue against the simulated drive: the request
// each operation sends (class, code, data format, reserved word, payload
// bytes, written here from the command's definition), the model rules, the
// drive's side of the reached operations (marker, panic, dump), retries,
// files and the SPI NOR chunks.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "base/status.h"
#include "cmdset/nvme_log_page.h"
#include "config/qpx_config.h"
#include "unit/cli/fresh_process.h"
#include "vs_test_host.h"
#include "vu/nvme_vs_catalogue.h"
#include "vu/nvme_vs_operation.h"

using namespace vu_test;

namespace {

// Reduces an operation to a call that needs nothing but the drive record, so that one table can
// hold operations of different signatures. Functions that already have this shape, such as
// ClearPanicDumpNVME, convert directly; the others go through Get, GetWith or a lambda that fixes
// their extra arguments.
typedef std::function<int(PDRIVE_INFO)> VS_CALL;

// A getter whose answer is dropped.
VS_CALL Get(int (*pfn)(PDRIVE_INFO, unsigned char**, int*)) {
  // The function pointer is captured by value, so the returned call stays usable after Get has
  // returned. Starting p at null lets free run whatever the status, because freeing null does
  // nothing.
  return [pfn](PDRIVE_INFO d) {
    unsigned char* p = nullptr;
    int n = 0;
    const int s = pfn(d, &p, &n);
    free(p);
    return s;
  };
}

// For getters with more parameters than the drive and the two outputs: the row's lambda binds the
// extra values and leaves this three-argument shape. The answer is freed here, so rows judge the
// status and the request sent, not the data returned.
template <typename F>
VS_CALL GetWith(F fn) {
  return [fn](PDRIVE_INFO d) {
    unsigned char* p = nullptr;
    int n = 0;
    const int s = fn(d, &p, &n);
    free(p);
    return s;
  };
}

// Hex text of the request's bytes 12 onwards (the payload).
std::string PayloadHex(const sim::TRACE_RECORD& r, size_t nPayload) {
  // Two hexadecimal digits stand for one byte, so 24 characters skip the 12-byte request header.
  // The length must come from the case, because the buffer sent can be padded with zeros past the
  // payload.
  return simtest::TraceText(r, "data").substr(24, nPayload * 2);
}

// One operation and the request it must produce. The expected payload length is not a field of its
// own: it is half the length of strPayload, so an empty string also demands a length of zero in
// the header.
struct Case {
  const char* strName;
  DRIVE_MODEL eModel;
  const char* strDevice;
  VS_CALL call;
  uint16_t usClass, usCode;
  uint8_t ucDataFormat;
  uint16_t usReserved;
  const char* strPayload;  // hexadecimal, little-endian fields
};

std::string Key() {
  char s[9];
  const uint32_t k = qpxconfig::kNvmeVsMarkerKey;
  // Low byte first, the order in which the key lies in the payload: a key of 01020304h would print
  // as 04030201. The eight digits and the terminator fill s exactly.
  snprintf(s, sizeof s, "%02x%02x%02x%02x", k & 0xFF, (k >> 8) & 0xFF, (k >> 16) & 0xFF, k >> 24);
  return s;
}

std::string Zeros(size_t n) { return std::string(n * 2, '0'); }

TEST(NvmeVsCatalogue, RequestsSent) {
  const std::string markerText = "Marker";  // 4d61726b6572
  // Eight leading bytes and a 248-byte text field make a 256-byte payload; the six letters of the
  // marker leave 242 zeros. These strings are named variables because the table keeps bare
  // pointers to their text, which must live until the loop ends.
  const std::string clientMarker = "00000000c1010000" + std::string("4d61726b6572") + Zeros(248 - 6);
  const std::string tirnelMarker = Key() + "e4000000";
  const std::string twelveZeros = Zeros(12);
  // The trims row shows how a window is cut: a window carries 15 entries of four bytes, so window
  // 6 starts at entry 6 x 15 = 90. The table ends at entry 96, which leaves seven entries (28
  // bytes) and 32 bytes of zeros to fill the 60. The count field says 7, not 15.
  const Case cases[] = {
      {"firmware version through the protocol, P4L60PRO", P4L60PRO, kDeviceTirnel, Get(GetFirmwareVersionNVME), 3,
       0x18, 0, 0, ""},
      {"marker C1h on P1X80: text from byte 8, no key", P1X80, kDeviceClient,
       [&](PDRIVE_INFO d) { return SetEventLogMarkerNVME(d, NVME_VS_EVENT_LOG, markerText.c_str()); }, 2, 5, 0, 0,
       clientMarker.c_str()},
      {"marker E4h on P4L60MAX: key and page only", P4L60MAX, kDeviceTirnel,
       [&](PDRIVE_INFO d) { return SetEventLogMarkerNVME(d, NVME_VS_TIRNEL_CRITICAL_LOG, markerText.c_str()); }, 2, 5,
       2, 0, tirnelMarker.c_str()},
      {"clear panic on P4L60PRO", P4L60PRO, kDeviceTirnel, ClearPanicDumpNVME, 0x8000, 0x1E, 0, 0, "0000"},
      {"cause panic", P1X80, kDeviceClient, VUCausePanicDump, 2, 0x21, 1, 0, "0000000000000000"},
      {"save FA dump", P1X80, kDeviceClient, VUSaveDumpFA, 0x8004, 0x0D, 0, 0, ""},
      {"clear event log on P9H60PRO", P9H60PRO, kDeviceTirnel, ClearEventLogNVME, 2, 4, 0, 0x0100, "e3000000"},
      {"clear event log on P1Z40", P1Z40, kDeviceClient, ClearEventLogNVME, 2, 4, 0, 0, twelveZeros.c_str()},
      {"Tirnel NAND trims, window 6: the last seven", P4L60PRO, kDeviceTirnel,
       GetWith([](PDRIVE_INFO d, unsigned char** p, int* n) { return VUGetTirnelNANDTrimsNVME(d, 1, 2, 3, p, n, 6); }),
       4, 0x19, 0, 0,
       // CH 1, CE 2, LUN 3, count 7; entries 90-96 of the table: 57Ah-580h as low, high.
       "010002000300""0700""7a000500""7b000500""7c000500""7d000500""7e000500""7f000500""80000500"
       "0000000000000000000000000000000000000000000000000000000000000000"},
      {"low-level format on a Tirnel drive: data format 1", P4L75PRO, kDeviceTirnel,
       [](PDRIVE_INFO d) { return LowLevelFormatNVME(d, 0x0102030405060708ull); }, 2, 1, 1, 0, "0807060504030201"},
      {"block erase count", P1X80, kDeviceClient,
       GetWith([](PDRIVE_INFO d, unsigned char** p, int* n) { return GetNandBlockEraseCountNVME(d, 1, 2, 3, 9, p, n); }),
       4, 0x10, 0, 0, "010002000300000009000100"},
      {"VT sweep on a Tirnel drive", P4L60PRO, kDeviceTirnel,
       GetWith([](PDRIVE_INFO d, unsigned char** p, int* n) { return VUGetVTSweepNVME(d, 1, 2, 3, 5, p, n); }), 4,
       0x2A, 0, 0, "0100020003008000400020030300ffff"},
      {"raw drive configuration", P1X80, kDeviceClient, Get(GetRawDriveConfigDataNVME), 0x8001, 0x43, 0, 0,
       "010000000000000000040000"},
      {"drive configuration without payload on P3H10", P3H10, kDeviceClient, Get(GetDriveConfigDataNVME), 2, 6, 0, 0,
       ""},
      {"VU data with a chip address", P1X80, kDeviceClient,
       GetWith([](PDRIVE_INFO d, unsigned char** p, int* n) { return ReadNvmeVUData(d, p, n, 4, 0x2E, 7, 8, 9); }), 4,
       0x2E, 0, 0, "07080900"},
      {"UART buffer on P1X90 takes class 6 code 14h", P1X90, kDeviceClient, Get(VUGetUARTBuffer), 6, 0x14, 0, 0, ""},
  };
  for (const Case& c : cases) {
    // A new host for each case starts with an empty trace, so the single request expected below
    // can come from no other row.
    simtest::SimHost host(VsHostJson(c.strDevice));
    auto pDrive = Nvme(c.eModel, 4);
    EXPECT_EQ(c.call(pDrive.get()), QPX_STATUS_SUCCESS) << c.strName;
    const VS_TRACE t = VsTrace(host);
    // Fatal, unlike the checks around it, because the next line takes element 0.
    ASSERT_EQ(t.requests.size(), 1u) << c.strName;
    const sim::TRACE_RECORD& r = t.requests[0];
    const size_t nPayload = strlen(c.strPayload) / 2;
    EXPECT_EQ(DataByte(r, 0), 0u) << c.strName;
    EXPECT_EQ(DataByte(r, 1), c.ucDataFormat) << c.strName;
    // The header fields are little-endian and the shift binds tighter than the OR: class 8004h
    // lies as 04h at byte 2 and 80h at byte 3, and 04h | 80h << 8 gives it back.
    EXPECT_EQ(DataByte(r, 2) | DataByte(r, 3) << 8, c.usClass) << c.strName;
    EXPECT_EQ(DataByte(r, 4) | DataByte(r, 5) << 8, c.usCode) << c.strName;
    EXPECT_EQ(DataByte(r, 6) | DataByte(r, 7) << 8, c.usReserved) << c.strName;
    // Two bytes of the length field are enough for these payloads; the longest, the 256-byte
    // client marker, reads as 00h, 01h.
    EXPECT_EQ(DataByte(r, 8) | DataByte(r, 9) << 8, nPayload) << c.strName;
    EXPECT_EQ(PayloadHex(r, nPayload), c.strPayload) << c.strName;
    // Tirnel group: NSID 0; others NSID 1.
    EXPECT_EQ(Cdw(r, 1), std::string(c.strDevice) == kDeviceTirnel ? 0u : 1u) << c.strName;
  }
}

// The operation table is indexed by its ids.
TEST(NvmeVsCatalogue, OperationTableInOrder) {
  // A row missing from the table or out of place shows as the first index at which eId stops
  // matching. Code that looks an operation up by its id would from there on get the wrong class
  // and code.
  for (int i = 0; i < VS_OP_COUNT; ++i) {
    EXPECT_EQ(gaVSOperations[i].eId, i) << gaVSOperations[i].strName;
    ASSERT_NE(gaVSOperations[i].strName, nullptr) << i;
  }
}

TEST(NvmeVsCatalogue, ModelRulesSendNothing) {
  // A call that the model or the arguments rule out, with the status it must give before anything
  // is sent. The SPI NOR row is one page too long: 8,192 pages of 256 bytes are exactly 2 MiB, so
  // 8,193 are refused. The last row passes a null drive and still succeeds, so a count of zero
  // must be answered without needing a drive.
  struct Rule {
    const char* strName;
    DRIVE_MODEL eModel;
    VS_CALL call;
    int nStatus;
    const char* strLog;  // "" when silent
  } rules[] = {
      {"clear panic on P1W50", P1W50, ClearPanicDumpNVME, QPX_STATUS_COMMAND_NOT_SUPPORTED, ""},
      {"clear panic on P4J30MAX", P4J30MAX, ClearPanicDumpNVME, QPX_STATUS_COMMAND_NOT_SUPPORTED, ""},
      {"F-config write on P1W50", P1W50,
       [](PDRIVE_INFO d) {
         const unsigned char b[4] = {1, 2, 3, 4};
         return VUWriteFConfigData(d, b, 4);
       },
       QPX_STATUS_COMMAND_NOT_SUPPORTED, "VUWriteFConfigData not supported for the drive vmhba4"},
      {"M-config write of no bytes", P1Z60, [](PDRIVE_INFO d) { return VUWriteMConfigData(d, nullptr, 0); },
       QPX_STATUS_INVALID_PARAMETER, ""},
      {"workload log on P4L75PRO", P4L75PRO, TriggerMirovelleWorkloadLogRecord, QPX_STATUS_COMMAND_NOT_SUPPORTED,
       "Command not supported for the drive"},
      {"disable UART on Y6", Y6, VUDisableUART, QPX_STATUS_COMMAND_NOT_SUPPORTED, ""},
      {"getter without outputs", P1X80, [](PDRIVE_INFO d) { return VUGetMIDNVME(d, nullptr, nullptr); },
       QPX_STATUS_INVALID_PARAMETER, ""},
      {"SPI NOR beyond 2 MiB", P1X80,
       GetWith([](PDRIVE_INFO d, unsigned char** p, int* n) { return VUReadSPINOR(d, p, n, 0, 8193); }),
       QPX_STATUS_INVALID_PARAMETER, ""},
      {"trims past the table", P1X80,
       GetWith([](PDRIVE_INFO d, unsigned char** p, int* n) { return VUGetUlmarvRLCNandTrimsNVME(d, 0, 0, 0, p, n, 4); }),
       QPX_STATUS_INVALID_PARAMETER, ""},
      {"erase of no sectors, no drive", P1X80, [](PDRIVE_INFO) { return VUEraseNORSectorNVME(nullptr, 10, 0); },
       QPX_STATUS_SUCCESS, ""},
  };
  // One host serves all the rows, since the model that the rules look at comes from the drive
  // record built in the loop and not from the simulated device.
  simtest::SimHost host(VsHostJson(kDeviceClient));
  for (const Rule& r : rules) {
    // Must come before the call: a command or log line left by an earlier row would otherwise fail
    // the empty-trace check or satisfy the text search.
    ClearTraceAndLog(host);
    auto pDrive = Nvme(r.eModel, 4);
    EXPECT_EQ(r.call(pDrive.get()), r.nStatus) << r.strName;
    EXPECT_TRUE(host.Trace("nvme").empty()) << r.strName;
    // Rows with an empty text skip the search, so their log content is not compared.
    if (*r.strLog) {
      EXPECT_NE(LogText(host).find(r.strLog), std::string::npos) << r.strName << "\n" << LogText(host);
    }
  }
}

TEST(NvmeVsCatalogue, FirmwareVersionOfY3IsTheAdminRead) {
  simtest::SimHost host(VsHostJson(kDeviceY3, "{}", "Y3FW0107"));
  auto pDrive = Nvme(Y3, 4);
  unsigned char* pOut = nullptr;
  int nSize = 0;
  ASSERT_EQ(GetFirmwareVersionNVME(pDrive.get(), &pOut, &nSize), QPX_STATUS_SUCCESS);
  // The size counts the eight characters without a terminator, while the string comparison below
  // relies on a zero byte following them in the buffer.
  EXPECT_EQ(nSize, 8);
  EXPECT_STREQ(reinterpret_cast<char*>(pOut), "Y3FW0107");
  free(pOut);
  const auto trace = host.Trace("nvme");
  ASSERT_EQ(trace.size(), 1u);
  EXPECT_EQ(trace[0].nOpcode, 0xD2);
  // 100h is a count of dwords: 256 x 4 gives the 1,024 bytes expected as the transfer length.
  EXPECT_EQ(Cdw(trace[0], 10), 0x100u);
  EXPECT_EQ(Cdw(trace[0], 12), 0x7Cu);
  EXPECT_EQ(trace[0].ullLength, 1024u);
  // The trace holds microseconds, so this is 10 seconds.
  EXPECT_EQ(trace[0].ullTimeout, 10000000u);
}

TEST(NvmeVsCatalogue, MarkersReachTheNamedLog) {
  simtest::SimHost host(VsHostJson(kDeviceTirnel));
  auto pDrive = Nvme(P4L60PRO, 4);
  // Longer than the 248-byte text field of the payload, to force the cut.
  const std::string longText(300, 'x');
  EXPECT_EQ(SetEventLogMarkerNVME(pDrive.get(), NVME_VS_TIRNEL_EVENT_LOG, longText.c_str()), QPX_STATUS_SUCCESS);
  sim::ResetHost();
  sim::DRIVE_REF ref;
  ASSERT_TRUE(sim::FindDriveById("vs", &ref));
  // The simulated drive keeps received markers in its JSON entry under the log page they name, so
  // finding the text under 0xE3 also proves that the page number arrived intact.
  const cJSON* list = sim::JsonItem(sim::JsonItem(sim::JsonItem(ref.pEntry, "vendor_specific"), "markers"), "0xE3");
  // One entry means the long text was cut, not spread over several markers, and it makes index 0
  // valid below.
  ASSERT_EQ(cJSON_GetArraySize(list), 1);
  // At most 247 characters, then the terminating zero.
  EXPECT_EQ(std::string(cJSON_GetArrayItem(list, 0)->valuestring), std::string(247, 'x'));
}

TEST(NvmeVsCatalogue, TirnelMarkerRetriesOnce) {
  // The script makes the drive answer class 2 code 5, the marker command, with vendor status 6.
  // The exchange turns that into 171, which is the 0xAB in the log lines below.
  simtest::SimHost host(VsHostJson(kDeviceTirnel, R"({"script": {"class": 2, "code": 5, "status": 6}})"));
  auto pDrive = Nvme(P4L60PRO, 4);
  ClearTraceAndLog(host);
  EXPECT_EQ(SetEventLogMarkerNVME(pDrive.get(), NVME_VS_TIRNEL_EVENT_LOG, "m"), 171);
  // The first attempt and one retry; the retry fails as well, so its status is the one returned.
  EXPECT_EQ(VsTrace(host).requests.size(), 2u);
  const std::string log = LogText(host);
  // The count in the message starts at 1 and is written after each failed attempt, including the
  // last, hence two lines for two submissions.
  EXPECT_NE(log.find("SetEventLogMarker for LogPage 0xE3 failed with Status 0xAB, Current RetryCount : 1\n"),
            std::string::npos) << log;
  EXPECT_NE(log.find("SetEventLogMarker for LogPage 0xE3 failed with Status 0xAB, Current RetryCount : 2\n"),
            std::string::npos) << log;
  // A marker without the drive's key is refused by the drive.
  simtest::SimHost other(VsHostJson(kDeviceTirnel));
  auto pClientRecord = Nvme(P1X80, 4);  // the record says client: no key is sent
  EXPECT_EQ(SetEventLogMarkerNVME(pClientRecord.get(), NVME_VS_TIRNEL_EVENT_LOG, "m"), 171);
}

// Cause panic fills the data areas of the controller-initiated telemetry
// log, clear panic empties them.
TEST(NvmeVsCatalogue, PanicDumpShowsInTelemetryLog) {
  simtest::SimHost host(VsHostJson(kDeviceTirnel));
  auto pDrive = Nvme(P4L60PRO, 4);
  // Reads the 512-byte header of log page 8 and ORs the last-block numbers of its three data
  // areas, each a little-endian 16-bit field at bytes 8, 10 and 12. The result is zero exactly
  // when all three areas are empty; otherwise it is a mere sign of content, not a block count.
  auto lastBlocks = [&]() {
    unsigned char header[512] = {};
    EXPECT_EQ(NVMEGetLogPage(pDrive.get(), 8, header, sizeof header, 0, 0), QPX_STATUS_SUCCESS);
    return header[8] | header[9] << 8 | header[10] | header[11] << 8 | header[12] | header[13] << 8;
  };
  // The log must start empty, or the non-zero result after the panic would prove nothing.
  EXPECT_EQ(lastBlocks(), 0);
  ASSERT_EQ(VUCausePanicDump(pDrive.get()), QPX_STATUS_SUCCESS);
  EXPECT_NE(lastBlocks(), 0);
  ASSERT_EQ(ClearPanicDumpNVME(pDrive.get()), QPX_STATUS_SUCCESS);
  EXPECT_EQ(lastBlocks(), 0);
  ASSERT_EQ(VUSaveDumpFA(pDrive.get()), QPX_STATUS_SUCCESS);
  sim::ResetHost();
  sim::DRIVE_REF ref;
  ASSERT_TRUE(sim::FindDriveById("vs", &ref));
  // The drive counts FA dumps apart from the panic data, so one call must leave the counter at 1.
  EXPECT_EQ(sim::JsonU64(sim::JsonItem(ref.pEntry, "vendor_specific"), "fa_dumps"), 1u);
}

TEST(NvmeVsCatalogue, NorSectorsAndSpiNorChunks) {
  {
    simtest::SimHost host(VsHostJson(kDeviceClient));
    auto pDrive = Nvme(P1X80, 4);
    EXPECT_EQ(VUEraseNORSectorNVME(pDrive.get(), 10, 3), QPX_STATUS_SUCCESS);
    const VS_TRACE t = VsTrace(host);
    ASSERT_EQ(t.requests.size(), 3u);
    // One command goes out per sector, with the sector number in the first payload byte: 10, 11
    // and 12, in ascending order.
    for (unsigned i = 0; i < 3; ++i) EXPECT_EQ(DataByte(t.requests[i], 12), 10 + i);
  }
  {
    // This script names no class or code, and so it hits the erase command as well. Status 6 again
    // comes back as 171.
    simtest::SimHost host(VsHostJson(kDeviceClient, R"({"script": {"status": 6}})"));
    auto pDrive = Nvme(P1X80, 4);
    EXPECT_EQ(VUEraseNORSectorNVME(pDrive.get(), 10, 3), 171);
    EXPECT_EQ(VsTrace(host).requests.size(), 1u);  // the first failure ends it
  }
  {
    // Each chunk answers a 40-byte header and 32 KiB: 300 pages keep 76,800.
    simtest::SimHost host(VsHostJson(kDeviceClient, R"({"script": {"answer_size": 32808}})"));
    auto pDrive = Nvme(P1X80, 4);
    unsigned char* pOut = nullptr;
    int nSize = 0;
    ASSERT_EQ(VUReadSPINOR(pDrive.get(), &pOut, &nSize, 300, 300), QPX_STATUS_SUCCESS);
    // The 300 pages split into 128, 128 and 44. The last answer also brings 32 KiB, of which just
    // 44 x 256 = 11,264 bytes are kept; without that cut the size would be 98,304.
    EXPECT_EQ(nSize, 300 * 256);
    EXPECT_TRUE(IsPattern(pOut, 1000, 2, 0x1E, 40));  // the bytes after the first answer's header
    free(pOut);
    const VS_TRACE t = VsTrace(host);
    ASSERT_EQ(t.requests.size(), 3u);
    // Sector (page * 256 / 64 KiB), offset in it, bytes: pages 300, 428, 556.
    const unsigned aPages[] = {300, 428, 556}, aCounts[] = {128, 128, 44};
    for (size_t i = 0; i < 3; ++i) {
      const sim::TRACE_RECORD& r = t.requests[i];
      // Page 300 starts at byte 76,800, which is sector 1, offset 11,264; page 428 gives sector 1,
      // offset 44,032; page 556 gives sector 2, offset 11,264. The second chunk runs over the end
      // of its sector, so chunks are counted from the start page and not aligned to 64 KiB.
      const unsigned nByte = aPages[i] * 256;
      // The payload starts at byte 12 of the request, so bytes 12, 16 and 20 are its offsets 0, 4
      // and 8.
      EXPECT_EQ(DataByte(r, 12), nByte / 65536) << i;
      EXPECT_EQ(DataByte(r, 16) | DataByte(r, 17) << 8, nByte % 65536) << i;
      EXPECT_EQ(DataByte(r, 20) | DataByte(r, 21) << 8 | DataByte(r, 22) << 16, aCounts[i] * 256) << i;
    }
  }
  {
    // An answer shorter than its header is no data.
    simtest::SimHost host(VsHostJson(kDeviceClient, R"({"script": {"answer_size": 39}})"));
    auto pDrive = Nvme(P1X80, 4);
    unsigned char* pOut = nullptr;
    int nSize = 0;
    // One byte less than the 40-byte header. The call must fail here rather than subtract 40 from
    // 39, and it leaves no buffer to free.
    EXPECT_EQ(VUReadSPINOR(pDrive.get(), &pOut, &nSize, 0, 1), 202);
    EXPECT_EQ(pOut, nullptr);
  }
}

TEST(NvmeVsCatalogue, UnifiedEventLogAppendsToTheFile) {
  simtest::SimHost host(VsHostJson(kDeviceClient, R"({"script": {"answer_size": 50}})"));
  auto pDrive = Nvme(P1X80, 4);
  const std::string file = host.Folder() + "/unel.bin";
  ASSERT_EQ(GetUNELNVME(pDrive.get(), file.c_str()), QPX_STATUS_SUCCESS);
  ASSERT_EQ(GetUNELNVME(pDrive.get(), file.c_str()), QPX_STATUS_SUCCESS);
  std::ifstream in(file, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  const std::string bytes = ss.str();
  // Two answers of 50 bytes. The check is fatal because the comparison below reads from byte 50
  // on.
  ASSERT_EQ(bytes.size(), 100u);
  // The pattern starts afresh at byte 50, which shows that the second call added its whole answer
  // behind the first instead of overwriting it.
  EXPECT_TRUE(IsPattern(reinterpret_cast<const unsigned char*>(bytes.data()) + 50, 50, 4, 0x3B));
  // The folder does not exist and is not created for the caller, so opening the file fails.
  EXPECT_EQ(GetUNELNVME(pDrive.get(), (host.Folder() + "/missing/unel.bin").c_str()),
            QPX_STATUS_INSUFFICIENT_RESOURCES);
}

// On P1W50 the last piece of a segmented unified event log counts 12 more
// bytes, which are zeros.
TEST(NvmeVsCatalogue, P1W50UnifiedEventLogPadIsZeros) {
  simtest::SimHost host(VsHostJson(kDeviceP1W50, R"({"script": {"answer_size": 1500, "segment_size": 1000}})"));
  // The child hands back just an integer, so each check has its own number: 1 for the call, 2 for
  // size or data, 3 for a byte that is not zero.
  const int nResult = clitest::RunInFreshProcess([] {
    auto pDrive = Nvme(P1W50, 4);
    unsigned char* pOut = nullptr;
    int nSize = 0;
    if (VUGetUnifiedEventLog(pDrive.get(), &pOut, &nSize, nullptr) != 0) return 1;
    if (nSize != 1512 || !IsPattern(pOut, 1500, 4, 0x3B)) return 2;
    // Index 1512 is included on purpose: it lies one past the reported size and holds the zero
    // byte that follows an answer.
    for (int i = 1500; i <= 1512; ++i)
      if (pOut[i] != 0) return 3;
    free(pOut);
    return 0;
  });
  EXPECT_EQ(nResult, 0);
}

}  // namespace
