// The NVMe drive part of a debug-data package against simulated drives:
// drive-info.txt, the streamed partner and Drevik logs, the vendor log
// tables, the FAh dumps and the generic logs.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "base/log.h"
#include "debugdata/debug_data_files.h"
#include "debugdata/nvme_debug_data.h"
#include "debugdata/nvme_partner_logs.h"
#include "debugdata/nvme_standard_logs.h"
#include "debugdata/nvme_vendor_dumps.h"
#include "drive/drive_enumeration.h"
#include "sim_fixture.h"
#include "unit/base/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// Collects debug data from drives that SimHost simulates from a JSON description, then checks the
// files written, the result and the NVMe commands sent. Usually a test creates the host, lets
// Record fill a drive record through the normal query, and overwrites eModel, since the model
// decides which logs are read. WithLogs swaps in the logs a test needs, and Folder gives the
// output a place below the host's folder. ClearTrace goes after Record, so that LogReads and Trace
// see just the commands of the call under test.
std::set<std::string> Files(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& e : fs::recursive_directory_iterator(dir)) names.insert(fs::relative(e.path(), dir).string());
  return names;
}

std::unique_ptr<DRIVE_INFO> Record(const char* strAdapter) {
  std::unique_ptr<DRIVE_INFO> pDrive(new DRIVE_INFO);
  // new without parentheses may leave plain fields unset, so the record is cleared before the
  // adapter name goes in; the query below finds the drive by that name.
  memset(pDrive.get(), 0, sizeof(DRIVE_INFO));
  snprintf(pDrive->strDriveId, sizeof pDrive->strDriveId, "%s", strAdapter);
  // A function that returns a value cannot use ASSERT, so a failed query is reported and the test
  // goes on with the record as it stands.
  EXPECT_EQ(QPXGetDriveInfo(pDrive.get()), QPX_STATUS_SUCCESS);
  return pDrive;
}

// Dword n of a traced NVMe submission entry (hex text, byte by byte).
uint32_t Dword(const sim::TRACE_RECORD& r, int n) {
  uint32_t v = 0;
  // Dwords are little-endian, so the loop goes from the highest byte down. For dword 10 it starts
  // at byte 43, whose two hex digits are at text position 86.
  for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<uint32_t>(std::stoul(r.strBytes.substr((n * 4 + i) * 2, 2), nullptr, 16));
  return v;
}

// Get Log Page commands per log id.
std::map<int, int> LogReads(const simtest::SimHost& host) {
  // The log id is the low byte of CDW10; the mask removes the other fields of that dword. A log
  // that was not read has no entry in the map.
  std::map<int, int> reads;
  for (const sim::TRACE_RECORD& r : host.Trace("nvme"))
    if (r.nOpcode == 0x02) ++reads[Dword(r, 10) & 0xFF];
  return reads;
}

// Piece k of a simulated streamed log, written from the simulator's rule.
std::string StreamPiece(int nLog, uint32_t k) {
  // Bytes 0-3 hold the piece number, little-endian and counted from 1; byte i after them is the
  // low byte of log id + k + i. For log F7h, piece 1, byte 4 is FCh.
  std::string piece(4096, '\0');
  for (int i = 0; i < 4; ++i) piece[i] = static_cast<char>(k >> (8 * i));
  for (size_t i = 4; i < piece.size(); ++i) piece[i] = static_cast<char>(nLog + k + i);
  return piece;
}
// The end mark has DEADBEEFh, little-endian, in the place where a data piece has its number.
const std::string kEndPiece = std::string("\xEF\xBE\xAD\xDE", 4) + std::string(4092, '\0');

// Adds {"0x<id>": member} to the nvme_logs of drive nvme1 (vmhba2).
std::function<void(cJSON*)> WithLogs(const std::map<std::string, std::string>& logs) {
  // The map is captured by value because callers pass a temporary, which is gone by the time the
  // host runs this function.
  return [logs](cJSON* root) {
    cJSON* drive = cJSON_GetArrayItem(cJSON_GetObjectItemCaseSensitive(root, "drives"), 5);
    // Drops the drive's own logs first, so a log that is not in the map is one the drive does not
    // have.
    cJSON_DeleteItemFromObject(drive, "nvme_logs");
    cJSON* items = cJSON_AddObjectToObject(drive, "nvme_logs");
    // The parsed item passes to the tree, which frees it together with the root.
    for (const auto& l : logs) cJSON_AddItemToObject(items, l.first.c_str(), cJSON_Parse(l.second.c_str()));
  };
}

class Folder {
 public:
  explicit Folder(const simtest::SimHost& host, const char* name = "out") : m_path(host.Folder() + "/" + name) {
    // An existing folder is accepted, so a second Folder with the same name opens the output of an
    // earlier one.
    fs::create_directories(m_path);
  }
  const char* c_str() const { return m_path.c_str(); }
  fs::path operator/(const char* name) const { return fs::path(m_path) / name; }
  const std::string& str() const { return m_path; }

