// qpxcli -L -J and -L -j end to end: every document written parses, on the
// demonstration host and on the paths where drives are skipped, fail or are
// missing; drive texts are escaped; the members of each drive type; and the
// drive commands the JSON listing adds to those of the short listing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <cjson/cJSON.h>
#include <sys/stat.h>
#include <unistd.h>

#include "e2e/qpxcli_runner.h"
#include "sim_fixture.h"
#include "unit/base/temp_dir.h"

namespace {

// Deletes a whole parsed tree from its root. Every pointer the lookups below return points into
// such a tree, so it is good only while the JSON_PTR that holds the root is alive and must not be
// deleted by itself.
struct JsonDeleter {
  void operator()(cJSON* p) const { cJSON_Delete(p); }
};
typedef std::unique_ptr<cJSON, JsonDeleter> JSON_PTR;

// Matches the key's case exactly and returns null for an absent key or a null object. Because
// cJSON accepts null throughout, lookups can be nested without a check at each level, as in
// Text(Item(pDrive, "driverInfo"), "hostName").
const cJSON* Item(const cJSON* pObject, const char* strKey) {
  return cJSON_GetObjectItemCaseSensitive(pObject, strKey);
}

// Gives a marker text instead of failing when the member is absent or is not a JSON string, so a
// comparison reports which key was missing. A number or boolean also reads as missing: the
// expected values in these tests are therefore quoted texts, even for counters.
std::string Text(const cJSON* pObject, const char* strKey) {
  const cJSON* pItem = Item(pObject, strKey);
  return cJSON_IsString(pItem) ? pItem->valuestring : std::string("<missing ") + strKey + ">";
}

// An absent "drives" member counts as 0, the same as an empty array, so a count of 0 alone does
// not tell the two apart.
int DriveCount(const cJSON* pDocument) { return cJSON_GetArraySize(Item(pDocument, "drives")); }

// The drive object whose "deviceName" is strName, or null.
const cJSON* DriveNamed(const cJSON* pDocument, const std::string& strName) {
  const cJSON* pDrive = nullptr;
  // With no "drives" member the loop body never runs and the result is null. If two drives had the
  // same name, the first in document order would be returned.
  cJSON_ArrayForEach(pDrive, Item(pDocument, "drives")) {
    if (Text(pDrive, "deviceName") == strName) return pDrive;
  }
  return nullptr;
}

// One drive per interface.
const char kOneOfEachHost[] = R"({
  "host": {"name": "esxi-json-01"},
  "drives": [
    {"id": "sata0", "type": "sata", "model": "Bellwin_WK480RK590SSD1", "serial": "50026B7784A1C3F2",
     "firmware": "SBFKQ7A1", "sectors": 937703088,
     "smart": {"attributes": [{"id": 9, "value": 100, "raw": 1832}, {"id": 194, "value": 67, "raw": 33}]}},
    {"id": "sas0", "type": "sas", "vendor": "QUVERA", "model": "W736DC-1600", "serial": "QV7D1C0045B2",
     "firmware": "C3A0", "sectors": 3125627568, "wwn": "5e83a97300045b20", "smart": {"temperature_c": 31}},
    {"id": "nvme0", "type": "nvme", "adapter": "vmhba1", "model": "QVFDNF41T9TNL-01", "serial": "QV4L60M20300977",
     "firmware": "EDFK21.3", "pci": {"address": "0000:04:00.0", "vendor": "0x1f31", "device": "0x51b1",
     "subsystem_vendor": "0x1f31", "subsystem_device": "0x0120", "revision": "0x02", "class": "0x010802"},
     "nn": 32, "namespaces": [{"id": 1, "blocks": 3750748848, "eui64": "e83a970000977001"}]}
  ]
})";

// ---- The demonstration host ------------------------------------------------------

TEST(ListJsonDemoTest, ConsoleDocumentOfTheSixDrives) {
  simtest::SimHost host("demo");
  const e2e::RunResult result = e2e::RunQpxcli({"-L", "-J"});
  EXPECT_EQ(result.nExitStatus, 0);
  EXPECT_EQ(result.strErr, "");
  JSON_PTR pDocument(cJSON_Parse(result.strOut.c_str()));
  // An assertion rather than an expectation, because everything after it reads from the parsed
  // tree; the raw output is printed to show where parsing broke.
  ASSERT_TRUE(pDocument) << result.strOut;
  ASSERT_EQ(DriveCount(pDocument.get()), 6);
  const cJSON* pDrive = nullptr;
  cJSON_ArrayForEach(pDrive, Item(pDocument.get(), "drives")) {
    EXPECT_NE(Item(pDrive, "deviceName"), nullptr);
    // The flag is expected as the text "true" or "false", not as a JSON boolean.
    EXPECT_TRUE(cJSON_IsString(Item(pDrive, "isQuvera")));
    EXPECT_EQ(Text(Item(pDrive, "driverInfo"), "hostName"), "esxi-demo-01");
    // Holds for each drive type: SATA drives have one array element per attribute, while SAS and
    // NVMe values are read from element 0.
    EXPECT_TRUE(cJSON_IsArray(Item(pDrive, "smartData")));
  }
  const cJSON* pNvme = DriveNamed(pDocument.get(), "vmhba1");
  ASSERT_NE(pNvme, nullptr);
  // The EUI is printed with a 0x prefix and upper-case digits, unlike the lower-case form used in
  // the host descriptions of this file.
  EXPECT_EQ(Text(cJSON_GetArrayItem(Item(pNvme, "Namespace IDs"), 0), "Namespace EUI"), "0xE83A970000418001");
  EXPECT_EQ(Text(pDocument.get(), "qpxcliStatus"), "Success");
}

