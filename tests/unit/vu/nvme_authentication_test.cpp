// The authentication messages against simulated drives: the hello layouts by
// model (the answer's byte i is (i + class + code) mod 256, here i + 2), the
// short answers, the refusals before authentication and after too many
// attempts, the payload limits, and the partner and SMI opcodes; the security
// states from patterned and scripted answers (JSON text, format-2 records,
// port entries).
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "base/status.h"
#include "vu/nvme_authentication.h"
#include "vu/nvme_vs_exchange.h"
#include "vs_test_host.h"

using vu_test::Cdw;
using vu_test::LogText;
using vu_test::Nvme;

namespace {

// Builds a one-drive host whose PCI device ID and vendor-specific script vary by test. The script
// is pasted in as raw JSON, so strScript must be a complete JSON object such as {"answer_size":
// 0}, not a quoted string. Its settings decide how the simulated drive answers.
std::string Host(const char* strDevice, const std::string& strScript) {
  return std::string(R"({"drives": [{"id": "auth", "type": "nvme", "adapter": "vmhba5", "model": "AUTH TEST",
      "serial": "A1", "firmware": "AF01", "pci": {"vendor": "0x1f31", "device": ")") + strDevice +
         R"("}, "namespaces": [{"id": 1, "blocks": 1000, "lbaf": 0}], "vendor_specific": {"script": )" + strScript +
         "}}]}";
}

// Works from the patterned answer, so an expected field value is its offset plus 2, cut to a byte.
// In the default layout the nonce at 20 starts with 22, and the MID at 308 starts with 310 - 256 =
// 54. The sizes 324 and 304 each end 16 bytes after their MID offset (308 and 288), which is why
// 304 bytes are enough for P1W50 but short for P1Z40.
TEST(Authentication, HelloLayoutsByModel) {
  struct Case {
    const char* strName;
    DRIVE_MODEL eModel;
    const char* strDevice;
    int nAnswer;
    int nStatus;
    int nNonceFirst, nMIDFirst;  // answer offsets
    bool bMID32;
    // Stays 0 for the layouts whose answer gives no key size. The capped row's 4,168-byte answer
    // is 72 + 4,096: everything up to the end of the key size bytes, then a key of the largest
    // size.
    uint32_t uiKeySize;
  } cases[] = {
      {"default layout, 324 bytes", P1Z40, "0x5410", 324, 0, 20, 308, false, 0},
      {"default layout, 304 bytes is short", P1Z40, "0x5410", 304, QPX_STATUS_IO_ERROR, 0, 0, false, 0},
      {"P1W50 takes 304 bytes", P1W50, "0x5410", 304, 0, 0, 288, false, 0},
      // Key size bytes 70-71 hold 48h 49h (18,760): capped at 4,096.
      {"Tirnel protocol-2 layout", P4L60PRO, "0x51c0", 4168, 0, 4, 36, true, 4096},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.strName);
    simtest::SimHost host(Host(c.strDevice, R"({"answer_size": )" + std::to_string(c.nAnswer) + "}"));
    // The record starts out zeroed, so a field the layout does not fill still compares as 0 below,
    // notably ucMID[31] after a 16-byte MID.
    std::unique_ptr<HELLO_DATA> pHello(new HELLO_DATA());
    memset(pHello.get(), 0, sizeof(HELLO_DATA));
    // A wrong status ends the whole test, not just this row, because the field checks below mean
    // nothing without a decoded answer.
    ASSERT_EQ(c.nStatus, VUHelloNVME(Nvme(c.eModel, 5).get(), pHello.get()));
    if (c.nStatus != 0) {
      EXPECT_NE(std::string::npos, LogText(host).find("Hello VS command returned less than expected amount of data!"));
      continue;
    }
    // Checking the first and last of the 32 nonce bytes catches both a wrong start and a copy that
    // stops early: for offset 20 they are 22 and 53.
    EXPECT_EQ(static_cast<uint8_t>(c.nNonceFirst + 2), pHello->ucNonce[0]);
    EXPECT_EQ(static_cast<uint8_t>(c.nNonceFirst + 2 + 31), pHello->ucNonce[31]);
    EXPECT_EQ(static_cast<uint8_t>(c.nMIDFirst + 2), pHello->ucMID[0]);
    EXPECT_EQ(c.bMID32, pHello->bIsMIDSize32);
    const uint32_t uiKeySize = pHello->uiKeySize;  // a packed field: compared by value
    EXPECT_EQ(c.uiKeySize, uiKeySize);
    // With a 32-byte MID at offset 36 the last byte is 36 + 2 + 31 = 69. With the shorter MID the
    // upper half must stay untouched.
    EXPECT_EQ(c.bMID32 ? static_cast<uint8_t>(c.nMIDFirst + 2 + 31) : 0, pHello->ucMID[31]);
  }
}