 private:
  std::string m_path;
};

TEST(DumpDriveInfoNVME, WritesIdentityStatusAndValidNamespaces) {
  simtest::SimHost host;
  Folder out(host);
  std::unique_ptr<DRIVE_INFO> pDrive(new DRIVE_INFO);
  memset(pDrive.get(), 0, sizeof(DRIVE_INFO));
  strcpy(pDrive->strDriveId, "vmhba7");
  strcpy(pDrive->strModelNumber, "QVFDNF41T9TNL-01");
  strcpy(pDrive->strSerialNumber, "SN1");
  strcpy(pDrive->strFirmwareRev, "FW1");
  pDrive->eDriveType = NVME;
  // The drive part prints this as 1000.00GB, in decimal gigabytes without the fraction; the
  // namespace part prints the full byte count.
  pDrive->ullTotalCapacity = 1000204886016ull;
  pDrive->eDriveStatus = DRIVE_STATUS_REACHED_MULTIPLE_WARNING_STATE;
  NVME_DRIVE_INFO& nvme = pDrive->NVMEDriveInfo;
  // Both bits must show up as lines of their own below the drive status, in bit order.
  nvme.sSmart.ucCriticalWarningRaw = 0x09;  // bits 0 and 3
  nvme.eWriteCacheStatus = WC_ENABLED;
  nvme.ucNumNamespaces = 2;
  nvme.ullUnAllocatedSpace = 5;
  nvme.ullLargestMediaFragment = 6;
  nvme.aNamespaces[0] = NVME_NAMESPACE{};
  // The entry is skipped in the listing, yet the namespace count still prints 2, because that
  // comes from ucNumNamespaces.
  nvme.aNamespaces[0].ucNamespaceID = 1;  // not valid: left out
  nvme.aNamespaces[0].usLBADataSize = 512;
  nvme.aNamespaces[1].ucNamespaceID = 2;
  nvme.aNamespaces[1].bisValid = true;
  nvme.aNamespaces[1].usLBADataSize = 512;
  nvme.aNamespaces[1].usMetaDataSize = 8;
  nvme.aNamespaces[1].ullEUI = 0xE83A970000977001ull;
  // The sizes are in blocks and print as bytes of LBA data: 1000 x 512 = 512000. The 8 metadata
  // bytes per block are not counted.
  nvme.aNamespaces[1].ullTotalSize = 1000;
  nvme.aNamespaces[1].ullMaxCapacity = 2000;
  nvme.aNamespaces[1].ullAllocatedSize = 3000;
  strcpy(nvme.aNamespaces[1].strOSDevice, "eui.e83a970000977001");
  nvme.aNamespaces[1].lba_formats[0] = NVME_NS_LBA_FORMAT{};
  ASSERT_EQ(DumpDriveInfoNVME(out.c_str(), pDrive.get()), QPX_STATUS_SUCCESS);
  // The width of a label with its colon and space, so further status lines line up under the first
  // value.
  const std::string blanks(23, ' ');
  EXPECT_EQ(ReadTextFile(out / "drive-info.txt"),
            "********************\nDrive Info\n********************\n"
            "Device Name          : vmhba7\n"
            "Model No             : QVFDNF41T9TNL-01\n"
            "Serial No            : SN1                 \n"
            "FW-Rev               : FW1                 \n"
            "Total Size           : 1000.00GB\n"
            "Drive Status         : Drive has met multiple Critical Warnings!\n" +
                blanks + "Drive is in Write Protect (Read Only) Mode due to low available free space!\n" + blanks +
                "Drive is in read-only state\n"
                "WriteCacheEnabled    : Enabled\n"
                "\n********************\nNamespace Info\n********************\n"
                "\nDevice Name            : vmhba7\n"
                "Namespace Count        : 2\n"
                "Total Space            : 1000204886016 bytes\n"
                "Available Space        : 5 bytes\n"
                "Largest Media Fragment : 6 bytes\n"
                "\nNamespace ID           : 2\n"
                "Namespace EUI          : 0xE83A970000977001\n"
                "OS Device              : eui.e83a970000977001\n"
                "Total Size             : 512000 bytes\n"
                "Max Capacity           : 1024000 bytes\n"
                "Total Allocated        : 1536000 bytes\n"
                "Total addressable LBAs : 1000\n"
                "LBA Data Size          : 512 bytes\n"
                "Metadata Size          : 8 bytes\n");

  // A status without a text of its own prints its number, as 42 does. The cases reuse the record
  // above and look just for the two lines that change.
  const struct {
    int nStatus;
    bool bPanic;
    WRITE_CACHE_STATUS eCache;
    const char* strLines;
  } cases[] = {
      {5, false, WC_DISABLED, "Drive Status         : Drive is busy\nWriteCacheEnabled    : Disabled\n"},
      {42, false, WC_NOT_SUPPORTED,
       "Drive Status         : Unknown drive status value 42!\nWriteCacheEnabled    : Not Supported\n"},
      {306, true, WC_ENABLED, "Drive Status         : Attention! Drive is in Panic State!\nWriteCacheEnabled    : Enabled\n"},
  };
  for (const auto& c : cases) {
    pDrive->eDriveStatus = static_cast<DRIVE_STATUS>(c.nStatus);
    pDrive->bIsPanicDumpExists = c.bPanic;
    nvme.eWriteCacheStatus = c.eCache;
    ASSERT_EQ(DumpDriveInfoNVME(out.c_str(), pDrive.get()), QPX_STATUS_SUCCESS);
    EXPECT_NE(ReadTextFile(out / "drive-info.txt").find(c.strLines), std::string::npos) << c.nStatus;
  }
  EXPECT_EQ(DumpDriveInfoNVME((out.str() + "/missing").c_str(), pDrive.get()), QPX_STATUS_INSUFFICIENT_RESOURCES);
}

