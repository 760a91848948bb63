// The simulated host's frame: state, SG_IO to SATA and SAS drives, the NVMe
// management interface, host programs, faults and the clock. Expected bytes
// are written from the standards (SAT, SPC, ATA/ACS, NVMe) as literals.
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sys/file.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/platform.h"
#include "platform/vmk_mgmt.h"
#include "sim/drive_entry.h"
#include "sim/host_state.h"
#include "sim/json_util.h"
#include "sim/sim_clock.h"
#include "sim_fixture.h"

namespace {

const char kSata0[] = "/vmfs/devices/disks/t10.ATA_____Bellwin_WK480RK590SSD1__________________50026B7784A1C3F2____";
const char kSas0[] = "/vmfs/devices/disks/naa.5e83a97300045b20";

struct SG_RESULT {
  int nRc;
  sg_io_hdr_t hdr;
  uint8_t aSense[32];
};

SG_RESULT SendCdb(const char* pDevice, const uint8_t* pCdb, uint8_t ucCdbLen, int nDirection, uint8_t* pData,
                  unsigned uiLen, unsigned uiTimeoutMs = 20000) {
  SG_RESULT r;
  std::memset(&r, 0, sizeof r);
  int fd = PlatformDeviceOpen(pDevice);
  EXPECT_GE(fd, 0) << pDevice;
  r.hdr.interface_id = 'S';
  r.hdr.dxfer_direction = nDirection;
  r.hdr.cmd_len = ucCdbLen;
  r.hdr.mx_sb_len = sizeof r.aSense;
  r.hdr.dxfer_len = uiLen;
  r.hdr.dxferp = pData;
  r.hdr.cmdp = const_cast<uint8_t*>(pCdb);
  r.hdr.sbp = r.aSense;
  r.hdr.timeout = uiTimeoutMs;
  r.nRc = PlatformDeviceSgIo(fd, &r.hdr);
  PlatformDeviceClose(fd);
  return r;
}

// ATA PASS-THROUGH(16) of a 28-bit command: Extend 1; byte 2 0Eh (PIO
// data-in, length in the count field, in blocks) or 00h (no data).
void AtaCdb(uint8_t* cdb, uint8_t ucCommand, bool bDataIn) {
  std::memset(cdb, 0, 16);
  cdb[0] = 0x85;
  cdb[1] = bDataIn ? 0x09 : 0x07;  // protocol 4 (PIO in) or 3 (non-data), Extend
  cdb[2] = bDataIn ? 0x0E : 0x00;
  cdb[6] = 1;                      // sector count
  cdb[14] = ucCommand;
}

TEST(SimState, ChangesPersistAtomicallyAndReload) {
  simtest::SimHost host;
  ASSERT_TRUE(sim::UpdateDrive("sata1", [](cJSON* d) { sim::JsonSet(d, "firmware", cJSON_CreateString("H8DC0500")); }));
  sim::ResetHost();  // as a new run would
  sim::DRIVE_REF ref;
  ASSERT_TRUE(sim::FindDriveById("sata1", &ref));
  EXPECT_EQ(sim::DriveFirmware(ref.pEntry), "H8DC0500");
  EXPECT_EQ(sim::DriveSerial(ref.pEntry), "H8DC1947A0213");  // the rest is kept
  EXPECT_FALSE(sim::UpdateDrive("nosuchdrive", [](cJSON*) {}));
  // Only host.json (no temporary file) in the folder besides root/ and the lock.
  std::ifstream json(host.Folder() + "/host.json");
  EXPECT_TRUE(json.good());
  EXPECT_NE(access((host.Folder() + "/host.json.tmp." + std::to_string(getpid())).c_str(), F_OK), 0);
}

TEST(SimSata, IdentifyDeviceAnswersWithDescriptorSenseWithoutCheckCondition) {
  simtest::SimHost host;
  ASSERT_TRUE(PlatformDeviceExists(kSata0));
  uint8_t cdb[16], id[512];
  AtaCdb(cdb, 0xEC, true);
  SG_RESULT r = SendCdb(kSata0, cdb, 16, SG_DXFER_FROM_DEV, id, sizeof id);
  ASSERT_EQ(r.nRc, 0);
  EXPECT_EQ(r.hdr.info & SG_INFO_CHECK, 0u);
  ASSERT_GE(r.hdr.sb_len_wr, 22);
  EXPECT_EQ(r.aSense[0], 0x72);  // descriptor format
  EXPECT_EQ(r.aSense[7], 0x0E);  // additional length
  EXPECT_EQ(r.aSense[8], 0x09);  // ATA Status Return descriptor
  EXPECT_EQ(r.aSense[9], 0x0C);
  EXPECT_EQ(r.aSense[11], 0x00);  // error
  EXPECT_EQ(r.aSense[21], 0x50);  // status: DRDY, DSC
  // Integrity word 255: signature A5h, the 512 bytes sum to 0 mod 256.
  unsigned sum = 0;
  for (uint8_t b : id) sum += b;
  EXPECT_EQ(id[510], 0xA5);
  EXPECT_EQ(sum & 0xFF, 0u);
  // Model number, words 27-46, first character in the high byte: "Be" -> 65h 42h.
  EXPECT_EQ(id[54], 'e');
  EXPECT_EQ(id[55], 'B');
  // Words 100-103: 937,703,088 = 37E4_36B0h sectors; words 60-61 capped at 0FFF_FFFFh.
  const uint8_t lba48[8] = {0xB0, 0x36, 0xE4, 0x37, 0, 0, 0, 0};
  const uint8_t lba28[4] = {0xFF, 0xFF, 0xFF, 0x0F};
  EXPECT_EQ(std::memcmp(&id[200], lba48, 8), 0);
  EXPECT_EQ(std::memcmp(&id[120], lba28, 4), 0);

  std::vector<sim::TRACE_RECORD> ata = host.Trace("ata");
  ASSERT_EQ(ata.size(), 1u);
  EXPECT_EQ(ata[0].nOpcode, 0xEC);
  EXPECT_EQ(ata[0].strDrive, "sata0");
  EXPECT_EQ(ata[0].strTaskFile, "00010000000" "0ec");  // features, count 1, LBA 0, device 0, ECh
  EXPECT_EQ(ata[0].strDirection, "in");
  EXPECT_EQ(ata[0].ullLength, 512u);
  EXPECT_EQ(ata[0].ullTimeout, 20000u);
}

TEST(SimSata, UnknownAtaCommandIsAbortedStillWithoutCheckCondition) {
  simtest::SimHost host;
  uint8_t cdb[16];
  AtaCdb(cdb, 0x04, false);  // 04h: reserved in ATA/ACS
  SG_RESULT r = SendCdb(kSata0, cdb, 16, SG_DXFER_NONE, nullptr, 0);
  ASSERT_EQ(r.nRc, 0);
  EXPECT_EQ(r.hdr.info & SG_INFO_CHECK, 0u);
  EXPECT_EQ(r.aSense[0], 0x72);
  EXPECT_EQ(r.aSense[11], 0x04);  // error: ABRT
  EXPECT_EQ(r.aSense[21], 0x51);  // status: DRDY, DSC, ERR
}

TEST(SimScsi, UnknownOpcodeIsIllegalRequestInTheDrivesSenseFormat) {
  struct CASE {
    const char* pFormat;
    uint8_t ucResponse;
    size_t nKeyAt, nAscAt;
  } cases[] = {
      {"fixed", 0x70, 2, 12},       // fixed: key byte 2, ASC byte 12
      {"descriptor", 0x72, 1, 2},   // descriptor: key byte 1, ASC byte 2
  };
  for (const CASE& c : cases) {
    simtest::SimHost host("demo", [&](cJSON* root) {
      cJSON* sas = cJSON_GetArrayItem(cJSON_GetObjectItem(root, "drives"), 3);
      cJSON_AddStringToObject(sas, "sense_format", c.pFormat);
    });
    const uint8_t cdb[6] = {0x02, 0, 0, 0, 0, 0};  // 02h: not an SBC operation code
    SG_RESULT r = SendCdb(kSas0, cdb, 6, SG_DXFER_NONE, nullptr, 0);
    ASSERT_EQ(r.nRc, 0) << c.pFormat;
    EXPECT_EQ(r.hdr.info & SG_INFO_CHECK, SG_INFO_CHECK) << c.pFormat;
    EXPECT_EQ(r.hdr.status, 0x02) << c.pFormat;
    EXPECT_EQ(r.aSense[0], c.ucResponse) << c.pFormat;
    EXPECT_EQ(r.aSense[c.nKeyAt] & 0x0F, 0x05) << c.pFormat;  // ILLEGAL REQUEST
    EXPECT_EQ(r.aSense[c.nAscAt], 0x20) << c.pFormat;         // INVALID COMMAND OPERATION CODE
  }
}

TEST(SimScsi, InquiryAndReadCapacityOfSasDrive) {
  simtest::SimHost host;
  uint8_t inq[136] = {0};
  const uint8_t inqCdb[6] = {0x12, 0, 0, 0, sizeof inq, 0};
  SG_RESULT r = SendCdb(kSas0, inqCdb, 6, SG_DXFER_FROM_DEV, inq, sizeof inq);
  ASSERT_EQ(r.nRc, 0);
  EXPECT_EQ(r.hdr.info & SG_INFO_CHECK, 0u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(&inq[8]), 24), "QUVERA  W736DC-1600     ");  // vendor 8-15, product 16-31
  EXPECT_EQ(std::string(reinterpret_cast<char*>(&inq[32]), 4), "C3A0");                       // revision 32-35

