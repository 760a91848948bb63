// Firmware revision comparison: upgrade and downgrade decisions over a
// package folder of stage folders, and the order of the stage list.
#include "manage/firmware_revision.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "manage/command_statuses.h"
#include "sim_fixture.h"

namespace {

struct Drive {
  DRIVE_TYPE eType;
  DRIVE_MODEL eModel;
  const char* strRevision;
};

// A drive record with its revision and a request whose package folder holds
// the stage folders, on a host that has no such drive (the customer of an
// enterprise SATA drive, read from the drive, is then the maker's own).
class RevisionDecision {
 public:
  RevisionDecision(const Drive& d, const std::vector<std::string>& stages) : m_host(R"({"drives": []})") {
    m_pDrive.reset(new DRIVE_INFO());
    m_pDrive->eDriveType = d.eType;
    m_pDrive->eModel = d.eModel;
    snprintf(m_pDrive->strDriveId, sizeof m_pDrive->strDriveId, "drive0");
    snprintf(m_pDrive->strFirmwareRev, sizeof m_pDrive->strFirmwareRev, "%s", d.strRevision);
    m_pInfo.reset(new COMMONINFO());
    m_pInfo->eModule = KVR_CLI;
    const std::string strPackage = m_host.Folder() + "/pkg";
    mkdir(strPackage.c_str(), 0755);
    for (const std::string& s : stages) mkdir((strPackage + "/" + s).c_str(), 0755);
    snprintf(m_pInfo->strFwdir, sizeof m_pInfo->strFwdir, "%s", strPackage.c_str());
  }
  PDRIVE_INFO DriveRecord() { return m_pDrive.get(); }
  PCOMMONINFO Request() { return m_pInfo.get(); }

