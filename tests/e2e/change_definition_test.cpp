// The change-definition command end to end: its command-line refusals, and on
// simulated Tirnel drives the capacity change, the unlock, a wrong key, a
// drive of another model and a serial number too short for the check value.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/qpxcli_runner.h"
#include "sim_fixture.h"

namespace {

const std::string kBanner = "\nQuvera Tallyard qpxcli. Copyright (C) Quvera. All rights reserved.\n\n";

// A P4L60PRO (PCI 51C0h) on vmhba5 whose key is 1A2B3C4Dh, a P4L60MAX whose
// serial number has seven characters on vmhba6, and a P8M60PRO (5180h) on
// vmhba7 that would take the command if it were sent.
const char kHost[] = R"({"host": {"name": "esxi-demo-01"}, "drives": [
  {"id": "pro", "type": "nvme", "adapter": "vmhba5", "model": "QVFDNF41T9TN5-01", "serial": "QV4L60P20300977",
   "firmware": "EDFK21.3", "pci": {"vendor": "0x1f31", "device": "0x51c0"},
   "namespaces": [{"id": 1, "blocks": 3750748848}], "cdc": {"key": "0x1A2B3C4D", "capacity_gb": 1920}},
  {"id": "short", "type": "nvme", "adapter": "vmhba6", "model": "QVFDNF41T9TN4-01", "serial": "QV4L60M",
   "firmware": "EDFK21.3", "pci": {"vendor": "0x1f31", "device": "0x51c1"},
   "namespaces": [{"id": 1, "blocks": 3750748848}], "cdc": {"key": "0x1A2B3C4D", "capacity_gb": 1920}},
  {"id": "other", "type": "nvme", "adapter": "vmhba7", "model": "QVFDNF43T8TN0-01", "serial": "QV8M60P21100418",
   "firmware": "ERFM11.1", "pci": {"vendor": "0x1f31", "device": "0x5180"},
   "namespaces": [{"id": 1, "blocks": 7501476528}], "cdc": {"key": "0x1A2B3C4D", "capacity_gb": 3840}}]})";

std::string Block(const char* strDevice, const char* strText, const char* strStatus, int nCode) {
  return std::string("\nDevice Name  : ") + strDevice + "\n" + strText + "\nCMD_STATUS   : " + strStatus +
         " \nSTATUS_CODE  : " + std::to_string(nCode) + " \n" + kBanner;
}

e2e::RunResult ChangeDefinition(const std::vector<std::string>& words) {
  std::vector<std::string> args = {"change-definition"};
  args.insert(args.end(), words.begin(), words.end());
  return e2e::RunQpxcli(args);
}

// The change-definition commands (C0h) the drives received.
std::vector<sim::TRACE_RECORD> ChangeDefinitionCommands(const simtest::SimHost& host) {
  std::vector<sim::TRACE_RECORD> out;
  for (const sim::TRACE_RECORD& r : host.Trace("nvme"))
    if (r.nOpcode == 0xC0) out.push_back(r);
  return out;
}

// Command dword n of a submission entry in the trace (little-endian bytes).
uint32_t Cdw(const sim::TRACE_RECORD& r, int n) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i)
    v = v << 8 | static_cast<uint32_t>(std::strtoul(r.strBytes.substr((n * 4 + i) * 2, 2).c_str(), nullptr, 16));
  return v;
}

// The drive's "cdc" member as the drive left it in host.json.
cJSON* CdcState(const simtest::SimHost& host) {
  std::ifstream in(host.Folder() + "/host.json");
  std::stringstream text;
  text << in.rdbuf();
  cJSON* pRoot = cJSON_Parse(text.str().c_str());
  cJSON* pCdc = cJSON_DetachItemFromObject(
      cJSON_GetArrayItem(cJSON_GetObjectItemCaseSensitive(pRoot, "drives"), 0), "cdc");
  cJSON_Delete(pRoot);
  return pCdc;
}

double CapacityGb(const simtest::SimHost& host) {
  cJSON* pCdc = CdcState(host);
  const double d = cJSON_GetNumberValue(cJSON_GetObjectItemCaseSensitive(pCdc, "capacity_gb"));
  cJSON_Delete(pCdc);
  return d;
}

bool Unlocked(const simtest::SimHost& host) {
  cJSON* pCdc = CdcState(host);
  const bool b = cJSON_IsTrue(cJSON_GetObjectItemCaseSensitive(pCdc, "unlocked"));
  cJSON_Delete(pCdc);
  return b;
}

