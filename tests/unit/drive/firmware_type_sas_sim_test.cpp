// The firmware type of a SAS drive whose revision carries none, decided by
// the TCG state the drive's fill found on the simulated drive.
#include <cjson/cJSON.h>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "drive/drive_enumeration.h"
#include "drive/firmware_type.h"
#include "sim_fixture.h"

namespace {

TEST(FirmwareTypeSasSim, FromTheFilledTcgState) {
  const struct {
    bool bSelfEncrypting;
    const char* strType;
  } cases[] = {{false, "Q0"}, {true, "QA"}};
  for (const auto& c : cases) {
    simtest::SimHost host("demo", [&](cJSON* pRoot) {
      if (!c.bSelfEncrypting) return;
      cJSON* pDrive = nullptr;
      cJSON_ArrayForEach(pDrive, cJSON_GetObjectItemCaseSensitive(pRoot, "drives")) {
        if (std::string(cJSON_GetObjectItemCaseSensitive(pDrive, "type")->valuestring) != "sas") continue;
        cJSON* pInquiry = cJSON_AddObjectToObject(pDrive, "inquiry_text");
        cJSON_AddStringToObject(pInquiry, "114", "6");  // TCG supported
        cJSON_AddObjectToObject(pDrive, "tcg");
      }
    });
    std::unique_ptr<ALL_DRIVE_INFO> pTable(new ALL_DRIVE_INFO());
    ASSERT_EQ(QPXGetAllDriveInfo(pTable.get(), SAS, false), QPX_STATUS_SUCCESS);
    ASSERT_EQ(pTable->nDriveCount, 1);
    DRIVE_INFO& drive = pTable->aDriveInfo[0];
    EXPECT_EQ(drive.eTCGStatus != TCG_STATUS_NOT_SUPPORTED, c.bSelfEncrypting);
    char strType[16] = {};
    EXPECT_EQ(GetFirmwareType(&drive, strType), QPX_STATUS_SUCCESS);
    EXPECT_STREQ(strType, c.strType);  // the revision "C3A0" names no type
  }
}

}  // namespace
