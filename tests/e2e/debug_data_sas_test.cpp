// The SAS part of a debug-data package end to end on the demonstration
// host's W736DC: the package's members, their sizes and key bytes, the
// commands that went out, and what is kept when a step fails.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/qpxcli_runner.h"
#include "sim_fixture.h"

namespace {

namespace fs = std::filesystem;

const std::string kSas = "/vmfs/devices/disks/naa.5e83a97300045b20";
const std::string kSerial = "QV7D1C0045B2";

// One collection of the SAS drive into <host>/pkg/sas.tar, unpacked beside it.
struct SasPackage {
  explicit SasPackage(const simtest::SimHost& host) : dir(host.Folder() + "/pkg") {
    fs::create_directories(dir);
    setenv("TZ", "UTC0", 1);  // the dump names carry the local time
    // The package tree is made in the working folder: one of the test's own.
    const fs::path previous = fs::current_path();
    fs::current_path(dir);
    tBefore = time(nullptr);
    result = e2e::RunQpxcli({"-P", "sas", "-n", kSas});
    tAfter = time(nullptr);
    fs::current_path(previous);
    FILE* p = popen(("tar -tf '" + (dir / "sas.tar").string() + "'").c_str(), "r");
    char line[4096];
    while (p && fgets(line, sizeof line, p)) members.insert(std::string(line, strcspn(line, "\n")));
    if (p) pclose(p);
    const std::string untar = "tar -xf '" + (dir / "sas.tar").string() + "' -C '" + dir.string() + "'";
    if (std::system(untar.c_str()) != 0) ADD_FAILURE() << "the package does not unpack";
  }
  std::string Read(const std::string& strMember) const {
    std::ifstream in(dir / strMember, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // The one member whose name matches, or "".
  std::string Find(const std::string& strPattern) const {
    std::string found;
    for (const std::string& m : members)
      if (std::regex_match(m, std::regex(strPattern))) found = found.empty() ? m : "(more than one)";
    return found;
  }
  fs::path dir;
  time_t tBefore, tAfter;
  e2e::RunResult result;
  std::set<std::string> members;
};

unsigned Byte(const std::string& s, size_t n) { return static_cast<unsigned char>(s.at(n)); }

// The drive's entry in host.json.
cJSON* SasEntry(cJSON* pRoot) {
  for (cJSON* d = cJSON_GetObjectItemCaseSensitive(pRoot, "drives")->child; d; d = d->next)
    if (std::string(cJSON_GetObjectItemCaseSensitive(d, "id")->valuestring) == "sas0") return d;
  return nullptr;
}

void FailOpcode(cJSON* pRoot, const char* strOpcode) {
  cJSON* faults = cJSON_AddObjectToObject(SasEntry(pRoot), "faults");
  cJSON* fail = cJSON_AddArrayToObject(faults, "fail");
  cJSON* row = cJSON_CreateObject();
  cJSON_AddStringToObject(row, "scsi_opcode", strOpcode);
  cJSON_AddItemToArray(fail, row);
}

const char* const kDumpStamp = R"(_(\d{4})-(\d\d)-(\d\d)__(\d\d)_(\d\d)_(\d\d)\.)";

TEST(SasDebugData, DemonstrationDrivePackage) {
  // The real-time clock, so that the dump names can be checked against it.
  simtest::SimHost host("demo", [](cJSON* pRoot) { cJSON_ReplaceItemInObject(pRoot, "clock_scale", cJSON_CreateNumber(1)); });
  const SasPackage pkg(host);
  ASSERT_EQ(pkg.result.nExitStatus, 0) << pkg.result.strOut;
  EXPECT_NE(pkg.result.strOut.find("Debug data has been retrieved successfully"), std::string::npos);
  const std::string top = kSerial + "/", ctrl = top + "Controller/";
  const std::string sm2 = pkg.Find(ctrl + kSerial + "_SMART" + kDumpStamp + "SM2");
  const std::string uds = pkg.Find(ctrl + kSerial + "_UDS" + kDumpStamp + "UDS");
  ASSERT_FALSE(sm2.empty());
  ASSERT_FALSE(uds.empty());
  std::set<std::string> expected = {top, top + "timestamp_info.txt", top + "drive-info.txt", top + "OS/",
                                    top + "OS/os_config.txt", top + "OS/qpxapiLogFile.txt", ctrl, sm2, uds};
  for (const char* f : {"inquiry_data.bin", "inquiry_vpd_data.bin", "read_capacity.bin",
                        "smart_info_exception_log_page.bin", "smart_start_stop_cycles_log_page.bin",
                        "smart_ssd_media_log_page.bin", "smart_prot_specific_log_page.bin",
                        "smart_poweron_hours_log_page.bin"})
    expected.insert(ctrl + f);
  EXPECT_EQ(pkg.members, expected);

  // The dumps' time stamps: the local time at which each began.
  for (const std::string& name : {sm2, uds}) {
    std::smatch m;
    ASSERT_TRUE(std::regex_search(name, m, std::regex(kDumpStamp)));
    struct tm t = {};
    t.tm_year = std::stoi(m[1]) - 1900;
    t.tm_mon = std::stoi(m[2]) - 1;
    t.tm_mday = std::stoi(m[3]);
    t.tm_hour = std::stoi(m[4]);
    t.tm_min = std::stoi(m[5]);
    t.tm_sec = std::stoi(m[6]);
    const time_t tStamp = timegm(&t);
    EXPECT_TRUE(tStamp >= pkg.tBefore && tStamp <= pkg.tAfter) << name;
  }

  const std::string inquiry = pkg.Read(ctrl + "inquiry_data.bin");
  ASSERT_EQ(inquiry.size(), 136u);
  EXPECT_EQ(inquiry.substr(8, 8), "QUVERA  ");             // T10 vendor identification
  EXPECT_EQ(inquiry.substr(36, 12), kSerial);              // the serial in the vendor bytes
  const std::string vpd = pkg.Read(ctrl + "inquiry_vpd_data.bin");
  ASSERT_EQ(vpd.size(), 24u);
  EXPECT_EQ(Byte(vpd, 1), 0x80u);                          // page code
  EXPECT_EQ(vpd.substr(4, 12), kSerial);
  const std::string cap = pkg.Read(ctrl + "read_capacity.bin");
  ASSERT_EQ(cap.size(), 32u);
  EXPECT_EQ(cap.substr(0, 12), std::string("\0\0\0\0\xBA\x4D\x4A\xAF\0\0\x02\0", 12));  // last LBA, 512

  // SMART dump byte x is (x >> 12) ^ x on the simulated drive; UDS chunk k byte i is k + i.
  const std::string smart = pkg.Read(sm2);
  ASSERT_EQ(smart.size(), 2306048u);
  for (size_t x : {0x0ul, 0x1005ul, 0x232005ul, 0x232FFFul}) EXPECT_EQ(Byte(smart, x), ((x >> 12) ^ x) & 0xFF) << x;
  const std::string udsData = pkg.Read(uds);
  ASSERT_EQ(udsData.size(), 12288u);
  for (size_t k : {0, 1, 2}) EXPECT_EQ(Byte(udsData, k * 4096 + 5), k + 5) << k;

  EXPECT_EQ(pkg.Read(top + "drive-info.txt"),
            "********************\nDrive Info\n********************\n"
            "Device Name          : " + kSas + "\n"
            "Model No             : QUVERA  W736DC-1600\n"
            "Serial No            : QV7D1C0045B2        \n"
            "FW-Rev               : C3A0                \n"
            "Total Size           : 1600.00GB\n"
            "Drive Status         : Drive in good health\n"
            "Native Max LBA       : 3125627568\n"
            "TCG Status           : Not Supported\n"
            "TCG SSC type         : None\n");
}

// CDB bytes, transfer lengths and time-outs (ms on the wire) of the commands
// this part sends, written from the command layouts.
TEST(SasDebugData, CommandsOnTheWire) {
  simtest::SimHost host;
  ASSERT_EQ(SasPackage(host).result.nExitStatus, 0);
  std::vector<sim::TRACE_RECORD> smart, uds;
  std::vector<std::string> identity;  // from the first 8-byte INQUIRY on
  for (const sim::TRACE_RECORD& r : host.Trace("scsi")) {
    if (r.nOpcode == 0xE6) smart.push_back(r);
    if (r.nOpcode == 0xF7) uds.push_back(r);
    if ((r.nOpcode == 0x12 && r.strBytes.size() == 16) || (!identity.empty() && identity.size() < 3))
      identity.push_back(r.strBytes + " " + std::to_string(r.ullLength) + " " + std::to_string(r.ullTimeout));
  }
  // Standard INQUIRY and page 80h in 8-byte blocks, then READ CAPACITY(16) of 32 bytes.
  EXPECT_EQ(identity, (std::vector<std::string>{"1200000088000000 136 20000", "1201800018000000 24 20000",
                                                "9e100000000000000000000000200000 32 20000"}));
  ASSERT_EQ(smart.size(), 563u);
  EXPECT_EQ(smart[0].strBytes, "e6000000000000100000");
  EXPECT_EQ(smart[562].strBytes, "e6000023200000100000");  // offset 232000h, 1000h bytes
  for (const sim::TRACE_RECORD& r : smart) {
    EXPECT_EQ(r.ullLength, 4096u);
    EXPECT_EQ(r.ullTimeout, 20000u);
  }
  // Three chunks and the command the drive refuses.
  ASSERT_EQ(uds.size(), 4u);
  const char* const kUdsCdbs[] = {"f71800000000fe000800", "f71800000008fe000800", "f71800000010fe000800",
                                  "f71800000018fe000800"};
  for (size_t i = 0; i < uds.size(); ++i) {
    EXPECT_EQ(uds[i].strBytes, kUdsCdbs[i]);
    EXPECT_EQ(uds[i].ullLength, 4096u);
    EXPECT_EQ(uds[i].ullTimeout, 15000u);
  }
}

TEST(SasDebugData, AFailedStepKeepsWhatWasCollected) {
  struct Case {
    const char* strName;
    std::function<void(cJSON*)> edit;
    std::string strDumpSerial;  // in the dump names
    size_t nSm2, nUds;          // sizes; SIZE_MAX: no file
  } cases[] = {
      {"SMART dump refused", [](cJSON* r) { FailOpcode(r, "0xE6"); }, kSerial, SIZE_MAX, 12288},
      {"UDS dump refused at once", [](cJSON* r) { FailOpcode(r, "0xF7"); }, kSerial, 2306048, 0},
      {"a drive with one UDS chunk",
       [](cJSON* r) { cJSON_AddNumberToObject(SasEntry(r), "uds_chunks", 1); }, kSerial, 2306048, 4096},
      {"a serial with a slash and a blank",
       [](cJSON* r) { cJSON_ReplaceItemInObject(SasEntry(r), "serial", cJSON_CreateString("QV7D/1C 0045B2")); },
       "QV7D_1C0045B2", 2306048, 12288},  // the folder is named from the drive record
  };
  for (const Case& c : cases) {
    simtest::SimHost host("demo", c.edit);
    const SasPackage pkg(host);
    EXPECT_EQ(pkg.result.nExitStatus, 0) << c.strName << pkg.result.strOut;
    const std::string ctrl = kSerial + "/Controller/";
    EXPECT_EQ(pkg.members.count(ctrl + "smart_poweron_hours_log_page.bin"), 1u) << c.strName;
    EXPECT_EQ(pkg.members.count(kSerial + "/drive-info.txt"), 1u) << c.strName;
    const std::string sm2 = pkg.Find(ctrl + c.strDumpSerial + "_SMART" + kDumpStamp + "SM2");
    const std::string uds = pkg.Find(ctrl + c.strDumpSerial + "_UDS" + kDumpStamp + "UDS");
    EXPECT_EQ(sm2.empty() ? SIZE_MAX : pkg.Read(sm2).size(), c.nSm2) << c.strName;
    EXPECT_EQ(uds.empty() ? SIZE_MAX : pkg.Read(uds).size(), c.nUds) << c.strName;
  }
}

}  // namespace