TEST(ChangeDefinition, CommandLineRefusalsSendNothing) {
  simtest::SimHost host;  // the demonstration host
  struct Case {
    std::vector<std::string> args;
    std::string strFirstLine;
  } cases[] = {
      {{"change-definition", "--capacity", "100", "-n", "vmhba1"},
       "key is a required field, use --key to specify a value in HEX format\n"},
      {{"change-definition", "--key", "0x1A2B3C4D", "--unlock", "true", "--capacity", "5", "-n", "vmhba1"},
       "unlock and capacity fields are mutually exclusive and cannot be specified together\n"},
      {{"change-definition", "--key", "0x1A2B3C4D", "-n", "vmhba1"},
       "capacity fields cannot be zero, please specify a valid size in GB\n"},
      {{"change-definition", "--key", "0x1A2B3C4D", "--capacity", "70000", "-n", "vmhba1"},
       "The value of option capacity is out of range\n"},
      {{"list"}, "USAGE:\n"},
  };
  for (const Case& c : cases) {
    const e2e::RunResult r = e2e::RunQpxcli(c.args);
    EXPECT_EQ(r.strOut.substr(0, c.strFirstLine.size()), c.strFirstLine) << c.args[1];
    EXPECT_EQ(r.nExitStatus, 1) << c.args[1];
  }
  EXPECT_TRUE(ChangeDefinitionCommands(host).empty());
}

TEST(ChangeDefinition, DemonstrationDriveIsNotATirnelDrive) {
  simtest::SimHost host;
  const e2e::RunResult r = ChangeDefinition({"--key", "0x1A2B3C4D", "--capacity", "100", "-n", "vmhba1"});
  EXPECT_EQ(r.strOut, Block("vmhba1", "Change Definition Command Failed.\n", "This feature is currently not supported", 18));
  EXPECT_EQ(r.nExitStatus, 18);
  EXPECT_TRUE(ChangeDefinitionCommands(host).empty());
}

TEST(ChangeDefinition, ChangesTheCapacityUnlocksAndRefusesAWrongKey) {
  simtest::SimHost host(kHost);
  e2e::RunResult r = ChangeDefinition({"--key", "0x1A2B3C4D", "--capacity", "100", "-n", "vmhba5"});
  EXPECT_EQ(r.strOut, Block("vmhba5", "Change Definition Command Successful.\n", "Success", 0));
  EXPECT_EQ(r.nExitStatus, 0);
  std::vector<sim::TRACE_RECORD> sent = ChangeDefinitionCommands(host);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(Cdw(sent[0], 10), 0x00200064u);            // capacity request, 100 GB
  EXPECT_EQ(Cdw(sent[0], 11) & 0xFF000000u, 0u);       // the check value takes bits 23-0 only
  EXPECT_EQ(sent[0].ullLength, 0u);                    // no data
  EXPECT_EQ(sent[0].ullTimeout, 10000000u);             // 10 s
  EXPECT_EQ(CapacityGb(host), 100);

  // A wrong key: the drive refuses the check value and keeps its capacity.
  host.ClearTrace();
  r = ChangeDefinition({"-k", "0x0BADC0DE", "-c", "200", "--device", "vmhba5"});
  EXPECT_EQ(r.strOut, Block("vmhba5", "Change Definition Command Failed.\n", "Command failed", 24));
  EXPECT_EQ(r.nExitStatus, 24);
  EXPECT_EQ(ChangeDefinitionCommands(host).size(), 1u);
  EXPECT_EQ(CapacityGb(host), 100);
  EXPECT_FALSE(Unlocked(host));

  host.ClearTrace();
  r = ChangeDefinition({"--key", "0x1A2B3C4D", "--unlock", "true", "-n", "vmhba5"});
  EXPECT_EQ(r.nExitStatus, 0);
  sent = ChangeDefinitionCommands(host);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(Cdw(sent[0], 10), 0x00300000u);
  EXPECT_TRUE(Unlocked(host));
  EXPECT_EQ(CapacityGb(host), 100);

  // The key appears nowhere in the log, in any spelling.
  std::ifstream in(host.MappedPath("/scratch/log/qpxcli.log"));
  std::stringstream log;
  log << in.rdbuf();
  EXPECT_FALSE(log.str().empty());
  for (const char* strKey : {"1A2B3C4D", "1a2b3c4d", "439041101", "0BADC0DE", "0badc0de", "195936478"})
    EXPECT_EQ(log.str().find(strKey), std::string::npos) << strKey;
}

TEST(ChangeDefinition, OtherModelAndShortSerialSendNothing) {
  simtest::SimHost host(kHost);
  e2e::RunResult r = ChangeDefinition({"--key", "0x1A2B3C4D", "--capacity", "100", "-n", "vmhba7"});
  EXPECT_EQ(r.strOut, Block("vmhba7", "Change Definition Command Failed.\n", "This feature is currently not supported", 18));
  EXPECT_EQ(r.nExitStatus, 18);
  r = ChangeDefinition({"--key", "0x1A2B3C4D", "--capacity", "100", "-n", "vmhba6"});
  EXPECT_EQ(r.strOut, Block("vmhba6", "Change Definition Command Failed.\n", "Invalid Parameter", 6));
  EXPECT_EQ(r.nExitStatus, 6);
  EXPECT_TRUE(ChangeDefinitionCommands(host).empty());
}

}  // namespace