// The script gives a status but no class or code, so it meets the challenge and the goodbye alike.
// Both calls must hand back the translated value itself, 1 as VS_RESULT_AUTH_REQUIRED and 13 as
// VS_RESULT_MAX_AUTH_ATTEMPTS, and not fold them into a general failure, so that a caller can tell
// the two apart.
TEST(Authentication, DriveRefusalsKeepTheirStatus) {
  struct Case {
    int nVendorStatus, nStatus;
  } cases[] = {{1, VS_RESULT_AUTH_REQUIRED}, {13, VS_RESULT_MAX_AUTH_ATTEMPTS}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.nVendorStatus);
    simtest::SimHost host(Host("0x5410", R"({"status": )" + std::to_string(c.nVendorStatus) + "}"));
    unsigned char answer[64] = {1, 2, 3};
    EXPECT_EQ(c.nStatus, VUChallengeNVME(Nvme(P1X80, 5).get(), answer, sizeof answer));
    EXPECT_NE(std::string::npos, LogText(host).find("Challenge command failed with qpx status " + std::to_string(c.nStatus)));
    EXPECT_EQ(c.nStatus, VUGoodbyeNVME(Nvme(P1X80, 5).get()));
  }
}

// For this model a zero byte is added to the text before the size is judged against 48: 47 + 1
// fits, 48 + 1 does not. The oversized calls come first so that the empty trace proves they were
// refused before anything reached the drive.
TEST(Authentication, PayloadLimitsAndTheTirnelTerminatingZero) {
  simtest::SimHost host(Host("0x51c0", R"({"answer_size": 0})"));
  unsigned char text[48];
  memset(text, 'a', sizeof text);
  EXPECT_EQ(QPX_STATUS_INVALID_PARAMETER, VUSupAuthNVME(Nvme(P4L60PRO, 5).get(), text, 48)) << "48 + the zero";
  unsigned char* pOut = nullptr;
  int nOut = 0;
  EXPECT_EQ(QPX_STATUS_INVALID_PARAMETER, VUWazsupNVME(Nvme(P4L60PRO, 5).get(), text, 33, &pOut, &nOut));
  EXPECT_TRUE(host.Trace("nvme").empty());
  EXPECT_EQ(0, VUSupAuthNVME(Nvme(P4L60PRO, 5).get(), text, 47));
  const auto trace = host.Trace("nvme");
  ASSERT_FALSE(trace.empty());
  // The trace holds the data as hex, two characters per byte, so payload byte n is at character
  // (12 + n) * 2 after the 12-byte header. Byte 47 is therefore at character 118 and must be the
  // added zero, while byte 46 is still the last 'a' (61h).
  const std::string data = simtest::TraceText(trace[0], "data");
  // Header: class 1, code 1Ah, payload 48 bytes; the last payload byte is 0.
  EXPECT_EQ("0000" "0100" "1a00" "0000" "30000000", data.substr(0, 24));
  EXPECT_EQ("00", data.substr((12 + 47) * 2, 2));
  EXPECT_EQ("61", data.substr((12 + 46) * 2, 2));
}

