// Benchmarks of package updates on the demonstration host.
//
// Multi-stage: three stage folders for vmhba1 (a P8M60PRO on ERFM11.1), each
// holding one image, run through qpxcli -U -f (every stage from the first).
// Counts from the drive's trace: commands, download pieces, bytes
// downloaded, commits; and the modelled host time. Targets: bytes = the
// three image sizes; pieces = ceil(size / piece) per image (4 KiB pieces on
// this model); one commit per image.
//
// The other rows run a driver in this process over a table of one drive, so
// that its waits can be counted:
//
// Version-1 SATA stages: a 6K20PRO drive (the first SATA drive, made one) on
// <code>QV010 brought through three stage folders that carry the model's
// product code. Targets: bytes = the three image sizes; pieces =
// ceil(size / 130,560) per image (255-block DOWNLOAD MICROCODE pieces, the
// drive's identify words naming no maximum); waits of 11 s per image: the
// driver's settle time (5 s) and the drive API's (1 s before the identify
// re-read, 5 s after the download).
//
// Version-1 SAS folder: the SAS drive on C3A0 given one folder with 1.bin
// and 2_2.bin (downloaded twice). Targets: bytes = the image sizes × their
// counts; pieces = ceil(size / 32 KiB) per download (WRITE BUFFER pieces);
// waits of 5 s per download (the driver's settle time).
//
// Version-2 chain: the SAS drive on C3A0 carried through two sections (C3A0
// to C3A1, C3A1 to C3A2) by the version-2 driver. Targets: two downloads of
// the image size each (32 KiB WRITE BUFFER pieces); three standard INQUIRYs
// per download (the drive API's validity check and identity refresh, and the
// walk's re-read after the settle time); waits of 5 s per download.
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
#include "catalogue/model_catalogue.h"
#include "config/qpx_config.h"
#include "drive/host_programs.h"
#include "e2e/qpxcli_runner.h"
#include "manage/package_catalogue.h"
#include "manage/package_update_drivers.h"
#include "manage/package_update_v2.h"
#include "sim/firmware_image.h"
#include "sim/json_util.h"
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

const char kSasDevice[] = "/vmfs/devices/disks/naa.5e83a97300045b20";
const uint64_t kImageHeader = 32;
const uint64_t kSataPiece = 255 * 512;
const uint64_t kSasPiece = 32768;

uint64_t Pieces(uint64_t ullBytes, uint64_t ullPiece) { return (ullBytes + ullPiece - 1) / ullPiece; }

// What one driver run did to its drive, from the trace and this process's
// sleeps.
struct DriverFigures {
  QPX_STATUS status = QPX_STATUS_SUCCESS;
  std::string strRevision;
  uint64_t ullCommands = 0, ullPieces = 0, ullBytes = 0, ullInquiries = 0, ullWaitMs = 0;
  double dModelled = 0;
};

// Fills a table of one drive and a request for it (-n, -y, console output
// suppressed), then runs the driver. Pieces are the drive's DOWNLOAD
// MICROCODE (SATA) or WRITE BUFFER (SAS) commands.
template <typename Driver>
DriverFigures RunDriver(const simtest::SimHost& host, const char* strDevice, const char* strDriveId,
                        const std::string& strPackage, const Driver& driver) {
  ForgetHostProgramOutputs();
  std::unique_ptr<ALL_DRIVE_INFO> pTable(new ALL_DRIVE_INFO());
  memset(pTable.get(), 0, sizeof(ALL_DRIVE_INFO));
  PDRIVE_INFO pDrive = &pTable->aDriveInfo[0];
  snprintf(pDrive->strDriveId, sizeof pDrive->strDriveId, "%s", strDevice);
  pTable->nDriveCount = 1;
  COMMONINFO request = {};
  request.eModule = KVR_CLI;
  request.nNumDrives = 1;
  request.bIsDriveNameSet = true;
  request.bSkipPrompt = true;
  request.bIsSuppressSet = true;
  snprintf(request.strFwdir, sizeof request.strFwdir, "%s", strPackage.c_str());
  DriverFigures f;
  f.status = QPXGetDriveInfo(pDrive);
  snprintf(request.strModel, sizeof request.strModel, "%s", GetDriveModelStringFromEnum(pDrive->eModel));
  host.ClearTrace();
  const uint64_t ullCost = sim::ReadModelledCounters().ullModelledUs;
  const uint64_t ullSlept = sim::SleptMs();
  if (f.status == QPX_STATUS_SUCCESS) f.status = driver(pTable.get(), &request);
  f.ullWaitMs = sim::SleptMs() - ullSlept;
  f.dModelled = f.ullWaitMs / 1e3 + (sim::ReadModelledCounters().ullModelledUs - ullCost) / 1e6;
  f.strRevision = pDrive->strFirmwareRev;
  for (const sim::TRACE_RECORD& t : host.Trace()) {
    if (t.strDrive != strDriveId) continue;
    ++f.ullCommands;
    if ((t.strKind == "ata" && t.nOpcode == 0x92) || (t.strKind == "scsi" && t.nOpcode == 0x3B)) {
      ++f.ullPieces;
      f.ullBytes += t.ullLength;
    }
    if (t.strKind == "scsi" && t.nOpcode == 0x12 && t.strBytes.compare(2, 2, "00") == 0) ++f.ullInquiries;
  }
  return f;
}