// ---- Every document parses -------------------------------------------------------

typedef std::function<void(cJSON* pRoot)> HOST_EDIT;

// Searches the host description, not the program's output: entries are matched by their "id", such
// as "sas0", and the result is writable so that an edit can add to it. An unknown id gives null.
cJSON* DriveEntry(cJSON* pRoot, const char* strId) {
  cJSON* pDrive = nullptr;
  cJSON_ArrayForEach(pDrive, cJSON_GetObjectItemCaseSensitive(pRoot, "drives")) {
    if (Text(pDrive, "id") == strId) return pDrive;
  }
  return nullptr;
}

// A drive whose record cannot be filled: its command fails with the
// standard's default error.
HOST_EDIT FailCommand(const char* strId, const char* strRow) {
  // The edit runs later, when the simulated host is built, and the lambda copies only the two
  // pointers. Both texts must live that long, which string literals and the constants below do.
  // The id must match an entry in the host, or there is no drive to attach the fault to.
  return [=](cJSON* pRoot) {
    cJSON* pDrive = DriveEntry(pRoot, strId);
    // Adds a new member without looking for an existing one. Use this once per drive: a second
    // call would add a second "faults" object, and a lookup by name finds only the first.
    cJSON* pFaults = cJSON_AddObjectToObject(pDrive, "faults");
    cJSON* pRows = cJSON_AddArrayToObject(pFaults, "fail");
    // The array takes ownership of the parsed row, which is then freed together with the host
    // description.
    cJSON_AddItemToArray(pRows, cJSON_Parse(strRow));
  };
}

// Applies two edits to the same description, first then second, and can be nested for three or
// more. Neither may be empty, since calling an empty std::function throws.
HOST_EDIT Both(HOST_EDIT first, HOST_EDIT second) {
  return [=](cJSON* pRoot) {
    first(pRoot);
    second(pRoot);
  };
}

const char kLogSenseFails[] = R"({"scsi_opcode": "0x4D"})";
// Opcode 2 is Get Log Page and log 2 is the SMART / Health Information log, so the row names that
// single log and not just the command.
const char kHealthLogFails[] = R"({"nvme_opcode": 2, "sub": 2})";
const char kIdentifyFails[] = R"({"ata_opcode": "0xEC"})";

// One command line with the results expected from it. The values are given by position in the
// table below, so a new or moved field means changing every row.
struct DocumentCase {
  // Becomes the last part of the test's name, so it must be unique in the table and made only of
  // letters and digits.
  const char* strName;
  // Either a host description in JSON or the name "demo" for the demonstration host.
  std::string strHost;
  // A null edit leaves the host as described.
  HOST_EDIT edit;
  std::vector<std::string> args;  // "<file>" stands for the JSON file
  int nExitStatus;
  // With -1 the checks of the -s output file are skipped too, so strStatus and nOutputFileErrors
  // have no effect in that row.
  int nConsoleDrives;   // -1: no console document
  int nFileDrives;      // -1: no file written
  // An empty text is itself a check: the member must be absent from both the console document and
  // the -s file.
  std::string strStatus;  // "" for no status member
  int nOutputFileErrors;  // error objects in the -s file's document
};

class ListJsonDocumentTest : public ::testing::TestWithParam<DocumentCase> {};