  uint8_t vpd[64] = {0};
  const uint8_t vpdCdb[6] = {0x12, 0x01, 0x80, 0, sizeof vpd, 0};  // EVPD, unit serial number
  r = SendCdb(kSas0, vpdCdb, 6, SG_DXFER_FROM_DEV, vpd, sizeof vpd);
  EXPECT_EQ(vpd[1], 0x80);
  EXPECT_EQ(vpd[3], 12);  // page length: "QV7D1C0045B2"
  EXPECT_EQ(std::string(reinterpret_cast<char*>(&vpd[4]), 12), "QV7D1C0045B2");

  uint8_t cap[32] = {0};
  const uint8_t rc16[16] = {0x9E, 0x10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, sizeof cap, 0, 0};
  r = SendCdb(kSas0, rc16, 16, SG_DXFER_FROM_DEV, cap, sizeof cap);
  ASSERT_EQ(r.nRc, 0);
  // Last LBA 3,125,627,567 = BA4D_4AAFh, block length 512, 8 logical per physical (LBPPBE 3).
  const uint8_t expect[14] = {0, 0, 0, 0, 0xBA, 0x4D, 0x4A, 0xAF, 0, 0, 0x02, 0x00, 0, 3};
  EXPECT_EQ(std::memcmp(cap, expect, sizeof expect), 0);
}