// Covers two drive families that carry these messages in their own opcodes and command dwords
// instead of the message header used by the other tests. The order of the calls matters, since the
// trace entries are matched to them by position.
TEST(Authentication, PartnerAndSmiOpcodes) {
  simtest::SimHost host(vu_test::HostJson());
  unsigned char answer[16] = {0};
  // The simulated partner controller does not serve the challenge: judged.
  EXPECT_EQ(QPX_STATUS_COMMAND_FAILED, VUChallengeNVME(Nvme(P4J30PRO).get(), answer, sizeof answer));
  EXPECT_NE(std::string::npos, LogText(host).find("VUChallengeNVMESolvarin: Challenge Unlock VU command failed with status code 1"));
  EXPECT_EQ(QPX_STATUS_COMMAND_FAILED, VUGoodbyeNVME(Nvme(P4J30PRO).get()));
  // Refused without a command, which is why the trace below holds two entries for three calls: the
  // challenge and the goodbye.
  EXPECT_EQ(QPX_STATUS_COMMAND_NOT_SUPPORTED, VUAuthenticateV2NVME(Nvme(P4J30PRO).get(), answer, 16));
  auto trace = host.Trace("nvme");
  ASSERT_EQ(2u, trace.size());
  EXPECT_EQ(0xFD, trace[0].nOpcode);
  EXPECT_EQ(0x12u, Cdw(trace[0], 10));
  // CDW12 carries the challenge length in bytes, here the 16 of the answer buffer.
  EXPECT_EQ(16u, Cdw(trace[0], 12));
  EXPECT_EQ(0xFC, trace[1].nOpcode);
  EXPECT_EQ(0x13u, Cdw(trace[1], 10));

  // Drops the partner commands so that the counts and indexes below start from the hello.
  host.ClearTrace();
  std::unique_ptr<HELLO_DATA> pHello(new HELLO_DATA());
  EXPECT_EQ(0, VUHelloNVME(Nvme(Y3, 2).get(), pHello.get()));
  EXPECT_EQ(0, VUChallengeNVME(Nvme(Y3, 2).get(), answer, sizeof answer));
  EXPECT_EQ(0, VUGoodbyeNVME(Nvme(Y3, 2).get()));
  trace = host.Trace("nvme");
  ASSERT_EQ(3u, trace.size());
  // CDW10 is the transfer length in dwords: 512 / 4 = 80h for the hello, 16 / 4 = 4 for the
  // challenge and 0 for the goodbye, which moves no data. CDW12 tells the three messages apart.
  struct Sqe {
    int nOpcode;
    uint32_t uiCdw10, uiCdw12;
    uint64_t ullLength;
  } sqes[] = {{0xD2, 0x80, 0xB1, 512}, {0xD1, 4, 0xB2, 16}, {0xD0, 0, 0xB3, 0}};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(sqes[i].nOpcode, trace[i].nOpcode);
    EXPECT_EQ(sqes[i].uiCdw10, Cdw(trace[i], 10));
    EXPECT_EQ(sqes[i].uiCdw12, Cdw(trace[i], 12));
    EXPECT_EQ(sqes[i].ullLength, trace[i].ullLength);
    EXPECT_EQ(5000000u, trace[i].ullTimeout);
  }
}

}  // namespace

TEST(SecurityStates, LifeCycleStateEncodingsByTransport) {
  simtest::SimHost host(vu_test::HostJson());
  // The simulated partner controller does not serve the set: judged, but the
  // command went out with the state doubled in CDW13.
  EXPECT_EQ(QPX_STATUS_COMMAND_FAILED, VUSetLifeCycleStateNVME(Nvme(P4J30PRO).get(), 3));
  auto trace = host.Trace("nvme");
  ASSERT_EQ(1u, trace.size());
  // The partner goodbye uses opcode FCh as well, so the 16h in CDW10 is what marks this as the
  // life-cycle request. State 3 shows up as 2 * 3 = 6.
  EXPECT_EQ(0xFC, trace[0].nOpcode);
  EXPECT_EQ(0x16u, Cdw(trace[0], 10));
  EXPECT_EQ(6u, Cdw(trace[0], 13));
}