// The demonstration drive on vmhba2 is of the partner's models: its eight
// logs stream 2 pieces and the end mark, over and over.
TEST(GetDebugDataNVME, PartnerDriveGetsItsStreamedLogsAndThePciList) {
  simtest::SimHost host;
  Folder main(host, "main"), ctrl(host, "ctrl"), os(host, "os");
  std::unique_ptr<DRIVE_INFO> pDrive = Record("vmhba2");
  ASSERT_EQ(pDrive->eModel, P8S90PRO);
  // Record has sent commands of its own; they must not count in the reads checked below.
  host.ClearTrace();
  EXPECT_EQ(GetDebugDataNVME(pDrive.get(), main.c_str(), ctrl.c_str(), os.c_str(), 0), QPX_STATUS_SUCCESS);
  EXPECT_EQ(Files(main.str()), (std::set<std::string>{"drive-info.txt"}));
  EXPECT_EQ(Files(os.str()), (std::set<std::string>{"pci_device_list.txt"}));
  // This reader stops at the end mark and does not store it, so two pieces remain.
  EXPECT_EQ(ReadTextFile(ctrl / "nvmelog_F7.bin"), StreamPiece(0xF7, 1) + StreamPiece(0xF7, 2));
  // Without an early end the reader keeps the end mark and starts over.
  EXPECT_EQ(ReadTextFile(ctrl / "nvmelog_FA.bin"),
            StreamPiece(0xFA, 1) + StreamPiece(0xFA, 2) + kEndPiece + StreamPiece(0xFA, 1));
  // A single read: the first piece is the whole file.
  EXPECT_EQ(ReadTextFile(ctrl / "nvmelog_FB.bin"), StreamPiece(0xFB, 1));
  // Sizes are whole pieces of 4096 bytes. FEh and FFh run to their fixed counts of 64 and 16
  // pieces, end marks included, while the three files of 8192 bytes hold the two data pieces.
  const std::map<std::string, size_t> sizes = {{"nvmelog_F9.bin", 8192},  {"nvmelog_FC.bin", 8192},
                                               {"nvmelog_FD.bin", 8192},  {"nvmelog_FE.bin", 64 * 4096},
                                               {"nvmelog_FF.bin", 16 * 4096}};
  for (const auto& s : sizes) EXPECT_EQ(fs::file_size(ctrl / s.first.c_str()), s.second) << s.first;
  EXPECT_EQ(Files(ctrl.str()).size(), 8u);
  // Drained logs: 3 reads to the end mark, then 3 to read it.
  EXPECT_EQ(LogReads(host), (std::map<int, int>{{0xF7, 6}, {0xF9, 6}, {0xFA, 4}, {0xFB, 1}, {0xFC, 6}, {0xFD, 6},
                                                {0xFE, 64}, {0xFF, 16}}));

  // At level CTRL (no OS folder) there is no PCI list and the result is 0.
  Folder ctrl2(host, "ctrl2");
  EXPECT_EQ(GetDebugDataNVME(pDrive.get(), main.c_str(), ctrl2.c_str(), nullptr, 0), QPX_STATUS_SUCCESS);
  // The Windows 8.1 inbox driver gets drive-info.txt and nothing else.
  Folder ctrl3(host, "ctrl3");
  pDrive->NVMEDriveInfo.eDriverType = WINDOWS81_INBOX_DRIVER;
  host.ClearTrace();
  EXPECT_EQ(GetDebugDataNVME(pDrive.get(), main.c_str(), ctrl3.c_str(), "", 0), QPX_STATUS_SUCCESS);
  EXPECT_TRUE(Files(ctrl3.str()).empty());
  // No NVMe command may reach the drive under this driver; drive-info.txt is written from the
  // record alone.
  EXPECT_TRUE(host.Trace("nvme").empty());
  EXPECT_EQ(GetDebugDataNVME(pDrive.get(), nullptr, ctrl3.c_str(), nullptr, 0), QPX_STATUS_INVALID_PARAMETER);
}

