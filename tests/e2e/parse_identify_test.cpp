// qpxcli -C -i end to end: a SATA drive's identify words with banners and
// dump, an NVMe controller and namespace, the -s output file, and the zoned
// variant.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "e2e/qpxcli_runner.h"
#include "sim_fixture.h"

namespace {

// Runs qpxcli as a child process against a simulated host and compares exact pieces of its printed
// text. A SimHost has to exist before RunQpxcli is called, because the child finds its host
// through the inherited environment. Two tests pass the host an edit function that changes drive
// nvme0 in its JSON, and then address that drive as vmhba1. What comes back is the captured
// output, the file written by -s and, for the zoned run, the host's NVMe trace.
const std::string kRk590 =
    "/vmfs/devices/disks/t10.ATA_____Bellwin_WK480RK590SSD1__________________50026B7784A1C3F2____";

// Searches for each text from the start of the output, so the order of the list is not checked. A
// leading "\n" in an entry pins it to the start of a line. A miss prints the wanted text with the
// whole output and lets the test go on.
void ExpectLines(const std::string& strText, const std::vector<std::string>& lines) {
  for (const std::string& line : lines) EXPECT_NE(strText.find(line), std::string::npos) << line << "\n" << strText;
}

TEST(ParseIdentifyEndToEndTest, SataDriveFromItsRecord) {
  simtest::SimHost host;
  const e2e::RunResult r = e2e::RunQpxcli({"-C", "-i", "-n", kRk590});
  EXPECT_EQ(r.nExitStatus, 0) << r.strOut;
  ExpectLines(r.strOut, {"* Identify Data\n", " [Serial Number = 50026B7784A1C3F2]\n", " [(QY) Internal FW Version]\n",
                         "Binary dump of identify data:\nWord 00:\t", "* END - Identify Data\n",
                         "Parsed IDD data is retrieved successfully"});
}

TEST(ParseIdentifyEndToEndTest, NvmeControllerNamespaceAndOutputFile) {
  simtest::SimHost host;
  const e2e::RunResult c = e2e::RunQpxcli({"-C", "-i", "-n", "vmhba1"});
  EXPECT_EQ(c.nExitStatus, 0);
  // The version is printed in hex: 10300 is 0x00010300, NVMe 1.3.
  ExpectLines(c.strOut, {"NVME Identify Controller:\n", "\nmn\t: QVFDNF43T8TN0-01\n", "\nver\t: 10300\n", "\nieee\t: e83a97\n",
                         "\nps    0 : mp:9.00W operational enlat:0 exlat:0 rrt:0 rrl:0\n"});
  // Adding -a 1 switches the same command from the controller to namespace 1.
  const e2e::RunResult n = e2e::RunQpxcli({"-C", "-i", "-a", "1", "-n", "vmhba1"});
  EXPECT_EQ(n.nExitStatus, 0);
  // ds is a power of two, so 9 means blocks of 512 bytes.
  ExpectLines(n.strOut, {"NVME Identify Namespace 1:\n", "\nlbaf  0 : ms:0\tds:9\trp:0x2\t(in use)\n",
                         "\neui64\t: e83a970000418001\n"});

  // With -s the parsed text and then the status block go into the file; the
  // console shows the status block only.
  const std::string strFile = host.Folder() + "/identify.txt";
  const e2e::RunResult f = e2e::RunQpxcli({"-C", "-i", "-a", "1", "-n", "vmhba1", "-s", strFile});
  EXPECT_EQ(f.nExitStatus, 0);
  EXPECT_EQ(f.strOut.find("NVME Identify Namespace"), std::string::npos);
  EXPECT_NE(f.strOut.find("Parsed IDD data is saved successfully in the specified file"), std::string::npos);
  std::ifstream in(strFile);
  std::stringstream text;
  text << in.rdbuf();
  const std::string strSaved = text.str();
  const size_t nParsed = strSaved.find("NVME Identify Namespace 1:\n");
  const size_t nBlock = strSaved.find("Parsed IDD data is saved successfully in the specified file");
  // npos is the largest size_t, so a missing status block would pass the order check below; both
  // positions are asserted first.
  ASSERT_NE(nParsed, std::string::npos) << strSaved;
  ASSERT_NE(nBlock, std::string::npos);
  EXPECT_LT(nParsed, nBlock);
}

// A 2.0 controller prints with the later table, whose fields a 1.2 table
// lacks.
TEST(ParseIdentifyEndToEndTest, VersionTwoControllerHasTheLaterFields) {
  simtest::SimHost host("demo", [](cJSON* pRoot) {
    cJSON* pDrives = cJSON_GetObjectItemCaseSensitive(pRoot, "drives");
    for (cJSON* d = pDrives->child; d != nullptr; d = d->next) {
      if (strcmp(cJSON_GetObjectItemCaseSensitive(d, "id")->valuestring, "nvme0") != 0) continue;
      // cJSON_AddItemToObject appends without looking for an existing key, and a lookup returns
      // the first match, so this takes effect only where the drive has no version yet. The printed
      // form drops leading zeros: 0x00020000 becomes 20000.
      cJSON_AddItemToObject(d, "version", cJSON_CreateString("0x00020000"));
      cJSON_AddItemToObject(d, "sanicap", cJSON_CreateString("0x00000003"));
    }
  });
  const e2e::RunResult c = e2e::RunQpxcli({"-C", "-i", "-n", "vmhba1"});
  EXPECT_EQ(c.nExitStatus, 0) << c.strOut;
  ExpectLines(c.strOut, {"\nver\t: 20000\n", "\nfguid\t: ", "\nsanicap\t: 0x3\n"});
}

// Format 1 is the one in use here, so the mark has to follow the namespace's lbaf and not stay on
// row 0.
TEST(ParseIdentifyEndToEndTest, WholeHexFieldsInUseMarkAndZonedController) {
  simtest::SimHost host("demo", [](cJSON* pRoot) {
    cJSON* pDrives = cJSON_GetObjectItemCaseSensitive(pRoot, "drives");
    for (cJSON* d = pDrives->child; d != nullptr; d = d->next) {
      if (strcmp(cJSON_GetObjectItemCaseSensitive(d, "id")->valuestring, "nvme0") != 0) continue;
      // Replacing changes nothing when the key is absent, so oacs has to be in the template
      // already.
      cJSON_ReplaceItemInObjectCaseSensitive(d, "oacs", cJSON_CreateString("0x0117"));
      cJSON_AddItemToObject(d, "lba_formats", cJSON_Parse(R"([{"ms":0,"lbads":9},{"ms":8,"lbads":9}])"));
      cJSON_ReplaceItemInObjectCaseSensitive(
          d, "namespaces", cJSON_Parse(R"([{"id":1,"blocks":7501476528,"lbaf":1,"eui64":"0025385800418001"}])"));
      cJSON_AddItemToObject(d, "zns", cJSON_Parse(R"({"zasl":5})"));
    }
  });
  const e2e::RunResult c = e2e::RunQpxcli({"-C", "-i", "-n", "vmhba1"});
  ExpectLines(c.strOut, {"\noacs\t: 0x117\n"});
  const e2e::RunResult n = e2e::RunQpxcli({"-C", "-i", "-a", "1", "-n", "vmhba1"});
  // The tab before the mark is printed for an unused format too, which is why row 0 ends in a tab.
  ExpectLines(n.strOut, {"\nlbaf  0 : ms:0\tds:9\trp:0\t\n", "\nlbaf  1 : ms:8\tds:9\trp:0\t(in use)\n",
                         "\neui64\t: 0025385800418001\n"});
  const e2e::RunResult z = e2e::RunQpxcli({"-C", "-i", "-Z", "-n", "vmhba1"});
  EXPECT_EQ(z.nExitStatus, 0) << z.strOut;
  EXPECT_NE(z.strOut.find("\nNVMe ZNS Identify Controller:\nzasl   : 5\n"), std::string::npos) << z.strOut;
  // With -Z the zoned view takes the place of the ordinary controller view.
  EXPECT_EQ(z.strOut.find("NVME Identify Controller"), std::string::npos);
  bool bZonedIdentify = false;
  // 06h is Identify in the NVMe admin command set.
  for (const sim::TRACE_RECORD& r : host.Trace("nvme")) bZonedIdentify = bZonedIdentify || r.nOpcode == 0x06;
  EXPECT_TRUE(bZonedIdentify);
}

}  // namespace
