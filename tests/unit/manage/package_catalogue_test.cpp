// The package catalogue readers and the two folder scanners.
#include "manage/package_catalogue.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace {

// Tests the parsers of image and stage names, then the folder scanners and catalogue readers on
// real files. The fixture gives each test its own temporary folder and a COMMONINFO whose strFwdir
// points there. Tests lay out images, stage folders and a firmware.properties file in it, then
// call the reader, which finds them through that path. The folder and its content are removed
// after each test.
class PackageFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name over the X characters, so this must be a writable array and
    // not a pointer to a literal.
    char strPattern[] = "/tmp/qpx-pkg-XXXXXX";
    ASSERT_NE(mkdtemp(strPattern), nullptr);
    m_strDir = strPattern;
    m_sInfo.eModule = KVR_API;  // quiet
    snprintf(m_sInfo.strFwdir, sizeof m_sInfo.strFwdir, "%s", m_strDir.c_str());
  }
  void TearDown() override { ASSERT_EQ(system(("rm -rf " + m_strDir).c_str()), 0); }
  void File(const std::string& strName, const std::string& strText = "x") {
    // An existing file is truncated, which lets table cases replace firmware.properties in turn. A
    // name with a subfolder needs that folder made first.
    std::ofstream(m_strDir + "/" + strName) << strText;
  }
  void Folder(const std::string& strName) { ASSERT_EQ(mkdir((m_strDir + "/" + strName).c_str(), 0755), 0); }

  std::string m_strDir;
  COMMONINFO m_sInfo = {};
};

// A name is an id, then optionally an underscore with a count, a revision or both. The count
// defaults to 1, so "1_ABCDEFG.bin" gives id 1, count 1, while "2_3ABCDEFGH.bin" gives id 2, count
// 3. A count of 0 is refused, and so is a six-letter revision.
TEST(ImageNames, FormsAndRejections) {
  struct Case {
    const char* strName;
    bool bValid;
    int nId, nCount;
    const char* strRev;
  } cases[] = {
      {"1.bin", true, 1, 1, ""},         {"01.bin", true, 1, 1, ""},
      {"1_3.bin", true, 1, 3, ""},       {"1_ABCDEFG.bin", true, 1, 1, "ABCDEFG"},
      {"2_3ABCDEFGH.bin", true, 2, 3, "ABCDEFGH"}, {"1_ABCDEF.bin", false, 0, 0, ""},
      {"1.BIN", false, 0, 0, ""},        {"a.bin", false, 0, 0, ""},
      {"1_.bin", false, 0, 0, ""},       {"1_0.bin", false, 0, 0, ""},
      {"1.txt", false, 0, 0, ""},        {".bin", false, 0, 0, ""},
  };
  for (const Case& c : cases) {
    IMAGEFILE sImage;
    ASSERT_EQ(ParseImageFileName(c.strName, &sImage), c.bValid) << c.strName;
    // The fields of a refused name are not part of the contract, so they are not compared.
    if (!c.bValid) continue;
    EXPECT_EQ(sImage.nFileId, c.nId) << c.strName;
    EXPECT_EQ(sImage.nDownloadCount, c.nCount) << c.strName;
    EXPECT_STREQ(sImage.strFWRev, c.strRev) << c.strName;
    EXPECT_STREQ(sImage.strFileName, c.strName);
  }
}

