// Benchmarks of package updates on the demonstration host.
//
// Multi-stage: three stage folders for vmhba1 (a P8M60PRO on ERFM11.1), each
// holding one image, run through qpxcli -U -f (every stage from the first).
// Counts from the drive's trace: commands, download pieces, bytes
// downloaded, commits; and the modelled host time. Targets: bytes = the
// three image sizes; pieces = ceil(size / piece) per image (4 KiB pieces on
// this model); one commit per image.
//
// Version-2 chain: the SAS drive on C3A0 carried through two sections (C3A0
// to C3A1, C3A1 to C3A2) by the version-2 driver in this process, so that
// its waits can be counted. Targets: two downloads of the image size each
// (32 KiB WRITE BUFFER pieces); three standard INQUIRYs per download (the
// drive API's validity check and identity refresh, and the walk's re-read
// after the settle time); waits of 5 s per download.
//
//     build/main/bench_package_update
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>

#include "drive/drive_enumeration.h"
#include "drive/host_programs.h"
#include "e2e/qpxcli_runner.h"
#include "manage/package_catalogue.h"
#include "manage/package_update_v2.h"
#include "sim/firmware_image.h"
#include "sim/sim_clock.h"
#include "sim_fixture.h"

namespace {

bool MultiStageRun() {
  simtest::SimHost host;
  const std::string strPackage = host.Folder() + "/pkg";
  const char* kStages[] = {"ERFM11.2", "ERFM11.3", "ERFM12.0"};
  const size_t kBytes[] = {300000, 1 << 20, 65536};
  const size_t kHeader = 32;
  const uint64_t kPiece = 4096;  // the piece the drive API sends to this model
  mkdir(strPackage.c_str(), 0755);
  std::ofstream(strPackage + "/firmware.properties") << "drive_model=8M60PRO\n";
  uint64_t ullImageBytes = 0;
  uint64_t ullExpectedPieces = 0;
  for (int i = 0; i < 3; ++i) {
    const std::string strStage = strPackage + "/" + kStages[i];
    mkdir(strStage.c_str(), 0755);
    sim::WriteTestImage(strStage + "/1.bin", kStages[i], "ER", kBytes[i], false);
    ullImageBytes += kBytes[i] + kHeader;
    ullExpectedPieces += (kBytes[i] + kHeader + kPiece - 1) / kPiece;
  }
  host.ClearTrace();
  const uint64_t ullCost = sim::ReadModelledCounters().ullModelledUs;
  const auto start = std::chrono::steady_clock::now();
  const e2e::RunResult r = e2e::RunQpxcli({"-U", "-i", strPackage, "-n", "vmhba1", "-y", "-f"});
  const double dWall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  uint64_t ullCommands = 0, ullPieces = 0, ullBytes = 0, ullCommits = 0;
  for (const sim::TRACE_RECORD& t : host.Trace()) {
    if (t.strKind != "nvme" || t.strDevice != "vmhba1") continue;
    ++ullCommands;
    if (t.nOpcode == 0x11) {
      ++ullPieces;
      ullBytes += t.ullLength;
    }
    if (t.nOpcode == 0x10) ++ullCommits;
  }
  const double dModelled = (sim::ReadModelledCounters().ullModelledUs - ullCost) / 1e6;
  std::printf("package update, 3 stages on vmhba1: exit %d\n", r.nExitStatus);
  std::printf("  NVMe commands %llu, pieces %llu (target %llu), bytes %llu (target %llu), commits %llu (target 3)\n",
              static_cast<unsigned long long>(ullCommands), static_cast<unsigned long long>(ullPieces),
              static_cast<unsigned long long>(ullExpectedPieces), static_cast<unsigned long long>(ullBytes),
              static_cast<unsigned long long>(ullImageBytes), static_cast<unsigned long long>(ullCommits));
  std::printf("  modelled command time %.3f s, wall %.2f s\n", dModelled, dWall);
  const bool bMet = r.nExitStatus == 0 && ullPieces == ullExpectedPieces && ullBytes == ullImageBytes && ullCommits == 3;
  std::printf("%s\n", bMet ? "targets met" : "targets MISSED");
  return bMet;
}

bool SasChainRun() {
  simtest::SimHost host;
  const char kDevice[] = "/vmfs/devices/disks/naa.5e83a97300045b20";
  const std::string strPackage = host.Folder() + "/v2";
  const char* kRevisions[] = {"C3A1", "C3A2"};
  const size_t kBytes[] = {100000, 70000};
  const uint64_t kPiece = 32768;
  mkdir(strPackage.c_str(), 0755);
  std::ofstream(strPackage + "/firmware.properties")
      << "pkg_ver=2\n[S1]\ndrive_model=W736DC\nfirmware_type=Q0\nprecondition=C3A0\ndisplay_version=C3A1\n"
         "[S2]\ndrive_model=W736DC\nfirmware_type=Q0\nprecondition=C3A1\ndisplay_version=C3A2\n";
  uint64_t ullImageBytes = 0, ullExpectedPieces = 0;
  for (int i = 0; i < 2; ++i) {
    const std::string strSection = strPackage + "/S" + std::to_string(i + 1);
    mkdir(strSection.c_str(), 0755);
    sim::WriteTestImage(strSection + "/1.bin", kRevisions[i], "C3", kBytes[i], false);
    ullImageBytes += kBytes[i] + 32;
    ullExpectedPieces += (kBytes[i] + 32 + kPiece - 1) / kPiece;
  }
  ForgetHostProgramOutputs();
  std::unique_ptr<ALL_DRIVE_INFO> pTable(new ALL_DRIVE_INFO());
  memset(pTable.get(), 0, sizeof(ALL_DRIVE_INFO));
  snprintf(pTable->aDriveInfo[0].strDriveId, sizeof pTable->aDriveInfo[0].strDriveId, "%s", kDevice);
  pTable->nDriveCount = 1;
  COMMONINFO request = {};
  request.eModule = KVR_CLI;
  request.nNumDrives = 1;
  request.bIsDriveNameSet = true;
  request.bSkipPrompt = true;
  request.bIsSuppressSet = true;
  snprintf(request.strFwdir, sizeof request.strFwdir, "%s", strPackage.c_str());
  QPX_STATUS status = QPXGetDriveInfo(&pTable->aDriveInfo[0]);
  int nSections = 0;
  PCOMMONINFOV2 pSections = GetFWBINDetails(&request, &status, strPackage.c_str(), &nSections);
  host.ClearTrace();
  const uint64_t ullCost = sim::ReadModelledCounters().ullModelledUs;
  const uint64_t ullSlept = sim::SleptMs();
  if (status == QPX_STATUS_SUCCESS) status = CheckForUpdates(pTable.get(), &request, pSections, nSections);
  const uint64_t ullWaitMs = sim::SleptMs() - ullSlept;
  free(pSections);
  uint64_t ullPieces = 0, ullBytes = 0, ullInquiries = 0;
  for (const sim::TRACE_RECORD& t : host.Trace("scsi")) {
    if (t.nOpcode == 0x3B) {
      ++ullPieces;
      ullBytes += t.ullLength;
    }
    if (t.nOpcode == 0x12 && t.strBytes.compare(2, 2, "00") == 0) ++ullInquiries;
  }
  const double dModelled = ullWaitMs / 1e3 + (sim::ReadModelledCounters().ullModelledUs - ullCost) / 1e6;
  std::printf("version-2 chain C3A0 -> C3A1 -> C3A2 on the SAS drive: status %d, revision %s\n", status,
              pTable->aDriveInfo[0].strFirmwareRev);
  std::printf("  WRITE BUFFER pieces %llu (target %llu), bytes %llu (target %llu), standard INQUIRY %llu (target 6)\n",
              static_cast<unsigned long long>(ullPieces), static_cast<unsigned long long>(ullExpectedPieces),
              static_cast<unsigned long long>(ullBytes), static_cast<unsigned long long>(ullImageBytes),
              static_cast<unsigned long long>(ullInquiries));
  std::printf("  waits %.1f s (target 10.0), modelled time %.3f s\n", ullWaitMs / 1e3, dModelled);
  const bool bMet = status == QPX_STATUS_SUCCESS && strcmp(pTable->aDriveInfo[0].strFirmwareRev, "C3A2") == 0 &&
                    ullPieces == ullExpectedPieces && ullBytes == ullImageBytes && ullInquiries == 6 &&
                    ullWaitMs == 10000;
  std::printf("%s\n", bMet ? "targets met" : "targets MISSED");
  return bMet;
}

}  // namespace

int main() {
  const bool bMultiStage = MultiStageRun();
  const bool bChain = SasChainRun();
  return bMultiStage && bChain ? 0 : 1;
}