TEST_P(ListJsonDocumentTest, EveryDocumentParses) {
  const DocumentCase& c = GetParam();
  simtest::SimHost host(c.strHost, c.edit);
  const std::string strFile = host.Folder() + "/drives.json";
  // The file starts with text that is not JSON, so a run that leaves it alone can be told from one
  // that writes it. The temporary stream closes at the end of the statement, so the text is on
  // disk before the program starts.
  std::ofstream(strFile) << "an older file, not JSON";
  const std::string strOutputFile = host.Folder() + "/out.txt";
  std::vector<std::string> args;
  // The folder is known only once the host exists, so the table holds a placeholder. It is
  // replaced only when it is the whole argument.
  for (const std::string& a : c.args) args.push_back(a == "<file>" ? strFile : a);
  // Added to every case, so the table's argument lists leave out -s.
  args.insert(args.end(), {"-s", strOutputFile});
  const e2e::RunResult result = e2e::RunQpxcli(args);
  // Only an expectation, so that a wrong exit status does not hide what is wrong with the
  // documents.
  EXPECT_EQ(result.nExitStatus, c.nExitStatus) << result.strOut << result.strErr;
  if (c.nConsoleDrives >= 0) {
    JSON_PTR pConsole(cJSON_Parse(result.strOut.c_str()));
    ASSERT_TRUE(pConsole) << "standard output is not JSON:\n" << result.strOut;
    EXPECT_EQ(DriveCount(pConsole.get()), c.nConsoleDrives);
    if (c.strStatus.empty()) {
      EXPECT_EQ(Item(pConsole.get(), "qpxcliStatus"), nullptr);
    } else {
      EXPECT_EQ(Text(pConsole.get(), "qpxcliStatus"), c.strStatus);
    }
    // The output file holds the console's document with the errors of
    // standard error inside it.
    const std::string strOutput = ReadTextFile(strOutputFile);
    // Parsing also catches separator errors: a comma left before a skipped first drive or after a
    // failing last one makes the array invalid, and cJSON then returns null.
    JSON_PTR pOutput(cJSON_Parse(strOutput.c_str()));
    ASSERT_TRUE(pOutput) << "the output file is not JSON:\n" << strOutput;
    EXPECT_EQ(DriveCount(pOutput.get()), c.nConsoleDrives);
    // An absent "errors" member counts as 0, which is what the successful cases expect.
    EXPECT_EQ(cJSON_GetArraySize(Item(pOutput.get(), "errors")), c.nOutputFileErrors) << strOutput;
    // Compares only whether the status is present; its text has been checked on the console
    // document.
    EXPECT_EQ(Item(pOutput.get(), "qpxcliStatus") != nullptr, !c.strStatus.empty());
  }
  const std::string strWritten = ReadTextFile(strFile);
  // When no file is expected, the older text must still be there unchanged. That covers runs
  // without -j, where the path is never passed to the program.
  if (c.nFileDrives < 0) {
    EXPECT_EQ(strWritten, "an older file, not JSON");
    return;
  }
  JSON_PTR pFile(cJSON_Parse(strWritten.c_str()));
  ASSERT_TRUE(pFile) << "the file is not JSON:\n" << strWritten;
  EXPECT_EQ(DriveCount(pFile.get()), c.nFileDrives);
  // The status belongs to the console document; the -j file must not carry it, even when both are
  // written by the same run.
  EXPECT_EQ(Item(pFile.get(), "qpxcliStatus"), nullptr);
}

// Expected where some drives are listed and others fail. When every drive fails the exit status is
// still 153, but no status member is expected.
const std::string kUnableToGetAll = "Unable to get all drives info data.";

// Each row ends with exit status, console drives, file drives, status text and error objects. In
// FirstSkippedLastFailing two of three drives fail, which leaves 1 drive in each document; in
// DemoWithTwoFailures two of six fail, which leaves 4. Errors are not simply one per failing
// drive: AllFailing has three failing drives and expects 2. Listing order differs from the host's:
// the SAS drive comes first although the host describes the SATA drive before it.
INSTANTIATE_TEST_SUITE_P(
    Paths, ListJsonDocumentTest,
    ::testing::Values(
        DocumentCase{"Console", kOneOfEachHost, nullptr, {"-L", "-J"}, 0, 3, -1, "Success", 0},
        DocumentCase{"FileReplacesOlder", kOneOfEachHost, nullptr, {"-L", "-j", "<file>"}, 0, -1, 3, "", 0},
        DocumentCase{"FileAndConsole", kOneOfEachHost, nullptr, {"-L", "-j", "<file>", "-J"}, 0, 3, 3, "Success", 0},
        DocumentCase{"DetailedFileAndConsole", kOneOfEachHost, nullptr, {"-L", "-d", "-J", "-j", "<file>"}, 0, 3, 3,
                     "Success", 0},
        // The SAS drive at position 0 and the last NVMe drive cannot be filled.
        DocumentCase{"FirstSkippedLastFailing", kOneOfEachHost,
                     Both(FailCommand("sas0", kLogSenseFails), FailCommand("nvme0", kHealthLogFails)),
                     {"-L", "-J", "-j", "<file>"}, 153, 1, 1, kUnableToGetAll, 2},
        DocumentCase{"AllFailing", kOneOfEachHost,
                     Both(FailCommand("sata0", kIdentifyFails),
                          Both(FailCommand("sas0", kLogSenseFails), FailCommand("nvme0", kHealthLogFails))),
                     {"-L", "-J", "-j", "<file>"}, 153, 0, 0, "", 2},
        DocumentCase{"NoDrives", R"({"drives": []})", nullptr, {"-L", "-J", "-j", "<file>"}, 9, 0, 0, "", 1},
        DocumentCase{"MissingDrive", kOneOfEachHost, nullptr, {"-L", "-J", "-n", "vmhba9"}, 2, 0, -1, "", 1},
        // The acceptance host: the demonstration's SAS drive and vmhba2 fail.
        DocumentCase{"DemoWithTwoFailures", "demo",
                     Both(FailCommand("sas0", kLogSenseFails), FailCommand("nvme1", kHealthLogFails)),
                     {"-L", "-J", "-j", "<file>"}, 153, 4, 4, kUnableToGetAll, 2}),
    [](const ::testing::TestParamInfo<DocumentCase>& info) { return std::string(info.param.strName); });

