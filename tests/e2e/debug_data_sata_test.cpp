// The SATA part of a debug-data package end to end: the files of the
// demonstration H820DC, SMART switched on only for its reads, log 25h by
// model, the RK592's extra logs, the S6N31 workload log with hostile counts,
// and the RAID controller block of a MegaRAID member.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/qpxcli_runner.h"
#include "sim_fixture.h"

namespace {

namespace fs = std::filesystem;

// Each test sets up a SimHost, from its default, a named scenario or a JSON description, runs the
// command line tool on it through Package, and compares the unpacked files with what that host
// should yield. Package does its work in the constructor, so the tests only look at results:
// member names, contents, sizes, console text and exit status. Where the files cannot show which
// commands reached the drive, the host's ATA trace is read too. Package moves the whole process
// into its work folder, so a host is declared before its Package and two packages must not
// overlap.
const std::string kH820DC = "/vmfs/devices/disks/t10.ATA_____Quvera_SSD_H820DC_960GB_________________H8DC1947A0213_______";

// A package made in a fresh working folder of the host and unpacked there.
class Package {
 public:
  // m_prev is taken in the initializer list, before the folder changes. The tool runs after the
  // change because the tests pass the relative name dd and dd.tar is then looked up in the current
  // folder. A failed run is not reported here: the tests assert on run.nExitStatus first.
  Package(const simtest::SimHost& host, const std::vector<std::string>& args)
      : m_dir(host.Folder() + "/work"), m_prev(fs::current_path()) {
    fs::create_directories(m_dir);
    fs::current_path(m_dir);
    run = e2e::RunQpxcli(args);
    // The names come from the archive, not from the unpacked tree, so folder entries keep their
    // trailing slash. Without a dd.tar there are no lines and members stays empty.
    FILE* p = popen("tar -tf dd.tar 2>/dev/null", "r");
    char line[4096];
    while (p && fgets(line, sizeof(line), p)) {
      std::string s = line;
      // tar ends each name with a newline, which would defeat the exact comparisons. For a line
      // that is only a newline the search gives npos, npos + 1 is 0, and the whole string is
      // erased.
      s.erase(s.find_last_not_of('\n') + 1);
      members.insert(s);
    }
    if (p) pclose(p);
    // A readable listing does not prove that the archive unpacks. Dropping the names on failure
    // makes the checks for expected files fail, instead of passing on files that cannot be read.
    if (system("tar -xf dd.tar 2>/dev/null") != 0) members.clear();
  }
  // The current folder belongs to the process, so without this the next test would start inside
  // this host's work folder.
  ~Package() { fs::current_path(m_prev); }