// Follows the set requests byte by byte, then the get calls on an empty answer. The same number 3
// travels in two forms: as one doubled byte (6) under code 06h for the life cycle on P1X80, and as
// a plain little-endian u32 under code 13h for the authorization on P1Z40.
TEST(SecurityStates, ProtocolRequestsAndAnswers) {
  simtest::SimHost host(Host("0x5410", R"({"answer_size": 0})"));
  // State 0 only on the newer-state models.
  EXPECT_EQ(QPX_STATUS_INVALID_PARAMETER, VUSetLifeCycleStateNVME(Nvme(P1X80, 5).get(), 0));
  EXPECT_TRUE(host.Trace("nvme").empty());
  EXPECT_EQ(0, VUSetLifeCycleStateNVME(Nvme(P1X80, 5).get(), 3));
  EXPECT_EQ(0, VUSetAuthorizationStateNVME(Nvme(P1Z40, 5).get(), 3));
  auto trace = host.Trace("nvme");
  ASSERT_FALSE(trace.empty());
  // Class 1 code 06h, one payload byte 6.
  EXPECT_EQ("0000" "0100" "0600" "0000" "01000000" "06", simtest::TraceText(trace[0], "data").substr(0, 26));
  // One call can leave several trace entries, so the loop keeps the data of the last C1h entry,
  // the opcode that carries a request to the drive. That is the request of the second set call.
  std::string last;
  for (const auto& r : trace)
    if (r.nOpcode == 0xC1) last = simtest::TraceText(r, "data");
  // Newer-state model: code 13h, the state as a u32.
  EXPECT_EQ("0000" "0100" "1300" "0000" "04000000" "03000000", last.substr(0, 32));

  // Both outputs start at values the calls are not expected to produce, so the final 0 in uiState
  // has to have been written. An empty answer is an error for a model that asks the drive, whereas
  // Y3W2 succeeds with state 0.
  bool bAuth = true;
  uint32_t uiState = 9;
  EXPECT_EQ(QPX_STATUS_IO_ERROR, VUGetAuthorizationStateNVME(Nvme(P1X80, 5).get(), &bAuth));
  EXPECT_NE(std::string::npos, LogText(host).find("Get Authorization State VS command reports 0 size payload!"));
  EXPECT_EQ(QPX_STATUS_IO_ERROR, VUGetLifeCycleStateNVME(Nvme(P1X80, 5).get(), &uiState));
  EXPECT_EQ(0, VUGetLifeCycleStateNVME(Nvme(Y3W2, 5).get(), &uiState)) << "no command";
  EXPECT_EQ(0u, uiState);
}

TEST(SecurityStates, PatternedAnswerIsNotAuthorizedNorJson) {
  // Answer byte 0 = 0 + class 1 + code 5 = 6: not 1, so not authorized; the
  // life-cycle answer is no JSON text: 0.
  simtest::SimHost host(Host("0x5410", R"({"answer_size": 40})"));
  // Starting from true and 9 shows that a successful call really stores false and 0 and does not
  // leave the caller's old values standing.
  bool bAuth = true;
  uint32_t uiState = 9;
  EXPECT_EQ(0, VUGetAuthorizationStateNVME(Nvme(P1X80, 5).get(), &bAuth));
  EXPECT_FALSE(bAuth);
  EXPECT_EQ(0, VUGetLifeCycleStateNVME(Nvme(P1X80, 5).get(), &uiState));
  EXPECT_EQ(0u, uiState);
}

