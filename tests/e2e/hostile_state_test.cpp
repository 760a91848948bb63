// qpxcli under hostile host state: links, folders and FIFOs planted at the
// log and lock paths, simulated host folders that cannot be used, leftovers
// of interrupted writes, and a host program that never ends.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "e2e/qpxcli_runner.h"
#include "sim/sim_host.h"
#include "sim_fixture.h"
#include "unit/base/temp_dir.h"

namespace {

// Appended to the status block in the hung-program test, so a match there shows that the banner
// follows that block directly.
const std::string kBanner = "\nQuvera Tallyard qpxcli. Copyright (C) Quvera. All rights reserved.\n\n";

// One drive of each transport, because each builds its lock file name differently. The values here
// are tied to the constants below: serial S0 is part of kSataDevice and kSataLock, the wwn is part
// of kSasDevice and kSasLock, and vmhba1 appears literally in the NVMe expectations. Change them
// together. The ids are what strDriveId of a HostilePathCase looks up.
const char kOneOfEachHost[] = R"({
  "drives": [
    {"id": "sata0", "type": "sata", "model": "Bellwin_WK480RK590SSD1", "serial": "S0", "firmware": "F0",
     "sectors": 937703088},
    {"id": "sas0", "type": "sas", "vendor": "QUVERA", "model": "W736DC-1600", "serial": "QV7D1C0045B2",
     "firmware": "C3A0", "sectors": 3125627568, "wwn": "5e83a97300045b20"},
    {"id": "nvme0", "type": "nvme", "adapter": "vmhba1", "model": "QVFDNU21T9TN4-01",
     "serial": "QV4L60M20300977", "firmware": "EDFK21.3", "firmware_slots": ["EDFK21.3"], "active_slot": 1,
     "pci": {"address": "0000:04:00.0", "vendor": "0x1f31", "device": "0x5189", "subsystem_vendor": "0x1f31",
             "subsystem_device": "0x0120", "revision": "0x02", "class": "0x010802"},
     "namespaces": [{"id": 1, "blocks": 3750748848, "lbaf": 0}]}
  ]
})";

// The name pads the model to 40 characters and the serial to 20 with underscores: here 22 + 18 and
// 2 + 18. A different model or serial needs its padding counted anew.
const char kSataDevice[] =
    "/vmfs/devices/disks/t10.ATA_____Bellwin_WK480RK590SSD1__________________S0__________________";
const char kSasDevice[] = "/vmfs/devices/disks/naa.5e83a97300045b20";

// Uses lstat so that a symbolic link counts as existing itself, even when its target is gone. The
// check for a leftover link at host.json.tmp depends on this. Any lstat failure counts as absent.
bool Exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

// Runs the test in a fresh working folder (the log's fallback file lands
// there) and gives it back afterwards.
class InFreshFolder {
 public:
  InFreshFolder() {
    // An empty m_strOld marks that there is no folder to return to, either because its name could
    // not be read or because the change failed; the destructor then leaves the working folder
    // alone.
    if (!getcwd(m_strOld, sizeof m_strOld) || chdir(m_work.Path().c_str()) != 0) m_strOld[0] = '\0';
  }
  ~InFreshFolder() {
    // This body runs before the member m_work is destroyed, so the process has already left the
    // temporary folder by then.
    if (m_strOld[0] && chdir(m_strOld) != 0) m_strOld[0] = '\0';
  }
  std::string File(const char* pName) const { return m_work.File(pName); }

 private:
  TempDir m_work;
  char m_strOld[4096];
};

// ---- Links, folders and FIFOs at the log and lock paths ------------------------------

enum PLANT { PLANT_LINK, PLANT_FOLDER, PLANT_FIFO };