// The management interface's records, by byte offset: the adapter list of
// callback 16 (u32 count; 80-byte entries: name 0, signature 32, status 64,
// cookie 72) and the 120-byte request of callback 17.
struct NVME_HOST {
  vmk_MgmtUserHandle hGlobal = nullptr;
  uint32_t uiCount = 0;
  uint8_t aEntries[64 * 80] = {0};
};

vmk_MgmtUserHandle OpenInstance(const char* pName) {
  vmk_MgmtApiSignature sig;
  std::memset(&sig, 0, sizeof sig);
  sig.version = 0x01000000;
  std::strncpy(sig.name, pName, sizeof sig.name - 1);
  std::strncpy(sig.vendor, "VMware", sizeof sig.vendor - 1);
  vmk_MgmtUserHandle h = nullptr;
  return PlatformMgmtInit(&sig, 0, &h) == 0 ? h : nullptr;
}

// Identify (06h) with CNS in CDW10, 4,096 bytes device to host, 60 s.
void IdentifyRequest(uint8_t* uio, uint8_t ucCns, uint32_t uiNsid, uint8_t* pData, uint8_t ucDirection) {
  std::memset(uio, 0, 120);
  uio[0] = 0x06;
  uio[2] = 0x34;  // command id 1234h
  uio[3] = 0x12;
  std::memcpy(uio + 4, &uiNsid, 4);
  uio[40] = ucCns;          // CDW10 at byte 40
  uio[80] = 0xFF;           // namespace byte
  uio[81] = ucDirection;
  const uint32_t len = 4096;
  const uint64_t timeout = 60000000, addr = reinterpret_cast<uintptr_t>(pData);
  std::memcpy(uio + 88, &len, 4);
  std::memcpy(uio + 96, &timeout, 8);
  std::memcpy(uio + 104, &addr, 8);
}