// The expected states come from the pattern: byte 37 is 47 and byte 41 is 51. A 41-byte answer
// ends at byte 40, so port 2 cannot be read. For the port entries, bytes 34-35 are 2Ch 2Dh, a
// count of 11,564 four-byte entries, while 44 bytes have room for (44 - 36) / 4 = 2. Such a count
// must give an error, not a read past the answer.
TEST(DebugPorts, AnswersBoundedByTheirLength) {
  // Answer byte i = i + class 1 + code 9 = i + 10.
  struct Case {
    const char* strName;
    DRIVE_MODEL eModel;
    int nAnswer;
    uint16_t usPort;
    int nStatus;
    uint8_t ucState;  // 0xEE: unchanged
  } cases[] = {
      {"fixed layout, port 1 at byte 37", P1W50, 42, 1, 0, 47},
      {"fixed layout, port 2 at byte 41", P1W50, 42, 2, 0, 51},
      {"fixed layout, answer ends before byte 41", P1W50, 41, 2, QPX_STATUS_IO_ERROR, 0xEE},
      {"port entries: repeat count 2D2Ch runs past the answer", P1U70IT, 44, 9, QPX_STATUS_IO_ERROR, 0xEE},
      {"port entries: answer without the entries", P1U70IT, 30, 9, QPX_STATUS_IO_ERROR, 0xEE},
      {"JSON model, no JSON text: unchanged", P1X80, 44, 1, 0, 0xEE},
      {"empty answer", P1X80, 0, 1, QPX_STATUS_IO_ERROR, 0xEE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.strName);
    simtest::SimHost host(Host("0x5410", R"({"answer_size": )" + std::to_string(c.nAnswer) + "}"));
    // 0xEE matches none of the states the pattern yields here, so it shows whether the call wrote
    // anything. On an error the caller's value has to survive.
    uint8_t ucState = 0xEE;
    uint16_t usChange = 0xEEEE;
    EXPECT_EQ(c.nStatus, VUGetDebugPortStateNVME(Nvme(c.eModel, 5).get(), c.usPort, &ucState, &usChange));
    EXPECT_EQ(c.ucState, ucState);
  }
  // A fresh host gives an empty trace, so the last check proves that both the get and the set turn
  // this model down before sending a command.
  simtest::SimHost host(Host("0x5410", R"({"answer_size": 42})"));
  uint8_t ucState = 0;
  uint16_t usChange = 0;
  EXPECT_EQ(QPX_STATUS_COMMAND_NOT_SUPPORTED, VUGetDebugPortStateNVME(Nvme(P1Z40, 5).get(), 1, &ucState, &usChange));
  EXPECT_EQ(QPX_STATUS_COMMAND_NOT_SUPPORTED, VUSetDebugPortStateNVME(Nvme(P1Z40, 5).get(), 1, 0));
  EXPECT_TRUE(host.Trace("nvme").empty());
}

// A set first reads the port's state and sends the change only if it differs. With the patterned
// answer port 1 reads as 37 + 10 = 47, so asking for 47 is already met, while port 2 reads as 51
// and a request for 5 has to go out.
TEST(DebugPorts, SetSendsOnlyAChange) {
  simtest::SimHost host(Host("0x5410", R"({"answer_size": 42})"));
  EXPECT_EQ(0, VUSetDebugPortStateNVME(Nvme(P1W50, 5).get(), 1, 47)) << "already in state";
  for (const auto& r : host.Trace("nvme")) {
    if (r.nOpcode == 0xC1) {
      // Characters 8-11 are header bytes 4-5, the message code in little-endian order. The state
      // read is also a C1h request, so the code and not the opcode shows that no set (08h) was
      // sent.
      EXPECT_NE("0800", simtest::TraceText(r, "data").substr(8, 4));
    }
  }
  host.ClearTrace();
  EXPECT_EQ(0, VUSetDebugPortStateNVME(Nvme(P1W50, 5).get(), 2, 5));
  // The read comes before the set, so the set is the last C1h entry.
  std::string last;
  for (const auto& r : host.Trace("nvme"))
    if (r.nOpcode == 0xC1) last = simtest::TraceText(r, "data");
  // Class 1 code 08h, payload {port 2 (u16), state 5}.
  EXPECT_EQ("0000" "0100" "0800" "0000" "03000000" "020005", last.substr(0, 30));
}

