// RPMB over Security Send / Receive against a simulated drive that checks
// every authenticated frame with its own HMAC: key programming, chunked
// writes with a fresh counter before each chunk, reads into a file, the
// result codes, and the configuration block's boot-partition bits.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "../base/temp_dir.h"
#include "../vu/vu_test_host.h"
#include "cmdset/nvme_rpmb.h"
#include "sim/drive_entry.h"
#include "sim/json_util.h"
#include "sim/sim_host.h"

using vu_test::Cdw;
using vu_test::Nvme;

namespace {

const char kKey[] = "0123456789abcdef0123456789ABCDEF-and-more";  // the first 32 bytes count

// Builds a host with one NVMe drive around the given "rpmb" object, which must be complete JSON
// text. Leaving "key" out of it gives a drive whose key is not yet programmed.
std::string Host(const std::string& strRpmb) {
  return R"({"drives": [{"id": "rpmb", "type": "nvme", "adapter": "vmhba1", "model": "RPMB TEST",
      "serial": "R1", "firmware": "RF01", "namespaces": [{"id": 1, "blocks": 1000, "lbaf": 0}],
      "rpmb": )" + strRpmb + "}]}";
}

// The key text's first 32 bytes as the drive stores them (hex).
std::string KeyHex() {
  std::string hex;
  char b[3];
  for (int i = 0; i < 32; ++i) {
    // Two digits and the terminator just fill the buffer. The cast to unsigned char keeps a
    // negative char from printing as more than two digits.
    snprintf(b, sizeof b, "%02x", static_cast<unsigned char>(kKey[i]));
    hex += b;
  }
  return hex;
}

// Looks a field up in the simulated drive's stored state, after resetting the host. Tests use the
// returned node before they call this again.
const cJSON* Rpmb(const char* strKey) {
  sim::ResetHost();
  sim::DRIVE_REF ref;
  if (!sim::FindDriveById("rpmb", &ref)) return nullptr;
  return sim::JsonItem(sim::JsonItem(ref.pEntry, "rpmb"), strKey);
}

// Byte 315 of the identify data is the RPMB access size, zero-based in 512-byte units: 0 allows
// one sector per command, 3 allows four. It is set directly in the record, so no Identify shows up
// in the trace.
std::unique_ptr<DRIVE_INFO> Drive(uint8_t ucAccessSize) {
  auto pDrive = Nvme(P1X80, 1);
  reinterpret_cast<unsigned char*>(&pDrive->NVMEDriveInfo.sControllerIdentify)[315] = ucAccessSize;
  return pDrive;
}

