// Benchmark of firmware downloads to simulated drives: NVMe images of 1 and
// 32 MiB on a drive with MDTS 5 whose update granularity (FWUG) is 1, 8 or
// FFh (a P1W50, whose piece is the granule), then one commit; and a 1 MiB
// SATA image by DOWNLOAD MICROCODE. For each: the pieces sent against
// ceil(size / piece), the commits, the bytes moved against the image size,
// the modelled time of the drive commands (and per MiB, which must stay
// flat from 1 to 32 MiB), the wall time, and the status.
//
//     build/main/bench_firmware_download
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cmdset/ata_commands.h"
#include "cmdset/ata_microcode.h"
#include "cmdset/nvme_commands.h"
#include "cmdset/nvme_firmware.h"
#include "sim/sim_clock.h"
#include "sim_fixture.h"

namespace {

constexpr uint64_t kMiB = 1024 * 1024;

// One row of the table. CountTrace only adds to ullPieces, ullCommits and ullBytes, so a row must
// start zeroed, and ullPiece must be non-zero because main divides by it.
struct RESULT {
  std::string strName;
  uint64_t ullImage, ullPiece, ullPieces, ullCommits, ullBytes;
  double dModelledS, dWallS;
  int nStatus;
};

// The pattern i * 31 alone would repeat every 256 bytes. Adding i >> 12 shifts it by one at each 4
// KiB, so neighbouring 4 KiB blocks differ: byte 0 is 0, byte 4096 is 1. The whole pattern repeats
// after 1 MiB.
std::vector<unsigned char> Image(uint64_t ullBytes) {
  std::vector<unsigned char> image(ullBytes);
  for (uint64_t i = 0; i < ullBytes; ++i) image[i] = static_cast<unsigned char>(i * 31 + (i >> 12));
  return image;
}

// Counts the trace's downloads, commits and bytes moved by the downloads.
void CountTrace(const simtest::SimHost& host, int nDownloadOp, int nCommitOp, RESULT* pResult) {
  // Reads everything traced since the last ClearTrace, so setup commands must be cleared
  // beforehand. A piece sent twice adds to both the count and the bytes, and so misses both
  // targets.
  for (const sim::TRACE_RECORD& r : host.Trace()) {
    if (r.nOpcode == nDownloadOp && (r.strKind == "nvme" || r.strKind == "ata")) {
      ++pResult->ullPieces;
      pResult->ullBytes += r.ullLength;
    } else if (r.strKind == "nvme" && r.nOpcode == nCommitOp) {
      // Commits count for NVMe records only; the SATA run passes -1 as its commit opcode and
      // expects none.
      ++pResult->ullCommits;
    }
  }
}

RESULT RunNvme(uint64_t ullImage, unsigned uiFwug) {
  char strHost[512];
  snprintf(strHost, sizeof strHost,
           R"({"drives": [{"id": "nvme0", "type": "nvme", "adapter": "vmhba1", "model": "FW BENCH", "serial": "FWB1",
               "firmware": "FB01", "firmware_slots": ["FB01", "FB00"], "mdts": 5, "fwug": %u,
               "namespaces": [{"id": 1, "blocks": 1000000, "lbaf": 0}],
               "microcode": {"size": %llu, "firmware": "FB02"}}]})",
           uiFwug, static_cast<unsigned long long>(ullImage));
  simtest::SimHost host(strHost);
  DRIVE_INFO drive;
  memset(&drive, 0, sizeof drive);
  drive.eDriveType = NVME;
  drive.eModel = P1W50;
  // Must be the adapter named in the host description above, since the commands find the simulated
  // drive by it.
  snprintf(drive.strDriveId, sizeof drive.strDriveId, "vmhba1");
  drive.nDriveIndex = 1;
  // Identify runs before ClearTrace and the first counter reading, so its command and its cost
  // stay out of the figures.
  NVMEIdentifyController(&drive, reinterpret_cast<unsigned char*>(&drive.NVMEDriveInfo.sControllerIdentify));
  drive.NVMEDriveInfo.ucNumFirmwareSlots = 2;
  std::vector<unsigned char> image = Image(ullImage);
  RESULT result = {};
  char strName[64];
  snprintf(strName, sizeof strName, "NVMe %llu MiB, FWUG %02Xh", static_cast<unsigned long long>(ullImage / kMiB), uiFwug);
  result.strName = strName;
  result.ullImage = ullImage;
  result.ullPiece = FirmwarePieceSize(&drive, false);
  host.ClearTrace();
  // The modelled counters are not reset here, so the cost is the difference between two readings
  // around the download and commit.
  const sim::MODELLED_COUNTERS before = sim::ReadModelledCounters();
  const auto start = std::chrono::steady_clock::now();
  result.nStatus = NVMEFirmwareImageDownload(&drive, image.data(), static_cast<int>(ullImage), 2);
  // The commit is sent only after a download status of 0, and its status then replaces the
  // download's. After any other status the row keeps that status with no commit, and main reports
  // it as missed.
  if (result.nStatus == 0) result.nStatus = NVMEFirmwareActivate(&drive, 2, 1, 0, -1);
  result.dWallS = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  result.dModelledS = (sim::ReadModelledCounters().ullModelledUs - before.ullModelledUs) / 1e6;
  CountTrace(host, 0x11, 0x10, &result);
  return result;
}