TEST(PartnerReaders, CutAtTheirReadCountsAndStopOnFailures) {
  // F7h never ends (a plain 4096-byte log); FEh fails.
  simtest::SimHost host("demo", [](cJSON* root) {
    // FBh with a stream of 0 pieces answers with the end mark at once.
    WithLogs({{"0xF7", R"({"size": 4096})"}, {"0xFB", R"({"stream": 0})"}})(root);
    cJSON* drive = cJSON_GetArrayItem(cJSON_GetObjectItemCaseSensitive(root, "drives"), 5);
    cJSON_AddItemToObject(drive, "faults", cJSON_Parse(R"({"fail": [{"nvme_opcode": 2, "sub": "0xFE"}]})"));
  });
  Folder ctrl(host);
  std::unique_ptr<DRIVE_INFO> pDrive = Record("vmhba2");
  host.ClearTrace();
  EXPECT_EQ(GetTrimValueSolvarin(pDrive.get(), ctrl.c_str()), QPX_STATUS_SUCCESS);
  // The read count is what ends this log: 128 pieces, with no end mark among them.
  EXPECT_EQ(fs::file_size(ctrl / "nvmelog_F7.bin"), 128u * 4096);
  // Draining stops after 128 reads as well, and the reader then makes 128 of its own, so 256
  // commands are seen.
  EXPECT_EQ(LogReads(host)[0xF7], 256);  // 512 KiB drained, 512 KiB read
  // The one-read reader writes its piece even when it is the end mark.
  EXPECT_EQ(FirmwareErrorStatsLogSolvarin(pDrive.get(), ctrl.c_str()), QPX_STATUS_SUCCESS);
  EXPECT_EQ(ReadTextFile(ctrl / "nvmelog_FB.bin"), kEndPiece);
  EXPECT_NE(LastEventLogSolvarin(pDrive.get(), ctrl.c_str()), QPX_STATUS_SUCCESS);
  // The failed first read must not leave an empty file that looks like a log.
  EXPECT_FALSE(fs::exists(ctrl / "nvmelog_FE.bin"));
  // A failed drain ends the reader before its own reads.
  EXPECT_NE(ResetSolvarinLog(pDrive.get(), 0xFE, 8192), QPX_STATUS_SUCCESS);
  // The partner readers check the model themselves and refuse one that is not the partner's.
  pDrive->eModel = P4L60MAX;
  EXPECT_EQ(GetChunkInfoLogSolvarin(pDrive.get(), ctrl.c_str()), QPX_STATUS_COMMAND_NOT_SUPPORTED);
}

TEST(GetDrevikLog, AppendsPiecesUpToTheEndMark) {
  simtest::SimHost host("demo", WithLogs({{"0xF6", R"({"stream": 0})"}, {"0xF8", R"({"stream": 3})"},
                                           {"0xFE", R"({"stream": 1})"}}));
  Folder ctrl(host);
  std::unique_ptr<DRIVE_INFO> pDrive = Record("vmhba2");
  pDrive->eModel = P4J30MAX;
  EXPECT_EQ(GetDrevikLog(pDrive.get(), ctrl.c_str(), 0xF8, "nvmelog_F8.bin"), QPX_STATUS_SUCCESS);
  // The file holds the three pieces in order and not the end mark that stopped the loop.
  EXPECT_EQ(ReadTextFile(ctrl / "nvmelog_F8.bin"), StreamPiece(0xF8, 1) + StreamPiece(0xF8, 2) + StreamPiece(0xF8, 3));
  EXPECT_EQ(GetDrevikLog(pDrive.get(), ctrl.c_str(), 0xF6, "nvmelog_F6.bin"), QPX_STATUS_SUCCESS);
  // With the end mark as the first piece there is nothing to store. That counts as success, and no
  // file is made.
  EXPECT_FALSE(fs::exists(ctrl / "nvmelog_F6.bin"));
  // A log the drive does not have fails at its first read: no file.
  EXPECT_NE(GetDrevikLog(pDrive.get(), ctrl.c_str(), 0xF9, "nvmelog_F9.bin"), QPX_STATUS_SUCCESS);
  EXPECT_FALSE(fs::exists(ctrl / "nvmelog_F9.bin"));
  // The drive does have FEh, so the failure here comes from the output folder.
  EXPECT_EQ(GetDrevikLog(pDrive.get(), (ctrl.str() + "/missing").c_str(), 0xFE, "x.bin"),
            QPX_STATUS_INSUFFICIENT_RESOURCES);
}

TEST(GetDrevikLog, EndlessLogIsCutAtTheCap) {
  simtest::SimHost host("demo", WithLogs({{"0xFC", R"({"size": 4096})"}}));
  Folder ctrl(host);
  std::unique_ptr<DRIVE_INFO> pDrive = Record("vmhba2");
  host.ClearTrace();
  // The last argument limits the number of pieces. A plain log does not show the end mark, so the
  // limit alone stops the loop, after 5 reads and 20480 bytes.
  EXPECT_EQ(AppendStreamedLog(pDrive.get(), ctrl.c_str(), 0xFC, "nvmelog_FC.bin", 5), QPX_STATUS_SUCCESS);
  EXPECT_EQ(fs::file_size(ctrl / "nvmelog_FC.bin"), 5u * 4096);
  EXPECT_EQ(LogReads(host)[0xFC], 5);
}

