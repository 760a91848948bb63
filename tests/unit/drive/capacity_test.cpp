// Capacity: the IDEMA rule, capacity codes, part-number decoding and the
// capacity of a drive from its part number.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "config/qpx_config.h"
#include "drive/capacity_part_number.h"
#include "unit/drive/drive_text_fixture.h"

using namespace drive_fixture;

namespace {

TEST(Idema, MarketedCapacity) {
  struct {
    unsigned long long ullBytes;
    unsigned int uiSectorSize;
    double dExpected;
  } cases[] = {
      // (1,875,385,008 - 97,696,368) / 1,953,504 + 50 = 960
      {960197124096ull, 512, 960.0},
      // (234,423,126 - 12,212,046) / 244,188 + 50 = 960
      {960197124096ull, 4096, 960.0},
      // below 80 GB: decimal gigabytes, whatever the sector size
      {79999999999ull, 512, 79.999999999},
      {79999999999ull, 520, 79.999999999},
      {960197124096ull, 520, 0.0},
  };
  for (const auto& c : cases) {
    EXPECT_DOUBLE_EQ(GetCapacityFromIDEMA(c.ullBytes, c.uiSectorSize), c.dExpected)
        << c.ullBytes << " " << c.uiSectorSize;
  }
}

TEST(CapacityCode, ToGigabytes) {
  struct {
    const char* strCode;
    int nExpected;
  } cases[] = {
      {"1T9", 1920}, {"1TA", 1000}, {"1T0", 1024}, {"2T0", 2048}, {"3T8", 3840},
      {"7T6", 7680}, {"11TA", 11000}, {"12T8", 12800}, {"13T", 13000},
      {"15T3", 15360},  // only "15T" is compared
      {"960", 960}, {"480", 480}, {"", 0}, {"ABC", 0},
      {"9T9", -7},  // no row: left as it was
  };
  for (const auto& c : cases) {
    int nCapacity = -7;
    CapacityFromString(&nCapacity, c.strCode);
    EXPECT_EQ(nCapacity, c.nExpected) << c.strCode;
  }
}

TEST(PartNumber, FromModelNumber) {
  QUVERA_MPN sMPN;
  char strCapacity[MPN_CAPACITY_TEXT_SIZE];

  ASSERT_TRUE(GetMPNFromModel(&sMPN, "Quvera QVFDAF21T9KPC-1", strCapacity));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&sMPN), sizeof(sMPN)), "QVFDAF21T9KPC");
  EXPECT_EQ(std::string(sMPN.strFormFactor, 2), "F2");
  EXPECT_EQ(sMPN.cNandType, 'K');
  EXPECT_EQ(std::string(sMPN.strProductCode, 2), "PC");
  EXPECT_STREQ(strCapacity, "1T9");

  // Third capacity character "T": the code is four long.
  ASSERT_TRUE(GetMPNFromModel(&sMPN, "GUFDAF211TAPC", strCapacity));
  EXPECT_STREQ(strCapacity, "11TA");

  // A part number cut short: the missing characters stay zero.
  ASSERT_TRUE(GetMPNFromModel(&sMPN, "QVFDAF29", strCapacity));
  EXPECT_STREQ(strCapacity, "9");
  EXPECT_EQ(sMPN.strProductCode[0], '\0');

  EXPECT_FALSE(GetMPNFromModel(&sMPN, "Quvera SSD", strCapacity));
}

