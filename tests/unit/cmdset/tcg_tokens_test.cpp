// The TCG token encoder and decoder and the ComPacket headers, against bytes
// written from TCG Core (atoms: tiny 0xxxxxxx, short 10bsllll, medium
// 110bslll llllllll; UID = short byte atom of 8 bytes, A8h).
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cmdset/tcg_command.h"
#include "cmdset/tcg_session.h"
#include "cmdset/tcg_tokens.h"

namespace {

// Exercises the token writers and readers on plain memory, with no drive in between. Command holds
// a zeroed command buffer and a zeroed response buffer, in both of which tokens start behind the
// headers. Writer tests append at nCurrCmdPos and compare the bytes that Written returns;
// CompleteCommand comes last, because it pads the tokens and derives the header lengths from the
// position reached. Reader tests load a subpacket with Respond, which also rewinds nCurrRespPos,
// and the Get functions then move through it token by token.
struct Command {
  TCG_COMMAND_SCOPE scope;
  Command() {
    scope.sCommand.pCmdBuf = static_cast<unsigned char*>(calloc(1, TCG_BUFFER_SIZE));
    scope.sCommand.pRespBuf = static_cast<unsigned char*>(calloc(1, TCG_BUFFER_SIZE));
    // Tokens begin at byte 56. The bytes before it are left for the headers, which CompleteCommand
    // fills once the length of the tokens is known.
    scope.sCommand.nCurrCmdPos = TCG_TOKENS_OFFSET;
  }
  PTCGCOMMAND operator->() { return &scope.sCommand; }
  PTCGCOMMAND get() { return &scope.sCommand; }
  // Copies from the first token up to the write position, so header bytes stay out of the
  // comparison. After CompleteCommand the copy would also hold the padding.
  std::vector<unsigned char> Written() const {
    return std::vector<unsigned char>(scope.sCommand.pCmdBuf + TCG_TOKENS_OFFSET,
                                      scope.sCommand.pCmdBuf + scope.sCommand.nCurrCmdPos);
  }
  // A response whose subpacket holds the given token bytes.
  void Respond(const std::vector<unsigned char>& tokens) {
    unsigned char* r = scope.sCommand.pRespBuf;
    // A Command can be given several answers in turn. Clearing removes the tail of a longer
    // earlier one, which could otherwise hide a read past the new length.
    memset(r, 0, TCG_BUFFER_SIZE);
    // Stored big-endian: 12 token bytes give 00 00 00 0C.
    const uint32_t n = static_cast<uint32_t>(tokens.size());
    r[52] = n >> 24;  // subpacket length, bytes 52-55
    r[53] = n >> 16;
    r[54] = n >> 8;
    r[55] = n;
    // data() of an empty vector may be null, and memcpy must not be given null even for 0 bytes.
    if (!tokens.empty()) memcpy(r + 56, tokens.data(), tokens.size());
    // Without this rewind a second answer would be read from where the first one ended.
    scope.sCommand.nCurrRespPos = TCG_TOKENS_OFFSET;
  }
};

uint32_t Be32(const unsigned char* p) { return (p[0] << 24) | (p[1] << 16) | (p[2] << 8) | p[3]; }

// A tiny atom has 6 bits for its value, so 63 is the limit; 64 would set the sign bit. Larger
// values take 1, 2, 4 or 8 bytes behind a header of 80h plus that length: 4097 is 1001h and
// becomes 82 10 01.
TEST(TcgTokens, NumbersTakeTheSmallestAtom) {
  const struct {
    unsigned long long ullValue;
    std::vector<unsigned char> expected;
  } cases[] = {
      {0, {0x00}},
      {63, {0x3F}},                                        // largest tiny atom
      {64, {0x81, 0x40}},                                  // short atom, 1 byte
      {255, {0x81, 0xFF}},
      {4097, {0x82, 0x10, 0x01}},
      {65536, {0x84, 0x00, 0x01, 0x00, 0x00}},             // 3 significant bytes go in 4
      {0x100000000ULL, {0x88, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00}},
  };
  for (const auto& c : cases) {
    Command cmd;
    ASSERT_EQ(AddTokenNumber(cmd.get(), c.ullValue), QPX_STATUS_SUCCESS);
    EXPECT_EQ(cmd.Written(), c.expected) << c.ullValue;
  }
}

TEST(TcgTokens, ByteStringsAndUids) {
  Command cmd;
  const char kPsid[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345";
  // 32 bytes exceed the 4-bit length of a short atom, which ends at 15. In the medium header D0h
  // marks an unsigned byte string with high length bits 0, and 20h is the rest of the length.
  ASSERT_EQ(AddTokeByteString(cmd.get(), kPsid), QPX_STATUS_SUCCESS);
  std::vector<unsigned char> expected = {0xD0, 0x20};  // medium atom, 32 bytes
  expected.insert(expected.end(), kPsid, kPsid + 32);
  EXPECT_EQ(cmd.Written(), expected);

  Command small;
  ASSERT_EQ(AddTokeByteString(small.get(), "Challenge"), QPX_STATUS_SUCCESS);
  EXPECT_EQ(small.Written()[0], 0xA9);  // short atom, 9 bytes
  ASSERT_EQ(AddTokenUID(small.get(), kTcgAdminSpUid), QPX_STATUS_SUCCESS);
  const std::vector<unsigned char> uid = {0xA8, 0x00, 0x00, 0x02, 0x05, 0x00, 0x00, 0x00, 0x01};
  const std::vector<unsigned char> written = small.Written();
  // Skips the atom written before the UID: 1 header byte and the 9 characters of Challenge.
  EXPECT_EQ(std::vector<unsigned char>(written.begin() + 10, written.end()), uid);
}

TEST(TcgTokens, WritesStopAtTheEndOfTheBuffer) {
  Command cmd;
  // Leaves room for 2 bytes. 4097 needs 3 and "ABC" needs 4, so both must be refused, while the
  // one-byte end-of-list token still fits afterwards.
  cmd->nCurrCmdPos = TCG_BUFFER_SIZE - 2;
  EXPECT_EQ(AddTokenNumber(cmd.get(), 4097), QPX_STATUS_PSID_REVERT_FAIL_TCG_ERROR);
  EXPECT_EQ(AddTokeByteString(cmd.get(), "ABC"), QPX_STATUS_PSID_REVERT_FAIL_TCG_ERROR);
  EXPECT_EQ(cmd->nCurrCmdPos, TCG_BUFFER_SIZE - 2);  // nothing half-written
  EXPECT_EQ(AddBasicToken(cmd.get(), TCG_TOKEN_END_LIST), QPX_STATUS_SUCCESS);
}

// Accepts unsigned tiny and short atoms of up to 4 bytes. In the last row the atom claims 4 bytes
// but the subpacket ends after 2, and the zeroed buffer behind it must not be taken as the missing
// ones.
TEST(TcgTokens, Uint32Decoding) {
  const struct {
    std::vector<unsigned char> tokens;
    QPX_STATUS eStatus;
    uint32_t uiValue;
  } cases[] = {
      {{0x81, 0x7B}, QPX_STATUS_SUCCESS, 123},
      {{0x82, 0x10, 0x01}, QPX_STATUS_SUCCESS, 4097},
      {{0x12}, QPX_STATUS_SUCCESS, 18},                            // tiny atom
      {{0x84, 0xDE, 0xAD, 0xBE, 0xEF}, QPX_STATUS_SUCCESS, 0xDEADBEEF},
      {{0x91, 0x05}, QPX_STATUS_PSID_REVERT_FAIL_TCG_ERROR, 0},    // signed short atom
      {{0x45}, QPX_STATUS_PSID_REVERT_FAIL_TCG_ERROR, 0},          // signed tiny atom
      {{0x85, 1, 2, 3, 4, 5}, QPX_STATUS_PSID_REVERT_FAIL_TCG_ERROR, 0},  // 5 bytes
      {{0xD0, 0x01, 0x00}, QPX_STATUS_PSID_REVERT_FAIL_TCG_ERROR, 0},     // medium atom
      {{0x84, 0x00, 0x01}, QPX_STATUS_PSID_REVERT_FAIL_TCG_ERROR, 0},     // runs past the subpacket
  };
  for (const auto& c : cases) {
    Command cmd;
    cmd.Respond(c.tokens);
    uint32_t uiValue = 0;
    EXPECT_EQ(GetTokenUint32(cmd.get(), &uiValue), c.eStatus) << +c.tokens[0];
    // The 0 in the failing rows is a filler; what the reader leaves in the output on failure is
    // not part of the check.
    if (c.eStatus == QPX_STATUS_SUCCESS) {
      EXPECT_EQ(uiValue, c.uiValue);
    }
  }
}

TEST(TcgTokens, UidsAndByteStringsAreReadWithinTheAnswer) {
  Command cmd;
  // One whole UID atom of 9 bytes, then a second header that promises 8 bytes with 2 left. The
  // first read must stop exactly behind the first atom for the second to meet that header.
  cmd.Respond({0xA8, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xA8, 0, 0});
  UID uid;
  ASSERT_EQ(GetTokenUID(cmd.get(), uid), QPX_STATUS_SUCCESS);
  EXPECT_EQ(CompareUID(uid, kTcgSmUid), 0);
  EXPECT_EQ(GetTokenUID(cmd.get(), uid), QPX_STATUS_PSID_REVERT_FAIL_TCG_ERROR);  // truncated
  cmd.Respond({0xF0});
  EXPECT_EQ(GetTokenUID(cmd.get(), uid), QPX_STATUS_PSID_REVERT_FAIL_TCG_ERROR);  // not a UID

  // A medium atom that claims 2,047 bytes in a 512-byte answer.
  cmd.Respond({0xD7, 0xFF, 'M', 'S', 'I', 'D'});
  const unsigned char* pBytes = nullptr;
  size_t nLength = 0;
  EXPECT_EQ(GetTokenByteString(cmd.get(), &pBytes, &nLength), QPX_STATUS_PSID_REVERT_FAIL_TCG_ERROR);
  cmd.Respond({0xA4, 'M', 'S', 'I', 'D'});
  ASSERT_EQ(GetTokenByteString(cmd.get(), &pBytes, &nLength), QPX_STATUS_SUCCESS);
  // The bytes are not null-terminated, so the string is built from pointer and length together.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(pBytes), nLength), "MSID");

  // A subpacket length beyond the buffer is cut to the buffer.
  cmd.Respond({});
  cmd->pRespBuf[52] = 0x7F;
  EXPECT_EQ(ResponseTokenEnd(cmd.get()), TCG_BUFFER_SIZE);
}

// The lengths nest. The subpacket length leaves out the padding, the packet adds 12 header bytes
// to the padded tokens, and the ComPacket adds 24 more. For 21 tokens: 21, then 24 + 12 = 36, then
// 36 + 24 = 60.
TEST(TcgTokens, CompleteCommandFillsTheHeaders) {
  const struct {
    int nTokens;
    bool bEOD;
    uint32_t uiSub, uiPacket, uiComPacket;
  } cases[] = {
      {20, false, 20, 32, 56},  // position 76, already a multiple of 4
      {21, false, 21, 36, 60},  // padded to 80
      {20, true, 26, 40, 64},   // F9 F0 00 00 00 F1 added, padded to 84
  };
  for (const auto& c : cases) {
    Command cmd;
    cmd->usBaseComId = 0x07FE;
    for (int i = 0; i < c.nTokens; ++i) AddBasicToken(cmd.get(), 0x01);
    // The host number comes first in the struct but second in the packet header, where the checks
    // below expect it at byte 24.
    const TCGSESSION session = {0x4851, 0x1001};
    ASSERT_EQ(CompleteCommand(cmd.get(), &session, c.bEOD), QPX_STATUS_SUCCESS);
    const unsigned char* b = cmd->pCmdBuf;
    EXPECT_EQ(Be32(b + 52), c.uiSub) << c.nTokens;
    EXPECT_EQ(Be32(b + 40), c.uiPacket) << c.nTokens;
    EXPECT_EQ(Be32(b + 16), c.uiComPacket) << c.nTokens;
    EXPECT_EQ(cmd->nCurrCmdPos % 4, 0);
    EXPECT_EQ(b[4], 0x07);  // extended ComID: base ComID, then 0000h
    EXPECT_EQ(b[5], 0xFE);
    EXPECT_EQ(b[6] | b[7], 0);
    EXPECT_EQ(Be32(b + 20), 0x1001u);  // TSN
    EXPECT_EQ(Be32(b + 24), 0x4851u);  // HSN
    if (c.bEOD) {
      const std::vector<unsigned char> eod = {0xF9, 0xF0, 0x00, 0x00, 0x00, 0xF1};
      EXPECT_EQ(std::vector<unsigned char>(b + 76, b + 82), eod);
    }
  }
}

// The status is the first value of the list that follows the end-of-data token F9h, not of the
// result list before it. 01h and 12h have results of their own; 3Fh stands for other codes, which
// become the general TCG error, as does an answer that lacks the list.
TEST(TcgTokens, MethodStatusLists) {
  const struct {
    std::vector<unsigned char> tokens;
    QPX_STATUS eStatus;
  } cases[] = {
      {{0xF0, 0xF1, 0xF9, 0xF0, 0x00, 0x00, 0x00, 0xF1}, QPX_STATUS_SUCCESS},
      {{0xF0, 0x01, 0xF1, 0xF9, 0xF0, 0x01, 0x00, 0x00, 0xF1}, QPX_STATUS_PSID_REVERT_FAIL_WRONG_PSID},
      {{0xF0, 0xF1, 0xF9, 0xF0, 0x12, 0x00, 0x00, 0xF1}, QPX_STATUS_PSID_REVERT_AUTHORITY_LOCKED_OUT},
      {{0xF0, 0xF1, 0xF9, 0xF0, 0x3F, 0x00, 0x00, 0xF1}, QPX_STATUS_PSID_REVERT_FAIL_TCG_ERROR},
      {{0xF0, 0xF1, 0xF9, 0xF1}, QPX_STATUS_PSID_REVERT_FAIL_TCG_ERROR},  // no status list
      {{0xF0, 0xF1}, QPX_STATUS_PSID_REVERT_FAIL_TCG_ERROR},              // no end of data
      {{}, QPX_STATUS_PSID_REVERT_FAIL_TCG_ERROR},                        // empty subpacket
  };
  for (const auto& c : cases) {
    Command cmd;
    cmd.Respond(c.tokens);
    EXPECT_EQ(CheckMethodStatus(cmd.get()), c.eStatus) << c.tokens.size();
  }
}

TEST(TcgTokens, SyncSessionAnswers) {
  // F8, SMUID, SyncSession, [HSN TSN], F9, status list.
  const std::vector<unsigned char> head = {0xF8, 0xA8, 0, 0, 0, 0, 0, 0, 0, 0xFF,
                                           0xA8, 0, 0, 0, 0, 0, 0, 0xFF, 0x03, 0xF0};
  // The head already opens the parameter list with F0h, so a complete body closes it with F1h.
  // Refusals carry no session numbers, and their status must still come through.
  auto answer = [&](std::vector<unsigned char> body) {
    std::vector<unsigned char> t = head;
    t.insert(t.end(), body.begin(), body.end());
    return t;
  };
  const struct {
    std::vector<unsigned char> tokens;
    QPX_STATUS eStatus;
  } cases[] = {
      {answer({0x82, 0x48, 0x51, 0x82, 0x10, 0x01, 0xF1, 0xF9, 0xF0, 0x00, 0x00, 0x00, 0xF1}), QPX_STATUS_SUCCESS},
      {answer({0xF1, 0xF9, 0xF0, 0x01, 0x00, 0x00, 0xF1}), QPX_STATUS_PSID_REVERT_FAIL_WRONG_PSID},
      {answer({0xF1, 0xF9, 0xF0, 0x12, 0x00, 0x00, 0xF1}), QPX_STATUS_PSID_REVERT_AUTHORITY_LOCKED_OUT},
      {answer({0xF1, 0xF9, 0xF0, 0x0C, 0x00, 0x00, 0xF1}), QPX_STATUS_PSID_REVERT_FAIL_TCG_ERROR},
      {answer({0x82, 0x48}), QPX_STATUS_PSID_REVERT_FAIL_TCG_ERROR},  // cut short
  };
  for (const auto& c : cases) {
    Command cmd;
    cmd.Respond(c.tokens);
    // Starts at zero so that the numbers compared on success must come from the answer.
    TCGSESSION session = {0, 0};
    EXPECT_EQ(ProcessSyncSession(cmd.get(), &session), c.eStatus);
    if (c.eStatus == QPX_STATUS_SUCCESS) {
      EXPECT_EQ(session.uiHSN, 0x4851u);
      EXPECT_EQ(session.uiTSN, 0x1001u);
    }
  }
}

}  // namespace
