// The NAND UID table of a configuration-data reply, and the models refused.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "base/printer.h"
#include "manage/nand_uid_information.h"

namespace {

void PutU32(std::vector<unsigned char>& b, size_t at, uint32_t v) { memcpy(&b[at], &v, sizeof(v)); }

TEST(NandUidInformation, TableStopsAtTheDeclaredCountAndTheReplyEnd) {
  // Three records declared; the reply holds two whole ones and half a third.
  std::vector<unsigned char> reply(168 + 2 * 28 + 14, 0);
  PutU32(reply, 164, 3);
  memcpy(&reply[168], "UID0123456789ABC", 16);
  PutU32(reply, 168 + 16, 1);
  PutU32(reply, 168 + 20, 2);
  PutU32(reply, 168 + 24, 3);
  memcpy(&reply[196], "UIDFEDCBA9876543", 16);
  PutU32(reply, 196 + 16, 7);
  EXPECT_EQ(FormatNandUidTable(reply.data(), static_cast<int>(reply.size())),
            "CH\tCE\tLUN\tNAND_UID\n1\t2\t3\tUID0123456789ABC\n7\t0\t0\tUIDFEDCBA9876543\n");
  PutU32(reply, 164, 1);
  EXPECT_EQ(FormatNandUidTable(reply.data(), static_cast<int>(reply.size())),
            "CH\tCE\tLUN\tNAND_UID\n1\t2\t3\tUID0123456789ABC\n");
  EXPECT_EQ(FormatNandUidTable(reply.data(), 100), "CH\tCE\tLUN\tNAND_UID\n");  // no DriveConfig01 record
}

TEST(NandUidInformation, OtherModelsAreRefusedWithoutACommand) {
  std::unique_ptr<DRIVE_INFO> pDrive(new DRIVE_INFO());
  pDrive->eDriveType = NVME;
  pDrive->eModel = P8M60PRO;
  gbIsSuppressSet = true;
  EXPECT_EQ(GetNANDUidInformation(pDrive.get(), nullptr), QPX_STATUS_COMMAND_NOT_SUPPORTED);
}

}  // namespace