TEST(PartNumber, FromIdentifyData) {
  QUVERA_MPN sMPN;
  char strCapacity[MPN_CAPACITY_TEXT_SIZE] = {};
  Identify idd;
  int nCapacity = -7;

  // A part number in words 147-153: decoded, capacity still to be read.
  idd.SetPartNumber("QVFDAF23T8KPC");
  EXPECT_FALSE(GetMPNFromIDD(idd.Words(), &sMPN, strCapacity, "X", 0, S6N30PRO, &nCapacity));
  EXPECT_STREQ(strCapacity, "3T8");
  EXPECT_EQ(nCapacity, -7);

  Identify blank;
  struct {
    const char* strModelNumber;
    DRIVE_MODEL eModel;
    int nExpected;
  } cases[] = {
      {"WK480RK590SSD1", RK590, 480},
      {"WK1000JV620SSD4", JV624, 1000},
      {"WK480RK590SSD1", H820, -7},        // "WK" of a model without a capacity rule
      {"Bellwin_WK256JV310", JV310, 256},
      {"Bellwin_WK256JV310", H820, 512},   // from the byte count
      {"Quvera H820", H820, 512},
  };
  for (const auto& c : cases) {
    nCapacity = -7;
    EXPECT_TRUE(GetMPNFromIDD(blank.Words(), &sMPN, strCapacity, c.strModelNumber, 512110190592ull,
                              c.eModel, &nCapacity));
    EXPECT_EQ(nCapacity, c.nExpected) << c.strModelNumber;
  }
}

TEST(DriveCapacity, ByInterface) {
  int nCapacity = -7;
  // A part number in the model number serves every interface.
  auto pNvme = NewDrive(NVME, P4G10ECO, "QVFDAF21T6KPC-1");
  EXPECT_EQ(GetDriveCapacityUsingMPN(pNvme.get(), &nCapacity), QPX_STATUS_SUCCESS);
  EXPECT_EQ(nCapacity, 1600);

  // NVMe without a part number: whole decimal gigabytes of the byte count.
  auto pPlain = NewDrive(NVME, Y3, "Bellwin Y3 1TB");
  pPlain->ullTotalCapacity = 1000204886016ull;
  EXPECT_EQ(GetDriveCapacityUsingMPN(pPlain.get(), &nCapacity), QPX_STATUS_SUCCESS);
  EXPECT_EQ(nCapacity, 1000);

  // SATA with the part number in its identify data.
  auto pSata = NewDrive(SATA, S6N30PRO, "Quvera SSD");
  Identify idd;
  idd.SetPartNumber("QVFDAF2480KPC");
  idd.CopyTo(pSata.get());
  EXPECT_EQ(GetDriveCapacityUsingMPN(pSata.get(), &nCapacity), QPX_STATUS_SUCCESS);
  EXPECT_EQ(nCapacity, 480);

  // SATA brand drive: from its model number.
  auto pBrand = NewDrive(SATA, RK590, "WK2000RK590SSD1");
  EXPECT_EQ(GetDriveCapacityUsingMPN(pBrand.get(), &nCapacity), QPX_STATUS_SUCCESS);
  EXPECT_EQ(nCapacity, 2000);

  // An unknown capacity code gives 0, not what the caller held.
  auto pUnknown = NewDrive(SATA, S6N30PRO, "QVFDAF29T9KPC");
  nCapacity = -7;
  EXPECT_EQ(GetDriveCapacityUsingMPN(pUnknown.get(), &nCapacity), QPX_STATUS_SUCCESS);
  EXPECT_EQ(nCapacity, 0);

  EXPECT_EQ(GetDriveCapacityUsingMPN(nullptr, &nCapacity), QPX_STATUS_INVALID_PARAMETER);
}

TEST(SectorSize, ByInterface) {
  auto pSas = NewDrive(SAS);
  pSas->SASDriveInfo.uiBlockSize = 4096;
  EXPECT_EQ(GetLogicalSectorSize(pSas.get()), 4096u);
  auto pNvme = NewDrive(NVME);
  pNvme->NVMEDriveInfo.aNamespaces[0].usLBADataSize = 512;
  pNvme->NVMEDriveInfo.aNamespaces[1].usLBADataSize = 4096;
  EXPECT_EQ(GetLogicalSectorSize(pNvme.get()), 512u);
  auto pSata = NewDrive(SATA);
  pSata->SataDriveInfo.uiLogicalSectorSize = 4096;
  EXPECT_EQ(GetLogicalSectorSize(pSata.get()), 4096u);
  auto pNone = NewDrive(static_cast<DRIVE_TYPE>(0));
  EXPECT_EQ(GetLogicalSectorSize(pNone.get()), 512u);
}

}  // namespace