// Byte i of a simulated entry log n is (n + i) mod 256.
std::string Pattern(int nLog, size_t nBytes) {
  std::string data(nBytes, '\0');
  // The cast keeps the low byte: in log C8h, byte 56 is 200 + 56 = 256 and so 00h.
  for (size_t i = 0; i < nBytes; ++i) data[i] = static_cast<char>(nLog + i);
  return data;
}

void SetIdentifyDword(DRIVE_INFO* pDrive, size_t nOffset, uint32_t uiValue) {
  // nOffset counts bytes from the start of the identify data. memcpy writes there whatever the
  // alignment or the type of the field.
  memcpy(reinterpret_cast<unsigned char*>(&pDrive->NVMEDriveInfo.sControllerIdentify) + nOffset, &uiValue, 4);
}

TEST(GetVendorSpecificLogs, ModelsChooseTheirRowsAndEmptyLogsAreListed) {
  // C5h (17 MB) is left out: its failed read only skips it.
  simtest::SimHost host("demo", WithLogs({{"0xC0", R"({"size": 512})"}, {"0xC3", R"({"size": 512})"},
                                           {"0xC8", R"({"size": 65536})"}, {"0xD0", R"({"size": 512})"},
                                           {"0xC7", R"({"size": 512})"}, {"0xD6", R"({"size": 4096, "hex": "zero.hex"})"},
                                           {"0xE6", R"({"size": 65536})"}, {"0xE7", R"({"size": 65536})"}}));
  // D6h takes its content from this file, which can be written only once the host's folder exists.
  std::ofstream(host.Folder() + "/zero.hex") << "00\n";
  std::unique_ptr<DRIVE_INFO> pDrive = Record("vmhba2");
  // The result is that of the last log in the model's table and not a summary: P1Z40 saves three
  // logs and still returns the status of the empty D6h. Skipping the event log removes Sabv and so
  // changes the result of P1W50.
  const struct {
    DRIVE_MODEL eModel;
    bool bSkipEventLog;
    std::set<std::string> files;
    QPX_STATUS eResult;
  } cases[] = {
      {Y6, false, {"nvmelog_C0.bin"}, QPX_STATUS_SUCCESS},
      // D6h holds only zeroes: listed, not kept; the last word is the Phison
      // log's, whose vendor opcodes this drive lacks.
      {P1W50, false, {"nvmelog_D0.bin", "nvmelog_C7.bin", "empty_logs_list.txt", "Sabv"},
       QPX_STATUS_NVME_ERROR_INVALID_OPCODE},
      {P1W50, true, {"nvmelog_D0.bin", "nvmelog_C7.bin", "empty_logs_list.txt"}, QPX_STATUS_INVALID_PARAMETER},
      {P1Z40, false, {"nvmelog_C8.bin", "nvmelog_D0.bin", "nvmelog_C7.bin", "empty_logs_list.txt"},
       QPX_STATUS_INVALID_PARAMETER},
      {P3H30, false, {"nvmelog_D0.bin", "nvmelog_C7.bin", "empty_logs_list.txt"}, QPX_STATUS_INVALID_PARAMETER},
  };
  int n = 0;
  for (const auto& c : cases) {
    // The folders are numbered by row, so case3 further down is the P1Z40 row.
    Folder ctrl(host, ("case" + std::to_string(n++)).c_str());
    pDrive->eModel = c.eModel;
    LogSettingInfo.bSkipEventLog = c.bSkipEventLog;
    EXPECT_EQ(GetVendorSpecificLogs(pDrive.get(), ctrl.c_str(), 0), c.eResult) << c.eModel;
    EXPECT_EQ(Files(ctrl.str()), c.files) << c.eModel;
  }
  // This setting is global; left on, it would change the tests that run later in the same process.
  LogSettingInfo.bSkipEventLog = false;
  Folder p1z40(host, "case3");
  EXPECT_EQ(ReadTextFile(p1z40 / "nvmelog_C8.bin"), Pattern(0xC8, 65536));
  EXPECT_EQ(ReadTextFile(p1z40 / "empty_logs_list.txt"), "Log file nvmelog_D6.bin is empty may contain all 0x00 or 0xFF's\n");
}