// The prefix decides the number base: "JA42" gives decimal 42, but "MA1F" gives 1Fh = 31. A name
// that fits no rule gives 0.
TEST(StageIds, NineRules) {
  struct Case {
    const char* strName;
    int nId;
  } cases[] = {
      {"JX12A13", 495051}, {"JX12A14", 495052}, {"M6ZK013", 0x13}, {"PA1234FF", 0xFF}, {"ERFM12.0", 0x12},
      {"B123", 0x123},     {"JA42", 42},        {"MA1F", 0x1F},     {"ZK01", 1},       {"MC4A", 10},
      {"QQQQ", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(StageRevisionId(c.strName), c.nId) << c.strName;
}

// Order is by byte and not by id: "10.bin" comes before "1_3.bin" because '0' (30h) sorts below
// '_' (5Fh), and "2.bin" comes last.
TEST_F(PackageFolder, ImagesInByteOrderLinksAndFoldersIgnored) {
  File("2.bin");
  File("10.bin");
  File("1_3.bin");
  File("readme");
  Folder("3.bin");
  // The link has a valid image name, so only its being a link can exclude it.
  ASSERT_EQ(symlink("/etc/passwd", (m_strDir + "/4.bin").c_str()), 0);
  PIMAGEFILE pList = nullptr;
  int nCount = 0;
  ASSERT_EQ(GetFileList(m_strDir.c_str(), &pList, &nCount), QPX_STATUS_SUCCESS);
  ASSERT_EQ(nCount, 3);
  EXPECT_STREQ(pList[0].strFileName, "10.bin");
  EXPECT_STREQ(pList[1].strFileName, "1_3.bin");
  EXPECT_EQ(pList[1].nDownloadCount, 3);
  EXPECT_STREQ(pList[2].strFileName, "2.bin");
  // The scanner allocates the list and the caller frees it.
  free(pList);
}

// The folder goes through each layout in turn: images alone, images beside a stage folder, an
// empty stage folder, and a stage holding an image. Only the first and last are accepted, and
// bMulti tells them apart.
TEST_F(PackageFolder, FolderKind) {
  bool bMulti = false;
  File("1.bin");
  EXPECT_EQ(ValidateFirmwareFolder(&m_sInfo, &bMulti), QPX_STATUS_SUCCESS);
  EXPECT_FALSE(bMulti);
  Folder("ERFM12.0");
  EXPECT_EQ(ValidateFirmwareFolder(&m_sInfo, &bMulti), QPX_STATUS_INVALID_PARAMETER);  // both kinds
  ASSERT_EQ(unlink((m_strDir + "/1.bin").c_str()), 0);
  EXPECT_EQ(ValidateFirmwareFolder(&m_sInfo, &bMulti), QPX_STATUS_INVALID_PARAMETER);  // stage without images
  Folder("1.0");  // skipped by the stage scanner
  File("ERFM12.0/1.bin");
  EXPECT_EQ(ValidateFirmwareFolder(&m_sInfo, &bMulti), QPX_STATUS_SUCCESS);
  EXPECT_TRUE(bMulti);
}

// The reader compares the catalogue with the model already in strModel, so each case sets it
// first. The capacity count is 2 for one listed capacity, 3 for two and 0 without a capacity line.
// "U.2 M" is kept as "U.2".
TEST_F(PackageFolder, VersionOneCatalogue) {
  struct Case {
    const char* strText;
    const char* strModel;
    QPX_STATUS status;
    int nCapacityCount;
    const char* strFormFactor;
  } cases[] = {
      {"", "8M60PRO", QPX_STATUS_INVALID_PARAMETER, 0, ""},
      {"pkg_ver=3\ndrive_model=8m60pro\n", "8M60PRO", QPX_STATUS_SUCCESS, 0, ""},
      {"drive_model=4G10MAX\ncapacity=960\nform_factor=U.2 M\n", "4G10MAX", QPX_STATUS_SUCCESS, 2, "U.2"},
      {"drive_model=4G10MAX\ncapacity=960,1920\n", "4G10MAX", QPX_STATUS_INVALID_PARAMETER, 3, ""},
      {"drive_model=8M60PROXYZ\n", "8M60PRO", QPX_STATUS_INVALID_PARAMETER, 0, ""},  // read as 8 characters
      {"drive_model=3R60\nfirmware_type=ABCD\nform_factor=m.2\n", "S3R60", QPX_STATUS_SUCCESS, 0, ""},
      {"drive_model=JV470\n", "JV470", QPX_STATUS_INVALID_PARAMETER, 0, ""},  // no firmware type
  };
  for (const Case& c : cases) {
    // A fresh copy for each case, as the reader writes into the structure and would carry results
    // into the next one.
    COMMONINFO sInfo = m_sInfo;
    snprintf(sInfo.strModel, sizeof sInfo.strModel, "%s", c.strModel);
    File("firmware.properties", c.strText);
    EXPECT_EQ(GetFirmwareProperties(&sInfo, true), c.status) << c.strText;
    EXPECT_EQ(sInfo.nCapacityCount, c.nCapacityCount) << c.strText;
    EXPECT_STREQ(sInfo.strFormFactor, c.strFormFactor) << c.strText;
  }
  COMMONINFO sInfo = m_sInfo;
  File("firmware.properties", "drive_model=3R60\nfirmware_type=ABCD\n");
  snprintf(sInfo.strModel, sizeof sInfo.strModel, "S3R60");
  ASSERT_EQ(GetFirmwareProperties(&sInfo, true), QPX_STATUS_SUCCESS);
  // A match also rewrites the caller's fields: S3R60 becomes the catalogue's 3R60, and the type
  // ABCD is kept as three characters.
  EXPECT_STREQ(sInfo.strModel, "3R60");
  EXPECT_STREQ(sInfo.strFirmwareType, "ABC");
}

TEST_F(PackageFolder, CapacitiesBeyondTheListAreRefused) {
  std::string strLine = "drive_model=8M60PRO\ncapacity=1";
  // Together with the first value this makes 41 capacities. The catalogue is refused as a whole
  // instead of being cut to what the list holds.
  for (int i = 0; i < 40; ++i) strLine += ",1";
  File("firmware.properties", strLine + "\n");
  snprintf(m_sInfo.strModel, sizeof m_sInfo.strModel, "8M60PRO");
  EXPECT_EQ(GetFirmwareProperties(&m_sInfo, true), QPX_STATUS_INVALID_PARAMETER);
}

// A section name must be that of an existing folder directly in the package. An empty name, a
// parent reference, a backslash or a missing folder makes the whole catalogue invalid.
TEST_F(PackageFolder, VersionTwoSectionNames) {
  Folder("up");
  Folder("ok");
  struct Case {
    const char* strHeader;
    QPX_STATUS status;
  } cases[] = {
      {"[ok]", QPX_STATUS_SUCCESS},   {"[../up]", QPX_STATUS_INVALID_PARAMETER},
      {"[..]", QPX_STATUS_INVALID_PARAMETER}, {"[]", QPX_STATUS_INVALID_PARAMETER},
      {"[missing]", QPX_STATUS_INVALID_PARAMETER}, {"[a\\b]", QPX_STATUS_INVALID_PARAMETER},
      {"[abcdefghijklmnopqrst]", QPX_STATUS_INVALID_PARAMETER},
  };
  for (const Case& c : cases) {
    File("firmware.properties", std::string("pkg_ver=2\n") + c.strHeader + "\ndrive_model=8M60PRO\n");
    int nCount = 0;
    EXPECT_EQ(GetFirmwareListCount(&m_sInfo, &nCount, m_strDir.c_str()), c.status) << c.strHeader;
  }
}

// Sections come back in file order in one allocated array that the caller frees. Model names are
// raised to upper case, so 4g10max is returned as 4G10MAX.
TEST_F(PackageFolder, VersionTwoSections) {
  Folder("a");
  Folder("b");
  File("firmware.properties",
       "pkg_ver=2\n[a]\ndrive_model=4g10max\ncapacity=960\nform_factor=U.2\n[b]\ndrive_model=JV470\nforce=true\n");
  QPX_STATUS status = QPX_STATUS_SUCCESS;
  int nCount = 0;
  PCOMMONINFOV2 pSections = GetFWBINDetails(&m_sInfo, &status, m_strDir.c_str(), &nCount);
  ASSERT_NE(pSections, nullptr);
  EXPECT_EQ(status, QPX_STATUS_SUCCESS);
  ASSERT_EQ(nCount, 2);
  EXPECT_STREQ(pSections[0].strDriveModels, "4G10MAX");
  EXPECT_EQ(pSections[0].nCapacityList[0], 960u);
  EXPECT_TRUE(pSections[1].bIsForceUpdate);
  free(pSections);
  // The same model and form factor passed above with 960 alone; the second capacity is what gets
  // this section refused.
  File("firmware.properties", "pkg_ver=2\n[a]\ndrive_model=4G10MAX\ncapacity=960,1920\nform_factor=U.2\n");
  nCount = 0;
  // The result can go straight to free, which accepts a null pointer too.
  free(GetFWBINDetails(&m_sInfo, &status, m_strDir.c_str(), &nCount));
  EXPECT_EQ(status, QPX_STATUS_INVALID_PARAMETER);
  // A precondition of 120 characters is too long for its field, and a shortened one could state a
  // different condition.
  File("firmware.properties", "pkg_ver=2\n[a]\ndrive_model=8M60PRO\nprecondition=" + std::string(120, 'x') + "\n");
  nCount = 0;
  free(GetFWBINDetails(&m_sInfo, &status, m_strDir.c_str(), &nCount));
  EXPECT_EQ(status, QPX_STATUS_INVALID_PARAMETER);  // never cut
}

}  // namespace
