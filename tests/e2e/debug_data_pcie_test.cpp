// qpxcli -P <archive> -b bus:dev.func end to end: the event log of a
// simulated Drevik controller read through its configuration-space mailbox,
// time-outs, refusals, and writes kept to the controller's own function.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "e2e/package_folder.h"
#include "e2e/qpxcli_runner.h"
#include "sim_fixture.h"

namespace {

namespace fs = std::filesystem;

// Adds a simulated controller with a configuration-space mailbox to the demonstration host, runs
// qpxcli against its PCI location and checks the archive, the exit status and the traced PCI
// events. AddDrevik edits the host description while the host is built; WriteImage then puts the
// memory image into the host's folder, which has to happen before the run that dumps it. PciEvents
// picks events of one kind out of the trace, so the tests can tell mailbox commands, window reads
// and writes apart.
const uint32_t kBase = 0xFFFC0000;  // the dump crosses the 4 GiB line
// 80000h bytes from FFFC0000h: the first 40000h lie below the 4 GiB line and the other 40000h
// above it, so the upper half of the address has to change midway.
const size_t kLogBytes = 524288;

// A Drevik controller (P4J30ECO identifiers) at 0000:05:00.0 whose mailbox
// answers with the memory image "mailbox.hex" from kBase.
void AddDrevik(cJSON* root, const std::string& strTimeout = "") {
  cJSON* drive = cJSON_Parse(R"({"id": "drevik", "type": "nvme", "model": "QVFDNC41T9TNL-01",
      "serial": "DRV0001", "firmware": "EDA10101", "adapter": "vmhba5",
      "pci": {"address": "0000:05:00.0", "vendor": "0x1f31", "device": "0x51a1", "class": "0x010802"},
      "namespaces": [{"id": 1, "blocks": 1000000}],
      "mailbox": {"base": "0xFFFC0000", "image": "mailbox.hex"}})");
  // Without a time-out the member is left out and the mailbox completes its commands.
  if (!strTimeout.empty())
    cJSON_AddStringToObject(cJSON_GetObjectItem(drive, "mailbox"), "timeout", strTimeout.c_str());
  // The array takes ownership of the parsed drive, so it is not deleted here.
  cJSON_AddItemToArray(cJSON_GetObjectItem(root, "drives"), drive);
}

// The controller memory: a byte pattern that differs at every word.
std::string Image() {
  std::string image(kLogBytes, '\0');
  // The fixed start value makes each call return the same image, so a test can write it and
  // compare with it later.
  uint32_t x = 0x12345678;
  for (char& c : image) {
    x = x * 1103515245u + 12345u;
    // Takes bits 16 to 23, because the low bits of such a generator repeat after a few steps.
    c = static_cast<char>(x >> 16);
  }
  return image;
}

void WriteImage(const simtest::SimHost& host, const std::string& image) {
  std::ofstream out(host.Folder() + "/mailbox.hex");
  static const char kDigits[] = "0123456789abcdef";
  for (size_t i = 0; i < image.size(); ++i) {
    // The unsigned type keeps both digit indexes within 0 to 15: ABh gives a and b, where a
    // negative char would shift to a negative index.
    const unsigned char b = static_cast<unsigned char>(image[i]);
    // Writes 32 bytes to a line, with the break after bytes 31, 63 and so on. The stream closes
    // when the function returns, so the file is complete before qpxcli runs.
    out << kDigits[b >> 4] << kDigits[b & 15] << ((i % 32) == 31 ? '\n' : ' ');
  }
}

// Events keep their trace order, which the tests rely on when they take the first and the second
// mailbox command.
std::vector<sim::TRACE_RECORD> PciEvents(const simtest::SimHost& host, const std::string& strOp) {
  std::vector<sim::TRACE_RECORD> out;
  for (const sim::TRACE_RECORD& r : host.Trace("pci"))
    if (simtest::TraceText(r, "op") == strOp) out.push_back(r);
  return out;
}

// The simulated time of a traced event, in seconds.
double EventTime(const sim::TRACE_RECORD& r) {
  cJSON* line = cJSON_Parse(r.strLine.c_str());
  const cJSON* t = cJSON_GetObjectItem(line, "t");
  // An event without a numeric t counts as time 0. The value is copied out before the parsed line
  // is deleted.
  const double dTime = cJSON_IsNumber(t) ? t->valuedouble : 0;
  cJSON_Delete(line);
  return dTime;
}

// The members of a package whose event log was not dumped; a successful run adds nvmelog_FD.bin.
const std::set<std::string> kPackage = {"NOSERIALDRIVE/", "NOSERIALDRIVE/timestamp_info.txt", "NOSERIALDRIVE/OS/",
                                        "NOSERIALDRIVE/OS/os_config.txt", "NOSERIALDRIVE/Controller/"};

// The package's members without drive-info.txt (written by the NVMe
// debug-data part).
std::set<std::string> WithoutDriveInfo(std::set<std::string> members) {
  // Erasing a name that is not there does nothing, so the comparison holds with or without the
  // file. The set is passed by value, which leaves the caller's list unchanged.
  members.erase("NOSERIALDRIVE/drive-info.txt");
  return members;
}