uint32_t Le32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24); }

TEST(SimNvme, AdapterListAndIdentifyThroughTheManagementInterface) {
  simtest::SimHost host;
  NVME_HOST n;
  n.hGlobal = OpenInstance("nvmeMgmt");
  ASSERT_NE(n.hGlobal, nullptr);
  ASSERT_EQ(PlatformMgmtInvoke(n.hGlobal, 0, 16, &n.uiCount, n.aEntries), 0);
  ASSERT_EQ(n.uiCount, 2u);
  EXPECT_STREQ(reinterpret_cast<char*>(n.aEntries), "vmhba1");
  EXPECT_STREQ(reinterpret_cast<char*>(n.aEntries + 80), "vmhba2");
  EXPECT_EQ(n.aEntries[64] & 1, 1);  // online
  std::string signature(reinterpret_cast<char*>(n.aEntries + 32));
  PlatformMgmtDestroy(n.hGlobal);

  vmk_MgmtUserHandle h = OpenInstance(signature.c_str());
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(OpenInstance("nvmeMgmt-nosuchadapter"), nullptr);
  uint8_t uio[120], data[4096];
  uint32_t code = 1;  // admin command
  IdentifyRequest(uio, 0x01, 0, data, 1);
  ASSERT_EQ(PlatformMgmtInvoke(h, 0, 17, &code, uio), 0);
  EXPECT_EQ(Le32(uio + 84), 0u);  // driver status
  uint32_t status = Le32(uio + 76);
  EXPECT_EQ(status & 0xFFFF, 0x1234u);      // command id
  EXPECT_EQ((status >> 17) & 0x7FF, 0u);    // SC, SCT: success
  EXPECT_EQ(data[0] | (data[1] << 8), 0x1f31);                                   // VID
  EXPECT_EQ(std::string(reinterpret_cast<char*>(data + 4), 15), "QV8M60P21100418");  // SN
  EXPECT_EQ(std::string(reinterpret_cast<char*>(data + 24), 16), "QVFDNF43T8TN0-01");  // MN
  EXPECT_EQ(Le32(data + 516), 32u);                                               // NN

  IdentifyRequest(uio, 0x00, 1, data, 1);  // namespace 1
  ASSERT_EQ(PlatformMgmtInvoke(h, 0, 17, &code, uio), 0);
  uint64_t nsze = Le32(data) | (static_cast<uint64_t>(Le32(data + 4)) << 32);
  EXPECT_EQ(nsze, 7501476528u);

  IdentifyRequest(uio, 0x01, 0, data, 0);  // identify sent host to device: the driver refuses it
  ASSERT_EQ(PlatformMgmtInvoke(h, 0, 17, &code, uio), 0);
  EXPECT_NE(Le32(uio + 84), 0u);

  IdentifyRequest(uio, 0, 0, nullptr, 0);
  uio[0] = 0xE3;  // not an admin opcode of the controller
  std::memset(uio + 88, 0, 4);
  ASSERT_EQ(PlatformMgmtInvoke(h, 0, 17, &code, uio), 0);
  EXPECT_EQ((Le32(uio + 76) >> 17) & 0xFF, 0x01u);  // Invalid Command Opcode
  EXPECT_EQ((Le32(uio + 76) >> 25) & 0x07, 0x00u);  // generic status

  code = 10;  // controller offline: persisted, shown in the adapter list
  std::memset(uio, 0, sizeof uio);
  ASSERT_EQ(PlatformMgmtInvoke(h, 0, 17, &code, uio), 0);
  PlatformMgmtDestroy(h);
  sim::ResetHost();
  n.hGlobal = OpenInstance("nvmeMgmt");
  ASSERT_EQ(PlatformMgmtInvoke(n.hGlobal, 0, 16, &n.uiCount, n.aEntries), 0);
  EXPECT_EQ(n.aEntries[64] & 1, 0);
  PlatformMgmtDestroy(n.hGlobal);

  std::vector<sim::TRACE_RECORD> nvme = host.Trace("nvme");
  ASSERT_GE(nvme.size(), 1u);
  EXPECT_EQ(nvme[0].nOpcode, 0x06);
  EXPECT_EQ(nvme[0].ullTimeout, 60000000u);
  EXPECT_EQ(nvme[0].strDevice, "vmhba1");
}