bool Report(const char* strTitle, const DriverFigures& f, const std::string& strRevision, uint64_t ullPieces,
            uint64_t ullBytes, uint64_t ullWaitMs) {
  std::printf("%s: status %d, revision %s\n", strTitle, f.status, f.strRevision.c_str());
  std::printf("  drive commands %llu, pieces %llu (target %llu), bytes %llu (target %llu)\n",
              static_cast<unsigned long long>(f.ullCommands), static_cast<unsigned long long>(f.ullPieces),
              static_cast<unsigned long long>(ullPieces), static_cast<unsigned long long>(f.ullBytes),
              static_cast<unsigned long long>(ullBytes));
  std::printf("  waits %.1f s (target %.1f), modelled time %.3f s\n", f.ullWaitMs / 1e3, ullWaitMs / 1e3, f.dModelled);
  const bool bMet = (f.status == QPX_STATUS_SUCCESS || f.status == QPX_STATUS_FIRMWARE_UPDATE_RESTART_REQUIRED) &&
                    f.strRevision == strRevision && f.ullPieces == ullPieces && f.ullBytes == ullBytes &&
                    f.ullWaitMs == ullWaitMs;
  std::printf("%s\n", bMet ? "targets met" : "targets MISSED");
  return bMet;
}

QPX_STATUS VersionOne(PALL_DRIVE_INFO pTable, PCOMMONINFO pRequest) { return ClientFirmwareUpdater(pTable, pRequest); }

bool SataStagesRun() {
  const std::string strCode = qpxconfig::kStageCodeS6K20Group;
  simtest::SimHost host("demo", [&](cJSON* root) {
    cJSON* d = nullptr;
    cJSON_ArrayForEach(d, cJSON_GetObjectItem(root, "drives")) {
      if (sim::JsonText(d, "id") != "sata0") continue;
      sim::JsonSet(d, "model", cJSON_CreateString("Quvera SSD 6K20PRO 960GB"));
      sim::JsonSet(d, "firmware", cJSON_CreateString((strCode + "QV010").c_str()));
      sim::JsonSet(d, "part_number", cJSON_CreateString((std::string("QVFDS") + qpxconfig::kFormFactorCode2_5Inch7mm +
                                                         "960T" + qpxconfig::kSataProductCodeS6K20PRO).c_str()));
    }
  });
  const char kDevice[] = "/vmfs/devices/disks/t10.ATA_____Quvera_SSD_6K20PRO_960GB________________50026B7784A1C3F2____";
  const std::string strPackage = host.Folder() + "/pkg";
  const size_t kBytes[] = {300000, (1 << 20) - 32, 65504};  // whole 512-byte blocks with the header
  mkdir(strPackage.c_str(), 0755);
  std::ofstream(strPackage + "/firmware.properties")
      << "drive_model=6K20PRO\nfirmware_type=" << strCode << "\ncapacity=960\nform_factor=U.2\n";
  uint64_t ullBytes = 0, ullPieces = 0;
  std::string strLast;
  for (int i = 0; i < 3; ++i) {
    strLast = strCode + "QV01" + std::to_string(i + 1);
    mkdir((strPackage + "/" + strLast).c_str(), 0755);
    sim::WriteTestImage(strPackage + "/" + strLast + "/1.bin", strLast, strCode, kBytes[i], false);
    ullBytes += kBytes[i] + kImageHeader;
    ullPieces += Pieces(kBytes[i] + kImageHeader, kSataPiece);
  }
  const DriverFigures f = RunDriver(host, kDevice, "sata0", strPackage, VersionOne);
  const std::string strTitle = "version-1 stages " + strCode + "QV010 -> QV011 -> QV012 -> QV013 on a 6K20PRO SATA drive";
  return Report(strTitle.c_str(), f, strLast, ullPieces, ullBytes, 3 * 11000);
}

