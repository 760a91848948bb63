// The vendor-unique request file: what good files fill in for NVMe and SATA
// drives, and the error each bad file gives (status 6).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "manage/vu_request_file.h"
#include "unit/base/temp_dir.h"

namespace {

// Writes small request files to a temporary folder, runs the real parser on them and checks what
// comes back. Parse returns the status, the error text and the filled request together in a
// PARSED, so a test can look at the request even after a refusal. Blocks builds repeated parameter
// blocks for the table of bad files. The drive type passed along decides which keys count: the
// same key can be taken for one type and skipped for the other.
struct PARSED {
  QPX_STATUS eStatus;
  std::string strError;
  VU_REQUEST_FILE request;
};

// Each call writes the same request.txt and starts from a new PARSED, so one TempDir serves many
// calls and no field carries over from an earlier parse. eStatus has no value until the parser has
// returned.
PARSED Parse(const TempDir& dir, const std::string& strText, DRIVE_TYPE eType) {
  WriteTextFile(dir.File("request.txt"), strText);
  PARSED p;
  p.eStatus = ParseVURequestFile(dir.File("request.txt").c_str(), eType, &p.request, &p.strError);
  return p;
}

// Writes no param_count line, so the caller puts one in front. nSize goes into the text without
// being compared with strData. Blocks(2, 1, "0x01") gives [param0] and [param1], each with size 1
// and data 0x01; n of 0 gives an empty string.
std::string Blocks(int n, int nSize, const char* strData) {
  std::string s;
  for (int i = 0; i < n; ++i) s += "[param" + std::to_string(i) + "]\nparam_size=" + std::to_string(nSize) + "\nparam_data=" + strData + "\n";
  return s;
}

TEST(VuRequestFile, NvmeRequestWithParameterBlocks) {
  TempDir dir;
  const PARSED p = Parse(dir,
                         "output_file=/tmp/answer.bin\r\ncmd_class=0x8001\ncmd_code=0x12\npayload_size=16\n"
                         "param_count=3\n[param1]\nparam_size=4\nparam_data=0x11223344\n"
                         "[param2]\nparam_size=2\nparam_data=0xABCD\n"
                         // a block whose data line is missing keeps zero and the line counts as a key line
                         "[param3]\nparam_size=1\nfunction_code=0x5\n"
                         // skipped: no "=", an unknown key, a SATA key
                         "# request for the log\ncmd_code 0x99\ncolour=blue\naction_code=0xC000\n",
                         NVME);
  ASSERT_EQ(QPX_STATUS_SUCCESS, p.eStatus) << p.strError;
  const VU_REQUEST_FILE& r = p.request;
  // The first line ends in CR LF, so this also shows that the CR does not end up in the path.
  EXPECT_EQ("/tmp/answer.bin", r.strOutputFile);
  EXPECT_EQ(0x8001, r.usCmdClass);
  // Still the first value: "cmd_code 0x99" further down has no "=" and must not overwrite it.
  EXPECT_EQ(0x12, r.usCmdCode);
  EXPECT_EQ(16u, r.uiPayloadSize);
  EXPECT_EQ(0, r.sSCTCmd.usActionCode);
  // An ASSERT, because the lines below index params and would run past its end if a block were
  // lost.
  ASSERT_EQ(3u, r.params.size());
  // The last pair of digits comes first: 0x11223344 is stored as 44 33 22 11, the little-endian
  // order.
  EXPECT_EQ((std::vector<unsigned char>{0x44, 0x33, 0x22, 0x11}), r.params[0]);
  EXPECT_EQ((std::vector<unsigned char>{0xCD, 0xAB}), r.params[1]);
  EXPECT_EQ((std::vector<unsigned char>{0}), r.params[2]);
  EXPECT_FALSE(r.bHasInputFile);
}

TEST(VuRequestFile, SataPacketAndDataPhase) {
  TempDir dir;
  // Not const, as the second half assigns a new result to it. output_sector_count stands after the
  // last block, so keys must still be read once the blocks are done.
  PARSED p = Parse(dir,
                   "action_code=0xC000\nfunction_code=0x4041\nfeature_code=3\nparam_count=2\n"
                   "[param]\nparam_size=1\nparam_data=0x05\n[param]\nparam_size=8\nparam_data=0x0102030405060708\n"
                   "output_sector_count=2\ncmd_class=0x7\n",
                   SATA);
  ASSERT_EQ(QPX_STATUS_SUCCESS, p.eStatus) << p.strError;
  const SCT_COMMAND_PACKET& c = p.request.sSCTCmd;
  EXPECT_EQ(0xC000, c.usActionCode);
  EXPECT_EQ(0x4041, c.usFunctionCode);
  EXPECT_EQ(3, c.usFeatureCode);
  // Parameters are packed without padding: the one byte 05 is followed directly by the eight
  // reversed bytes 08 to 01. That makes 9 bytes; the tenth shows that the rest stays zero.
  EXPECT_EQ((std::vector<unsigned char>{5, 8, 7, 6, 5, 4, 3, 2, 1, 0}),
            std::vector<unsigned char>(c.ucParameters, c.ucParameters + 10));
  EXPECT_EQ(ATA_DATA_IN, p.request.eDirection);
  // Two sectors of 512 bytes each.
  EXPECT_EQ(1024u, p.request.data.size());
  // cmd_class is an NVMe key, so a SATA request leaves it at zero.
  EXPECT_EQ(0, p.request.usCmdClass);

  WriteTextFile(dir.File("in.bin"), std::string(512, 'z'));
  p = Parse(dir, "data_input_file=" + dir.File("in.bin") + "\n", SATA);
  ASSERT_EQ(QPX_STATUS_SUCCESS, p.eStatus) << p.strError;
  // An input file alone turns the direction to out; no key states it.
  EXPECT_EQ(ATA_DATA_OUT, p.request.eDirection);
  EXPECT_EQ(std::vector<unsigned char>(512, 'z'), p.request.data);
}

TEST(VuRequestFile, BadFiles) {
  TempDir dir;
  const std::string strLong(128, 'a');
  struct CASE {
    const char* pWhat;
    std::string strText;
    DRIVE_TYPE eType;
    // The whole message, line ends included. Each text must get past the earlier checks to reach
    // its own: 0x12G4 has the four digits that size 2 needs, so only the digit check can refuse
    // it, and 64 blocks of 8 bytes pass as a count but come to 512 bytes, too many for the packet.
    const char* pError;
  } kCases[] = {
      {"block before param_count", "[param]\nparam_size=1\nparam_data=0x01\n", NVME,
       "\nMust specify param_count before listing parameters!\n"},
      {"more blocks than declared", "param_count=1\n" + Blocks(2, 1, "0x01"), NVME,
       "\nAlready specfied max number of parameters as defined in param_count!\n"},
      {"fewer blocks than declared", "param_count=3\n" + Blocks(2, 1, "0x01"), SATA,
       "\nSpecfied minimum number of parameters as defined in param_count!\n"},
      {"data before size", "param_count=1\n[param]\nparam_data=0x01\n", NVME,
       "\nMust specify param_size before param_data!\n"},
      {"size 3", "param_count=1\n[param]\nparam_size=3\nparam_data=0x010203\n", NVME,
       "\nParameters must be 1, 2, 4, or 8 bytes in size!\n"},
      {"odd digit count", "param_count=1\n[param]\nparam_size=2\nparam_data=0x123\n", NVME,
       "\nParameters must be 1, 2, 4, or 8 bytes in size!\n"},
      {"no 0x", "param_count=1\n[param]\nparam_size=1\nparam_data=1234\n", NVME,
       "\nParameters must be 1, 2, 4, or 8 bytes in size!\n"},
      {"data of another size", "param_count=1\n[param]\nparam_size=1\nparam_data=0x1234\n", SATA,
       "\nParameter size does not match the specified param size!\n"},
      {"data not hexadecimal", "param_count=1\n[param]\nparam_size=2\nparam_data=0x12G4\n", SATA,
       "\nParameter data must be hexadecimal!\n"},
      {"file ends after the block line", "param_count=1\n[param]", NVME, "\nFailed reading from config!\n"},
      {"file ends after the size", "param_count=1\n[param]\nparam_size=4\n", SATA,
       "\nFailed reading from config!\n"},
      {"parameters beyond the SCT packet", "param_count=64\n" + Blocks(64, 8, "0x0102030405060708"), SATA,
       "\nParameters do not fit in the command packet!\n"},
      {"line of 128 characters", "cmd_class=0x1\noutput_file=/" + strLong + "\n", NVME,
       "\nLine 2 of the config file is too long!\n"},
      {"block line of 1024 characters", "param_count=1\n[param]\nparam_size=1\nparam_data=0x" + std::string(1022, '0'),
       NVME, "\nLine 4 of the config file is too long!\n"},
      {"class beyond 16 bits", "cmd_class=0x10000\n", NVME, "\nInvalid value for cmd_class!\n"},
      {"payload size not a number", "payload_size=12k\n", NVME, "\nInvalid value for payload_size!\n"},
      {"param_count beyond the packet", "param_count=505\n", SATA, "\nInvalid value for param_count!\n"},
      {"no sectors to read", "output_sector_count=0\n", SATA, "\nInvalid value for output_sector_count!\n"},
      {"input file missing", "data_input_file=" + dir.File("none.bin") + "\n", NVME,
       "\nFailed to read input data file!\n"},
  };
  for (const CASE& c : kCases) {
    // Names the case in a failure message, since all cases share the two checks below.
    SCOPED_TRACE(c.pWhat);
    const PARSED p = Parse(dir, c.strText, c.eType);
    EXPECT_EQ(QPX_STATUS_INVALID_PARAMETER, p.eStatus);
    EXPECT_EQ(c.pError, p.strError);
  }
  // A long line is refused whole: its tail is never read as a key line.
  const PARSED p = Parse(dir, "output_file=" + strLong + "cmd_code=0x7\n", NVME);
  EXPECT_EQ(QPX_STATUS_INVALID_PARAMETER, p.eStatus);
  EXPECT_EQ(0, p.request.usCmdCode);
  // Lines of 127 characters, and of 1023 after a block line, are taken.
  const std::string strPath = "/" + std::string(VU_REQUEST_LINE_MAX - 13, 'p');
  // "output_file=" is 12 characters and the slash one more, hence the 13 taken off: the line is
  // exactly VU_REQUEST_LINE_MAX long without its line end.
  EXPECT_EQ(QPX_STATUS_SUCCESS, Parse(dir, "output_file=" + strPath + "\n", NVME).eStatus);
  const std::string strBlockPath = "/" + std::string(VU_REQUEST_PARAM_LINE_MAX - 13, 'p');
  // The long path stands where param_data would, because the larger limit holds for lines that
  // belong to a block. As in the NVMe test, another key there is still read as a key line.
  const PARSED q = Parse(dir, "param_count=1\n[param]\nparam_size=1\noutput_file=" + strBlockPath + "\n", NVME);
  EXPECT_EQ(QPX_STATUS_SUCCESS, q.eStatus) << q.strError;
  EXPECT_EQ(strBlockPath, q.request.strOutputFile);
  VU_REQUEST_FILE r;
  // Filled beforehand so that the last check proves the parser clears it. A request file that
  // cannot be opened gives the status without a message, unlike a missing data_input_file.
  std::string strError = "x";
  EXPECT_EQ(QPX_STATUS_INVALID_PARAMETER, ParseVURequestFile(dir.File("absent.txt").c_str(), NVME, &r, &strError));
  EXPECT_EQ("", strError);
}

}  // namespace
