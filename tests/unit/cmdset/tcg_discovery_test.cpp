// The TCG state a Level 0 Discovery answer gives a drive record, from
// answers written byte by byte after TCG Core 3.3.6 (header: length of the
// parameter data at 0, features from byte 48; descriptor: code 0-1, version
// 2, length 3, data from 4; Locking byte 4: bit 1 enabled, bit 2 locked;
// SSC descriptors: base ComID at 4-5).
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "cmdset/tcg_command.h"
#include "cmdset/tcg_discovery.h"

namespace {

struct Feature {
  uint16_t usCode;
  std::vector<unsigned char> data;  // the bytes after the 4-byte descriptor header
};

std::vector<unsigned char> Answer(const std::vector<Feature>& features, size_t nSize = 512) {
  std::vector<unsigned char> d(48, 0);
  for (const Feature& f : features) {
    d.push_back(f.usCode >> 8);
    d.push_back(f.usCode & 0xFF);
    d.push_back(0x10);  // version 1
    d.push_back(static_cast<unsigned char>(f.data.size()));
    d.insert(d.end(), f.data.begin(), f.data.end());
  }
  const uint32_t n = static_cast<uint32_t>(d.size() - 4);
  d[0] = n >> 24;
  d[1] = n >> 16;
  d[2] = n >> 8;
  d[3] = n;
  d.resize(nSize < d.size() ? d.size() : nSize, 0);
  return d;
}

Feature Locking(unsigned char ucFlags) {
  std::vector<unsigned char> data(12, 0);
  data[0] = ucFlags;
  return {0x0002, data};
}

Feature Ssc(uint16_t usCode, uint16_t usBaseComId = 0x07FE) {
  std::vector<unsigned char> data(16, 0);
  data[0] = usBaseComId >> 8;
  data[1] = usBaseComId & 0xFF;
  return {usCode, data};
}

std::unique_ptr<DRIVE_INFO> Drive(DRIVE_TYPE eType) {
  std::unique_ptr<DRIVE_INFO> p(new DRIVE_INFO());
  memset(p.get(), 0, sizeof(DRIVE_INFO));
  p->eDriveType = eType;
  p->eTCGStatus = TCG_STATUS_DISABLED;  // as the fills leave it for a TCG drive
  return p;
}

TEST(TcgDiscovery, StatusAndClassFromTheDescriptors) {
  const struct {
    DRIVE_TYPE eType;
    uint16_t usSsc;
    unsigned char ucLocking;  // byte 4 of the Locking feature
    TCG_STATUS eStatus;
    TCG_SSC_TYPE eSsc;
  } cases[] = {
      {NVME, 0x0203, 0x01 | 0x02, TCG_STATUS_ACTIVATED, TCG_SSC_OPAL},
      {NVME, 0x0203, 0x01 | 0x02 | 0x04, TCG_STATUS_LOCKED, TCG_SSC_OPAL},
      {NVME, 0x0303, 0x01, TCG_STATUS_DISABLED, TCG_SSC_PYRITE},
      {NVME, 0x0302, 0x01 | 0x02, TCG_STATUS_ACTIVATED, TCG_SSC_PYRITE_1_0},
      {SATA, 0x0203, 0x01 | 0x02 | 0x04 | 0x08, TCG_STATUS_LOCKED, TCG_SSC_OPAL},
      {SATA, 0x0203, 0x01 | 0x08 | 0x10 | 0x20, TCG_STATUS_DISABLED, TCG_SSC_OPAL},  // MBR bits alone
      {SAS, 0x0100, 0x01 | 0x02 | 0x04, TCG_STATUS_LOCKED, TCG_SSC_ENTERPRISE},
      {SAS, 0x0100, 0x01 | 0x02, TCG_STATUS_DISABLED, TCG_SSC_ENTERPRISE},  // enabled but not locked
      {SAS, 0x0100, 0x01, TCG_STATUS_DISABLED, TCG_SSC_ENTERPRISE},
  };
  for (const auto& c : cases) {
    auto pDrive = Drive(c.eType);
    const std::vector<unsigned char> d = Answer({{0x0001, std::vector<unsigned char>(12, 0)}, Locking(c.ucLocking),
                                                 Ssc(c.usSsc)});
    ASSERT_EQ(ApplyDiscovery0(pDrive.get(), d.data(), static_cast<int>(d.size())), QPX_STATUS_SUCCESS);
    EXPECT_EQ(+pDrive->eTCGStatus, c.eStatus) << c.eType << " " << c.usSsc << " " << +c.ucLocking;
    EXPECT_EQ(+pDrive->eTCGSSC, c.eSsc) << c.eType << " " << c.usSsc;
  }
}

TEST(TcgDiscovery, MegaRaidSataMemberWithoutSecurityFeatureSetIsLocked) {
  auto pDrive = Drive(SATA);
  pDrive->sAvagoRaidInfo.bIsMegaRAID = true;
  unsigned char* id = reinterpret_cast<unsigned char*>(pDrive->SataDriveInfo.usIdentifyData);
  id[2 * 48] = 0x01;  // word 48 bit 0: trusted computing; word 82 bit 1 clear
  const std::vector<unsigned char> d = Answer({Locking(0x01), Ssc(0x0203)});
  ASSERT_EQ(ApplyDiscovery0(pDrive.get(), d.data(), static_cast<int>(d.size())), QPX_STATUS_SUCCESS);
  EXPECT_EQ(+pDrive->eTCGStatus, TCG_STATUS_LOCKED);
  id[2 * 82] = 0x02;  // word 82 bit 1: security feature set
  pDrive->eTCGStatus = TCG_STATUS_DISABLED;
  ASSERT_EQ(ApplyDiscovery0(pDrive.get(), d.data(), static_cast<int>(d.size())), QPX_STATUS_SUCCESS);
  EXPECT_EQ(+pDrive->eTCGStatus, TCG_STATUS_DISABLED);
}

TEST(TcgDiscovery, DescriptorsAreReadWithinTheAnswer) {
  // Locking at 48, a vendor descriptor at 64, and at 500 an Opal descriptor
  // whose length (48) runs 40 bytes past the 512 of the answer.
  std::vector<unsigned char> d = Answer({Locking(0x03), {0xC000, std::vector<unsigned char>(500 - 48 - 16 - 4, 0)},
                                         {0x0203, std::vector<unsigned char>(4, 0)}});
  ASSERT_EQ(d.size(), 512u);
  d[503] = 48;
  d[0] = d[1] = 0;
  d[2] = 0x01;
  d[3] = 0xFC;  // parameter data: 508 bytes, the whole answer
  auto pDrive = Drive(NVME);
  EXPECT_EQ(ApplyDiscovery0(pDrive.get(), d.data(), static_cast<int>(d.size())), QPX_STATUS_PSID_REVERT_FAIL_TCG_ERROR);
  EXPECT_EQ(+pDrive->eTCGStatus, TCG_STATUS_ACTIVATED);  // the Locking feature before it was read
  EXPECT_EQ(+pDrive->eTCGSSC, TCG_SSC_NONE);

  // A header length beyond the answer is cut to the bytes read.
  std::vector<unsigned char> e = Answer({Locking(0x01), Ssc(0x0303)});
  e[0] = 0x7F;
  pDrive = Drive(NVME);
  EXPECT_EQ(ApplyDiscovery0(pDrive.get(), e.data(), static_cast<int>(e.size())), QPX_STATUS_SUCCESS);
  EXPECT_EQ(+pDrive->eTCGSSC, TCG_SSC_PYRITE);

  // Past byte 511 in a 1,024-byte answer (JV620, JV621, JV624) is inside it.
  std::vector<unsigned char> f = Answer({Locking(0x01), {0xC000, std::vector<unsigned char>(200, 0)},
                                         {0xC001, std::vector<unsigned char>(250, 0)}, Ssc(0x0203)},
                                        1024);
  pDrive = Drive(SATA);
  EXPECT_EQ(ApplyDiscovery0(pDrive.get(), f.data(), 1024), QPX_STATUS_SUCCESS);
  EXPECT_EQ(+pDrive->eTCGSSC, TCG_SSC_OPAL);
}

}  // namespace