  // The Controller files of the package folder strTop, by name.
  std::set<std::string> Controller(const std::string& strTop) const {
    std::set<std::string> names;
    const std::string head = strTop + "/Controller/";
    // The size test drops the folder's own entry, which equals head and would give an empty name.
    // SER1/Controller/gplog_0.bin gives gplog_0.bin.
    for (const std::string& m : members)
      if (m.rfind(head, 0) == 0 && m.size() > head.size()) names.insert(m.substr(head.size()));
    return names;
  }
  // A file that cannot be opened reads as an empty string, so a missing member shows up as a
  // mismatch in the caller's check and not as an error here.
  std::string Read(const std::string& strPath) const {
    std::ifstream in(m_dir / strPath, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // The error_code form does not throw. A missing file counts as 0 bytes, the same as an empty
  // one.
  uintmax_t Size(const std::string& strPath) const {
    std::error_code ec;
    const uintmax_t n = fs::file_size(m_dir / strPath, ec);
    return ec ? 0 : n;
  }

  e2e::RunResult run;
  std::set<std::string> members;

 private:
  fs::path m_dir, m_prev;
};

// The node still belongs to pRoot, so changes made through it change the host's description, and
// the caller must not delete it. Each drive needs a string "id", since valuestring is used without
// a test.
cJSON* DriveById(cJSON* pRoot, const char* strId) {
  for (cJSON* d = cJSON_GetObjectItemCaseSensitive(pRoot, "drives")->child; d; d = d->next)
    if (std::string(cJSON_GetObjectItemCaseSensitive(d, "id")->valuestring) == strId) return d;
  return nullptr;
}

// Takes ownership of pValue. cJSON_AddItemToObject does not look for an existing key: adding a
// second "smart_enabled" would leave the old one in front, where lookups would still find it.
void SetMember(cJSON* pObject, const char* strKey, cJSON* pValue) {
  if (cJSON_GetObjectItemCaseSensitive(pObject, strKey))
    cJSON_ReplaceItemInObjectCaseSensitive(pObject, strKey, pValue);
  else
    cJSON_AddItemToObject(pObject, strKey, pValue);
}

// A host of one SATA drive of the maker, described by its JSON members.
std::string OneSataHost(const std::string& strMembers) {
  // strMembers lands behind a comma, so it must hold at least one member, without outer braces and
  // without a comma at its end.
  return R"({"drives": [{"id": "d", "type": "sata", "serial": "SER1", "sectors": 937703088, "device": "t10.ATA_____DD",
             "features": {"smart_enabled": true}, )" +
         strMembers + "}]}";
}
const std::string kOneSata = "/vmfs/devices/disks/t10.ATA_____DD";

bool IsLogFile(const std::string& strName, const char* strPrefix) {
  // The length test comes before the subtraction, which would wrap around for a name shorter than
  // ".bin".
  return strName.rfind(strPrefix, 0) == 0 && strName.size() > 4 && strName.compare(strName.size() - 4, 4, ".bin") == 0;
}

// The simulated times of the READ LOG EXT commands of log ucLog.
std::vector<double> ReadLogTimes(const simtest::SimHost& host, unsigned char ucLog) {
  std::vector<double> times;
  char lbaLow[3];
  // Two hex digits and the closing NUL fill the three bytes. The digits are lower case, as in the
  // trace, so A0h is looked for as "a0".
  snprintf(lbaLow, sizeof lbaLow, "%02x", ucLog);
  for (const sim::TRACE_RECORD& r : host.Trace("ata")) {
    // The task file is a hex string with two digits per register: characters 4-5 are the low LBA
    // byte, which carries the log address, and 12-13 the command, 2Fh for READ LOG EXT. The length
    // test keeps substr from throwing on a short record.
    if (r.strTaskFile.size() < 14 || r.strTaskFile.substr(12, 2) != "2f" || r.strTaskFile.substr(4, 2) != lbaLow)
      continue;
    cJSON* line = cJSON_Parse(r.strLine.c_str());
    times.push_back(cJSON_GetNumberValue(cJSON_GetObjectItemCaseSensitive(line, "t")));
    cJSON_Delete(line);
  }
  return times;
}

TEST(DebugDataSata, DemonstrationH820DCPackage) {
  simtest::SimHost host;
  Package pkg(host, {"-P", "dd", "-n", kH820DC});
  ASSERT_EQ(pkg.run.nExitStatus, 0) << pkg.run.strOut;
  EXPECT_NE(pkg.run.strOut.find("Debug data has been retrieved successfully"), std::string::npos);
  const std::string top = "H8DC1947A0213";
  std::set<std::string> others;
  // Keeps all that lies outside Controller, plus the folder entry itself. This part is compared
  // exactly, while the log files are checked by name and pattern below.
  for (const std::string& m : pkg.members)
    if (m.rfind(top + "/Controller/", 0) != 0 || m == top + "/Controller/") others.insert(m);
  EXPECT_EQ(others, (std::set<std::string>{top + "/", top + "/timestamp_info.txt", top + "/drive-info.txt",
                                           top + "/OS/", top + "/OS/os_config.txt", top + "/OS/qpxapiLogFile.txt",
                                           top + "/Controller/"}));
  const std::set<std::string> ctrl = pkg.Controller(top);
  for (const char* name : {"identify_data.bin", "smart_data.bin", "smart_log_0.bin", "smart_log_9.bin", "gplog_0.bin",
                           "gplog_25_first.bin", "gplog_25_second.bin", "gplog_A0.bin"})
    EXPECT_EQ(ctrl.count(name), 1u) << name;
  // The loop above proves that required files exist; this one proves that nothing of another kind
  // was added.
  for (const std::string& name : ctrl)
    EXPECT_TRUE(IsLogFile(name, "smart_log_") || IsLogFile(name, "gplog_") || name == "identify_data.bin" ||
                name == "smart_data.bin")
        << name;
  EXPECT_EQ(ctrl.count("gplog_25.bin"), 0u);
  EXPECT_EQ(ctrl.count("empty_logs_list.txt"), 0u);  // moved into drive-info.txt
  for (const char* name : {"identify_data.bin", "smart_data.bin", "smart_log_0.bin", "smart_log_9.bin"})
    EXPECT_EQ(pkg.Size(top + "/Controller/" + name), 512u) << name;
  // The host vendor logs are all zeros: noted, not written, and the logs
  // after the first empty one are still read.
  const std::string info = pkg.Read(top + "/drive-info.txt");
  for (const char* name : {"smart_log_80.bin", "smart_log_9F.bin"})
    EXPECT_NE(info.find(std::string("Log file ") + name + " is empty may contain all 0x00 or 0xFF's\n"),
              std::string::npos)
        << name;
  EXPECT_EQ(ctrl.count("smart_log_80.bin"), 0u);
  // rfind with position 0 matches only at the very start, so the report has to open with this
  // heading.
  EXPECT_EQ(info.rfind("********************\nDrive Info\n********************\nDevice Name          : " + kH820DC +
                           "\nModel No             : Quvera SSD H820DC 960GB\n",
                       0),
            0u);
  EXPECT_NE(info.find("Serial No            : H8DC1947A0213       \nFW-Rev               : H8DC0412            \n"
                      "Total Size           : 960.00GB\nDrive Status         : Drive in good health\n"
                      "SMARTEnabled         : Yes\n"),
            std::string::npos)
      << info;
  // Log 25h: read twice, each copy written 3 simulated seconds later.
  const std::vector<double> times = ReadLogTimes(host, 0x25);
  // An ASSERT, because the next line indexes both entries.
  ASSERT_EQ(times.size(), 2u);
  EXPECT_GE(times[1] - times[0], 3.0);
  EXPECT_NE(pkg.Read(top + "/Controller/gplog_25_first.bin"), std::string(512, '\0'));
  // Log A0h: 25 event records whose headers sum to 0, in power cycles 5-9,
  // one Write Protect event (103h) in cycle 9.
  const std::string a0 = pkg.Read(top + "/Controller/gplog_A0.bin");
  ASSERT_EQ(a0.size(), 512u);
  int nWriteProtect = 0;
  // 25 records of 20 bytes take 500 of the 512 bytes.
  for (int i = 0; i < 25; ++i) {
    const unsigned char* h = reinterpret_cast<const unsigned char*>(a0.data()) + 20 * i;
    unsigned sum = 0;
    for (int b = 0; b < 20; ++b) sum += h[b];
    EXPECT_EQ(sum % 256, 0u) << i;
    // Bytes 12-13 hold the power cycle, low byte first. Records come in groups of five: i = 0 to 4
    // give cycle 5, i = 20 to 24 give cycle 9.
    const unsigned cycle = h[12] | h[13] << 8;
    EXPECT_EQ(cycle, 5u + i / 5) << i;
    // The event code is 28 bits wide: the upper half of byte 7 is masked off. A match outside
    // cycle 9 adds 100, so one event in the wrong cycle gives 100 and cannot pass for the expected
    // 1.
    if ((h[4] | h[5] << 8 | h[6] << 16 | (h[7] & 0x0F) << 24) == 0x103) nWriteProtect += cycle == 9 ? 1 : 100;
  }
  EXPECT_EQ(nWriteProtect, 1);
}

TEST(DebugDataSata, SmartDisabledBeforeIsDisabledAfter) {
  // The second round lets the listing's enable through and fails the next one. The package is then
  // still made, but without the files that need SMART.
  for (const bool bEnableFails : {false, true}) {
    simtest::SimHost host("demo", [&](cJSON* pRoot) {
      cJSON* d = DriveById(pRoot, "sata1");
      SetMember(cJSON_GetObjectItemCaseSensitive(d, "features"), "smart_enabled", cJSON_CreateFalse());
      if (bEnableFails)
        // The drive listing enables SMART for its own reads first.
        SetMember(d, "faults", cJSON_Parse(R"({"fail": [{"ata_opcode": "0xB0", "sub": "0xD8", "pass": 1}]})"));
    });
    Package pkg(host, {"-P", "dd", "-n", kH820DC});
    ASSERT_EQ(pkg.run.nExitStatus, 0) << pkg.run.strOut;
    const std::set<std::string> ctrl = pkg.Controller("H8DC1947A0213");
    EXPECT_EQ(ctrl.count("identify_data.bin"), 1u);
    EXPECT_EQ(ctrl.count("gplog_0.bin"), 1u);
    EXPECT_EQ(ctrl.count("smart_data.bin"), bEnableFails ? 0u : 1u);
    EXPECT_EQ(ctrl.count("smart_log_0.bin"), bEnableFails ? 0u : 1u);
    // The report gives the state found before the package's own enable, so it says No even in the
    // round where SMART was switched on for the reads.
    EXPECT_NE(pkg.Read("H8DC1947A0213/drive-info.txt").find("SMARTEnabled         : No\n"), std::string::npos);
    // The drive itself ends with SMART disabled: every enable has its disable.
    int nEnable = 0, nDisable = 0;
    for (const sim::TRACE_RECORD& r : host.Trace("ata")) {
      if (r.strTaskFile.substr(12, 2) != "b0") continue;
      // Only enables whose result starts with 50 count, so a refused enable must not be followed
      // by a disable. That gives 2 and 2 in the first round, 1 and 1 in the second.
      nEnable += r.strTaskFile.substr(0, 2) == "d8" && r.strResult.rfind("50", 0) == 0;
      nDisable += r.strTaskFile.substr(0, 2) == "d9";
    }
    EXPECT_EQ(nEnable, bEnableFails ? 1 : 2);
    EXPECT_EQ(nDisable, nEnable);
    sim::ResetHost();
    sim::DRIVE_REF ref;
    ASSERT_TRUE(sim::FindDriveById("sata1", &ref));
    EXPECT_FALSE(sim::JsonFlag(sim::JsonItem(ref.pEntry, "features"), "smart_enabled", true));
  }
}

TEST(DebugDataSata, InternalStatusLogTwiceExceptOnConsumerModels) {
  const struct {
    const char* strModel;
    bool bCopies;
  } cases[] = {{"WK250RK130SSD1", false}, {"WK480RK280SSD1", false}, {"Quvera SSD H820DC 960GB", true}};
  for (const auto& c : cases) {
    simtest::SimHost host(OneSataHost(std::string(R"("model": ")") + c.strModel +
                                      R"(", "firmware": "F1A0", "logs": {"0x25": {"pages": 2, "smart": false}})"));
    Package pkg(host, {"-P", "dd", "-n", kOneSata});
    ASSERT_EQ(pkg.run.nExitStatus, 0) << c.strModel << pkg.run.strOut;
    const std::set<std::string> ctrl = pkg.Controller("SER1");
    EXPECT_EQ(ctrl.count("gplog_25.bin"), 0u) << c.strModel;
    EXPECT_EQ(ctrl.count("gplog_25_first.bin"), c.bCopies ? 1u : 0u) << c.strModel;
    EXPECT_EQ(ctrl.count("gplog_25_second.bin"), c.bCopies ? 1u : 0u) << c.strModel;
    EXPECT_EQ(ReadLogTimes(host, 0x25).size(), c.bCopies ? 2u : 0u) << c.strModel;
    if (c.bCopies) {
      // Both pages of the log are in the copy: 2 * 512 bytes.
      EXPECT_EQ(pkg.Size("SER1/Controller/gplog_25_second.bin"), 1024u);
    }
  }
}

TEST(DebugDataSata, RK592ExtraLogs) {
  simtest::SimHost host(OneSataHost(R"("model": "WK480RK590SSD1", "firmware": "R5A0", "vu": {"model": "RK592"},
                                       "logs": {"0x10": {"pages": 1, "smart": false}, "0x30": {"pages": 9, "smart": false}})"));
  Package pkg(host, {"-P", "dd", "-n", kOneSata});
  ASSERT_EQ(pkg.run.nExitStatus, 0) << pkg.run.strOut;
  const std::set<std::string> ctrl = pkg.Controller("SER1");
  // The order matters: the names stand in the order of the pages they are read from, which the
  // comparison of page numbers below relies on.
  const std::vector<std::string> idd = {"idd_list_of_supported_pages.bin", "idd_copy_of_identify_device_data.bin",
                                        "idd_capacity.bin",      "idd_supported_capabilities.bin",
                                        "idd_current_settings.bin", "idd_ata_strings.bin",
                                        "idd_security.bin",      "idd_serial_ata.bin"};
  std::set<std::string> found;
  for (const std::string& name : ctrl)
    if (name.rfind("idd_", 0) == 0) found.insert(name);
  // Comparing whole sets also catches an idd_ file that is not in the list.
  EXPECT_EQ(found, std::set<std::string>(idd.begin(), idd.end()));
  const std::string log30 = [&] {
    // Page p of a pattern log begins with p (little-endian): each file holds its own page.
    std::string pages;
    for (const std::string& name : idd) pages += pkg.Read("SER1/Controller/" + name).substr(0, 2);
    return pages;
  }();
  // Pages 0 to 6 and then 8: page 7 has no file. The explicit length of 16 is needed because the
  // literal contains NUL bytes, at which the string would otherwise end.
  EXPECT_EQ(log30, std::string("\0\0\1\0\2\0\3\0\4\0\5\0\6\0\x08\0", 16));
  EXPECT_EQ(pkg.Size("SER1/Controller/ncq_cmd_error_log.bin"), 512u);
  int nHostLogs = 0;
  for (const std::string& name : ctrl) nHostLogs += name.rfind("host_log_page_", 0) == 0;
  // Logs 80h to 9Eh make 31 files; 9Fh is not among them.
  EXPECT_EQ(nHostLogs, 0x9E - 0x80 + 1);
  EXPECT_EQ(pkg.Size("SER1/Controller/host_log_page_9e.bin"), 8192u);
  EXPECT_EQ(ctrl.count("host_log_page_9f.bin"), 0u);
}

TEST(DebugDataSata, S6N31WorkloadLog) {
  const std::string drive = R"("model": "QVFDZUV960GSMWELPC", "firmware": "S6QY0100",
                                "logs": {"0xA4": {"pages": 1, "smart": false}})";
  // The expected size is a header of 20 bytes plus, for each of the two tables, max_entries *
  // entry_size. In the second case that is 20 + 3 * 600 + 1 * 100 = 1920: space is kept for the
  // unused third entry.
  const struct {
    const char* strWorkload;  // "vu"."workload" of the drive
    size_t nSize;             // of gplog_A4.bin, 0: none
  } cases[] = {
      {"null", 20 + 2 * 128 * 4096},
      {R"([{"entries": 2, "entry_size": 600, "max_entries": 3}, {"entries": 1, "entry_size": 100, "max_entries": 1}])",
       20 + 3 * 600 + 100},
      {R"([{"entries": 0}, {"entries": 0}])", 0},
      // Hostile counts: more entries than room, sizes whose product wraps 32
      // bits, a log beyond the cap, entries without a size.
      {R"([{"entries": 9, "max_entries": 8}, {}])", 0},
      {R"([{"entries": 1, "entry_size": 65536, "max_entries": 65537}, {}])", 0},
      {R"([{"entries": 1, "entry_size": 4294967295, "max_entries": 4294967295}, {}])", 0},
      {R"([{"entries": 70000, "entry_size": 1, "max_entries": 70000}, {}])", 0},
      {R"([{"entries": 3, "entry_size": 0, "max_entries": 3}, {}])", 0},
  };
  for (const auto& c : cases) {
    simtest::SimHost host(OneSataHost(drive + R"(, "vu": {"workload": )" + c.strWorkload + "}"));
    Package pkg(host, {"-P", "dd", "-n", kOneSata});
    ASSERT_EQ(pkg.run.nExitStatus, 0) << c.strWorkload << pkg.run.strOut;
    const std::set<std::string> ctrl = pkg.Controller("SER1");
    EXPECT_EQ(ctrl.count("gplog_A4.bin"), c.nSize ? 1u : 0u) << c.strWorkload;
    if (!c.nSize) continue;
    const std::string a4 = pkg.Read("SER1/Controller/gplog_A4.bin");
    ASSERT_EQ(a4.size(), c.nSize) << c.strWorkload;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(a4.data());
    // Little-endian. The top byte is cast first, since shifting an int of 80h or more by 24 would
    // overflow its sign bit.
    auto u32 = [&](size_t at) { return p[at] | p[at + 1] << 8 | p[at + 2] << 16 | static_cast<uint32_t>(p[at + 3]) << 24; };
    cJSON* w = cJSON_Parse(c.strWorkload);
    // A member left out of the description takes the default given here, so the "null" case
    // expects 5 and 6 entries of 4096 bytes with room for 128. valuedouble is used because
    // valueint stops at INT_MAX.
    auto member = [&](int t, const char* key, uint32_t def) {
      const cJSON* v = cJSON_GetObjectItemCaseSensitive(cJSON_GetArrayItem(w, t), key);
      return v ? static_cast<uint32_t>(v->valuedouble) : def;
    };
    const uint32_t entries[2] = {member(0, "entries", 5), member(1, "entries", 6)};
    const uint32_t size[2] = {member(0, "entry_size", 4096), member(1, "entry_size", 4096)};
    const uint32_t max[2] = {member(0, "max_entries", 128), member(1, "max_entries", 128)};
    cJSON_Delete(w);
    EXPECT_EQ(u32(0), entries[0]);
    EXPECT_EQ(u32(4), entries[1]);
    EXPECT_EQ(u32(8), 0xFFFFFFFFu);
    EXPECT_EQ(u32(12), 0xFFFFFFFFu);
    EXPECT_EQ(u32(16), 2u);
    // Read entries hold the drive's data, the rest of each area is FFh.
    size_t at = 20;
    for (int t = 0; t < 2; ++t) {
      // at carries over from the first table to the second, which starts right behind the full
      // first area. In the 600-byte case the entries begin at 20, 620 and 1220, and the second
      // table at 1820.
      for (uint32_t i = 0; i < max[t]; ++i, at += size[t]) {
        const std::string entry = a4.substr(at, size[t]);
        // Checks both directions: an entry that was read must not be all FFh, and an unused one
        // must be nothing else.
        EXPECT_EQ(entry == std::string(size[t], '\xFF'), i >= entries[t]) << t << " " << i;
      }
    }
    // A tool that read entry 0 again and again would pass the loop above. The first table has at
    // least two entries in both cases that get here.
    EXPECT_NE(a4.substr(20, size[0]), a4.substr(20 + size[0], size[0]));  // entries differ
  }
}

TEST(DebugDataSata, MegaRaidMemberGetsTheControllerBlock) {
  simtest::SimHost host("raid");
  Package pkg(host, {"-P", "dd", "-n", "mraid0:5"});
  ASSERT_EQ(pkg.run.nExitStatus, 0) << pkg.run.strOut;
  const std::string info = pkg.Read("H8DC2011B0455/drive-info.txt");
  const size_t block = info.find("\n************************************************\nMegaRAID RAID Controller Info\n"
                                 "************************************************\nProduct Name         : ");
  ASSERT_NE(block, std::string::npos) << info;
  // Each search starts from the last find, so the RAID level has to stand inside or after the
  // block, and a log line after that.
  const size_t level = info.find("RAID Level           : RAID 1\n", block);
  ASSERT_NE(level, std::string::npos) << info;
  EXPECT_NE(info.find("\nLog file ", level), std::string::npos);  // the empty-log list follows the block
}

}  // namespace