TEST(GetVendorSpecificLogs, PanicDumpsFollowTheIdentifyMaskAndSize) {
  simtest::SimHost host("demo", WithLogs({{"0xE6", R"({"size": 65536})"}, {"0xE7", R"({"size": 65536})"}}));
  std::unique_ptr<DRIVE_INFO> pDrive = Record("vmhba2");
  pDrive->eModel = P3H30;
  // Bit 0 of the mask asks for E6h and bit 1 for E7h. The size is rounded up to a multiple of
  // 16384: 100 gives 16384, 16384 stays, and 16385 gives 32768. A size of 0 reads nothing.
  const struct {
    uint32_t uiMask, uiSize;
    std::map<std::string, size_t> files;
  } cases[] = {
      {0, 100, {}},
      {1, 100, {{"nvmelog_E6.bin", 16384}}},
      {2, 16384, {{"nvmelog_E7.bin", 16384}}},
      {3, 16385, {{"nvmelog_E6.bin", 32768}, {"nvmelog_E7.bin", 32768}}},
      {3, 0, {}},
      {3, 0xFFFFFFFFu, {}},  // rounds to 4 GiB in 64 bits: above the cap
  };
  int n = 0;
  for (const auto& c : cases) {
    Folder ctrl(host, ("case" + std::to_string(n++)).c_str());
    // The mask is at byte 4060 of the identify data, and the size is its last dword, at 4092.
    SetIdentifyDword(pDrive.get(), 4060, c.uiMask);
    SetIdentifyDword(pDrive.get(), 4092, c.uiSize);
    host.ClearTrace();
    // The result is not checked: it belongs to the last log of the table, and this drive has none
    // of the logs outside the panic dumps.
    GetVendorSpecificLogs(pDrive.get(), ctrl.c_str(), 0);
    std::map<std::string, size_t> files;
    for (const std::string& f : Files(ctrl.str())) files[f] = fs::file_size(ctrl / f.c_str());
    EXPECT_EQ(files, c.files) << c.uiMask << " " << c.uiSize;
    const std::map<int, int> reads = LogReads(host);
    // count on a map is 0 or 1, so this compares which dumps were requested, not how many commands
    // they took. A dump that is not wanted must not even be asked for.
    EXPECT_EQ(reads.count(0xE6) + reads.count(0xE7), c.files.size()) << c.uiMask << " " << c.uiSize;
  }
}

// P1U70IT: C5h of 512 bytes; C7h after a saved dump, kept whole under
// another name and in 59 partitions.
TEST(GetVendorSpecificLogs, SavedDumpOfP1U70ITGoesToItsPartitions) {
  for (bool bSaveFails : {false, true}) {
    // The second round makes the drive answer the scripted vendor command with an error, so the
    // dump is not saved.
    std::string strScript = bSaveFails ? R"(, "vendor_specific": {"script": {"class": "0x8004", "code": 13, "status": 5}})" : "";
    simtest::SimHost host(R"({"drives": [{"id": "n", "type": "nvme", "adapter": "vmhba4", "model": "QVFDNF41T9TNM-01",
        "serial": "S1", "firmware": "F1", "pci": {"vendor": "0x1f31", "device": "0x6001"},
        "namespaces": [{"id": 1, "blocks": 1000000, "lbaf": 0}],
        "nvme_logs": {"0xC5": {"size": 65536}, "0xD6": {"size": 4096}})" + strScript + "}]}");
    Folder ctrl(host);
    std::unique_ptr<DRIVE_INFO> pDrive = Record("vmhba4");
    ASSERT_EQ(pDrive->eModel, P1U70IT);
    GetVendorSpecificLogs(pDrive.get(), ctrl.c_str(), 0);
    // The drive offers 65536 bytes of this log, but this model's table takes the first 512.
    EXPECT_EQ(ReadTextFile(ctrl / "nvmelog_C5.bin"), Pattern(0xC5, 512));
    EXPECT_EQ(ReadTextFile(ctrl / "nvmelog_D6.bin"), Pattern(0xD6, 4096));
    EXPECT_FALSE(fs::exists(ctrl / "nvmelog_C7.bin"));
    // Without a saved dump there must be neither the whole file nor the partition folder.
    if (bSaveFails) {
      EXPECT_FALSE(fs::exists(ctrl / "nvmelog_0xD2.bin"));
      EXPECT_FALSE(fs::exists(ctrl / "nvmelog_0xD2"));
      continue;
    }
    std::string whole;
    // Partition p holds 20480 bytes, byte i being the low byte of p + i. The pieces joined in
    // order must equal the whole file, 59 x 20480 = 1208320 bytes, so a swapped or shifted
    // partition shows up.
    for (int p = 0; p < 59; ++p) {
      std::string piece(20480, '\0');
      for (size_t i = 0; i < piece.size(); ++i) piece[i] = static_cast<char>(p + i);
      EXPECT_EQ(ReadTextFile(ctrl / ("nvmelog_0xD2/partition_" + std::to_string(p) + ".bin").c_str()), piece) << p;
      whole += piece;
    }
    EXPECT_EQ(ReadTextFile(ctrl / "nvmelog_0xD2.bin"), whole);
    // Rules out further files next to the expected partitions.
    EXPECT_EQ(Files(ctrl.str() + "/nvmelog_0xD2").size(), 59u);
  }
}