// The models differ in how strictly they take the size. P1U70IT wants exactly 33 bytes, and 32 or
// 34 are errors. P4L60PRO accepts 40 and still reads byte 32, giving 32 + 1 + 14h = 53. P1X90 gets
// by with a single byte, its state, giving 0 + 1 + 14h = 21.
TEST(DeviceLock, AnswerSizesAndRequests) {
  // Answer byte i = i + class 1 + code; the state of a 33-byte record at 32.
  struct Case {
    DRIVE_MODEL eModel;
    int nAnswer;
    int nStatus;
    uint8_t ucState;
  } cases[] = {
      {P1U70IT, 33, 0, 32 + 1 + 0x10}, {P1U70IT, 32, QPX_STATUS_IO_ERROR, 0xEE}, {P1U70IT, 34, QPX_STATUS_IO_ERROR, 0xEE},
      {P4L60PRO, 40, 0, 32 + 1 + 0x14}, {P1X90, 1, 0, 1 + 0x14},                  {P1Z40, 33, QPX_STATUS_COMMAND_NOT_SUPPORTED, 0xEE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.eModel) + " / " + std::to_string(c.nAnswer));
    simtest::SimHost host(Host("0x5410", R"({"answer_size": )" + std::to_string(c.nAnswer) + "}"));
    uint8_t ucState = 0xEE;
    EXPECT_EQ(c.nStatus, VUGetDeviceLockState(Nvme(c.eModel, 5).get(), &ucState));
    EXPECT_EQ(c.ucState, ucState);
  }
  simtest::SimHost host(Host("0x5410", R"({"answer_size": 0})"));
  EXPECT_EQ(0, VUSetDeviceLockState(Nvme(P1U70IT, 5).get(), 1));
  std::string last;
  // Keeps the data of the last request sent. Its length is asserted before use because the state
  // byte ends at character (12 + 33) * 2 = 90, and substr() throws when the start lies beyond the
  // string.
  for (const auto& r : host.Trace("nvme"))
    if (r.nOpcode == 0xC1) last = simtest::TraceText(r, "data");
  // Data format 2, class 1 code 11h, 33 bytes: length 4 at 4, 1 at 16, state at 32.
  ASSERT_GE(last.size(), 90u);
  EXPECT_EQ("0002" "0100" "1100" "0000" "21000000", last.substr(0, 24));
  EXPECT_EQ("04", last.substr((12 + 4) * 2, 2));
  EXPECT_EQ("01", last.substr((12 + 16) * 2, 2));
  EXPECT_EQ("01", last.substr((12 + 32) * 2, 2));
}

namespace {

// A scripted answer: text as it stands, in the response data format given.
std::string TextAnswer(const std::string& strText, int nFormat) {
  // The text usually is JSON itself, so it goes through cJSON, which escapes its quotes. Pasting
  // it between quotes by hand would break the host description.
  cJSON* pScript = cJSON_CreateObject();
  cJSON_AddStringToObject(pScript, "answer_text", strText.c_str());
  cJSON_AddNumberToObject(pScript, "answer_format", nFormat);
  char* p = cJSON_PrintUnformatted(pScript);
  // The printed text belongs to cJSON, so it is copied before it is freed.
  const std::string s = p;
  cJSON_free(p);
  cJSON_Delete(pScript);
  return s;
}

// Hex digits need no escaping, so this script can be put together as plain text. Two digits make
// one answer byte.
std::string HexAnswer(const std::string& strHex, int nFormat) {
  return R"({"answer_hex": ")" + strHex + R"(", "answer_format": )" + std::to_string(nFormat) + "}";
}

// The class-1 code of the last request the drive received.
unsigned LastCode(const simtest::SimHost& host) {
  // Byte 4 of a request is the low byte of its code, after two bytes of data format and two of
  // class. No request at all gives 0, which no test row expects, so a call that sends nothing
  // fails the comparison.
  const vu_test::VS_TRACE t = vu_test::VsTrace(host);
  return t.requests.empty() ? 0 : vu_test::DataByte(t.requests.back(), 4);
}

}  // namespace

