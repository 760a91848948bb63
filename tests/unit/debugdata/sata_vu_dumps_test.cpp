// The SATA vendor-unique dumps no command collects, against simulated
// drives: NOR rows, the enhanced block table, the cRLC tables and the full
// dump set with its unlock and lock.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>

#include "base/status.h"
#include "debugdata/sata_debug_data.h"
#include "debugdata/sata_vu_dumps.h"
#include "unit/base/temp_dir.h"
#include "unit/vu/sata_vu_test_host.h"

using namespace sata_vu_test;

namespace {

namespace fs = std::filesystem;

// Returns the bare names as a set, since a directory is listed in no particular order and the
// tests compare whole sets.
std::set<std::string> Files(const TempDir& dir) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir.Path())) names.insert(e.path().filename().string());
  return names;
}
// file_size() throws when the file is missing, so callers check for an expected absence first.
uintmax_t Size(const TempDir& dir, const char* strName) { return fs::file_size(dir.File(strName)); }

// Adds member strKey (JSON text) to the "vu" object of every SATA drive.
std::function<void(cJSON*)> WithVu(const char* strKey, const char* strJson) {
  // The lambda copies the two pointers and not their texts, so both strings have to live until the
  // host has called it. The literals passed in this file do.
  return [=](cJSON* pRoot) {
    // The JSON is parsed anew for each drive, because cJSON_AddItemToObject hands the item over to
    // its object and one item cannot belong to two drives. Drives without "vu" are skipped.
    for (cJSON* d = cJSON_GetObjectItemCaseSensitive(pRoot, "drives")->child; d; d = d->next)
      if (cJSON* vu = cJSON_GetObjectItemCaseSensitive(d, "vu")) cJSON_AddItemToObject(vu, strKey, cJSON_Parse(strJson));
  };
}

// The IDEMA rule for 512-byte sectors turned round: 480 GB gives 97,696,368 + 1,953,504 x 430 =
// 937,703,088 sectors, times 512.
unsigned long long CapacityBytes(int nGB) { return (97696368ull + 1953504ull * (nGB - 50)) * 512; }

// Sets the record's capacity as enumeration does for a drive of nGB.
void SetCapacity(DRIVE_INFO* pDrive, int nGB) {
  pDrive->ullTotalCapacity = CapacityBytes(nGB);
  pDrive->SataDriveInfo.uiLogicalSectorSize = 512;
}

// The trace's ATA commands as "<command>/<features> " in order.
std::string AtaCommands(const simtest::SimHost& host) {
  std::string out;
  // The task file is hex text with two characters per byte: features come from byte 0 and the
  // command from byte 6. Every entry is six characters long, such as "fd/55 ", which the check for
  // the last command relies on.
  for (const sim::TRACE_RECORD& r : host.Trace("ata")) out += r.strTaskFile.substr(12, 2) + "/" + r.strTaskFile.substr(0, 2) + " ";
  return out;
}
size_t Count(const std::string& strText, const std::string& strPart) {
  size_t n = 0;
  // Searching goes on one character after each hit. A part like "fd/55" can match only a command
  // with its features, since a blank follows the features.
  for (size_t at = strText.find(strPart); at != std::string::npos; at = strText.find(strPart, at + 1)) ++n;
  return n;
}