bool SasFolderRun() {
  simtest::SimHost host;
  const std::string strPackage = host.Folder() + "/pkg";
  mkdir(strPackage.c_str(), 0755);
  const size_t kBytes[] = {100000, 70000};
  sim::WriteTestImage(strPackage + "/1.bin", "C3A1", "C3", kBytes[0], false);
  sim::WriteTestImage(strPackage + "/2_2.bin", "C3A2", "C3", kBytes[1], false);
  const uint64_t ullBytes = kBytes[0] + kImageHeader + 2 * (kBytes[1] + kImageHeader);
  const uint64_t ullPieces = Pieces(kBytes[0] + kImageHeader, kSasPiece) + 2 * Pieces(kBytes[1] + kImageHeader, kSasPiece);
  const DriverFigures f = RunDriver(host, kSasDevice, "sas0", strPackage, VersionOne);
  return Report("version-1 folder 1.bin (C3A1), 2_2.bin (C3A2) on the SAS drive", f, "C3A2", ullPieces, ullBytes,
                3 * 5000);
}

bool SasChainRun() {
  simtest::SimHost host;
  const std::string strPackage = host.Folder() + "/v2";
  const char* kRevisions[] = {"C3A1", "C3A2"};
  const size_t kBytes[] = {100000, 70000};
  mkdir(strPackage.c_str(), 0755);
  std::ofstream(strPackage + "/firmware.properties")
      << "pkg_ver=2\n[S1]\ndrive_model=W736DC\nfirmware_type=Q0\nprecondition=C3A0\ndisplay_version=C3A1\n"
         "[S2]\ndrive_model=W736DC\nfirmware_type=Q0\nprecondition=C3A1\ndisplay_version=C3A2\n";
  uint64_t ullBytes = 0, ullPieces = 0;
  for (int i = 0; i < 2; ++i) {
    const std::string strSection = strPackage + "/S" + std::to_string(i + 1);
    mkdir(strSection.c_str(), 0755);
    sim::WriteTestImage(strSection + "/1.bin", kRevisions[i], "C3", kBytes[i], false);
    ullBytes += kBytes[i] + kImageHeader;
    ullPieces += Pieces(kBytes[i] + kImageHeader, kSasPiece);
  }
  const DriverFigures f = RunDriver(host, kSasDevice, "sas0", strPackage, [&](PALL_DRIVE_INFO pTable, PCOMMONINFO pRequest) {
    QPX_STATUS status = QPX_STATUS_SUCCESS;
    int nSections = 0;
    PCOMMONINFOV2 pSections = GetFWBINDetails(pRequest, &status, strPackage.c_str(), &nSections);
    host.ClearTrace();
    if (status == QPX_STATUS_SUCCESS) status = CheckForUpdates(pTable, pRequest, pSections, nSections);
    free(pSections);
    return status;
  });
  std::printf("version-2 chain: standard INQUIRY %llu (target 6)\n", static_cast<unsigned long long>(f.ullInquiries));
  return Report("version-2 chain C3A0 -> C3A1 -> C3A2 on the SAS drive", f, "C3A2", ullPieces, ullBytes, 10000) &&
         f.ullInquiries == 6;
}

}  // namespace

int main() {
  bool bMet = MultiStageRun();
  bMet = SataStagesRun() && bMet;
  bMet = SasFolderRun() && bMet;
  bMet = SasChainRun() && bMet;
  return bMet ? 0 : 1;
}