RESULT RunSata(uint64_t ullImage) {
  char strHost[512];
  snprintf(strHost, sizeof strHost,
           R"({"drives": [{"id": "sata0", "type": "sata", "model": "FW BENCH SATA", "serial": "FWBS1",
               "firmware": "SB01", "sectors": 1000000, "device": "t10.ATA_____FW_BENCH_SATA_____FWBS1",
               "microcode": {"size": %llu, "firmware": "SB02"}}]})",
           static_cast<unsigned long long>(ullImage));
  simtest::SimHost host(strHost);
  DRIVE_INFO drive;
  memset(&drive, 0, sizeof drive);
  drive.eDriveType = SATA;
  drive.eModel = S6N30PRO;
  // The part after the last slash repeats the "device" value of the host description; change both
  // together.
  snprintf(drive.strDriveId, sizeof drive.strDriveId, "/vmfs/devices/disks/t10.ATA_____FW_BENCH_SATA_____FWBS1");
  unsigned short ausIdentify[256];
  GetIdentifyDeviceData(&drive, ausIdentify);
  memcpy(drive.SataDriveInfo.usIdentifyData, ausIdentify, sizeof ausIdentify);
  std::vector<unsigned char> image = Image(ullImage);
  RESULT result = {};
  // The name is fixed text, so it has to change along with the size main passes. It must not begin
  // with "NVMe", the prefix by which main expects a commit.
  result.strName = "SATA 1 MiB";
  result.ullImage = ullImage;
  // A piece is 255 sectors of 512 bytes, 130560 bytes. For 1 MiB that gives 8 full pieces and a
  // last one of 4096 bytes, so 9 are expected.
  result.ullPiece = 255 * 512;
  host.ClearTrace();
  const sim::MODELLED_COUNTERS before = sim::ReadModelledCounters();
  const auto start = std::chrono::steady_clock::now();
  result.nStatus = AtaDownloadMicrocode(&drive, image.data(), static_cast<int>(ullImage), nullptr, 0);
  result.dWallS = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  result.dModelledS = (sim::ReadModelledCounters().ullModelledUs - before.ullModelledUs) / 1e6;
  CountTrace(host, 0x92, -1, &result);
  return result;
}

}  // namespace

int main() {
  std::vector<RESULT> results;
  for (uint64_t ullImage : {1 * kMiB, 32 * kMiB})
    for (unsigned uiFwug : {1u, 8u, 0xFFu}) results.push_back(RunNvme(ullImage, uiFwug));
  results.push_back(RunSata(1 * kMiB));

  printf("%-22s %9s %7s %8s %8s %8s %10s %10s %9s %8s %6s %s\n", "case", "image", "piece", "pieces", "expected",
         "commits", "bytes", "modelled s", "ms/MiB", "wall s", "status", "targets");
  bool bAllMet = true;
  for (const RESULT& r : results) {
    // Integer division rounded up, so a shorter last piece counts as a whole one.
    const uint64_t ullExpected = (r.ullImage + r.ullPiece - 1) / r.ullPiece;
    const bool bNvme = r.strName.compare(0, 4, "NVMe") == 0;
    // Status 59 passes as well as 0. The exit status rests on these checks alone; the modelled and
    // wall times are printed for the reader to compare.
    const bool bMet = r.ullPieces == ullExpected && r.ullBytes == r.ullImage && r.ullCommits == (bNvme ? 1u : 0u) &&
                      (r.nStatus == 0 || r.nStatus == 59);
    bAllMet = bAllMet && bMet;
    printf("%-22s %9llu %7llu %8llu %8llu %8llu %10llu %10.3f %9.2f %8.3f %6d %s\n", r.strName.c_str(),
           static_cast<unsigned long long>(r.ullImage), static_cast<unsigned long long>(r.ullPiece),
           static_cast<unsigned long long>(r.ullPieces), static_cast<unsigned long long>(ullExpected),
           static_cast<unsigned long long>(r.ullCommits), static_cast<unsigned long long>(r.ullBytes), r.dModelledS,
           r.dModelledS * 1000.0 / (static_cast<double>(r.ullImage) / kMiB), r.dWallS, r.nStatus,
           bMet ? "met" : "MISSED");
  }
  printf("\nTargets: pieces = ceil(image / piece), one commit per NVMe update (SATA activates with its last\n"
         "chunk), bytes moved = image size; modelled ms/MiB flat from 1 to 32 MiB (time linear in size).\n");
  return bAllMet ? 0 : 1;
}