TEST(SataVuDumps, NorRowsByModel) {
  // The fault hits block 11h, the second of the three blocks that the row starting at 10h reads.
  simtest::SimHost host(HostJson({"RK710", "H840DC"}), WithVu("sct_faults", R"([{"function": "0xA214", "param": "0x11"}])"));
  {
    TempDir dir;
    auto pDrive = Sata(RK710, "RK710");
    NOR_TABLE_ENTRY rows[] = {{0x08, 2, "manu.bin"}, {0x09, 1, "nand.bin"}, {0x10, 3, "bad.bin"}, {0x1A, 2, "bt.bin"}};
    // A count of 0 succeeds without reading a row or creating a file.
    EXPECT_EQ(ReadNORSectors(pDrive.get(), rows, 0, dir.Path().c_str()), QPX_STATUS_SUCCESS);
    EXPECT_TRUE(Files(dir).empty());
    // The manufacture-data row reads one block here, the NAND row is read;
    // a block failing mid-row (11h) drops that row only.
    EXPECT_EQ(ReadNORSectors(pDrive.get(), rows, 4, dir.Path().c_str()), QPX_STATUS_SUCCESS);
    // The count is changed in the caller's own table, from 2 to 1, so a table that has been passed
    // in may not be reused as if it were unchanged.
    EXPECT_EQ(rows[0].nSectorCount, 1);
    // The bad row leaves no partial file and does not stop the row after it, and the call as a
    // whole still succeeds.
    EXPECT_EQ(Files(dir), (std::set<std::string>{"manu.bin", "nand.bin", "bt.bin"}));
    EXPECT_EQ(Size(dir, "manu.bin"), 65536u);
    EXPECT_EQ(Size(dir, "bt.bin"), 2u * 65536u);
  }
  {
    TempDir dir;
    auto pDrive = Sata(H840DC, "H840DC");
    // A fresh table, because the RK710 run changed its own. On this model the manufacture-data row
    // keeps both blocks and the NAND row is skipped without an error.
    NOR_TABLE_ENTRY rows[] = {{0x08, 2, "manu.bin"}, {0x09, 1, "nand.bin"}};
    EXPECT_EQ(ReadNORSectors(pDrive.get(), rows, 2, dir.Path().c_str()), QPX_STATUS_SUCCESS);
    EXPECT_EQ(Files(dir), (std::set<std::string>{"manu.bin"}));
    EXPECT_EQ(Size(dir, "manu.bin"), 2u * 65536u);
    EXPECT_EQ(ReadAllNORData(pDrive.get(), "/nonexistent-qpx"), QPX_STATUS_INSUFFICIENT_RESOURCES);
  }
}

TEST(SataVuDumps, EnhancedBlockTable) {
  for (const bool bLastBlank : {false, true}) {
    // The table is read as chunks 0 to 235, so parameter 235 blanks the very last one, after all
    // the others have been read.
    simtest::SimHost host(HostJson({"H840DC"}),
                          WithVu("sct_faults", bLastBlank ? R"([{"function": "0xB213", "param": 235, "blank": true}])" : "[]"));
    TempDir dir;
    auto pDrive = Sata(H840DC, "H840DC");
    EXPECT_EQ(GetEnhanceBlockInfoTable(pDrive.get(), dir.Path().c_str()),
              bLastBlank ? QPX_STATUS_INVALID_PARAMETER : QPX_STATUS_SUCCESS);
    // One blank chunk discards the whole table: no partial file stays behind, only the list of
    // empty logs.
    if (bLastBlank) {
      EXPECT_EQ(Files(dir), std::set<std::string>{"empty_logs_list.txt"});
    } else {
      // 236 chunks of 2048 bytes are 483,328 bytes.
      EXPECT_EQ(Size(dir, "enhanced_block_info_table.bin"), 236u * 2048u);
    }
  }
}

TEST(SataVuDumps, CrlcTablesByCapacityClass) {
  simtest::SimHost host(HostJson({"S6N30PRO", "S6N30ECO", "S6N31"}));
  // The two S6N31 cases have the same record capacity of 960 GB and differ only in the model
  // number, so there the part number decides the LUN count. 0 and -1 are different results: 0
  // means empty files and success, -1 means a refusal without files.
  const struct {
    DRIVE_MODEL eModel;
    const char* strName;
    int nGB;
    const char* strModelNumber;
    QPX_STATUS eResult;
    int nLuns;  // chunks in each file; -1: no file
  } cases[] = {
      {S6N30PRO, "S6N30PRO", 3840, "", QPX_STATUS_SUCCESS, 0},  // class 4 has no LUNs
      {S6N30PRO, "S6N30PRO", 480, "", QPX_STATUS_SUCCESS, 9},
      {S6N30ECO, "S6N30ECO", 120, "", QPX_STATUS_COMMAND_NOT_SUPPORTED, -1},
      {S6N31, "S6N31", 960, "QVFDZUV512GSM", QPX_STATUS_SUCCESS, 0},
      {S6N31, "S6N31", 960, "QVFDZUV1T9GSM", QPX_STATUS_SUCCESS, 16},
  };
  for (const auto& c : cases) {
    TempDir dir;
    auto pDrive = Sata(c.eModel, c.strName);
    SetCapacity(pDrive.get(), c.nGB);
    snprintf(pDrive->strModelNumber, sizeof pDrive->strModelNumber, "%s", c.strModelNumber);
    EXPECT_EQ(GetcRLCTrim(pDrive.get(), dir.Path().c_str()), c.eResult) << c.strName << " " << c.nGB;
    // A refused capacity must leave the folder empty. The size checks are skipped, since Size()
    // would throw on a missing file.
    if (c.nLuns < 0) {
      EXPECT_TRUE(Files(dir).empty());
      continue;
    }
    // All three files have one 2048-byte chunk per LUN, so 9 LUNs give 18,432 bytes. With 0 LUNs
    // the files still have to exist.
    for (const char* name : {"cRLC_nand_info.bin", "cRLC_nor_info.bin", "cRLC_qvfw_info.bin"})
      EXPECT_EQ(Size(dir, name), static_cast<uintmax_t>(c.nLuns) * 2048u) << c.strName << " " << name;
  }
}

