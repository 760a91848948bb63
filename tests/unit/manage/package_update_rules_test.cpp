// Model matching, the run status over drives and the JSON result document.
#include <gtest/gtest.h>

#include <string>

#include "manage/package_matching.h"
#include "manage/package_update_drivers.h"
#include "manage/package_update_json.h"

namespace {

// Feeds fixed inputs to three helpers of the package update and compares the answers: the model
// text match, the fold of drive statuses into one run status, and the JSON result array. The array
// lives outside these tests, so each round must create it, add its results and then call Printed,
// which shows and deletes it before the next round begins.
TEST(ModelMatch, Table) {
  struct Case {
    DRIVE_MODEL eModel;
    const char* strText;
    bool bMatch;
  } cases[] = {
      {P8M60PRO, "8M60", true},         {P8M60MAX, "8M60", true},   {P8M60PRO, "8M60PRO,8M60MAX", true},
      {P8M60MAX, "8M60PRO,8M60MAX", true}, {P8M60PRO, "8M6", false}, {S6K20PRO, "6K20", true},
      {S6K20PRO, "6K20P", false},       {JV624, "JV620", true},     {RK593, "RK590", true},
      {P8M60PRO, "", false},
  };
  for (const Case& c : cases) {
    // Only the model is set, so the answer rests on it alone. A whole family name matches ("8M60"
    // for P8M60PRO), a cut-off one does not ("8M6", "6K20P").
    DRIVE_INFO sDrive = {};
    sDrive.eModel = c.eModel;
    EXPECT_EQ(IsModelMatch(&sDrive, c.strText), c.bMatch) << c.eModel << " " << c.strText;
  }
}

TEST(RunStatus, FirstFailureStays) {
  // The first argument is the status so far, the second the newest drive's. A needed restart
  // replaces success but gives way to a real failure; once a failure is held, neither a success
  // nor another failure replaces it.
  EXPECT_EQ(KeepFirstFailure(QPX_STATUS_SUCCESS, QPX_STATUS_FIRMWARE_UPDATE_RESTART_REQUIRED),
            QPX_STATUS_FIRMWARE_UPDATE_RESTART_REQUIRED);
  EXPECT_EQ(KeepFirstFailure(QPX_STATUS_FIRMWARE_UPDATE_RESTART_REQUIRED, QPX_STATUS_DRIVE_IS_BUSY),
            QPX_STATUS_DRIVE_IS_BUSY);
  EXPECT_EQ(KeepFirstFailure(QPX_STATUS_DRIVE_IS_BUSY, QPX_STATUS_SUCCESS), QPX_STATUS_DRIVE_IS_BUSY);
  EXPECT_EQ(KeepFirstFailure(QPX_STATUS_DRIVE_IS_BUSY, QPX_STATUS_INVALID_PARAMETER), QPX_STATUS_DRIVE_IS_BUSY);
}

std::string Printed() {
  testing::internal::CaptureStdout();
  Display_UpdateFirmwareResultJSONArray(nullptr);
  DeleteUpdateFirmwareResultJSONArray();
  return testing::internal::GetCapturedStdout();
}

TEST(ResultDocument, Outcomes) {
  DRIVE_INFO a = {};
  snprintf(a.strDriveId, sizeof a.strDriveId, "vmhba1");
  snprintf(a.strFirmwareRev, sizeof a.strFirmwareRev, "ERFM12.0");
  DRIVE_INFO b = a;
  snprintf(b.strDriveId, sizeof b.strDriveId, "vmhba2");

  CreateUpdateFirmwareResultJSONArray();
  char strNothing[] = "No drives needing update discovered!";
  // A result without a drive goes to the top of the document, and 102 still counts as a pass.
  AddUpdateFirmwareResult(nullptr, nullptr, 102, strNothing);
  std::string s = Printed();
  EXPECT_NE(s.find("\"qpxcliStatus\":\t\"pass\""), std::string::npos) << s;
  EXPECT_NE(s.find("\"qpxcliErrorMessage\":\t\"No drives needing update discovered!\""), std::string::npos);
  EXPECT_EQ(s.find("driveResults"), std::string::npos);

  CreateUpdateFirmwareResultJSONArray();
  char strLine[] = "Firmware Update on vmhba1 Succeeded! ";
  AddUpdateFirmwareResult(&a, "S1", QPX_STATUS_FIRMWARE_UPDATE_RESTART_REQUIRED, strLine);
  // The status decides, not the text: this line says "Succeeded!", yet the busy status turns the
  // whole document to "fail".
  AddUpdateFirmwareResult(&b, "S2", QPX_STATUS_DRIVE_IS_BUSY, strLine);
  s = Printed();
  EXPECT_NE(s.find("\"qpxcliStatus\":\t\"fail\""), std::string::npos) << s;
  EXPECT_NE(s.find("Updates failed for one or more drives"), std::string::npos);
  EXPECT_NE(s.find("Firmware update requires reboot to take effect."), std::string::npos);
  EXPECT_NE(s.find(QPXGetErrorString(QPX_STATUS_DRIVE_IS_BUSY)), std::string::npos);
  EXPECT_LT(s.find("vmhba1"), s.find("vmhba2"));

  CreateUpdateFirmwareResultJSONArray();
  // With no text given, the message has to come from status 105 itself.
  AddUpdateFirmwareResult(&a, "S1", 105, nullptr);
  char strReboot[] = "Firmware Update on vmhba1 Succeeded! \nReboot the system for Firmware update to take effect\n";
  AddUpdateFirmwareResult(&b, "S2", QPX_STATUS_SUCCESS, strReboot);
  s = Printed();
  EXPECT_NE(s.find("Invalid downgrade firmware version"), std::string::npos) << s;
  // A drive's message keeps its inner line break, which JSON shows as a backslash and an n.
  EXPECT_NE(s.find("\\nReboot the system"), std::string::npos);

  CreateUpdateFirmwareResultJSONArray();
  char strRun[] = "\nLine one\nline two\n";
  AddUpdateFirmwareResult(nullptr, nullptr, QPX_STATUS_INVALID_PARAMETER, strRun);
  s = Printed();
  // Without a drive, line breaks are dropped and no space takes their place, hence "oneline".
  EXPECT_NE(s.find("\"qpxcliErrorMessage\":\t\"Line oneline two\""), std::string::npos) << s;
}

}  // namespace
