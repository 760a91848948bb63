// Digests through the platform seam, against the published test vectors:
// FIPS 180-4 (SHA-256 of "abc"), RFC 1321 (MD5), RFC 4231 cases 1 and 2
// (HMAC-SHA-256), the empty message, a file digest, and the null answers of
// an unknown algorithm and of a host without kernel crypto.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

#include "base/digest.h"
#include "sim_fixture.h"
#include "temp_dir.h"

namespace {

// Takes ownership of the digest and frees it, so a result can be passed straight in and must not
// be used afterwards. The buffer has to hold at least n bytes. A null digest gives an empty
// string, which turns a failed hash into a readable mismatch.
std::string Hex(unsigned char* p, size_t n) {
  std::string s;
  char b[3];
  for (size_t i = 0; p && i < n; ++i) {
    snprintf(b, sizeof b, "%02x", p[i]);
    s += b;
  }
  free(p);
  return s;
}

const unsigned char* U(const char* s) { return reinterpret_cast<const unsigned char*>(s); }

TEST(Digest, PublishedTestVectors) {
  simtest::SimHost host(R"({"drives": []})");
  const std::string key1(20, '\x0b');
  struct Case {
    const char* strName;
    const char* strAlgo;
    std::string message, key;
    size_t nBytes;
    const char* strExpected;
  } cases[] = {
      {"SHA-256 abc", "sha256", "abc", "", 32, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"SHA-256 empty", "sha256", "", "", 32, "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"MD5 abc", "md5", "abc", "", 16, "900150983cd24fb0d6963f7d28e17f72"},
      {"MD5 empty", "md5", "", "", 16, "d41d8cd98f00b204e9800998ecf8427e"},
      {"HMAC case 1", "hmac(sha256)", "Hi There", key1, 32,
       "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
      {"HMAC case 2", "hmac(sha256)", "what do ya want for nothing?", "Jefe", 32,
       "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.strName);
    // Sizes come from the strings, not from a terminator, so the empty messages really are passed
    // with length 0.
    EXPECT_EQ(c.strExpected, Hex(QPXCreateHash(c.strAlgo, U(c.message.c_str()), c.message.size(),
                                               U(c.key.c_str()), c.key.size()),
                                 c.nBytes));
  }
  EXPECT_EQ(cases[0].strExpected, Hex(Sha2_256(U("abc"), 3), 32));
  // 28 is the length of the message in row 5. The index ties this line to the table order, so a
  // row inserted earlier would need both changed.
  EXPECT_EQ(cases[5].strExpected, Hex(HmacSha256(U(cases[5].message.c_str()), 28, U("Jefe"), 4), 32));
  EXPECT_EQ(nullptr, QPXCreateHash("sha1", U("abc"), 3, nullptr, 0));
}

TEST(Digest, MD5OfAFileInTheWorkingDirectory) {
  simtest::SimHost host(R"({"drives": []})");
  TempDir dir;
  // The unnamed stream is destroyed at the end of the statement, which flushes and closes the file
  // before it is hashed.
  std::ofstream(dir.File("msg.bin")) << "abc";
  char strCwd[4096];
  ASSERT_NE(nullptr, getcwd(strCwd, sizeof strCwd));
  // MD5Hash gets a bare file name, so the working directory must be the test's folder for both
  // calls.
  ASSERT_EQ(0, chdir(dir.Path().c_str()));
  const std::string digest = Hex(MD5Hash("msg.bin"), 16);
  unsigned char* pMissing = MD5Hash("missing.bin");
  // The old directory is restored before the results are compared, so a wrong digest cannot leave
  // later tests in a removed folder.
  ASSERT_EQ(0, chdir(strCwd));
  EXPECT_EQ("900150983cd24fb0d6963f7d28e17f72", digest);
  EXPECT_EQ(nullptr, pMissing);
}

TEST(Digest, AHostWithoutKernelCryptoGivesNull) {
  simtest::SimHost host(R"({"kernel_crypto": false, "drives": []})");
  // These algorithms give digests under the host of the vector test, which ties the nulls to the
  // kernel_crypto setting.
  EXPECT_EQ(nullptr, Sha2_256(U("abc"), 3));
  EXPECT_EQ(nullptr, HmacSha256(U("abc"), 3, U("Jefe"), 4));
  EXPECT_EQ(nullptr, QPXCreateHash("md5", U(""), 0, nullptr, 0));
}

}  // namespace