TEST(SataVuDumps, DumpSetLocksAfterEveryGoodUnlock) {
  // The set unlocks twice and locks once at the end. "pass": 1 lets the first unlock through and
  // fails the second; the drive is open by then, so the lock still has to be sent. Only a failed
  // first unlock goes without a lock. A failed lock becomes the result of the call, although the
  // files were written.
  const struct {
    const char* strCase;
    std::string strFaults;
    QPX_STATUS eResult;
    size_t nUnlocks, nLocks;
  } cases[] = {
      {"good", "", QPX_STATUS_SUCCESS, 2, 1},
      {"second unlock fails", R"(, "faults": {"fail": [{"ata_opcode": "0xFD", "sub": "0x55", "pass": 1}]})",
       QPX_STATUS_ATA_ERROR_CMD_ABORTED, 2, 1},
      {"first unlock fails", R"(, "faults": {"fail": [{"ata_opcode": "0xFD", "sub": "0x55"}]})",
       QPX_STATUS_ATA_ERROR_CMD_ABORTED, 1, 0},
      {"lock fails", R"(, "faults": {"fail": [{"ata_opcode": "0xFD", "sub": "0xAA"}]})",
       QPX_STATUS_ATA_ERROR_CMD_ABORTED, 2, 1},
  };
  for (const auto& c : cases) {
    simtest::SimHost host(HostJson({"H840DC"}, c.strFaults));
    TempDir dir;
    auto pDrive = Sata(H840DC, "H840DC");
    // Drops what was sent before the call, so the counts cover the dump set alone.
    host.ClearTrace();
    EXPECT_EQ(GetVUCommandsDataClientDrive(pDrive.get(), dir.Path().c_str()), c.eResult) << c.strCase;
    const std::string commands = AtaCommands(host);
    EXPECT_EQ(Count(commands, "fd/55"), c.nUnlocks) << c.strCase << ": " << commands;
    EXPECT_EQ(Count(commands, "fd/aa"), c.nLocks) << c.strCase;
    if (c.nLocks) {
      // The last six characters are the last command, so nothing may follow the lock.
      EXPECT_EQ(commands.substr(commands.size() - 6), "fd/aa ") << c.strCase;
    }
    const std::set<std::string> files = Files(dir);
    // Two attempts mean that the first unlock worked, and this file needs only that one.
    EXPECT_EQ(files.count("program_counters.bin"), c.nUnlocks > 1 ? 1u : 0u) << c.strCase;
    // This file also needs the second unlock, so it is missing in both unlock failures but present
    // when only the lock fails. strCase is a plain pointer, hence the std::string for comparing
    // contents.
    EXPECT_EQ(files.count("manufacture_data.bin"), c.strCase == std::string("second unlock fails") || c.nUnlocks < 2 ? 0u : 1u)
        << c.strCase;
  }
}