TEST(Rpmb, ProgramsTheKeyThenWritesAndReadsBackInChunks) {
  // No "key" here, so the first programming can succeed; 16 sectors leave room for sectors 4 and 5
  // used below.
  simtest::SimHost host(Host(R"({"sectors": 16})"));
  auto pDrive = Drive(0);
  // One capture spans all three operations, and their messages are compared together at the end.
  testing::internal::CaptureStdout();
  EXPECT_EQ(0, RPMBProgramAuthKey(pDrive.get(), 0, kKey));
  const cJSON* pKey = Rpmb("key");
  ASSERT_TRUE(cJSON_IsString(pKey));
  EXPECT_EQ(KeyHex(), pKey->valuestring);

  std::vector<unsigned char> data(1024);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<unsigned char>(i * 3);
  // Removes the key programming commands, so that the indexes below count from the first counter
  // request.
  host.ClearTrace();
  EXPECT_EQ(0, RPMBDataWrite(pDrive.get(), 0, kKey, 4, data.data(), 1024));
  // Per chunk of one sector: counter request and answer, the signed write,
  // the result request and answer.
  const auto trace = host.Trace("nvme");
  // 1,024 bytes with an access size of one sector make two chunks of five commands each.
  ASSERT_EQ(10u, trace.size());
  // The signed write is the third command of its chunk, hence indexes 2 and 7. CDW10 holds
  // security protocol EAh and the protocol-specific value 0001h; the length is a 256-byte frame
  // plus 512 bytes of data.
  for (size_t i : {2u, 7u}) {
    EXPECT_EQ(0x81, trace[i].nOpcode);
    EXPECT_EQ(0xEA000100u, Cdw(trace[i], 10));
    EXPECT_EQ(768u, Cdw(trace[i], 11));
  }
  // The drive counts each accepted data write once, and programming the key does not count. The
  // second chunk therefore needs a newly read counter; the first one's would be out of date.
  EXPECT_EQ(2u, sim::JsonItemU64(Rpmb("write_counter")));

  TempDir dir;
  // Reads the same two sectors, 4 and 5, back into a file, which must equal the source buffer byte
  // for byte.
  EXPECT_EQ(0, RPMBDataRead(pDrive.get(), 0, 4, 2, dir.File("out.bin").c_str()));
  std::ifstream in(dir.File("out.bin"), std::ios::binary);
  const std::vector<unsigned char> back((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(data, back);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ("Authentication Key program Successful.\nRPMB data write Successful.\nRPMB data read Successful.\n", out);
}

// Of 700 bytes only the first 512 make a whole sector. The remaining 188 are not sent, and the
// call still returns 0.
TEST(Rpmb, WritesWholeSectorsOnly) {
  simtest::SimHost host(Host(R"({"key": ")" + KeyHex() + R"(", "access_size": 3})"));
  std::vector<unsigned char> data(700, 0xAB);
  testing::internal::CaptureStdout();
  // The temporary record lives until the whole statement ends, so the raw pointer stays valid
  // during the call.
  EXPECT_EQ(0, RPMBDataWrite(Drive(3).get(), 0, kKey, 0, data.data(), 700));
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(1u, sim::JsonItemU64(Rpmb("write_counter")));
  const auto trace = host.Trace("nvme");
  ASSERT_EQ(5u, trace.size());
  // One 256-byte frame and one sector of data, although the access size would allow four sectors.
  EXPECT_EQ(768u, trace[2].ullLength);
}

TEST(Rpmb, ResultCodesBecomeStatuses) {
  struct Case {
    // Each row writes one sector at address 5. The wrong key is 32 bytes of FFh, so the drive's
    // own MAC differs from the one sent; the last row's area has only sectors 0 and 1.
    const char* strName;
    std::string strRpmb;
    int nStatus;
  } cases[] = {
      {"wrong key: the MAC fails", R"({"key": ")" + std::string(64, 'f') + R"("})", 178},
      {"key not programmed", R"({})", 179},
      {"write counter expired", R"({"key": ")" + KeyHex() + R"(", "result": 128})", 181},
      {"address beyond the area", R"({"key": ")" + KeyHex() + R"(", "sectors": 2})", QPX_STATUS_INVALID_PARAMETER},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.strName);
    simtest::SimHost host(Host(c.strRpmb));
    std::vector<unsigned char> data(512, 1);
    testing::internal::CaptureStdout();
    EXPECT_EQ(c.nStatus, RPMBDataWrite(Drive(0).get(), 0, kKey, 5, data.data(), 512));
    EXPECT_NE(std::string::npos, testing::internal::GetCapturedStdout().find("RPMB data write Failed."));
  }
  // 80h is the same code (128) as in the expired-counter row. 0108h shows a result with a bit set
  // above the low byte.
  EXPECT_EQ(181, GetQPXStatusFromRPMBStatus(0x80));
  EXPECT_EQ(180, GetQPXStatusFromRPMBStatus(0x0108));
}

TEST(Rpmb, BootPartitionBitsOfTheConfigurationBlock) {
  struct Case {
    const char* strName;
    // The stored lock value has one bit per partition: locking partition 1 turns 0 into 2, and
    // clearing partition 0 turns 1 into 0.
    int nLockBefore;
    uint32_t uiBPID, uiLock;
    int nLockAfter;
    // A partition that is already locked ends after the first 2 commands, with success and an
    // extra message; a real change takes 4.
    size_t nCommands;
    const char* strOut;
  } cases[] = {
      {"lock partition 1", 0, 1, 1, 2, 4, "Boot Partition operation successful.\n"},
      {"partition 1 already locked", 2, 1, 1, 2, 2,
       "Boot Partition specified is already locked.\nBoot Partition operation successful.\n"},
      {"lock value 2 clears the bit", 1, 0, 2, 0, 4, "Boot Partition operation successful.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.strName);
    simtest::SimHost host(Host(R"({"key": ")" + KeyHex() + R"(", "bp_lock": )" + std::to_string(c.nLockBefore) + "}"));
    testing::internal::CaptureStdout();
    EXPECT_EQ(0, RPMBConfigBPLock(Drive(0).get(), c.uiBPID, c.uiLock, kKey));
    EXPECT_EQ(c.strOut, testing::internal::GetCapturedStdout());
    EXPECT_EQ(static_cast<uint64_t>(c.nLockAfter), sim::JsonItemU64(Rpmb("bp_lock")));
    EXPECT_EQ(c.nCommands, host.Trace("nvme").size());
  }
  // A new drive whose protection is not yet set: the first call enables it, the second finds it
  // enabled and also returns 0 but prints a different line.
  simtest::SimHost host(Host(R"({"key": ")" + KeyHex() + R"("})"));
  testing::internal::CaptureStdout();
  EXPECT_EQ(0, RPMBConfigEnableBPProtection(Drive(0).get(), kKey));
  EXPECT_EQ(0, RPMBConfigEnableBPProtection(Drive(0).get(), kKey));
  EXPECT_EQ("Boot Partition Protection has been Enabled.\nBoot Partition Protection already enabled.\n",
            testing::internal::GetCapturedStdout());
  EXPECT_EQ(1u, sim::JsonItemU64(Rpmb("bp_protection")));
}

// Without kernel digests the host cannot compute the MAC. Reading the counter needs none, so its
// request and answer still go out, and the write stops before its signed frame.
TEST(Rpmb, NoDigestsNoSignedWrite) {
  simtest::SimHost host(R"({"kernel_crypto": false, "drives": [{"id": "rpmb", "type": "nvme", "adapter": "vmhba1",
      "model": "RPMB TEST", "serial": "R1", "firmware": "RF01", "rpmb": {"key": ")" + KeyHex() + R"("}}]})");
  std::vector<unsigned char> data(512, 1);
  testing::internal::CaptureStdout();
  // Standard error is captured as well and thrown away, so that messages from the failed write do
  // not mix with the test's output.
  testing::internal::CaptureStderr();
  EXPECT_EQ(QPX_STATUS_SYSTEM_ERROR, RPMBDataWrite(Drive(0).get(), 0, kKey, 0, data.data(), 512));
  testing::internal::GetCapturedStderr();
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(2u, host.Trace("nvme").size()) << "only the counter read went out";
}

}  // namespace