// A JSON file that cannot be made is said once, before any drive is read
// into it, and the run ends with the file's status: also for a relative name
// in a working folder that was removed.
TEST(ListJsonFileTest, UnwritableFileIsReportedOnceWithItsStatus) {
  simtest::SimHost host(kOneOfEachHost);
  // The folder "missing" is never created, so opening the file fails because its directory does
  // not exist.
  const std::string strMissing = host.Folder() + "/missing/drives.json";
  const std::string strBlock = "\nGetting the drive information failed\nCMD_STATUS   : Insufficient System Resources "
                               "\nSTATUS_CODE  : 8 \n";
  e2e::RunResult result = e2e::RunQpxcli({"-L", "-j", strMissing});
  EXPECT_EQ(result.nExitStatus, 8);
  // A result of 0 means standard output begins with the message and the status block; a match
  // further on would give another position and fail.
  EXPECT_EQ(result.strOut.find("Unable to open file " + strMissing + ": No such file or directory\n" + strBlock), 0u)
      << result.strOut;

  const std::string strGone = host.Folder() + "/gone";
  // The working folder belongs to the whole test process, so it is saved here and restored below;
  // otherwise later tests would run in a folder that no longer exists.
  char strPrevious[4096];
  ASSERT_NE(getcwd(strPrevious, sizeof strPrevious), nullptr);
  ASSERT_EQ(mkdir(strGone.c_str(), 0700), 0);
  ASSERT_EQ(chdir(strGone.c_str()), 0);
  // The process stays in the folder after it is removed, but no file can be created there, so even
  // a plain relative name fails with "No such file or directory". Both runs must come between this
  // call and the chdir back.
  ASSERT_EQ(rmdir(strGone.c_str()), 0);
  result = e2e::RunQpxcli({"-L", "-j", "drives.json"});
  const e2e::RunResult console = e2e::RunQpxcli({"-L", "-J", "-j", "drives.json"});
  // Restored before the results are checked, so a failing check cannot leave the process in the
  // removed folder.
  ASSERT_EQ(chdir(strPrevious), 0);
  EXPECT_EQ(result.nExitStatus, 8);
  EXPECT_EQ(result.strOut.find("Unable to open file drives.json: No such file or directory\n" + strBlock), 0u)
      << result.strOut;
  EXPECT_EQ(console.nExitStatus, 8);
  // With -J standard output still holds a complete JSON object, here without a "drives" member,
  // and the error goes to standard error as an object of its own.
  EXPECT_EQ(console.strOut, "{\n}\n\n");
  EXPECT_EQ(console.strErr, "{\n    \"Error\": \"Unable to open file drives.json: No such file or directory\"\n}");
}

// ---- Drive texts and members -----------------------------------------------------

// A host name with a quote, a reverse solidus and a control character
// reaches every drive object escaped.
TEST(ListJsonTextTest, HostAndDriveTextsAreEscaped) {
  // The bytes are esx, a quote, i, a reverse solidus, 01, the byte 01h and z. The letter after
  // \x01 must not be a hexadecimal digit, because the compiler would read it as part of the
  // escape.
  const std::string strName = "esx\"i\\01\x01z";
  // The lambda refers to strName, which is declared before the host and so outlives it.
  simtest::SimHost host(kOneOfEachHost, [&](cJSON* pRoot) {
    // Needs a "host" object with a "name" in the description, which kOneOfEachHost has. The old
    // value is freed and the new string belongs to the tree.
    cJSON_ReplaceItemInObjectCaseSensitive(cJSON_GetObjectItemCaseSensitive(pRoot, "host"), "name",
                                           cJSON_CreateString(strName.c_str()));
  });
  const e2e::RunResult result = e2e::RunQpxcli({"-L", "-J"});
  JSON_PTR pDocument(cJSON_Parse(result.strOut.c_str()));
  ASSERT_TRUE(pDocument) << result.strOut;
  // Makes sure that the loop below really has three drives to check.
  ASSERT_EQ(DriveCount(pDocument.get()), 3);
  const cJSON* pDrive = nullptr;
  cJSON_ArrayForEach(pDrive, Item(pDocument.get(), "drives")) {
    // Parsing undoes the escapes, so the comparison is with the original bytes and does not depend
    // on which valid escape was chosen.
    EXPECT_EQ(Text(Item(pDrive, "driverInfo"), "hostName"), strName);
  }
}

