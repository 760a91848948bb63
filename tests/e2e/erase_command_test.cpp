// qpxcli -X and -J on copies of the demonstration host: the refusals, the
// warning and confirmation, the erase sent or not, the sanitize's end as
// the drive's log reports it, the media afterwards and the host paths that
// a refused or declined erase must give back.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/qpxcli_runner.h"
#include "sim_fixture.h"
#include "tcg_host.h"

namespace {

const char kSas[] = "/vmfs/devices/disks/naa.5e83a97300045b20";
const char kSata1[] =
    "/vmfs/devices/disks/t10.ATA_____Quvera_SSD_H820DC_960GB_________________H8DC1947A0213_______";
const char kSata0[] = "/vmfs/devices/disks/t10.ATA_____Bellwin_WK480RK590SSD1__________________50026B7784A1C3F2____";

using Edit = std::function<void(cJSON*)>;

void Set(cJSON* root, const char* id, const char* key, cJSON* value) {
  tcgtest::SetMember(tcgtest::DriveById(root, id), key, value);
}

// nvme0 (vmhba1) offers every sanitize action (SANICAP 7); trace on.
void BaseHost(cJSON* root) {
  cJSON_AddTrueToObject(root, "trace");
  Set(root, "nvme0", "sanicap", cJSON_CreateNumber(7));
  cJSON* sasFeatures = cJSON_CreateObject();
  cJSON_AddTrueToObject(sasFeatures, "sanitize");
  Set(root, "sas0", "features", sasFeatures);
}

Edit Mounted(const char* drive) {
  return [drive](cJSON* root) {
    const std::string text = std::string(R"([{"name": "datastore1", "extents": [{"drive": ")") + drive + R"("}]}])";
    cJSON_AddItemToObject(root, "datastores", cJSON_Parse(text.c_str()));
  };
}

Edit Outcome(const char* outcome) {
  return [outcome](cJSON* root) { Set(root, "nvme0", "sanitize_outcome", cJSON_CreateString(outcome)); };
}

cJSON* ReadHost(const simtest::SimHost& host) {
  std::ifstream in(host.Folder() + "/host.json");
  std::stringstream text;
  text << in.rdbuf();
  return cJSON_Parse(text.str().c_str());
}

// The media of drive id (its first namespace for NVMe); "written" when unset.
std::string Media(const simtest::SimHost& host, const char* id) {
  cJSON* root = ReadHost(host);
  cJSON* d = tcgtest::DriveById(root, id);
  cJSON* ns = cJSON_GetObjectItemCaseSensitive(d, "namespaces");
  if (cJSON_IsArray(ns) && ns->child) d = ns->child;
  const cJSON* media = cJSON_GetObjectItemCaseSensitive(d, "media");
  const std::string text = cJSON_IsString(media) ? media->valuestring : "written";
  cJSON_Delete(root);
  return text;
}

int UnclaimedPaths(const simtest::SimHost& host) {
  cJSON* root = ReadHost(host);
  const int n = cJSON_GetArraySize(cJSON_GetObjectItemCaseSensitive(root, "unclaimed_paths"));
  cJSON_Delete(root);
  return n;
}

// Commands that change the media: NVMe Sanitize 84h and Dataset Management
// (I/O 09h), SCSI SANITIZE 48h and FORMAT UNIT 04h, ATA SECURITY ERASE UNIT
// F4h and SANITIZE DEVICE B4h with a BLOCK ERASE EXT (0012h) or CRYPTO
// SCRAMBLE EXT (0011h) feature.
int Destructive(const simtest::SimHost& host) {
  int n = 0;
  for (const sim::TRACE_RECORD& r : host.Trace()) {
    if (r.strKind == "nvme" && r.nOpcode == 0x84) ++n;
    if (r.strKind == "scsi" && (r.nOpcode == 0x48 || r.nOpcode == 0x04)) ++n;
    if (r.strKind == "ata" && r.nOpcode == 0xF4) ++n;
  }
  return n;
}

struct CASE {
  const char* strName;
  std::vector<std::string> args;
  std::string strInput;  // standard input (the answer to the prompt)
  Edit edit;
  const char* strDrive;
  int nStatus;
  std::string strText;   // in standard output
  const char* strMedia;  // afterwards
  int nDestructive;      // -1: not counted (the SATA and TCG erases)
};

TEST(EraseCommand, OperationsByCondition) {
  const std::string psid = tcgtest::kTcgPsid;
  const CASE cases[] = {
      {"sanitize declined", {"-X", "-B", "-n", "vmhba1"}, "n\n", nullptr, "nvme0", 156,
       "Sanitizing the drive will erase all of it's saved data.\nAre you sure", "written", 0},
      {"sanitize agreed", {"-X", "-B", "-n", "vmhba1"}, "y\n", nullptr, "nvme0", 0,
       "Sanitize Block Erase Succeeded", "erased", 1},
      {"sanitize -r, no prompt", {"-X", "-B", "-n", "vmhba1", "-r"}, "", nullptr, "nvme0", 0, "", "erased", 1},
      {"sanitize fails", {"-X", "-B", "-n", "vmhba1"}, "y\n", Outcome("failed"), "nvme0", 24,
       "Sanitize Block Erase failed", "erased", 1},
      {"sanitize never reported", {"-X", "-B", "-n", "vmhba1"}, "y\n", Outcome("none"), "nvme0", 24,
       "Sanitize Block Erase failed", "erased", 1},
      {"sanitize stuck", {"-X", "-B", "-n", "vmhba1"}, "y\n", Outcome("stuck"), "nvme0", 32,
       "Sanitize is still in progress on drive vmhba1; its result is not known.\n", "erased", 1},
      {"namespace mounted", {"-X", "-B", "-n", "vmhba1"}, "y\n", Mounted("nvme0"), "nvme0", 35,
       "\nUnable to proceed on drive vmhba1, namespace 1 is mounted", "written", 0},
      {"namespace in use",
       {"-X", "-B", "-n", "vmhba1"}, "y\n",
       [](cJSON* root) {
         cJSON* ns = cJSON_GetObjectItemCaseSensitive(tcgtest::DriveById(root, "nvme0"), "namespaces")->child;
         tcgtest::SetMember(ns, "in_use", cJSON_CreateTrue());
       },
       "nvme0", 165, "\nUnable to proceed on drive vmhba1, namespace 1 is in use\n", "written", 0},
      {"-y on NVMe", {"-X", "-B", "-y", "-n", "vmhba1"}, "", nullptr, "nvme0", 18, "-X", "written", 0},
      {"-y on SAS", {"-X", "-B", "-y", "-n", kSas}, "", nullptr, "sas0", 18, "-X", "written", 0},
      {"crypto on an unsupported model", {"-X", "-S", "-n", "vmhba2"}, "", nullptr, "nvme1", 18,
       "This command is not supported for the drive\n", "written", 0},
      {"PSID revert without TCG", {"-X", "-P", "-p", psid, "-n", "vmhba1"}, "y\n", nullptr, "nvme0", 18,
       "PSID Revert operation failed", "written", 0},
      {"SAS sanitize", {"-X", "-B", "-n", kSas, "-r"}, "", nullptr, "sas0", 0, "", "erased", 1},
      {"SAS sanitize, TCG locked", {"-X", "-B", "-n", kSas}, "y\n", [](cJSON* r) { tcgtest::AddTpers(r); },
       "sas0", 37, "because encryption has been enabled on the drive.\n", "written", 0},
      {"SAS sanitize, mounted", {"-X", "-B", "-n", kSas, "-r"}, "", Mounted("sas0"), "sas0", 35, "", "written", 0},
      {"format unit", {"-J", "-n", kSas}, "y\n", nullptr, "sas0", 0,
       "Format Unit will remove all the user data.\n", "erased", 1},
      {"format unit declined", {"-J", "-n", kSas}, "no\n", nullptr, "sas0", 156, "Format Unit operation failed",
       "written", 0},
      {"format unit, mounted", {"-J", "-n", kSas, "-r"}, "", Mounted("sas0"), "sas0", 35, "", "written", 0},
      {"format unit, TCG locked", {"-J", "-n", kSas}, "y\n", [](cJSON* r) { tcgtest::AddTpers(r); }, "sas0", 54,
       "Format Unit operation failed", "written", 0},
      {"format unit on NVMe", {"-J", "-n", "vmhba1"}, "", nullptr, "nvme0", 18,
       "This command is not supported for the drive\n", "written", 0},
      {"SATA secure erase", {"-X", "-p", "secret", "-n", kSata1}, "y\n",
       [](cJSON* r) {
         tcgtest::SetMember(cJSON_GetObjectItemCaseSensitive(tcgtest::DriveById(r, "sata1"), "features"),
                            "security_frozen", cJSON_CreateFalse());
       },
       "sata1", 0,
       "Secure Erase operation completed successfully.", "erased", -1},
      {"SATA sanitize", {"-X", "-B", "-y", "-n", kSata1}, "", nullptr, "sata1", 0, "Sanitize Block Erase Succeeded",
       "erased", -1},
      {"SATA crypto scramble", {"-X", "-S", "-n", kSata1, "-r"}, "", nullptr, "sata1", 0, "", "erased", -1},
      {"PSID revert", {"-X", "-P", "-p", psid, "-n", kSas}, "y\n", [](cJSON* r) { tcgtest::AddTpers(r); },
       "sas0", 0, "PSID Revert completed successfully", "erased", -1},
      // Pairs of refusals where the first must win.
      {"SAS sanitize, TCG locked, -y", {"-X", "-B", "-y", "-n", kSas}, "", [](cJSON* r) { tcgtest::AddTpers(r); },
       "sas0", 37, "Sanitize Block Erase failed", "written", 0},
      {"crypto on SAS with -y", {"-X", "-S", "-y", "-n", kSas}, "", nullptr, "sas0", 18,
       "This command is not supported for the drive\n", "written", 0},
      {"secure erase, frozen", {"-X", "-p", "secret", "-n", kSata0}, "y\n", nullptr, "sata0", 25,
       "Drive is in frozen state, Security commands cannot be issued", "written", 0},
      {"secure erase, TCG locked", {"-X", "-p", "secret", "-n", kSata0}, "y\n",
       [](cJSON* r) { tcgtest::AddTpers(r); }, "sata0", 40,
       "because encryption has been enabled on the drive.\n", "written", 0},
  };
  for (const CASE& c : cases) {
    simtest::SimHost host("demo", [&](cJSON* root) {
      BaseHost(root);
      if (c.edit) c.edit(root);
    });
    const e2e::RunResult r = e2e::RunQpxcli(c.args, c.strInput);
    EXPECT_EQ(r.nExitStatus, c.nStatus) << c.strName << "\n" << r.strOut;
    EXPECT_NE(r.strOut.find(c.strText), std::string::npos) << c.strName << "\n" << r.strOut;
    if (c.args.back() == "-r") {
      EXPECT_EQ(r.strOut.find("STATUS_CODE"), std::string::npos) << c.strName;
    }
    EXPECT_EQ(Media(host, c.strDrive), c.strMedia) << c.strName;
    if (c.nDestructive >= 0) {
      EXPECT_EQ(Destructive(host), c.nDestructive) << c.strName;
    }
    if (c.nStatus != 0 && c.nStatus != 32) {
      EXPECT_EQ(UnclaimedPaths(host), 0) << c.strName;
    }
  }
}

// An overwrite passes the count, the inversion and the pattern to the
// drive, and a successful one ends with the status block only.
TEST(EraseCommand, OverwriteFields) {
  simtest::SimHost host("demo", BaseHost);
  const e2e::RunResult r = e2e::RunQpxcli({"-X", "-O", "0x1234", "-c", "16", "-i", "-n", "vmhba1"}, "y\n");
  ASSERT_EQ(r.nExitStatus, 0) << r.strOut;
  EXPECT_NE(r.strOut.find("Sanitize Overwrite operation will write a pattern"), std::string::npos);
  EXPECT_NE(r.strOut.find("Device Name  : vmhba1\nCMD_STATUS"), std::string::npos) << r.strOut;
  std::vector<sim::TRACE_RECORD> sanitize;
  for (const sim::TRACE_RECORD& r : host.Trace("nvme"))
    if (r.nOpcode == 0x84) sanitize.push_back(r);
  ASSERT_EQ(sanitize.size(), 1u);
  // Submission entry as hex: CDW10 at byte 40, CDW11 at 44, little-endian.
  // CDW10: SANACT 3 (overwrite), OWPASS 16 carried as 0 (bits 7-4), OIPBP bit 8.
  EXPECT_EQ(sanitize[0].strBytes.substr(80, 8), "03010000");
  EXPECT_EQ(sanitize[0].strBytes.substr(88, 8), "34120000");
}

// Dataset management: the warning names the file; refused or declined, the
// path freed for it is given back.
TEST(EraseCommand, DeallocationGivesPathsBack) {
  simtest::SimHost host("demo", BaseHost);
  const std::string file = host.Folder() + "/ranges.txt";
  FILE* f = fopen(file.c_str(), "w");
  ASSERT_NE(f, nullptr);
  fputs("0x0:0x8\n", f);
  fclose(f);
  e2e::RunResult r = e2e::RunQpxcli({"-X", "-D", file, "-n", "vmhba1"}, "n\n");
  EXPECT_EQ(r.nExitStatus, 156) << r.strOut;
  EXPECT_NE(r.strOut.find("Dataset Management De-allocate will discard the data in the LBA ranges listed in " +
                          file + ".\n"),
            std::string::npos)
      << r.strOut;
  EXPECT_EQ(UnclaimedPaths(host), 0);
  r = e2e::RunQpxcli({"-X", "-D", file, "-n", "vmhba1", "-r"});
  EXPECT_EQ(r.nExitStatus, 18);
  EXPECT_EQ(UnclaimedPaths(host), 0);
  bool bReclaimed = false;
  for (const sim::TRACE_RECORD& t : host.Trace("program"))
    if (t.argv.size() == 5 && t.argv[3] == "claimrule" && t.argv[4] == "run") bReclaimed = true;
  EXPECT_TRUE(bReclaimed);
}

// A SECURITY ERASE UNIT that times out leaves the drive as it was: the
// password set for the erase is taken off again although the device did not
// answer, so the drive is not locked at its next power-on.
TEST(EraseCommand, TimedOutSecureEraseTakesThePasswordOff) {
  simtest::SimHost host("demo", [](cJSON* root) {
    cJSON* d = tcgtest::DriveById(root, "sata1");
    tcgtest::SetMember(cJSON_GetObjectItemCaseSensitive(d, "features"), "security_frozen", cJSON_CreateFalse());
    tcgtest::SetMember(d, "faults", cJSON_Parse(R"({"timeout": [244]})"));
  });
  const e2e::RunResult r = e2e::RunQpxcli({"-X", "-p", "pw1", "-n", kSata1}, "y\n");
  EXPECT_EQ(r.nExitStatus, 7) << r.strOut;
  EXPECT_NE(r.strOut.find("Secure Erase operation failed"), std::string::npos) << r.strOut;
  EXPECT_EQ(r.strOut.find("keeps the user password"), std::string::npos) << r.strOut;
  cJSON* root = ReadHost(host);
  cJSON* d = tcgtest::DriveById(root, "sata1");
  EXPECT_FALSE(cJSON_IsTrue(cJSON_GetObjectItemCaseSensitive(cJSON_GetObjectItemCaseSensitive(d, "features"),
                                                             "security_enabled")));
  const cJSON* user = cJSON_GetObjectItemCaseSensitive(cJSON_GetObjectItemCaseSensitive(d, "security"), "user_password");
  EXPECT_TRUE(user == nullptr || std::string(user->valuestring).find_first_not_of('0') == std::string::npos)
      << user->valuestring;
  cJSON_Delete(root);
  EXPECT_EQ(Media(host, "sata1"), "written");
}

}  // namespace