// One row of the planted-path test. Each row sets either strDriveId or strPath and leaves the
// other null; if both were set, the drive's lock path would win.
struct HostilePathCase {
  const char* strName;
  const char* strDriveId;  // whose lock path is planted; null: strPath
  // A leading slash decides which it is: "/scratch/log/qpxcli.log" is mapped into the simulated
  // host, while "LogSetting.ini" is placed in the working folder.
  const char* strPath;     // a host path, or a file of the working folder
  PLANT ePlant;
  std::vector<std::string> args;
  int nExitStatus;
  // Only searched for within the output, so the results of the other drives in a listing do not
  // matter here.
  std::string strOutPiece;
  // Compared with the whole of stderr, so an empty string demands that the run writes no error at
  // all.
  std::string strErr;
};

// GoogleTest prints the parameter of a failing test through this operator; without it the report
// would show the raw bytes of the struct.
std::ostream& operator<<(std::ostream& os, const HostilePathCase& c) { return os << c.strName; }

class HostilePathTest : public ::testing::TestWithParam<HostilePathCase> {};

// The text is framed by newlines here, so one that brings its own, such as "\nUnable to get drive
// info data.\n", yields blank lines around it. Status code 7 is also the exit status of the rows
// that use this.
std::string Failed(const std::string& device, const char* text) {
  return "\nDevice Name  : " + device + "\n" + text + "\nCMD_STATUS   : I/O Error \nSTATUS_CODE  : 7 \n";
}

std::string Refused(const std::string& device, const std::string& lockName, const char* why) {
  return "Unable to lock device " + device + ": the lock file " + lockName + " " + why + "\n";
}

const char kLog[] = "/scratch/log/qpxcli.log";
// Built from the device name without its "t10." prefix, as the SAS name below is without "naa.".
// These constants only check the message; the path to plant at comes from sim::DriveLockHostPath,
// so the two are compared independently.
const std::string kSataLock = "/tmp/.orbx.ATA_____Bellwin_WK480RK590SSD1__________________S0__________________LockClient";
const std::string kSasLock = "/tmp/.orbx.5e83a97300045b20LockClient";
const char kListFailure[] = "Listing the drive information failed";