// Two NVMe drives: P4G10MAX (log C4h all zero: no host writes) with two
// namespaces and critical warning 06h; P8M60PRO with a CAh fixture.
const char kVendorLogHost[] = R"({
  "drives": [
    {"id": "nvme0", "type": "nvme", "adapter": "vmhba1", "model": "QVFDNF43T8TN2-01", "serial": "QV4G10M1",
     "firmware": "ERFM11.1", "pci": {"address": "0000:03:00.0", "vendor": "0x1f31", "device": "0x5189",
     "subsystem_vendor": "0x1f31", "subsystem_device": "0x0110", "revision": "0x01", "class": "0x010802"},
     "nn": 32, "lba_formats": [{"lbads": 9}, {"lbads": 12, "ms": 8}],
     "namespaces": [{"id": 1, "blocks": 1000, "eui64": "e83a970000000001"},
                    {"id": 2, "blocks": 2000, "used_blocks": 500, "lbaf": 1, "eui64": "e83a970000000002"}],
     "smart": {"critical_warning": 6, "data_units_read": 5},
     "nvme_logs": {"0xC4": {"hex": "c4.hex"}}},
    {"id": "nvme1", "type": "nvme", "adapter": "vmhba2", "model": "QVFDNF43T8TN0-01", "serial": "QV8M60P2",
     "firmware": "ERFM11.1", "pci": {"address": "0000:04:00.0", "vendor": "0x1f31", "device": "0x5180",
     "subsystem_vendor": "0x1f31", "subsystem_device": "0x0110", "revision": "0x01", "class": "0x010802"},
     "nn": 32, "namespaces": [{"id": 1, "blocks": 1000, "eui64": "e83a970000000003"}],
     "nvme_logs": {"0xCA": {"hex": "ca.hex"}}}
  ]
})";

// Log CAh, written from the vendor's layout: eight 12-byte attributes, each a
// 3-byte field, a 2-byte normalized value and a 7-byte raw value.
std::string ToskLogFixture() {
  // Starting from zeros, any attribute not set below reads as 0, which is what the test expects
  // for averageEraseCycles.
  std::vector<unsigned char> log(512, 0);
  // Writes the lowest byte first: put(89, 0x1234, 2) stores 34h at offset 89 and 12h at offset 90.
  // nBytes must not exceed 8, the width of the value.
  const auto put = [&](size_t nOffset, unsigned long long ullValue, size_t nBytes) {
    for (size_t i = 0; i < nBytes; ++i) log[nOffset + i] = static_cast<unsigned char>(ullValue >> (8 * i));
  };
  // Attribute n starts at 12 * n and its raw value 5 bytes later, after the 3-byte and 2-byte
  // fields: 5, 17, 41 and 89 are attributes 0, 1, 3 and 7. All six bytes differ, so a wrong byte
  // order or width changes the result; read correctly they give 1108152157446.
  put(5, 0x010203040506ull, 6);  // NAND writes raw (GiB)
  put(17, 7, 6);                 // NAND reads raw
  put(41, 0x4546, 2);            // temperature raw: maximum
  put(43, 20, 2);                //   minimum
  put(89, 0x1234, 2);            // host writes raw
  std::string hex;
  // Two digits and the terminating null that snprintf writes.
  char byte[3];
  for (unsigned char b : log) {
    snprintf(byte, sizeof(byte), "%02x", b);
    hex += byte;
  }
  return hex;
}

TEST(ListJsonMemberTest, NvmeCountersWarningsVendorLogsAndNamespaces) {
  simtest::SimHost host(kVendorLogHost);
  // The files need the names given in kVendorLogHost and must exist before the run. 1024 zero
  // digits make 512 zero bytes, the same size as the CAh fixture.
  std::ofstream(host.Folder() + "/c4.hex") << std::string(1024, '0');
  std::ofstream(host.Folder() + "/ca.hex") << ToskLogFixture();
  const e2e::RunResult result = e2e::RunQpxcli({"-L", "-J"});
  ASSERT_EQ(result.nExitStatus, 0) << result.strOut;
  JSON_PTR pDocument(cJSON_Parse(result.strOut.c_str()));
  ASSERT_TRUE(pDocument) << result.strOut;

  const cJSON* pFirst = DriveNamed(pDocument.get(), "vmhba1");
  ASSERT_NE(pFirst, nullptr);
  const cJSON* pSmart = cJSON_GetArrayItem(Item(pFirst, "smartData"), 0);
  // The value 06h sets bits 1 and 2. The expected text is that of bit 1, the temperature warning,
  // alone.
  EXPECT_EQ(Text(pSmart, "criticalWarning"), "Temperature has Exceeded a Critical Threshold");
  EXPECT_EQ(Text(pSmart, "dataUnitsRead"), "5");
  // The member must be present, with the value 0, even when the vendor log is all zero.
  EXPECT_EQ(Text(pSmart, "WAmp"), "0");
  const cJSON* pNamespaces = Item(pFirst, "Namespace IDs");
  ASSERT_EQ(cJSON_GetArraySize(pNamespaces), 2);
  const cJSON* pSecond = cJSON_GetArrayItem(pNamespaces, 1);
  EXPECT_EQ(Text(pSecond, "Namespace ID"), "2");
  // Namespace 2 uses format 1, whose lbads of 12 means 2^12 = 4096 bytes a block: 2000 blocks give
  // 8192000 bytes, and the 500 used blocks below give 2048000.
  EXPECT_EQ(Text(pSecond, "Total Size"), "8192000 bytes");
  EXPECT_EQ(Text(pSecond, "Total Allocated"), "2048000 bytes");
  EXPECT_EQ(Text(pSecond, "LBA Data Size"), "4096");
  EXPECT_EQ(Text(pSecond, "MetaData Size"), "8");
  // Each namespace lists all of the drive's formats, not only its own. Sizes carry the unit "
  // bytes" here, while the namespace's own "LBA Data Size" is a bare number.
  const cJSON* pFormats = Item(pSecond, "LBA Formats");
  ASSERT_EQ(cJSON_GetArraySize(pFormats), 2);
  EXPECT_EQ(Text(cJSON_GetArrayItem(pFormats, 1), "LBA Data Size"), "4096 bytes");
  EXPECT_EQ(Text(cJSON_GetArrayItem(pFormats, 1), "MetaData Size"), "8 bytes");

  // No check for null is needed: if the drive were missing, each lookup would pass null on and
  // Text would report the missing member.
  const cJSON* pTosk = cJSON_GetArrayItem(Item(DriveNamed(pDocument.get(), "vmhba2"), "smartData"), 0);
  // Decimal forms of the values put in the fixture: 0x4546 is 17734 and 0x1234 is 4660.
  const std::map<std::string, std::string> expected = {
      {"totalNandWrites", "1108152157446"}, {"totalNandReads", "7"},        {"maxLifetimeTemperature", "17734"},
      {"minLifetimeTemperature", "20"},     {"numberOfHostWrites", "4660"}, {"averageEraseCycles", "0"}};
  for (const auto& member : expected) EXPECT_EQ(Text(pTosk, member.first.c_str()), member.second) << member.first;
}