TEST(GetVendorSpecificLogs, TirnelTableTakesE9hByItsHeaderLength) {
  // The length counts the 8 header bytes too: 8 keeps the header alone, while 4 and 0 are too
  // short to cover it and give no file. 102 is no multiple of 4, yet the file has exactly 102
  // bytes. 512 MiB is refused as too large.
  const struct {
    uint32_t uiLength;
    size_t nFile;  // 0: no file
  } cases[] = {{100, 100}, {102, 102}, {8, 8}, {4, 0}, {0, 0}, {512u << 20, 0}};
  for (const auto& c : cases) {
    simtest::SimHost host("demo", WithLogs({{"0xE1", R"({"size": 2820})"}, {"0xE9", R"({"size": 4096, "hex": "e9.hex"})"}}));
    // Header: 2 entries, version 1, the length; then byte i = i.
    std::string log = std::string("\x02\x00\x01\x00", 4) + std::string(4, '\0');
    // Bytes 4-7 take the length, little-endian: 100 is stored as 64 00 00 00.
    for (int i = 0; i < 4; ++i) log[4 + i] = static_cast<char>(c.uiLength >> (8 * i));
    for (size_t i = 8; i < 200; ++i) log += static_cast<char>(i);
    std::ofstream hex(host.Folder() + "/e9.hex");
    // The shift and the mask turn the byte into an int, so each half prints as one hex digit and
    // not as a raw character.
    for (unsigned char b : log) hex << std::hex << (b >> 4) << (b & 15) << ' ';
    // Closed by hand so the text is on disk before the drive is asked for the log.
    hex.close();
    Folder ctrl(host);
    std::unique_ptr<DRIVE_INFO> pDrive = Record("vmhba2");
    pDrive->eModel = P4L60MAX;
    // Bit 3 of identify byte 261 announces telemetry support, which the panic dump of this table
    // depends on.
    reinterpret_cast<unsigned char*>(&pDrive->NVMEDriveInfo.sControllerIdentify)[261] |= 0x08;
    LogDbgDataCmdHdr(ctrl.c_str());
    const QPX_STATUS eResult = GetVendorSpecificLogs(pDrive.get(), ctrl.c_str(), 0);
    EXPECT_EQ(eResult, c.nFile ? QPX_STATUS_SUCCESS : QPX_STATUS_INVALID_PARAMETER) << c.uiLength;
    EXPECT_EQ(ReadTextFile(ctrl / "nvmelog_E1.bin"), Pattern(0xE1, 2820));
    if (c.nFile)
      EXPECT_EQ(ReadTextFile(ctrl / "nvmelog_E9.bin"), log.substr(0, c.nFile)) << c.uiLength;
    else
      EXPECT_FALSE(fs::exists(ctrl / "nvmelog_E9.bin")) << c.uiLength;
    EXPECT_FALSE(fs::exists(ctrl / "nvmelog_E7.bin"));
    // The panic dump goes through the telemetry reader; its failure is a row.
    const std::string csv = ReadTextFile(ctrl / "debug_data_cmd_status_info.csv");
    EXPECT_EQ(csv.find(",VU_PANIC_LOG,") != std::string::npos,
              GetTelemetryLog(pDrive.get(), (ctrl.str() + "/t.bin").c_str(), 0x08) != QPX_STATUS_SUCCESS);
  }
}

TEST(GetVendorSpecificLogs, TirnelRingLogWithABrokenHeaderIsAFailedRow) {
  simtest::SimHost host("demo", [](cJSON* root) {
    WithLogs({{"0xE1", R"({"size": 2820})"}})(root);
    cJSON* drive = cJSON_GetArrayItem(cJSON_GetObjectItemCaseSensitive(root, "drives"), 5);
    // E4h: a write pointer beyond the current size; E3h sound and empty.
    cJSON_AddItemToObject(drive, "ring_logs", cJSON_Parse(R"({"0xE3": {"current": 32, "max": 4096, "wp": 32},
                                                              "0xE4": {"current": 64, "max": 4096, "wp": 128}})"));
  });
  Folder ctrl(host);
  std::unique_ptr<DRIVE_INFO> pDrive = Record("vmhba2");
  pDrive->eModel = P4L60MAX;
  LogDbgDataCmdHdr(ctrl.c_str());
  // The result is left unchecked; the csv rows tell which log failed.
  GetVendorSpecificLogs(pDrive.get(), ctrl.c_str(), 0);
  EXPECT_EQ(fs::file_size(ctrl / "nvmelog_E3.bin"), 32u);
  // The write pointer 128 lies outside the current size of 64, so the header is rejected before a
  // file is made.
  EXPECT_FALSE(fs::exists(ctrl / "nvmelog_E4.bin"));
  const std::string csv = ReadTextFile(ctrl / "debug_data_cmd_status_info.csv");
  // The leading line break ties the match to the start of a row. The row carries status 6 and
  // still names the file that was not written.
  EXPECT_NE(csv.find("\nQV4L60M20300977,VU_CRITICAL_EVENT_LOG,0x02,0xE4,0x0000,0x0000,nvmelog_E4.bin,"
                     "nvme_critical_log.csv,Failed,6\n"),
            std::string::npos)
      << csv;
  // A log that was read well leaves no row; the csv lists failures.
  EXPECT_EQ(csv.find(",VU_FW_EVENT_LOG,"), std::string::npos) << csv;
}

