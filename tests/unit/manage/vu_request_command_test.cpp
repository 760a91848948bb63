// Vendor-unique requests described by a file, sent to simulated drives: the
// NVMe request with its parameters and the answer written out, the SATA SCT
// packet with data in and out, drives that take no such request, and a
// failing command reported as failed.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "base/printer.h"
#include "cli/run_globals.h"
#include "manage/vu_request_command.h"
#include "sim/drive_entry.h"
#include "sim/json_util.h"
#include "unit/base/temp_dir.h"
#include "unit/vu/sata_vu_test_host.h"
#include "unit/vu/vs_test_host.h"

namespace {

class VuRequestCommandTest : public ::testing::Test {
 protected:
  void TearDown() override { gpQuveraDrive = nullptr; }

  // Writes the request file and runs it on pDrive; the console output in m_strOut.
  int Run(DRIVE_INFO* pDrive, const std::string& strFile) {
    WriteTextFile(m_dir.File("request.txt"), strFile);
    gpQuveraDrive = pDrive;
    gbIsSuppressSet = false;
    testing::internal::CaptureStdout();
    const int nStatus = RequestVUCmds(m_dir.File("request.txt").c_str());
    m_strOut = testing::internal::GetCapturedStdout();
    return nStatus;
  }

  bool Said(const char* strText) const { return m_strOut.find(strText) != std::string::npos; }

  TempDir m_dir;
  std::string m_strOut;
};

TEST_F(VuRequestCommandTest, NvmeParametersGoOutAndTheAnswerIsWritten) {
  simtest::SimHost host(vu_test::VsHostJson(vu_test::kDeviceClient, R"({"script": {"answer_size": 48}})"));
  auto pDrive = vu_test::Nvme(P1X80, 4);
  const std::string strOut = m_dir.File("answer.bin");
  EXPECT_EQ(0, Run(pDrive.get(), "cmd_class=0x0002\ncmd_code=0x0007\npayload_size=8\nparam_count=2\n"
                                 "[param]\nparam_size=4\nparam_data=0xA1B2C3D4\n[param]\nparam_size=2\nparam_data=0x0102\n"
                                 "output_file=" + strOut + "\n"));
  EXPECT_TRUE(Said("VU Cmd Request Completed Successfully")) << m_strOut;
  const vu_test::VS_TRACE t = vu_test::VsTrace(host);
  ASSERT_EQ(1u, t.requests.size());
  // The payload follows the 12-byte request header: the blocks in order, then zeros.
  const unsigned kPayload[] = {0xD4, 0xC3, 0xB2, 0xA1, 0x02, 0x01, 0, 0};
  for (size_t i = 0; i < 8; ++i) EXPECT_EQ(kPayload[i], vu_test::DataByte(t.requests[0], 12 + i)) << i;
  const std::string strAnswer = ReadTextFile(strOut);
  ASSERT_EQ(48u, strAnswer.size());
  EXPECT_TRUE(vu_test::IsPattern(reinterpret_cast<const unsigned char*>(strAnswer.data()), 48, 2, 7));
}

TEST_F(VuRequestCommandTest, SataPacketWithDataInAndOut) {
  simtest::SimHost host(sata_vu_test::HostJson({"S6N31", "H820DC"}));
  auto pDrive = sata_vu_test::Sata(S6N31, "S6N31");
  const std::string strOut = m_dir.File("mid.bin");
  EXPECT_EQ(0, Run(pDrive.get(), "action_code=0xC000\nfunction_code=0x4041\nfeature_code=0x1\nparam_count=1\n"
                                 "[param]\nparam_size=2\nparam_data=0xBEEF\noutput_sector_count=4\n"
                                 "output_file=" + strOut + "\n"));
  EXPECT_TRUE(Said("VU Cmd Request Completed Successfully")) << m_strOut;
  sim::ResetHost();
  sim::DRIVE_REF ref;
  ASSERT_TRUE(sim::FindDriveById("S6N31", &ref));
  EXPECT_EQ(sata_vu_test::Hex({0x00, 0xC0, 0x41, 0x40, 0x01, 0x00, 0x00, 0x00, 0xEF, 0xBE}),
            sim::JsonText(sim::JsonItem(ref.pEntry, "vu"), "sct_command").substr(0, 20));
  const std::string strMid = ReadTextFile(strOut);
  ASSERT_EQ(2048u, strMid.size());
  EXPECT_EQ("QVM4A7721", strMid.substr(0, 9));

  std::string strMessage(512, '\0');
  strMessage.replace(8, 5, "hello");
  WriteTextFile(m_dir.File("message.bin"), strMessage);
  EXPECT_EQ(0, Run(pDrive.get(), "action_code=0xC000\nfunction_code=0xA502\nparam_count=2\n[param]\nparam_size=1\n"
                                 "param_data=0x00\n[param]\nparam_size=1\nparam_data=0xC1\ndata_input_file=" +
                                     m_dir.File("message.bin") + "\n"));
  sim::ResetHost();
  ASSERT_TRUE(sim::FindDriveById("S6N31", &ref));
  const cJSON* pLog = sim::JsonItem(sim::JsonItem(ref.pEntry, "vu"), "event_log");
  ASSERT_EQ(1, cJSON_GetArraySize(pLog));
  EXPECT_STREQ("hello", cJSON_GetArrayItem(pLog, 0)->valuestring);
}

TEST_F(VuRequestCommandTest, RefusalsAndFailures) {
  simtest::SimHost host(sata_vu_test::HostJson({"S6N31", "H820DC"}));
  const std::string strRead = "action_code=0xC000\nfunction_code=0x4041\noutput_sector_count=4\n";
  // A SATA model outside the SCT request set, and a SAS drive: nothing is sent.
  const std::unique_ptr<DRIVE_INFO> refused[] = {sata_vu_test::Sata(H820DC, "H820DC"), sata_vu_test::Sas()};
  for (const auto& pRefused : refused) {
    host.ClearTrace();
    EXPECT_EQ(18, Run(pRefused.get(), strRead));
    EXPECT_TRUE(Said("This command is not supported for the drive\n"));
    EXPECT_TRUE(host.Trace("ata").empty() && host.Trace("scsi").empty());
  }
  auto pDrive = sata_vu_test::Sata(S6N31, "S6N31");
  // A command the drive refuses.
  EXPECT_NE(0, Run(pDrive.get(), "action_code=0xC000\nfunction_code=0x1234\n"));
  EXPECT_TRUE(Said("\nVU Cmd Request failed\n")) << m_strOut;
  // An output file that cannot be written makes the request fail, not complete.
  EXPECT_EQ(QPX_STATUS_INSUFFICIENT_RESOURCES, Run(pDrive.get(), strRead + "output_file=" + m_dir.Path() + "\n"));
  EXPECT_TRUE(Said("\nVU Cmd Request failed\n")) << m_strOut;
  EXPECT_FALSE(Said("Completed Successfully"));
  // A bad file: its error with 6, nothing sent.
  host.ClearTrace();
  EXPECT_EQ(6, Run(pDrive.get(), "param_count=1\n"));
  EXPECT_TRUE(Said("\nSpecfied minimum number of parameters as defined in param_count!\n"));
  EXPECT_TRUE(host.Trace("ata").empty());
  // A missing file: 6 and no output.
  gpQuveraDrive = pDrive.get();
  testing::internal::CaptureStdout();
  EXPECT_EQ(6, RequestVUCmds(m_dir.File("absent.txt").c_str()));
  EXPECT_EQ("", testing::internal::GetCapturedStdout());
}

}  // namespace