TEST(ListJsonMemberTest, SataAttributesAndSasValues) {
  simtest::SimHost host(kOneOfEachHost);
  const e2e::RunResult result = e2e::RunQpxcli({"-L", "-J"});
  JSON_PTR pDocument(cJSON_Parse(result.strOut.c_str()));
  ASSERT_TRUE(pDocument) << result.strOut;
  // Drives are taken by position here: the SAS drive is listed first and the SATA drive second,
  // the reverse of their order in the host description.
  const cJSON* pSas = cJSON_GetArrayItem(Item(pDocument.get(), "drives"), 0);
  EXPECT_EQ(Text(cJSON_GetArrayItem(Item(pSas, "smartData"), 0), "currentTemperature"), "31");
  const cJSON* pSata = cJSON_GetArrayItem(Item(pDocument.get(), "drives"), 1);
  EXPECT_EQ(Text(pSata, "driveType"), "SATA");
  // Agrees with the raw value 33 of attribute 194, not with its normalized value 67; the two
  // differ in the fixture so that a mix-up shows.
  EXPECT_EQ(Text(pSata, "Temp(C)"), "33");
  const cJSON* pAttributes = Item(pSata, "smartData");
  ASSERT_EQ(cJSON_GetArraySize(pAttributes), 2);
  const cJSON* pTemperature = cJSON_GetArrayItem(pAttributes, 1);
  EXPECT_EQ(Text(pTemperature, "attributeID"), "194");
  EXPECT_EQ(Text(pTemperature, "attributeRawData"), "33");
  EXPECT_EQ(Text(pTemperature, "attributeValue"), "67");
}

// The drive keeps its attributes out of id order (170 before 5), with
// thresholds in the same records; an NVMe drive whose 32-bit counters have
// the top bit set.
const char kThresholdAndCounterHost[] = R"({
  "drives": [
    {"id": "sata0", "type": "sata", "model": "Quvera SSD H820DC 960GB", "serial": "H8DC0001",
     "firmware": "SCEKJ2.3", "sectors": 1875385008,
     "smart": {"attributes": [{"id": 170, "value": 100, "threshold": 10}, {"id": 9, "raw": 7},
                              {"id": 5, "value": 100, "threshold": 36}, {"id": 231, "value": 89, "threshold": 3}]}},
    {"id": "nvme0", "type": "nvme", "adapter": "vmhba1", "model": "QVFDNF41T9TNL-01", "serial": "QV4L60M20300977",
     "firmware": "EDFK21.3", "pci": {"address": "0000:04:00.0", "vendor": "0x1f31", "device": "0x51b1",
     "subsystem_vendor": "0x1f31", "subsystem_device": "0x0120", "revision": "0x02", "class": "0x010802"},
     "nn": 32, "namespaces": [{"id": 1, "blocks": 1000, "eui64": "e83a970000977001"}],
     "smart": {"warning_temp_time": 4294967295, "critical_temp_time": 2147483648}}
  ]
})";

// Each threshold is that of the attribute's own id, whatever the records'
// order; 32-bit counters are unsigned.
TEST(ListJsonMemberTest, ThresholdsPairByIdAndCountersAreUnsigned) {
  simtest::SimHost host(kThresholdAndCounterHost);
  const e2e::RunResult result = e2e::RunQpxcli({"-L", "-J"});
  JSON_PTR pDocument(cJSON_Parse(result.strOut.c_str()));
  ASSERT_TRUE(pDocument) << result.strOut;
  // Keyed by id, so the order in which attributes are listed does not matter, and comparing whole
  // maps also catches a missing or unexpected attribute.
  std::map<std::string, std::string> thresholds;
  const cJSON* pAttribute = nullptr;
  cJSON_ArrayForEach(pAttribute, Item(cJSON_GetArrayItem(Item(pDocument.get(), "drives"), 0), "smartData")) {
    thresholds[Text(pAttribute, "attributeID")] = Text(pAttribute, "attributeThreshold");
  }
  // Attribute 9 has no threshold in the fixture and must read 0 rather than take over a
  // neighbour's value.
  const std::map<std::string, std::string> expected = {{"5", "36"}, {"9", "0"}, {"170", "10"}, {"231", "3"}};
  EXPECT_EQ(thresholds, expected);
  const cJSON* pNvme = cJSON_GetArrayItem(Item(DriveNamed(pDocument.get(), "vmhba1"), "smartData"), 0);
  // Read as signed 32-bit numbers, these two would come out as -1 and -2147483648.
  EXPECT_EQ(Text(pNvme, "warningTemperatureTime"), "4294967295");
  EXPECT_EQ(Text(pNvme, "criticalTemperatureTime"), "2147483648");
}