 private:
  simtest::SimHost m_host;
  std::unique_ptr<DRIVE_INFO> m_pDrive;
  std::unique_ptr<COMMONINFO> m_pInfo;
};

// The output without the lines of the customer read, which finds no such
// device on the host.
std::string WithoutMissingDevice(std::string strOut) {
  const std::string strLine = "Device drive0 does not exist in the system";
  for (size_t n = strOut.find(strLine); n != std::string::npos; n = strOut.find(strLine)) strOut.erase(n, strLine.size());
  return strOut;
}

TEST(UpgradeDecision, Table) {
  struct Case {
    const char* strName;
    Drive drive;
    std::vector<std::string> stages;  // folder names, listed in byte order
    QPX_STATUS eStatus;
    bool bNeeded;
  };
  const std::vector<Case> cases = {
      {"OnAStageThatIsNotTheLast", {NVME, P8M60PRO, "ERFM11.1"}, {"ERFM11.1", "ERFM12.0"}, QPX_STATUS_SUCCESS, true},
      {"OnTheLastStage", {NVME, P8M60PRO, "ERFM12.0"}, {"ERFM11.1", "ERFM12.0"}, QPX_STATUS_SUCCESS, false},
      {"NewerThanEveryStage", {NVME, P8M60PRO, "ERFM13.0"}, {"ERFM11.1", "ERFM12.0"}, QPX_STATUS_SUCCESS, false},
      {"StageOfAnotherLine", {NVME, P8M60PRO, "ERFM11.1"}, {"EXFM12.0"}, QPX_STATUS_SUCCESS, false},
      {"SasOnTheFirstOfTwoStages", {SAS, W736DC, "C3A0"}, {"C3A0", "C3A1"}, QPX_STATUS_SUCCESS, true},
      // JX layout: character 4, then 7 with 4 equal, or character 3 higher.
      {"JxMinorHigher", {SATA, S6K20PRO, "JX12A13"}, {"JX12A14"}, QPX_STATUS_SUCCESS, true},
      {"JxMajorHigher", {SATA, S6K20PRO, "JX12A13"}, {"JX13A10"}, QPX_STATUS_SUCCESS, true},
      {"JxLower", {SATA, S6K20PRO, "JX12A13"}, {"JX12A12"}, QPX_STATUS_SUCCESS, false},
      // H820DC on a JX revision: a higher JX stage, or a later B/0/E stage.
      {"H820DcJxHigher", {SATA, H820DC, "JX12"}, {"JX13"}, QPX_STATUS_SUCCESS, true},
      {"H820DcJxLower", {SATA, H820DC, "JX12"}, {"JX11"}, QPX_STATUS_SUCCESS, false},
      {"H820DcFirstStageB", {SATA, H820DC, "JX12"}, {"B123"}, QPX_STATUS_SUCCESS, true},
      {"H820DcLaterStageB", {SATA, H820DC, "JX12"}, {"B123", "JX11"}, QPX_STATUS_SUCCESS, true},
      // G620 family: character 2 equal or one more, and a higher number, or
      // the same number from a lower first letter.
      {"G620NextCharacterTwo", {SATA, G620M, "B123"}, {"B234"}, QPX_STATUS_SUCCESS, true},
      {"G620CharacterTwoTooFar", {SATA, G620M, "B123"}, {"B323"}, QPX_STATUS_SUCCESS, false},
      {"G620SameNumberLowerLetter", {SATA, G620M, "E123"}, {"B123"}, QPX_STATUS_SUCCESS, true},
      {"G620WithoutAFormat", {SATA, G620M, "A123"}, {"B124"}, QPX_STATUS_DRIVE_NOT_VALID, false},
      // H930 on an "MC" revision: two characters make the line.
      {"H930McHigher", {SATA, H930, "MC4A"}, {"MC5B"}, QPX_STATUS_SUCCESS, true},
      {"H930McSame", {SATA, H930, "MC4A"}, {"MC4A"}, QPX_STATUS_SUCCESS, false},
      // A UZR W758DC on a "5" revision: characters 2, 3, 4 in turn.
      {"UzrCharacterTwoHigher", {SAS, W758DC, "5034"}, {"5134"}, QPX_STATUS_SUCCESS, true},
      {"UzrLower", {SAS, W758DC, "5034"}, {"5024"}, QPX_STATUS_SUCCESS, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.strName);
    RevisionDecision decision(c.drive, c.stages);
    bool bNeeded = !c.bNeeded;
    testing::internal::CaptureStdout();
    const QPX_STATUS eStatus = IsUpgradeNeeded(decision.DriveRecord(), decision.Request(), &bNeeded);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(eStatus, c.eStatus);
    if (eStatus == QPX_STATUS_SUCCESS) {
      EXPECT_EQ(bNeeded, c.bNeeded);
    }
  }
}

TEST(DowngradeDecision, Table) {
  struct Case {
    const char* strName;
    Drive drive;
    const char* strTarget;
    std::vector<std::string> stages;
    bool bForce;
    QPX_STATUS eStatus;
    bool bNeeded;
    const char* strText;  // shown, or "" for nothing
  };
  const char* kHigher = "Downgrade firmware version is ";
  const std::vector<Case> cases = {
      {"WrongLength", {SATA, S6K20PRO, "QV01012"}, "QV010", {"QV01011"}, false, QPX_STATUS_BAD_DOWNGRADE_REVISION, false,
       "\nInvalid downgrade version QV010, must be 7 characters in length!\n"},
      {"WrongLengthWithForce", {SATA, S6K20PRO, "QV01012"}, "QV010", {}, true, QPX_STATUS_BAD_DOWNGRADE_REVISION, false,
       "must be 7 characters"},
      {"ForceTakesAnyTarget", {SATA, S6K20PRO, "QV01012"}, "QV01099", {}, true, QPX_STATUS_SUCCESS, true, ""},
      {"EqualToTheCurrent", {SATA, S6K20PRO, "QV01012"}, "QV01012", {"QV01012"}, false, QPX_STATUS_SUCCESS, false, ""},
      {"LowerInThePackage", {SATA, S6K20PRO, "QV01012"}, "QV01011", {"QV01011", "QV01012"}, false, QPX_STATUS_SUCCESS,
       true, ""},
      {"Higher", {SATA, S6K20PRO, "QV01012"}, "QV01013", {"QV01013"}, false, QPX_STATUS_INVALID_PARAMETER, false,
       kHigher},
      {"NotInThePackage", {SATA, S6K20PRO, "QV01012"}, "QV01011", {"QV01010"}, false, QPX_STATUS_INVALID_PARAMETER,
       false, "\nFailed to find either current or downgrade firmware in the folder!\n"},
      // JX layout: decided on the characters, without the package.
      {"JxMinorLower", {SATA, S6K20PRO, "JX12A13"}, "JX12A12", {}, false, QPX_STATUS_SUCCESS, true, ""},
      {"JxMajorLower", {SATA, S6K20PRO, "JX12A13"}, "JX11A19", {}, false, QPX_STATUS_SUCCESS, true, ""},
      {"JxMinorHigher", {SATA, S6K20PRO, "JX12A13"}, "JX12A14", {}, false, QPX_STATUS_INVALID_PARAMETER, false,
       kHigher},
      {"JxMajorHigher", {SATA, S6K20PRO, "JX12A13"}, "JX1BA13", {}, false, QPX_STATUS_INVALID_PARAMETER, false,
       kHigher},
      {"JxOtherLayout", {SATA, S6K20PRO, "JX12A13"}, "JX12B12", {}, false, QPX_STATUS_INVALID_PARAMETER, false,
       "\nFirmware version format differs between the current firmware version JX12A13"},
      // H820DC: a JX target below a JX revision needs its stage.
      {"H820DcJxLower", {SATA, H820DC, "JX12"}, "JX11", {"JX11", "JX12"}, false, QPX_STATUS_SUCCESS, true, ""},
      {"H820DcJxHigher", {SATA, H820DC, "JX12"}, "JX13", {"JX13"}, false, QPX_STATUS_INVALID_PARAMETER, false,
       "Downgrade firmware version is JX13 is invalid or higher than the current firmware version JX12"},
      {"H820DcFromJxToB", {SATA, H820DC, "JX12"}, "B123", {"B123"}, false, QPX_STATUS_INVALID_PARAMETER, false,
       "is invalid or higher"},
      // G620 family: character 2 equal or one less.
      {"G620CharacterTwoOneLess", {SATA, G620M, "B123"}, "B023", {"B023"}, false, QPX_STATUS_SUCCESS, true, ""},
      {"G620CharacterTwoHigher", {SATA, G620M, "B123"}, "B223", {"B223"}, false, QPX_STATUS_INVALID_PARAMETER, false,
       "\nInvalid downgrade firmware version B223.Specified firmware version does not match with the current"},
      // H930 on "MC": the first two characters must agree.
      {"H930McOtherLine", {SATA, H930, "MC4A"}, "MD3A", {"MD3A"}, false, QPX_STATUS_INVALID_PARAMETER, false,
       "Specified firmware version does not match"},
      {"H930McSameNumber", {SATA, H930, "MC4A"}, "MC3A", {"MC3A"}, false, QPX_STATUS_SUCCESS, true, ""},
      // UZR: the first two characters must agree.
      {"UzrOtherLine", {SAS, W758DC, "5034ABC"}, "5133ABC", {"5133ABC"}, false, QPX_STATUS_INVALID_PARAMETER, false,
       "Specified firmware version does not match"},
      {"UzrLower", {SAS, W758DC, "5034ABC"}, "5033ABC", {"5033ABC"}, false, QPX_STATUS_SUCCESS, true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.strName);
    RevisionDecision decision(c.drive, c.stages);
    PCOMMONINFO pInfo = decision.Request();
    pInfo->bIsDowngradeSet = true;
    pInfo->bIsForceSet = c.bForce;
    snprintf(pInfo->strDowngradeVersion, sizeof pInfo->strDowngradeVersion, "%s", c.strTarget);
    bool bNeeded = !c.bNeeded;
    testing::internal::CaptureStdout();
    const QPX_STATUS eStatus = IsDowngradeNeeded(decision.DriveRecord(), pInfo, &bNeeded);
    const std::string strOut = testing::internal::GetCapturedStdout();
    EXPECT_EQ(eStatus, c.eStatus) << strOut;
    EXPECT_EQ(bNeeded, c.bNeeded);
    if (c.strText[0] == '\0') {
      EXPECT_EQ(WithoutMissingDevice(strOut), "");
    } else {
      EXPECT_NE(strOut.find(c.strText), std::string::npos) << strOut;
    }
  }
}

// JX stages first, by characters 3 and 4; the others by id, equal ids with
// the higher first character first; the order within a group is the
// exchange sort's.
TEST(StageOrder, JxFirstThenById) {
  const struct {
    const char* strName;
    int32_t nId;
  } kListed[] = {{"B124", 0x124}, {"JX13A11", 495149}, {"0123", 0x123}, {"JX12A12", 495050}, {"E123", 0x123}};
  std::vector<FIRMWAREREV> list;
  for (const auto& s : kListed) {
    FIRMWAREREV r = {};
    snprintf(r.strFirmwareRev, sizeof r.strFirmwareRev, "%s", s.strName);
    r.nFwRevId = s.nId;
    list.push_back(r);
  }
  int nCount = static_cast<int>(list.size());
  ASSERT_EQ(GetSortedFirmwareList(nullptr, list.data(), &nCount), QPX_STATUS_SUCCESS);
  std::vector<std::string> names;
  for (const FIRMWAREREV& r : list) names.push_back(r.strFirmwareRev);
  EXPECT_EQ(names, (std::vector<std::string>{"JX12A12", "JX13A11", "E123", "0123", "B124"}));
}

}  // namespace