TEST(GetHolvenarkLogs, ThreeFAhDumpsAndNothingFromARejectedOne) {
  simtest::SimHost host("demo", [](cJSON* root) {
    cJSON* drive = cJSON_GetArrayItem(cJSON_GetObjectItemCaseSensitive(root, "drives"), 5);
    cJSON_AddItemToObject(drive, "faults", cJSON_Parse(R"({"fail": [{"nvme_opcode": "0xFA", "sub": "0x55"}]})"));
  });
  Folder main(host, "main"), ctrl(host, "ctrl");
  std::unique_ptr<DRIVE_INFO> pDrive = Record("vmhba2");
  pDrive->eModel = P8P70MAX;
  host.ClearTrace();
  // The rejected 55h dump neither stops the sequence nor changes the overall result: 54h still
  // follows.
  EXPECT_EQ(GetDebugDataNVME(pDrive.get(), main.c_str(), ctrl.c_str(), nullptr, 0), QPX_STATUS_SUCCESS);
  EXPECT_EQ(Files(ctrl.str()), (std::set<std::string>{"nvmelog_FA_4F.bin", "nvmelog_FA_54.bin"}));
  EXPECT_EQ(ReadTextFile(ctrl / "nvmelog_FA_4F.bin"), Pattern(0x4F, 408));
  EXPECT_EQ(ReadTextFile(ctrl / "nvmelog_FA_54.bin"), Pattern(0x54, 11264));
  std::vector<std::vector<uint32_t>> sent;  // CDW10, CDW12, CDW13
  for (const sim::TRACE_RECORD& r : host.Trace("nvme")) sent.push_back({Dword(r, 10), Dword(r, 12), Dword(r, 13)});
  // These are the only commands sent, in this order. CDW12 is the length in bytes, equal to the
  // file sizes above, and CDW13 is 0 except for 54h.
  EXPECT_EQ(sent, (std::vector<std::vector<uint32_t>>{{0x4F, 408, 0}, {0x55, 5112, 0}, {0x54, 11264, 0xFFFFFFFFu}}));
  // Called directly, the reader does report the failure that the caller above passes over.
  EXPECT_EQ(GetHolvenarkVUData(pDrive.get(), ctrl.c_str(), "x.bin", 0x55, 5112, nullptr), QPX_STATUS_COMMAND_FAILED);
}

TEST(GetGenericLogs, ServedModelsAppendTheirThreeLogs) {
  simtest::SimHost host("demo", [](cJSON* root) {
    WithLogs({{"0x04", R"({"size": 4096})"}})(root);
    cJSON* drive = cJSON_GetArrayItem(cJSON_GetObjectItemCaseSensitive(root, "drives"), 5);
    cJSON_AddItemToObject(drive, "faults", cJSON_Parse(R"({"fail": [{"nvme_opcode": 2, "sub": "0x05"}]})"));
  });
  std::unique_ptr<DRIVE_INFO> pDrive = Record("vmhba2");
  for (DRIVE_MODEL eModel : {P4J30MAX, P4L60PRO}) {
    // The folder is named after the numeric value of the model, so the two rounds do not mix their
    // files.
    Folder ctrl(host, std::to_string(eModel).c_str());
    LogDbgDataCmdHdr(ctrl.c_str());
    pDrive->eModel = eModel;
    // The failed log 05h does not change the result; it shows as a missing file and a row in the
    // csv.
    EXPECT_EQ(GetGenericLogs(pDrive.get(), ctrl.c_str()), QPX_STATUS_SUCCESS);
    EXPECT_EQ(ReadTextFile(ctrl / "changed_namespace_log.bin"), Pattern(0x04, 4096));
    EXPECT_EQ(fs::file_size(ctrl / "drive_self_test.bin"), 4096u);
    EXPECT_FALSE(fs::exists(ctrl / "command_effects_log.bin"));
    const std::string csv = ReadTextFile(ctrl / "debug_data_cmd_status_info.csv");
    EXPECT_NE(csv.find("NVME_CMD_EFFECTS_LOG"), std::string::npos) << csv;
  }
  Folder other(host, "other");
  // A model that is not served counts as success, with no file written and no command sent.
  pDrive->eModel = P8S90PRO;
  host.ClearTrace();
  EXPECT_EQ(GetGenericLogs(pDrive.get(), other.c_str()), QPX_STATUS_SUCCESS);
  EXPECT_TRUE(Files(other.str()).empty());
  EXPECT_TRUE(host.Trace("nvme").empty());
}

}  // namespace