// ---- Layout ---------------------------------------------------------------------

const char kLayoutHost[] = R"({
  "host": {"name": "esxi-layout-01"},
  "drives": [
    {"id": "sata0", "type": "sata", "model": "Quvera SSD H820DC 960GB", "serial": "H8DC0001",
     "firmware": "SCEKJ2.3", "sectors": 1875385008,
     "smart": {"attributes": [{"id": 5, "value": 100, "threshold": 10}, {"id": 9, "raw": 7}]}},
    {"id": "nvme0", "type": "nvme", "adapter": "vmhba1", "model": "QVFDNF41T9TNL-01", "serial": "QV4L60M20300977",
     "firmware": "EDFK21.3", "pci": {"address": "0000:04:00.0", "vendor": "0x1f31", "device": "0x51b1",
     "subsystem_vendor": "0x1f31", "subsystem_device": "0x0120", "revision": "0x02", "class": "0x010802"},
     "nn": 32, "namespaces": [{"id": 1, "blocks": 1000, "eui64": "e83a970000977001"}]}
  ]
})";

// The members of the two drive objects: four blanks at the drive's level,
// twelve in driverInfo and the SMART objects (ten with " : " for the NVMe
// 128-bit counters), eight in a namespace and twelve in its LBA formats.
const char kSataMembers[] = R"J(    "deviceName": "/vmfs/devices/disks/t10.ATA_____Quvera_SSD_H820DC_960GB_________________H8DC0001____________",
    "deviceStatus": "Drive is in good health",
    "serialNumber": "H8DC0001",
    "modelNumber": "Quvera SSD H820DC 960GB",
    "firmwareVersion": "SCEKJ2.3",
    "driveType": "SATA",
    "driveDensityGB": "960.00GB",
    "bootDrive": "false",
    "isQuvera" : "true",
    "driverInfo" : {
            "hostName": "esxi-layout-01",
            "osVersion":"VMkernel 6.7.0",
            "driverName": "",
            "driverVersion": ""
    },
    "smartData" : [{
            "attributeID":"5",
            "attributeDescription":"Retired NAND Blocks",
            "attributeValue":"100",
            "attributeRawData":"0",
            "attributeWorst":"100",
            "attributeThreshold":"10"
            },
            {
            "attributeID":"9",
            "attributeDescription":"Power On Hours Count",
            "attributeValue":"100",
            "attributeRawData":"7",
            "attributeWorst":"100",
            "attributeThreshold":"0"
            }
    ])J";

// The raw string needs its J delimiter: the text contains Temp(C) followed by a quote, which would
// end a plain raw string. Sizes follow from the host, 1000 blocks of 512 bytes being 512000 bytes.
// The text stops without a line break, because the test adds the endings that differ between
// console and file.
const char kNvmeMembers[] = R"J(    "deviceName": "vmhba1",
    "deviceStatus": "Drive is in good health",
    "serialNumber": "QV4L60M20300977",
    "modelNumber": "QVFDNF41T9TNL-01",
    "firmwareVersion": "EDFK21.3",
    "driveType": "NVME",
    "driveDensityGB": "0.00GB",
    "bootDrive": "false",
    "Temp(C)": "37",
    "isQuvera" : "true",
    "ZNS Supported": "No",
    "driverInfo" : {
            "hostName": "esxi-layout-01",
            "osVersion":"VMkernel 6.7.0",
            "driverName": "",
            "driverVersion": ""
    },
    "smartData" : [{
            "criticalWarning":"No critical warning indicated",
            "currentTemperature":"37",
            "availableSpareSpace":"100",
            "availableSpareSpaceThreshold":"10",
            "percentLifeUsed":"0",
          "dataUnitsRead" : "0",
          "dataUnitsWritten" : "0",
          "hostReads" : "0",
          "hostWrites" : "0",
          "controllerBusyTime" : "0",
          "powerCycleCount" : "0",
          "powerOnHours" : "0",
          "unsafeShutdowns" : "0",
          "mediaErrors" : "0",
          "errorLogCount" : "0",
            "warningTemperatureTime":"0",
            "criticalTemperatureTime":"0",
            "warningTemperatureThreshold":"70",
            "criticalTemperatureThreshold":"80",
            "temperatureSensor1":"0",
            "temperatureSensor2":"0",
            "thermalMngmtTemp1TransitionCount":"0",
            "thermalMngmtTemp2TransitionCount":"0",
            "totalTimeThermalMngmtTemp1":"0",
            "totalTimeThermalMngmtTemp2":"0"
            }
    ],
    "Namespace IDs":[{
        "Namespace ID": "1",
        "Namespace EUI": "0xE83A970000977001",
        "OS Device": "t10.NVMe____QVFDNF41T9TNL2D01____________________________E83A970000977001",
        "Total Size": "512000 bytes",
        "Max Capacity": "512000 bytes",
        "Total Allocated": "512000 bytes",
        "LBA Data Size": "512",
        "MetaData Size": "0",
           "LBA Formats":[{
            "LBA Data Size": "512 bytes",
            "MetaData Size": "0 bytes"
            },
            {
            "LBA Data Size": "4096 bytes",
            "MetaData Size": "0 bytes"
        }]
    }])J";