TEST(DebugDataPcie, DumpsTheControllerMemoryThroughTheMailbox) {
  simtest::SimHost host("demo", [](cJSON* root) { AddDrevik(root); });
  const std::string image = Image();
  WriteImage(host, image);
  e2e::WorkFolder work(host);
  const e2e::RunResult r = e2e::RunQpxcli({"-P", "pc", "-b", "05:00.0"});
  EXPECT_EQ(r.nExitStatus, 0) << r.strOut;
  EXPECT_NE(r.strOut.find("\nTar file is created on the specified location\nDevice Name  : 05:00.0\n"
                          "Debug data has been retrieved successfully"),
            std::string::npos)
      << r.strOut;
  // Only the archive may remain: the tree it was made from is gone after a successful run.
  EXPECT_EQ(work.Entries(), std::set<std::string>{"pc.tar"});
  std::set<std::string> expected = kPackage;
  expected.insert("NOSERIALDRIVE/Controller/nvmelog_FD.bin");
  EXPECT_EQ(WithoutDriveInfo(work.Members("pc.tar")), expected);
  const std::string dump = work.Member("pc.tar", "NOSERIALDRIVE/Controller/nvmelog_FD.bin");
  EXPECT_EQ(dump.size(), kLogBytes);
  // EXPECT_TRUE on the comparison keeps a failure from printing both half-megabyte strings.
  EXPECT_TRUE(dump == image) << "the dump differs from the controller memory";
  const std::string stamp = work.Member("pc.tar", "NOSERIALDRIVE/timestamp_info.txt");
  EXPECT_EQ(stamp.rfind("OS: ", 0), 0u) << stamp;
  EXPECT_NE(stamp.find("\nDriver Version: NONE\nAPI Version: 7.07.072021.00\nTimestamp (UTC): "), std::string::npos);
  EXPECT_NE(stamp.find("\nPackage Version: 1.4\n"), std::string::npos) << stamp;

  // Two mailbox commands, then one read of the window per word.
  const std::vector<sim::TRACE_RECORD> mailbox = PciEvents(host, "mailbox");
  ASSERT_EQ(mailbox.size(), 2u);
  // The trace gives opcodes in decimal: 16451 is 4043h.
  EXPECT_NE(mailbox[0].strLine.find("\"node\":0,\"opcode\":16451,\"words\":5,\"result\":\"done\""), std::string::npos)
      << mailbox[0].strLine;
  EXPECT_NE(mailbox[1].strLine.find("\"node\":2,\"opcode\":8,\"words\":3,\"result\":\"done\""), std::string::npos)
      << mailbox[1].strLine;
  const std::vector<sim::TRACE_RECORD> window = PciEvents(host, "window");
  ASSERT_EQ(window.size(), 1u);
  // The reads are traced as one event with a count: 131072 words of 4 bytes are the 524288 bytes
  // of the dump.
  EXPECT_NE(window[0].strLine.find("\"count\":131072"), std::string::npos) << window[0].strLine;
}

TEST(DebugDataPcie, AMailboxThatDoesNotFinishGives7WithThePackageArchived) {
  for (const std::string timeout : {"count", "silent"}) {
    simtest::SimHost host("demo", [&timeout](cJSON* root) {
      AddDrevik(root, timeout);
      // Runs the simulated clock 100000 times faster, so the 100 seconds of polling take about a
      // millisecond. The member is replaced, not added, so that there is only one.
      cJSON_ReplaceItemInObject(root, "clock_scale", cJSON_CreateNumber(100000));
    });
    WriteImage(host, Image());
    e2e::WorkFolder work(host);
    const e2e::RunResult r = e2e::RunQpxcli({"-P", "pc", "-b", "05:00.0"});
    EXPECT_EQ(r.nExitStatus, 7) << timeout << r.strOut;
    // Dots while the mailbox is polled, then the step that waited, each on a
    // line of its own, before the status block.
    EXPECT_EQ(r.strOut.rfind("Collecting debug data.", 0), 0u) << r.strOut;
    // The number of dots depends on the polling, so they are skipped from the end of the fixed
    // words, and the text after them is compared as a prefix.
    const size_t nDotsEnd = r.strOut.find_first_not_of('.', std::string("Collecting debug data").size());
    EXPECT_EQ(r.strOut.substr(nDotsEnd).rfind("\nThe controller did not complete the mailbox command that dumps "
                                              "the event log (task 2, opcode 8h)\n"
                                              "Device Name  : 05:00.0\nGetting the debug data is failed\n",
                                              0),
              0u)
        << r.strOut;
    EXPECT_EQ(work.Entries(), std::set<std::string>{"pc.tar"}) << timeout;
    // The package is still archived after the time-out, with its usual members but no event log.
    EXPECT_EQ(WithoutDriveInfo(work.Members("pc.tar")), kPackage) << timeout;
    const std::vector<sim::TRACE_RECORD> mailbox = PciEvents(host, "mailbox");
    ASSERT_EQ(mailbox.size(), 2u) << timeout;
    // The window is not read unless the dump command has completed.
    EXPECT_TRUE(PciEvents(host, "window").empty());
    // A controller that never answers is polled 1,000 times, 100 ms apart.
    if (timeout == "silent") {
      // 1,000 polls of 0.1 seconds make at least 100 seconds of simulated time between the two
      // mailbox events.
      EXPECT_GE(EventTime(mailbox[1]) - EventTime(mailbox[0]), 100.0);
    }
  }
}

