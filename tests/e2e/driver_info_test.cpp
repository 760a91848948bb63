// The driver-information command (-D) end to end: the host and driver facts
// of a drive, a long host name, and a busy drive.
#include <gtest/gtest.h>

#include <string>

#include "e2e/qpxcli_runner.h"
#include "sim_fixture.h"

namespace {

// Runs the tool with -D on a simulated host and compares what it prints and its exit status. The
// first test fixes the whole output for a healthy drive; the other two edit the host's JSON before
// the run and compare only the start of the output, where their change shows.
const std::string kSas = "/vmfs/devices/disks/naa.5e83a97300045b20";
const std::string kSata =
    "/vmfs/devices/disks/t10.ATA_____Bellwin_WK480RK590SSD1__________________50026B7784A1C3F2____";
const std::string kBanner = "\nQuvera Tallyard qpxcli. Copyright (C) Quvera. All rights reserved.\n\n";

TEST(DriverInfo, PrintsTheHostAndDriverFactsOfTheDrive) {
  simtest::SimHost host;
  const e2e::RunResult r = e2e::RunQpxcli({"-D", "-n", kSas});
  // The device name is printed back exactly as it was given with -n.
  EXPECT_EQ(r.strOut,
            "Host Name       : esxi-demo-01\nDriver Version  : 17.00.02.00\nDriver Name     : lsi_msgpt3\n"
            "OS Name         : VMkernel 6.7.0\n\nDevice Name  : " + kSas +
                "\nDriver information is retrieved successfully\nCMD_STATUS   : Success \nSTATUS_CODE  : 0 \n" +
                kBanner);
  EXPECT_EQ(r.nExitStatus, 0);
}

TEST(DriverInfo, LongHostNameIsCutTo32Characters) {
  const std::string strName = "esxi-rack07-node42-storage-cluster-east-01";  // 42 characters
  simtest::SimHost host("demo", [&](cJSON* pRoot) {
    cJSON* pHost = cJSON_GetObjectItemCaseSensitive(pRoot, "host");
    cJSON_ReplaceItemInObjectCaseSensitive(pHost, "name", cJSON_CreateString(strName.c_str()));
  });
  const e2e::RunResult r = e2e::RunQpxcli({"-D", "-n", "vmhba2"});
  // The cut leaves "esxi-rack07-node42-storage-clust". The newline belongs to the expected text,
  // so a longer name would fail too.
  const std::string strLine = "Host Name       : " + strName.substr(0, 32) + "\n";
  EXPECT_EQ(r.strOut.substr(0, strLine.size()), strLine);
  EXPECT_EQ(r.nExitStatus, 0);
}

TEST(DriverInfo, BusyDriveAnswers33) {
  simtest::SimHost host("demo", [](cJSON* pRoot) {
    // The fault goes to the first drive of the list, which has to be the one that kSata names.
    cJSON* pDrive = cJSON_GetArrayItem(cJSON_GetObjectItemCaseSensitive(pRoot, "drives"), 0);
    cJSON_AddItemToObject(pDrive, "faults", cJSON_Parse(R"({"busy": true})"));
  });
  const e2e::RunResult r = e2e::RunQpxcli({"-D", "-n", kSata});
  const std::string strBusy = "\nDrive " + kSata + " is busy with another operation, unable to retrieve data\n";
  EXPECT_EQ(r.strOut.substr(0, strBusy.size()), strBusy);
  // A busy drive stops the command before any host facts are printed, even those that do not come
  // from the drive.
  EXPECT_EQ(r.strOut.find("Host Name"), std::string::npos);
  EXPECT_EQ(r.nExitStatus, 33);
}

}  // namespace