TEST(SecurityStates, AuthorizationAnswersByFormatAndModel) {
  // 64 digits are 32 zero bytes, so whatever is appended becomes byte 32, where a format-2 record
  // keeps its state.
  const std::string zeros32(64, '0');
  // Which field counts depends on both the response format and the model. In format 2 any non-zero
  // row here, such as 5, means authorized, while the first-byte form is tested with exactly 1.
  // Format 1 is parsed as JSON except on Y3W2, which takes the first byte. P1Z40 and P1W50 ask
  // with code 14h instead of 05h, yet read different members.
  struct Case {
    const char* strName;
    DRIVE_MODEL eModel;
    std::string strScript;
    int nStatus;
    bool bAuth;
    unsigned uCode;
  } cases[] = {
      {"format 2, byte 32 is 5", P1X80, HexAnswer(zeros32 + "05", 2), 0, true, 0x05},
      {"format 2, byte 32 is 0", P1X80, HexAnswer(zeros32 + "00", 2), 0, false, 0x05},
      {"format 2 without byte 32", P1X80, HexAnswer(zeros32, 2), QPX_STATUS_IO_ERROR, false, 0x05},
      {"JSON AuthState 1", P1X80, TextAnswer(R"({"AuthState": 1})", 1), 0, true, 0x05},
      {"JSON AuthState 0", P1X80, TextAnswer(R"({"AuthState": 0})", 1), 0, false, 0x05},
      {"JSON without the member", P1X80, TextAnswer(R"({"State": 1})", 1), 0, false, 0x05},
      {"newer model: DeviceLockState", P1Z40, TextAnswer(R"({"DeviceLockState": 2})", 1), 0, true, 0x14},
      {"newer model: AuthState not read", P1Z40, TextAnswer(R"({"AuthState": 1})", 1), 0, false, 0x14},
      {"P1W50 reads AuthState", P1W50, TextAnswer(R"({"AuthState": 1})", 1), 0, true, 0x14},
      {"Y3W2 format 1: the first byte", Y3W2, HexAnswer("01", 1), 0, true, 0x05},
      {"format 0: the first byte", P1X80, HexAnswer("0105", 0), 0, true, 0x05},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.strName);
    simtest::SimHost host(Host("0x5410", c.strScript));
    // Starts as the opposite of the expected result, so a call that succeeds without storing
    // anything fails the row.
    bool bAuth = !c.bAuth;
    EXPECT_EQ(c.nStatus, VUGetAuthorizationStateNVME(Nvme(c.eModel, 5).get(), &bAuth));
    if (c.nStatus == 0) {
      EXPECT_EQ(c.bAuth, bAuth);
    }
    // Checked for the failing row too: the error must come from judging the answer, after the
    // right request was sent.
    EXPECT_EQ(c.uCode, LastCode(host));
  }
}

// A member that the model does not look for gives state 0 with success, not an error. P1Z40 wants
// DeviceState under code 11h, so LifeCycleState: 4 reads as 0 there. P1U70IT asks with the same
// code 07h as P1X80 but does not take the JSON member. The start value 99 shows that the 0 was
// stored.
TEST(SecurityStates, LifeCycleJsonMembersByModel) {
  struct Case {
    DRIVE_MODEL eModel;
    const char* strText;
    uint32_t uiState;
    unsigned uCode;
  } cases[] = {
      {P1X80, R"({"LifeCycleState": 4})", 4, 0x07},
      {P1Z40, R"({"DeviceState": 7})", 7, 0x11},
      {P1Z40, R"({"LifeCycleState": 4})", 0, 0x11},
      {P1U70IT, R"({"LifeCycleState": 4})", 0, 0x07},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.eModel) + " " + c.strText);
    simtest::SimHost host(Host("0x5410", TextAnswer(c.strText, 1)));
    uint32_t uiState = 99;
    EXPECT_EQ(0, VUGetLifeCycleStateNVME(Nvme(c.eModel, 5).get(), &uiState));
    EXPECT_EQ(c.uiState, uiState);
    EXPECT_EQ(c.uCode, LastCode(host));
  }
}