TEST(SataVuDumps, DumpSetFilesByDrive) {
  simtest::SimHost host(HostJson({"H840DC"}));
  {
    TempDir dir;
    auto pDrive = Sata(H840DC, "H840DC");
    EXPECT_EQ(GetVUCommandsDataClientDrive(pDrive.get(), dir.Path().c_str()), QPX_STATUS_SUCCESS);
    for (const char* name : {"program_counters.bin", "virtual_otp_reserved.bin", "firmware_reserved.bin",
                             "gplog_fa20.bin", "otp_bb.bin", "grown_bb.bin", "burn_in_bb.bin",
                             "all_bb_and_reserved.bin", "manufacture_data.bin", "firmware_version.bin",
                             "onfi_parameter_data.bin"})
      EXPECT_EQ(Files(dir).count(name), 1u) << name;
    EXPECT_EQ(Size(dir, "manufacture_data.bin"), 4096u);
    EXPECT_EQ(Size(dir, "otp_bb.bin"), 131072u);
    // Behind a USB-SATA bridge the four bad-block dumps are not tried.
    TempDir bridged;
    // The same record is used again, so the bridge flag is the only difference between the two
    // runs.
    pDrive->SataDriveInfo.bUSBSATADevice = true;
    EXPECT_EQ(GetVUCommandsDataClientDrive(pDrive.get(), bridged.Path().c_str()), QPX_STATUS_SUCCESS);
    // The expected set is taken from the first run less the four names, so any other missing or
    // additional file fails too.
    std::set<std::string> expected = Files(dir);
    for (const char* name : {"otp_bb.bin", "grown_bb.bin", "burn_in_bb.bin", "all_bb_and_reserved.bin"})
      expected.erase(name);
    EXPECT_EQ(Files(bridged), expected);
  }
  {
    TempDir dir;
    auto pDrive = Sas();
    // The runs above used this host as well, so its trace has to be emptied before it can show
    // that nothing was sent.
    host.ClearTrace();
    // A SAS record is refused before the first command and before any file is created.
    EXPECT_EQ(GetVUCommandsDataClientDrive(pDrive.get(), dir.Path().c_str()), QPX_STATUS_INVALID_PARAMETER);
    EXPECT_TRUE(host.Trace().empty());
    EXPECT_TRUE(Files(dir).empty());
  }
}

TEST(SataVuDumps, VrlcReadsFollowTheCapacity) {
  simtest::SimHost host(HostJson({"JV624"}));
  // Each pair is a capacity in GB and the expected number of 2048-byte chunks. The count does not
  // grow with the capacity: 3840 GB reads 1 chunk, but 500 GB reads 8.
  for (const auto& c : {std::make_pair(4000, 64u), std::make_pair(3840, 1u), std::make_pair(500, 8u)}) {
    TempDir dir;
    auto pDrive = Sata(JV624, "JV624");
    SetCapacity(pDrive.get(), c.first);
    host.ClearTrace();
    // The result is left unchecked on purpose of this test's scope: only the size of one file and
    // the absence of an unlock matter here.
    GetVUCommandsDataClientDrive(pDrive.get(), dir.Path().c_str());
    EXPECT_EQ(Size(dir, "VKL_VRLC.bin"), c.second * 2048u) << c.first;
    EXPECT_EQ(Count(AtaCommands(host), "fd/"), 0u);  // no unlock on this model
  }
}

}  // namespace

namespace {

TEST(SataClientDrivePart, VendorFilesByModel) {
  // The collector sends no unlock: the fuse id answers a drive left unlocked.
  simtest::SimHost host(HostJson({"JV620", "JV621", "RK710", "H840DC"}), WithVu("unlocked", "true"));
  // An empty set means that no vendor file may appear for that model. The sizes are whole 512-byte
  // sectors: 1024 is two and 1536 is three.
  const struct {
    DRIVE_MODEL eModel;
    const char* strName;
    std::set<std::string> files;
    uintmax_t nFirmwareVersionBytes;
  } cases[] = {
      {JV620, "JV620", {}, 0},
      {JV621, "JV621", {"firmware_version.bin"}, 1024},  // its two-sector read
      {RK710, "RK710", {"firmware_version.bin", "gplog_fa20.bin"}, 1536},
      {H840DC, "H840DC", {}, 0},
  };
  for (const auto& c : cases) {
    TempDir mainDir, ctrlDir;
    auto pDrive = Sata(c.eModel, c.strName);
    EXPECT_EQ(GetDebugDataClientDrive(pDrive.get(), mainDir.Path().c_str(), ctrlDir.Path().c_str()), QPX_STATUS_SUCCESS)
        << c.strName;
    EXPECT_EQ(Files(mainDir), std::set<std::string>{"drive-info.txt"}) << c.strName;
    // The sets are compared whole, so a vendor file that turns up for the wrong model fails the
    // case.
    EXPECT_EQ(Files(ctrlDir), c.files) << c.strName;
    // 0 marks a model without this file, where Size() would throw.
    if (c.nFirmwareVersionBytes) {
      EXPECT_EQ(Size(ctrlDir, "firmware_version.bin"), c.nFirmwareVersionBytes) << c.strName;
    }
  }
}

}  // namespace