TEST(SimFaults, InjectedFaultsReachTheSeam) {
  simtest::SimHost host("demo", [](cJSON* root) {
    const char* faults[] = {
        R"({"bad_identify_checksum": true})",                                             // sata0
        R"({"fail": [{"ata_opcode": "0xEC", "error": "0x40", "status": "0x51"}]})",       // sata1
        R"({"vanished": true})",                                                          // sata2
        R"({"transport_fail": true})",                                                    // sas0
        R"({"fail": [{"nvme_opcode": 6, "sub": 1, "sct": 1, "sc": "0x0B"}]})",            // nvme0
        R"({"lock_held": true, "timeout": [6]})",                                         // nvme1
    };
    cJSON* drives = cJSON_GetObjectItem(root, "drives");
    for (int i = 0; i < 6; ++i) cJSON_AddItemToObject(cJSON_GetArrayItem(drives, i), "faults", cJSON_Parse(faults[i]));
  });
  sim::DRIVE_REF sata1, sata2, nvme1;
  ASSERT_TRUE(sim::FindDriveById("sata1", &sata1));
  ASSERT_TRUE(sim::FindDriveById("sata2", &sata2));
  ASSERT_TRUE(sim::FindDriveById("nvme1", &nvme1));
  std::string sata1Path = "/vmfs/devices/disks/" + sim::DriveDeviceName(sata1.pEntry);
  std::string sata2Path = "/vmfs/devices/disks/" + sim::DriveDeviceName(sata2.pEntry);

  // Bad checksum: the 512 bytes no longer sum to 0 modulo 256.
  uint8_t cdb[16], id[512];
  AtaCdb(cdb, 0xEC, true);
  SG_RESULT r = SendCdb(kSata0, cdb, 16, SG_DXFER_FROM_DEV, id, sizeof id);
  unsigned sum = 0;
  for (uint8_t b : id) sum += b;
  EXPECT_NE(sum & 0xFF, 0u);

  // A failing command: the given registers, still no check condition.
  r = SendCdb(sata1Path.c_str(), cdb, 16, SG_DXFER_FROM_DEV, id, sizeof id);
  EXPECT_EQ(r.hdr.info & SG_INFO_CHECK, 0u);
  EXPECT_EQ(r.aSense[11], 0x40);
  EXPECT_EQ(r.aSense[21], 0x51);

  // A vanished drive has no device.
  EXPECT_FALSE(PlatformDeviceExists(sata2Path.c_str()));
  EXPECT_LT(PlatformDeviceOpen(sata2Path.c_str()), 0);

  // Transport failure: the SG_IO request itself fails.
  const uint8_t tur[6] = {0, 0, 0, 0, 0, 0};
  r = SendCdb(kSas0, tur, 6, SG_DXFER_NONE, nullptr, 0);
  EXPECT_EQ(r.nRc, -1);

  // NVMe: Identify controller (CNS 01h) fails as given; CNS 00h still answers.
  vmk_MgmtUserHandle h = OpenInstance("nvmeMgmt-vmhba1");
  ASSERT_NE(h, nullptr);
  uint8_t uio[120], data[4096];
  uint32_t code = 1;
  IdentifyRequest(uio, 0x01, 0, data, 1);
  ASSERT_EQ(PlatformMgmtInvoke(h, 0, 17, &code, uio), 0);
  EXPECT_EQ((Le32(uio + 76) >> 17) & 0xFF, 0x0Bu);
  EXPECT_EQ((Le32(uio + 76) >> 25) & 0x07, 1u);
  IdentifyRequest(uio, 0x00, 1, data, 1);
  ASSERT_EQ(PlatformMgmtInvoke(h, 0, 17, &code, uio), 0);
  EXPECT_EQ((Le32(uio + 76) >> 17) & 0x7FF, 0u);
  PlatformMgmtDestroy(h);

  // A held lock: the adapter's lock file cannot be taken; a timed-out
  // command comes back with a driver status.
  EXPECT_EQ(sim::DriveLockHostPath(nvme1.pEntry), "/tmp/.vmhba2");
  int lockFd = open(host.MappedPath("/tmp/.vmhba2").c_str(), O_RDWR | O_CREAT, 0600);
  ASSERT_GE(lockFd, 0);
  EXPECT_NE(flock(lockFd, LOCK_EX | LOCK_NB), 0);
  close(lockFd);
  h = OpenInstance("nvmeMgmt-vmhba2");
  IdentifyRequest(uio, 0x01, 0, data, 1);
  ASSERT_EQ(PlatformMgmtInvoke(h, 0, 17, &code, uio), 0);
  EXPECT_NE(Le32(uio + 84), 0u);
  PlatformMgmtDestroy(h);
}

