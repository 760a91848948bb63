// The zone texts, the zone report's buffer bound, and the resize of a
// namespace (no command line reaches it) on the simulated vmhba1.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "base/printer.h"
#include "cli/run_globals.h"
#include "drive/drive_enumeration.h"
#include "manage/namespace_command.h"
#include "manage/zoned_namespace_command.h"
#include "sim/drive_entry.h"
#include "sim/host_state.h"
#include "sim/json_util.h"
#include "sim_fixture.h"

namespace {

// Tests the zone texts and the zone report's buffer bound directly, then runs ResizeNamespace and
// DeleteNamespace against a simulated host. Both operations take their drive from the global
// gpQuveraDrive, so each run fills a DRIVE_INFO first, publishes it, and clears the pointer before
// the owning unique_ptr frees it. Results are judged by the returned status and by the commands
// the simulator traced, since a success status alone does not show that anything was sent.
TEST(ZoneTexts, TypesAndStates) {
  EXPECT_STREQ(ZONE_TYPE_TO_STRING(2), "SEQWRITE_REQ");
  EXPECT_STREQ(ZONE_TYPE_TO_STRING(1), "UNKNOWN");
  const struct {
    unsigned int uiState;
    const char* strText;
  } states[] = {{0, "UNKNOWN STATE"}, {1, "EMPTY"},     {2, "IMP_OPENED"}, {3, "EXP_OPENED"}, {4, "CLOSED"},
                {5, "UNKNOWN STATE"}, {13, "READ_ONLY"}, {14, "FULL"},      {15, "OFFLINE"},   {16, "UNKNOWN STATE"}};
  for (const auto& s : states) EXPECT_STREQ(ZONE_STATE_TO_STRING(s.uiState), s.strText) << s.uiState;
}

// The size is 64 bytes for each zone plus 64 more: 0 zones give 64, and 262143 zones give 262144 *
// 64 = 16777216, the largest size accepted.
TEST(ZoneReportBuffer, BoundedInSixtyFourBits) {
  unsigned long long ullBytes = 0;
  ASSERT_TRUE(ZoneReportBufferSize(0, &ullBytes));
  EXPECT_EQ(ullBytes, 64u);
  ASSERT_TRUE(ZoneReportBufferSize(262143, &ullBytes));  // exactly 16 MiB
  EXPECT_EQ(ullBytes, 16u * 1024 * 1024);
  EXPECT_FALSE(ZoneReportBufferSize(262144, &ullBytes));
  // Counts whose product wraps in 32 or 64 bits.
  EXPECT_FALSE(ZoneReportBufferSize(0x4000000ull, &ullBytes));
  // ~0ull / 64 + 2 is 2^58 + 1, whose product with 64 wraps to just 64 in 64 bits. A bound checked
  // after multiplying would accept it.
  EXPECT_FALSE(ZoneReportBufferSize(~0ull / 64 + 2, &ullBytes));
}

void SetOnline(const simtest::SimHost& host, bool bOnline) {
  host.Edit([&](cJSON* root) {
    cJSON* d = nullptr;
    cJSON_ArrayForEach(d, cJSON_GetObjectItem(root, "drives")) {
      if (sim::JsonText(d, "id") == "nvme0") sim::JsonSet(d, "online", cJSON_CreateBool(bOnline));
    }
  });
}

struct ResizeRun {
  QPX_STATUS eStatus;
  int nFormats;
  std::string strCdw10, strNsid;
};

// The drive is read before its online flag changes, and the trace is cleared after both, so the
// trace read below starts at the resize itself.
ResizeRun Resize(bool bOnline, uint32_t uiSes) {
  simtest::SimHost host;
  std::unique_ptr<DRIVE_INFO> pDrive(new DRIVE_INFO);
  memset(pDrive.get(), 0, sizeof(DRIVE_INFO));
  strcpy(pDrive->strDriveId, "vmhba1");
  EXPECT_EQ(QPXGetDriveInfo(pDrive.get()), QPX_STATUS_SUCCESS);
  SetOnline(host, bOnline);
  host.ClearTrace();
  COMMONVARIABLES record{};
  record.bResize = true;
  record.lbaFormat = 1;
  record.nSecEraseSetting = uiSes;
  record.ullNameSpaceSize = 1000;
  gpQuveraDrive = pDrive.get();
  gbIsSuppressSet = true;
  ResizeRun run{ResizeNamespace(&record), 0, "", ""};
  gbIsSuppressSet = false;
  gpQuveraDrive = nullptr;
  for (const sim::TRACE_RECORD& r : host.Trace("nvme")) {
    // Opcode 80h is Format NVM, the command a resize must not send when it is refused or skipped.
    if (r.nOpcode != 0x80) continue;
    ++run.nFormats;
    // strBytes is the command as hex text, two characters a byte: offset 8 is byte 4, the
    // namespace id, and offset 80 is byte 40, command dword 10.
    run.strNsid = r.strBytes.substr(8, 8);
    run.strCdw10 = r.strBytes.substr(80, 8);
  }
  return run;
}

TEST(ResizeNamespace, RefusedOnlineAndSkippedBeyondItsRange) {
  // SES 2 is beyond what a resize takes: nothing is sent.
  const ResizeRun skipped = Resize(false, 2);
  // A skipped resize still reports success, so the format count is what proves that nothing was
  // changed.
  EXPECT_EQ(skipped.eStatus, QPX_STATUS_SUCCESS);
  EXPECT_EQ(skipped.nFormats, 0);
  const ResizeRun online = Resize(true, 1);
  EXPECT_EQ(online.eStatus, 106);
  EXPECT_EQ(online.nFormats, 0);
}

// vmhba1 with a second namespace that the host holds in use.
void AddBusyNamespace(cJSON* root) {
  cJSON* d = nullptr;
  cJSON_ArrayForEach(d, cJSON_GetObjectItem(root, "drives")) {
    if (sim::JsonText(d, "id") != "nvme0") continue;
    cJSON* ns = cJSON_Parse(R"({"id": 2, "blocks": 1000000, "eui64": "e83a970000418002", "in_use": true})");
    cJSON_AddItemToArray(cJSON_GetObjectItem(d, "namespaces"), ns);
    // The total capacity grows by 1000000 blocks * 512 bytes = 512000000, so that the added
    // namespace fits in the drive.
    sim::JsonSet(d, "tnvmcap", cJSON_CreateNumber(3840755982336.0 + 512000000.0));
  }
}

TEST(DeleteNamespace, RefusedCheckGivesFreedPathsBack) {
  simtest::SimHost host("demo", AddBusyNamespace);
  std::unique_ptr<DRIVE_INFO> pDrive(new DRIVE_INFO);
  memset(pDrive.get(), 0, sizeof(DRIVE_INFO));
  strcpy(pDrive->strDriveId, "vmhba1");
  ASSERT_EQ(QPXGetDriveInfo(pDrive.get()), QPX_STATUS_SUCCESS);
  SetOnline(host, false);
  host.ClearTrace();
  COMMONVARIABLES record{};
  record.eNSFlag = DELETE_NAMESPACE;
  // FFFFFFFFh addresses all namespaces, so the check passes namespace 1 before it meets the busy
  // namespace 2.
  record.nNameSpaceID = 0xFFFFFFFFu;
  gpQuveraDrive = pDrive.get();
  gbIsSuppressSet = true;
  const QPX_STATUS eStatus = DeleteNamespace(&record);
  gbIsSuppressSet = false;
  gpQuveraDrive = nullptr;
  EXPECT_EQ(eStatus, 165);
  bool bUnclaimed = false, bReclaimed = false;
  for (const sim::TRACE_RECORD& r : host.Trace("program")) {
    // Arguments 3 and 4 hold the subcommand, as in "esxcli storage core claiming unclaim". A
    // shorter command line gives an empty text that matches neither.
    const std::string words = r.argv.size() > 4 ? r.argv[3] + " " + r.argv[4] : "";
    bUnclaimed = bUnclaimed || words == "claiming unclaim";
    bReclaimed = bReclaimed || words == "claimrule run";
  }
  EXPECT_TRUE(bUnclaimed);  // namespace 1 was freed before namespace 2 refused
  EXPECT_TRUE(bReclaimed);
  sim::ResetHost();
  EXPECT_EQ(cJSON_GetArraySize(sim::JsonItem(sim::State(), "unclaimed_paths")), 0);
  // 0Dh is Namespace Management, which carries the delete: a refusal on namespace 2 must leave
  // namespace 1 undeleted as well.
  for (const sim::TRACE_RECORD& r : host.Trace("nvme")) EXPECT_NE(r.nOpcode, 0x0D);
}

}  // namespace