// The first drive object opens on the array's line, the next one after
// "\n},\n    {\n"; the last closes with "\n    }\n]" on the console and
// "\n    }\n]}" in the file.
TEST(ListJsonLayoutTest, ConsoleAndFileFollowTheListingLayout) {
  simtest::SimHost host(kLayoutHost);
  const std::string strFile = host.Folder() + "/drives.json";
  const e2e::RunResult result = e2e::RunQpxcli({"-L", "-J", "-j", strFile});
  ASSERT_EQ(result.nExitStatus, 0) << result.strOut;
  // Both outputs are compared with this same text, byte for byte, so any change to blanks, member
  // order or separators in the listing must be made in the constants too.
  const std::string strDrives = std::string("\"drives\" :[{") + kSataMembers + "\n},\n    {\n" + kNvmeMembers;
  EXPECT_EQ(result.strOut, "{\n" + strDrives + "\n    }\n],\n    \"qpxcliStatus\":\"Success\"\n}\n\n");
  EXPECT_EQ(ReadTextFile(strFile), "{\n" + strDrives + "\n    }\n]}");
}

// ---- Drive commands --------------------------------------------------------------

// Drive commands per NVMe drive, by opcode and CDW10 bits 7:0.
std::map<std::string, std::vector<std::string>> NvmeCommands(const simtest::SimHost& host) {
  // Commands stay in trace order and repeats are kept, which the comparison below relies on.
  std::map<std::string, std::vector<std::string>> commands;
  for (const sim::TRACE_RECORD& r : host.Trace("nvme")) {
    // strBytes holds two hexadecimal digits per byte, so position 80 is byte 40, where CDW10
    // starts in an NVMe command; it is stored lowest byte first, so these digits are bits 7:0. For
    // Get Log Page that is the log identifier: reading log C4h gives "2/c4". A shorter text would
    // make substr throw.
    commands[r.strDrive].push_back(std::to_string(r.nOpcode) + "/" + r.strBytes.substr(80, 2));
  }
  return commands;
}

// Joins each program's arguments into one line, in trace order, so comparing two results checks
// the programs, their arguments and their sequence.
std::vector<std::string> Programs(const simtest::SimHost& host) {
  std::vector<std::string> programs;
  for (const sim::TRACE_RECORD& r : host.Trace("program")) {
    std::string line;
    for (const std::string& word : r.argv) line += word + " ";
    programs.push_back(line);
  }
  return programs;
}

// Beyond the fill, the JSON listing of an NVMe drive reads at most its one
// vendor log, and no Identify Namespace again; the host programs are those
// of the short listing.
TEST(ListJsonCommandsTest, AtMostOneVendorLogReadPerNvmeDrive) {
  simtest::SimHost host(kVendorLogHost);
  std::ofstream(host.Folder() + "/c4.hex") << std::string(1024, '0');
  std::ofstream(host.Folder() + "/ca.hex") << ToskLogFixture();
  // Cleared before each run, so that each trace holds the commands of one listing only.
  host.ClearTrace();
  e2e::RunQpxcli({"-L"});
  const auto listed = NvmeCommands(host);
  const auto listedPrograms = Programs(host);
  host.ClearTrace();
  e2e::RunQpxcli({"-L", "-J"});
  const auto asJson = NvmeCommands(host);
  EXPECT_EQ(Programs(host), listedPrograms);
  // Both drives must appear, or the loop below would check too little.
  ASSERT_EQ(asJson.size(), 2u);
  for (const auto& drive : asJson) {
    std::vector<std::string> extra = drive.second;
    // Removes one occurrence for each command of the short listing, so a command that the JSON
    // listing repeats remains as an extra. at() throws, failing the test, if the short listing
    // sent nothing to the drive.
    for (const std::string& command : listed.at(drive.first)) {
      const auto at = std::find(extra.begin(), extra.end(), command);
      if (at != extra.end()) extra.erase(at);
    }
    // Exactly one is left because each drive of this host has a vendor log. A repeated Identify
    // Namespace would remain as "6/00" and fail here or in the next check.
    ASSERT_EQ(extra.size(), 1u) << drive.first;
    EXPECT_TRUE(extra[0] == "2/c4" || extra[0] == "2/ca") << extra[0];
  }
}

}  // namespace