TEST(SimFixture, HeldLockBlocksOtherHolders) {
  simtest::SimHost host;
  ASSERT_TRUE(host.HoldLock("nvme1"));
  int fd = open(host.MappedPath("/tmp/.vmhba2").c_str(), O_RDWR);
  ASSERT_GE(fd, 0);
  EXPECT_NE(flock(fd, LOCK_EX | LOCK_NB), 0);
  host.ReleaseLocks();
  EXPECT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
  close(fd);
}

TEST(SimPrograms, HostProgramsAnswerFromStateAndAreTraced) {
  simtest::SimHost host;
  std::string out;
  int status = -1;
  ASSERT_EQ(PlatformRunProgram({"esxcli", "storage", "core", "device", "list"}, &out, &status), 0);
  EXPECT_EQ(status, 0);
  EXPECT_NE(out.find(std::string("   Devfs Path: ") + kSata0 + "\n"), std::string::npos);
  EXPECT_NE(out.find(std::string("   Devfs Path: ") + kSas0 + "\n"), std::string::npos);
  EXPECT_NE(out.find("   Vendor: ATA     \n"), std::string::npos);
  EXPECT_NE(out.find("   Size: 457862\n"), std::string::npos);  // 937,703,088 x 512 bytes in MiB

  ASSERT_EQ(PlatformRunProgram({"uname", "-s"}, &out, &status), 0);
  EXPECT_EQ(out, "VMkernel\n");
  ASSERT_EQ(PlatformRunProgram({"esxcli", "storage", "bogus"}, &out, &status), 0);
  EXPECT_EQ(status, 1);
  ASSERT_EQ(PlatformRunProgram({"true"}, &out, &status), 0);  // not simulated: runs for real
  EXPECT_EQ(status, 0);
  EXPECT_EQ(PlatformRunProgram({"/nonexistent/program"}, &out, &status), -1);
  // lspci -vvv: each function with its class and identifiers; an option it
  // does not know is refused on standard error.
  std::string err;
  ASSERT_EQ(PlatformRunProgram({"lspci", "-vvv"}, &out, &status, &err), 0);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(err, "");
  EXPECT_NE(out.find("0000:04:00.0 Non-Volatile memory controller: QVFDNF41T9TNL-01 [vmhba2]\n"
                     "         Class 0108: 1f31:51b1\n"),
            std::string::npos)
      << out;
  ASSERT_EQ(PlatformRunProgram({"lspci", "-x"}, &out, &status, &err), 0);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(out, "");
  EXPECT_EQ(err, "lspci: invalid option -x\n");

  std::vector<sim::TRACE_RECORD> programs = host.Trace("program");
  ASSERT_EQ(programs.size(), 7u);
  EXPECT_EQ(programs[0].argv, (std::vector<std::string>{"esxcli", "storage", "core", "device", "list"}));
  EXPECT_GE(programs[0].ullCostUs, 1000000u);  // a listing costs seconds of host time
  EXPECT_EQ(sim::ReadModelledCounters().ullPrograms, 7u);
}

TEST(SimClock, ScaledSleepAndClocks) {
  simtest::SimHost host;  // the fixture's clock runs 1000 times faster
  uint64_t before = PlatformMonotonicMs();
  time_t wallBefore = PlatformTimeNow();
  auto realStart = std::chrono::steady_clock::now();
  PlatformSleepMs(3000);
  auto realMs = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - realStart).count();
  EXPECT_LT(realMs, 500);
  EXPECT_GE(PlatformMonotonicMs() - before, 3000u);
  EXPECT_GE(PlatformTimeNow() - wallBefore, 2);
}

}  // namespace