// The JSON list has two entries for port 2, and the first wins: state 4 and change 2, not 8 and 8.
// In the binary form the count 0200 is little-endian 2 at bytes 34-35 and the entries start at
// byte 36, so 02000700 reads as port 2, state 0, change 7.
TEST(DebugPorts, JsonAndPortEntryAnswers) {
  const std::string json =
      R"({"structVer": 2, "DebugPort": [{"PortId": 1, "State": 3, "ChangeNum": 9},)"
      R"( {"PortId": 2, "State": 4, "ChangeNum": 2}, {"PortId": 2, "State": 8, "ChangeNum": 8},)"
      R"( {"State": 6, "ChangeNum": 5}]})";
  // 34 header bytes, a repeat count, then {port, state, change, reserved}.
  const std::string header(68, '0');
  const std::string entries = "01010500" "02000700";
  struct Case {
    const char* strName;
    DRIVE_MODEL eModel;
    std::string strScript;
    uint16_t usPort;
    uint8_t ucState;  // 0xEE, 0xEEEE: unchanged
    uint16_t usChange;
  } cases[] = {
      {"JSON: the first entry of the port", P1X80, TextAnswer(json, 1), 2, 4, 2},
      {"JSON: a missing PortId counts as 0", P1X80, TextAnswer(json, 1), 0, 6, 5},
      {"JSON: no entry of the port", P1X80, TextAnswer(json, 1), 5, 0xEE, 0xEEEE},
      {"entries: port 2", P1U70IT, HexAnswer(header + "0200" + entries, 0), 2, 0, 7},
      {"entries: port 1", P1X90, HexAnswer(header + "0200" + entries, 0), 1, 1, 5},
      {"entries: repeat count 0", P1U70IT, HexAnswer(header + "0000" + entries, 0), 1, 0xEE, 0xEEEE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.strName);
    simtest::SimHost host(Host("0x5410", c.strScript));
    uint8_t ucState = 0xEE;
    uint16_t usChange = 0xEEEE;
    // A port that is not listed still returns 0, and so does a repeat count of 0. Only the
    // untouched outputs tell the caller that nothing was found.
    EXPECT_EQ(0, VUGetDebugPortStateNVME(Nvme(c.eModel, 5).get(), c.usPort, &ucState, &usChange));
    EXPECT_EQ(c.ucState, ucState);
    EXPECT_EQ(c.usChange, usChange);
    if (c.eModel == P1X80) {
      EXPECT_NE(std::string::npos, LogText(host).find("Get Debug Port State VS command structVer: 2"));
    }
  }
}

// The drive reports port 1 in state 3, so asking for 3 ends after the read (code 09h). Asking for
// 0 differs from 3 and gives two requests, the read and then the set.
TEST(DebugPorts, SetSendsNothingWhenTheStateAlreadyMatches) {
  simtest::SimHost host(Host("0x5410", TextAnswer(R"({"DebugPort": [{"PortId": 1, "State": 3}]})", 1)));
  EXPECT_EQ(0, VUSetDebugPortStateNVME(Nvme(P1X80, 5).get(), 1, 3));
  vu_test::VS_TRACE t = vu_test::VsTrace(host);
  ASSERT_EQ(1u, t.requests.size()) << "the state read only";
  EXPECT_EQ(0x09u, vu_test::DataByte(t.requests[0], 4));
  EXPECT_NE(std::string::npos, LogText(host).find("Already device in the same state so return success!"));
  // Without this the request of the first call would be counted again and shift the indexes below.
  host.ClearTrace();
  EXPECT_EQ(0, VUSetDebugPortStateNVME(Nvme(P1X80, 5).get(), 1, 0));
  t = vu_test::VsTrace(host);
  ASSERT_EQ(2u, t.requests.size());
  // Class 1 code 08h, payload {port 1 (u16), state 0}.
  EXPECT_EQ("0000" "0100" "0800" "0000" "03000000" "010000", simtest::TraceText(t.requests[1], "data").substr(0, 30));
}