// The obstacle is planted before qpxcli starts, and the run must then end with the expected status
// and messages. The victim file lies outside both the host and the working folder: had a planted
// link been followed for writing, its "keep\n" would have changed. For folders and FIFOs the
// status, messages and log carry the proof.
TEST_P(HostilePathTest, IsRefusedReportedAndNeverWrittenThrough) {
  const HostilePathCase& c = GetParam();
  InFreshFolder work;
  simtest::SimHost host(kOneOfEachHost);
  TempDir outside;
  const std::string victim = outside.File("victim");
  WriteTextFile(victim, "keep\n");

  std::string path = c.strPath ? (c.strPath[0] == '/' ? host.MappedPath(c.strPath) : work.File(c.strPath)) : "";
  if (c.strDriveId) {
    sim::DRIVE_REF ref;
    ASSERT_TRUE(sim::FindDriveById(c.strDriveId, &ref));
    path = host.MappedPath(sim::DriveLockHostPath(ref.pEntry).c_str());
  }
  // Asserted rather than expected, since a run without the obstacle would be an ordinary one and
  // its results would say nothing about the case.
  switch (c.ePlant) {
    case PLANT_LINK: ASSERT_EQ(symlink(victim.c_str(), path.c_str()), 0); break;
    case PLANT_FOLDER: ASSERT_EQ(mkdir(path.c_str(), 0700), 0); break;
    case PLANT_FIFO: ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); break;
  }

  // A blocking open of a FIFO with no process at its other end does not return, so for the FIFO
  // rows it already matters that this call comes back.
  const e2e::RunResult result = e2e::RunQpxcli(c.args);
  EXPECT_EQ(result.nExitStatus, c.nExitStatus);
  EXPECT_NE(result.strOut.find(c.strOutPiece), std::string::npos) << result.strOut;
  EXPECT_EQ(result.strErr, c.strErr);
  EXPECT_EQ(ReadTextFile(victim), "keep\n");
  // The log lines go to the fallback file of the working folder when the log
  // is refused, else to the log.
  const std::string log = c.strPath && std::string(c.strPath) == kLog ? work.File("qpxapiLogFile.txt")
                                                                      : host.MappedPath(kLog);
  // Refusing a path must not silence logging: the start line has to turn up in whichever file was
  // chosen above.
  EXPECT_NE(ReadTextFile(log).find("Start Execution"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, HostilePathTest,
    ::testing::Values(
        HostilePathCase{"LogIsALink", nullptr, kLog, PLANT_LINK, {"-V"}, 0, "QPXCLI VERSION", ""},
        HostilePathCase{"LogIsAFolder", nullptr, kLog, PLANT_FOLDER, {"-V"}, 0, "QPXCLI VERSION", ""},
        HostilePathCase{"LogIsAFifo", nullptr, kLog, PLANT_FIFO, {"-V"}, 0, "QPXCLI VERSION", ""},
        // A FIFO where the log settings are looked for first never blocks the run.
        HostilePathCase{"LogSettingsAreAFifo", nullptr, "LogSetting.ini", PLANT_FIFO, {"-V"}, 0, "QPXCLI VERSION", ""},
        HostilePathCase{"SataLockIsALink", "sata0", nullptr, PLANT_LINK, {"-L"}, 7, Failed(kSataDevice, kListFailure),
                        Refused(kSataDevice, kSataLock, "is a symbolic link")},
        HostilePathCase{"SasLockIsAFolder", "sas0", nullptr, PLANT_FOLDER, {"-L"}, 7, Failed(kSasDevice, kListFailure),
                        Refused(kSasDevice, kSasLock, "is a folder")},
        HostilePathCase{"NvmeLockIsAFifo", "nvme0", nullptr, PLANT_FIFO, {"-L"}, 7, Failed("vmhba1", kListFailure),
                        Refused("vmhba1", "/tmp/.vmhba1", "is not a regular file")},
        HostilePathCase{"NamedSasDriveLockIsALink", "sas0", nullptr, PLANT_LINK, {"-L", "-n", kSasDevice}, 7,
                        Failed(kSasDevice, "\nUnable to get drive info data.\n"),
                        Refused(kSasDevice, kSasLock, "is a symbolic link")},
        HostilePathCase{"NamedSataDriveLockIsAFifo", "sata0", nullptr, PLANT_FIFO, {"-L", "-n", kSataDevice}, 7,
                        Failed(kSataDevice, "\nUnable to get drive info data.\n"),
                        Refused(kSataDevice, kSataLock, "is not a regular file")}),
    [](const ::testing::TestParamInfo<HostilePathCase>& info) { return std::string(info.param.strName); });

// ---- Simulated host folders that cannot be used ---------------------------------------

struct RefusedHostCase {
  // Becomes part of the test name, so it has to be unique and made of letters and digits.
  const char* strName;
  // Makes the host in the given empty folder and answers the folder to name.
  std::string (*pfnMake)(const std::string& folder);
  // Only the end is compared because the reason can begin with the path of the temporary folder.
  std::string strReasonEnd;  // the end of "simulated host: <reason>\n"
};

std::ostream& operator<<(std::ostream& os, const RefusedHostCase& c) { return os << c.strName; }

// Returns the folder so that a row fits in one expression; the NotAFolder row appends "/host.json"
// to the result to name the file itself as the host.
std::string WithHostJson(const std::string& folder, const std::string& text) {
  WriteTextFile(folder + "/host.json", text);
  return folder;
}

// pfnMake is a plain function pointer, so these lambdas cannot capture anything. The numeric rows
// sit on both sides of the limits: 1e30 and -1e300 do not fit their fields, while 0 and 1e-300
// fall below the minimum of 0.001. The last is still positive, so a mere check for greater than
// zero would let it through.
const RefusedHostCase kRefusedHosts[] = {
    {"FolderMissing", [](const std::string& f) { return f + "/mistyped"; }, "/mistyped, which does not exist\n"},
    {"NotAFolder", [](const std::string& f) { return WithHostJson(f, "{}") + "/host.json"; },
     "/host.json, which is not a folder\n"},
    {"NoHostJson", [](const std::string& f) { return f; }, " holds no host.json\n"},
    {"HostJsonIsAFolder",
     [](const std::string& f) {
       // The result is not checked: if the folder were not made, the reason would differ from the
       // expected one and the test would fail.
       mkdir((f + "/host.json").c_str(), 0700);
       return f;
     },
     "/host.json is not a regular file\n"},
    {"HostJsonIsAFifo",
     [](const std::string& f) {
       mkfifo((f + "/host.json").c_str(), 0600);
       return f;
     },
     "/host.json is not a regular file\n"},
    {"NotJson", [](const std::string& f) { return WithHostJson(f, "{\"drives\": ["); },
     "/host.json is not a JSON object\n"},
    {"NumberBeyondItsField",
     [](const std::string& f) {
       return WithHostJson(f, R"({"drives": [{"id": "s", "type": "sata", "sectors": 1e30}]})");
     },
     "/host.json: the number at drives[0].sectors is outside the range of its field\n"},
    {"NegativeNumberBeyondItsField",
     [](const std::string& f) { return WithHostJson(f, R"({"costs": {"program_us": {"lspci": -1e300}}})"); },
     "/host.json: the number at costs.program_us.lspci is outside the range of its field\n"},
    {"ClockScaleZero", [](const std::string& f) { return WithHostJson(f, R"({"clock_scale": 0})"); },
     "/host.json: clock_scale is outside 0.001 to 1e+06\n"},
    {"TransferRateTiny",
     [](const std::string& f) { return WithHostJson(f, R"({"costs": {"transfer_mb_per_s": 1e-300}})"); },
     "/host.json: costs.transfer_mb_per_s is outside 0.001 to 1e+09\n"},
};

class RefusedHostTest : public ::testing::TestWithParam<RefusedHostCase> {};

// Sets QPX_SIM_HOST itself instead of using a SimHost, because the folder has to stay exactly as
// pfnMake left it.
TEST_P(RefusedHostTest, EndsWithAMessageAndChangesNothing) {
  const RefusedHostCase& c = GetParam();
  TempDir parent;
  const std::string folder = c.pfnMake(parent.Path());
  const char* previous = std::getenv("QPX_SIM_HOST");
  // Copied before setenv, which may invalidate the string getenv returned. Afterwards the old
  // pointer only tells whether the variable was set.
  const std::string kept = previous ? previous : "";
  setenv("QPX_SIM_HOST", folder.c_str(), 1);
  const e2e::RunResult result = e2e::RunQpxcli({"-L"});
  // Restored ahead of the checks, since a failing ASSERT returns early and would leave later tests
  // with the refused folder.
  if (previous)
    setenv("QPX_SIM_HOST", kept.c_str(), 1);
  else
    unsetenv("QPX_SIM_HOST");

  EXPECT_EQ(result.nExitStatus, sim::kRefusedHostStatus);
  EXPECT_EQ(result.strOut, "");
  const std::string prefix = "simulated host: ";
  EXPECT_EQ(result.strErr.compare(0, prefix.size(), prefix), 0) << result.strErr;
  // Guards the subtraction below: with a shorter message the unsigned difference would wrap and
  // substr would throw.
  ASSERT_GE(result.strErr.size(), c.strReasonEnd.size());
  EXPECT_EQ(result.strErr.substr(result.strErr.size() - c.strReasonEnd.size()), c.strReasonEnd);
  // Nothing was made in the folder: no root/ tree, no counters, no log.
  EXPECT_FALSE(Exists(folder + "/root"));
  EXPECT_FALSE(Exists(folder + "/counters.json"));
}

INSTANTIATE_TEST_SUITE_P(Hosts, RefusedHostTest, ::testing::ValuesIn(kRefusedHosts),
                         [](const ::testing::TestParamInfo<RefusedHostCase>& info) {
                           return std::string(info.param.strName);
                         });

// ---- Leftovers of interrupted writes ---------------------------------------------------

TEST(InterruptedWriteTest, LeftoverTemporaryFilesAreReplacedNeverWrittenThrough) {
  simtest::SimHost host(kOneOfEachHost);
  TempDir outside;
  const std::string victim = outside.File("victim");
  WriteTextFile(victim, "keep\n");
  const std::string stateTmp = host.Folder() + "/host.json.tmp";
  const std::string countersTmp = host.Folder() + "/counters.json.tmp";
  // Planted once the host exists, so that the next rewrite of host.json meets the link under its
  // temporary name.
  ASSERT_EQ(symlink(victim.c_str(), stateTmp.c_str()), 0);
  WriteTextFile(countersTmp, "{\"modelled_us\": 1");  // a killed run's half-written file

  // Two writers are exercised: this run has to replace the counters leftover, and the Edit below
  // the host.json one.
  const e2e::RunResult result = e2e::RunQpxcli({"-L"});  // counts its events
  EXPECT_EQ(result.nExitStatus, 0) << result.strOut;
  host.Edit([](cJSON* pRoot) { sim::JsonSet(pRoot, "marker", cJSON_CreateTrue()); });

  EXPECT_EQ(ReadTextFile(victim), "keep\n");
  EXPECT_FALSE(Exists(stateTmp));
  EXPECT_FALSE(Exists(countersTmp));
  // Shows that both files really were written. Without these two checks, a run that wrote nothing
  // could leave the victim intact as well.
  EXPECT_NE(ReadTextFile(host.Folder() + "/host.json").find("\"marker\""), std::string::npos);
  EXPECT_NE(ReadTextFile(host.Folder() + "/counters.json").find("\"programs\""), std::string::npos);
}

// ---- A host program that never ends ----------------------------------------------------

// The NVMe drive, found without the storage device list, is still listed.
TEST(HungHostProgramTest, IsEndedAtTheTimeLimitAndTheListingFails) {
  // The fault is added before the run; its entry is the command line of the program that shall
  // hang. The cJSON calls hand each new item to its parent, so pRoot owns them all.
  simtest::SimHost host(kOneOfEachHost, [](cJSON* pRoot) {
    cJSON* faults = cJSON_AddObjectToObject(pRoot, "faults");
    cJSON* hang = cJSON_AddArrayToObject(faults, "program_hang");
    cJSON_AddItemToArray(hang, cJSON_CreateString("esxcli storage core device list"));
  });
  const e2e::RunResult result = e2e::RunQpxcli({"-L"});
  // Listing the NVMe drive does not make the run a success: the missing SATA and SAS drives still
  // decide the exit status.
  EXPECT_EQ(result.nExitStatus, 5);
  EXPECT_NE(result.strOut.find("\nDevice Name          : vmhba1\n"), std::string::npos) << result.strOut;
  EXPECT_NE(result.strOut.find("\nThe host's storage device list (esxcli storage core device list) failed: SATA "
                               "and SAS drives are not listed\n"),
            std::string::npos)
      << result.strOut;
  EXPECT_NE(result.strOut.find("\nCMD_STATUS   : Device Error \nSTATUS_CODE  : 5 \n" + kBanner), std::string::npos);
  const std::vector<std::string> listing = {"esxcli", "storage", "core", "device", "list"};
  // Starts false, so the test also fails if the trace holds no such program. The whole argument
  // list must match, and the last matching record decides.
  bool bEnded = false;
  for (const sim::TRACE_RECORD& r : host.Trace("program"))
    if (r.argv == listing) bEnded = r.strResult == "time limit";
  EXPECT_TRUE(bEnded);
}

}  // namespace