TEST(DebugDataPcie, RefusalsMakeNothingAndWriteNothing) {
  // The first location holds a drive of another kind. The next three each pass one limit of a PCI
  // address: bus 100h is above FFh, device 20h above 1Fh, function 8 above 7. The last is a valid
  // location on a host without libpci.
  const struct {
    const char* strLocation;
    const char* strFault;  // host fault set to true
    int nExit;
    const char* strText;
  } cases[] = {
      {"03:00.0", nullptr, 18, "Device Name  : 03:00.0\nCommand is supported only for DREVIK drives"},
      {"100:00.0", nullptr, 6, "Device Name  : 100:00.0\nInvalid BDF specified!"},
      {"05:20.0", nullptr, 6, "Invalid BDF specified!"},
      {"05:00.8", nullptr, 6, "Invalid BDF specified!"},
      {"05:00.0", "libpci_missing", 19,
       "Device Name  : 05:00.0\nUnable to load libpci. Ensure it is installed on the system."},
  };
  for (const auto& c : cases) {
    simtest::SimHost host("demo", [&c](cJSON* root) {
      AddDrevik(root);
      if (c.strFault) {
        cJSON* faults = cJSON_GetObjectItem(root, "faults");
        // The description may have no faults object yet, and adding a member to a null object
        // would silently do nothing.
        if (!faults) faults = cJSON_AddObjectToObject(root, "faults");
        cJSON_AddBoolToObject(faults, c.strFault, true);
      }
    });
    e2e::WorkFolder work(host);
    const e2e::RunResult r = e2e::RunQpxcli({"-P", "pc", "-b", c.strLocation});
    EXPECT_EQ(r.nExitStatus, c.nExit) << c.strLocation << r.strOut;
    EXPECT_NE(r.strOut.find(c.strText), std::string::npos) << r.strOut;
    EXPECT_TRUE(work.Entries().empty()) << c.strLocation;
    // An empty trace shows that the refusal came before any traced PCI access, not just before the
    // mailbox commands.
    EXPECT_TRUE(host.Trace("pci").empty()) << c.strLocation;
  }
}

TEST(DebugDataPcie, AnotherFunctionAtTheSameLocationIsNeverWritten) {
  simtest::SimHost host("demo", [](cJSON* root) {
    AddDrevik(root);
    // The added card has the same bus, device and function but lies in PCI domain 0001, which the
    // -b argument does not name.
    cJSON_AddItemToArray(cJSON_GetObjectItem(root, "pci_devices"),
                         cJSON_Parse(R"({"address": "0001:05:00.0", "vendor": "0x8086", "device": "0x1533",
                                         "class": "0x0200", "name": "Ethernet controller"})"));
  });
  WriteImage(host, Image());
  e2e::WorkFolder work(host);
  const e2e::RunResult r = e2e::RunQpxcli({"-P", "pc", "-b", "05:00.0"});
  EXPECT_EQ(r.nExitStatus, 0) << r.strOut;
  EXPECT_EQ(PciEvents(host, "mailbox").size(), 2u);
  const std::vector<sim::TRACE_RECORD> writes = PciEvents(host, "write");
  // Without this check the loop below would pass on a run that wrote nothing.
  EXPECT_FALSE(writes.empty());
  for (const sim::TRACE_RECORD& w : writes) EXPECT_EQ(w.strDevice, "0000:05:00.0") << w.strLine;
}

TEST(DebugDataPcie, AZipNameLeavesTheCollectedTree) {
  simtest::SimHost host("demo", [](cJSON* root) { AddDrevik(root); });
  WriteImage(host, Image());
  e2e::WorkFolder work(host);
  const e2e::RunResult r = e2e::RunQpxcli({"-P", "pc.zip", "-b", "05:00.0"});
  EXPECT_EQ(r.nExitStatus, 6) << r.strOut;
  EXPECT_NE(r.strOut.find("Getting the debug data is failed"), std::string::npos) << r.strOut;
  // The archive is not made, but the collected tree stays in the work folder in its place.
  EXPECT_EQ(work.Entries(), std::set<std::string>{"NOSERIALDRIVE"});
  // The full size shows that the dump had finished before the run failed, so the collected data is
  // not lost.
  EXPECT_EQ(fs::file_size(work.Path() / "NOSERIALDRIVE/Controller/nvmelog_FD.bin"), kLogBytes);
}

}  // namespace
