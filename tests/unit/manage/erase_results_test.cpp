// The end of an NVMe sanitize as its status log reports it, the poll's
// bound from the drive's estimates, and the result texts of the erase and
// format operations.
#include <gtest/gtest.h>

#include <cstring>

#include "config/qpx_config.h"
#include "manage/erase_messages.h"
#include "manage/nvme_sanitize_wait.h"

namespace {

// A sanitize status log from its first 20 bytes as the drive sends them.
NVME_SANITIZE_LOG LogFromBytes(uint16_t sstat, uint32_t etfo, uint32_t etbe, uint32_t etce) {
  unsigned char bytes[20] = {};
  bytes[2] = sstat & 0xFF, bytes[3] = sstat >> 8;  // SSTAT, bytes 2-3
  for (int i = 0; i < 4; ++i) {
    bytes[8 + i] = (etfo >> (8 * i)) & 0xFF;   // ETFO, bytes 8-11
    bytes[12 + i] = (etbe >> (8 * i)) & 0xFF;  // ETBE, bytes 12-15
    bytes[16 + i] = (etce >> (8 * i)) & 0xFF;  // ETCE, bytes 16-19
  }
  NVME_SANITIZE_LOG log;
  memcpy(&log, bytes, sizeof log);
  return log;
}

TEST(SanitizeLog, ResultOfEachState) {
  const struct {
    uint16_t sstat;
    QPX_STATUS eExpected;
  } rows[] = {
      {0x0000, QPX_STATUS_COMMAND_FAILED},         // never sanitized
      {0x0001, QPX_STATUS_SUCCESS},                // completed
      {0x0002, QPX_STATUS_SANITIZE_IN_PROGRESS},   // in progress
      {0x0003, QPX_STATUS_COMMAND_FAILED},         // failed
      {0x0004, QPX_STATUS_SUCCESS},                // completed without deallocation
      {0x0005, QPX_STATUS_COMMAND_FAILED},         // reserved
      {0x0007, QPX_STATUS_COMMAND_FAILED},
      {0xFF02, QPX_STATUS_SANITIZE_IN_PROGRESS},   // pass count and GDE bits above 2-0 ignored
      {0x0101, QPX_STATUS_SUCCESS},
      {0x0006, QPX_STATUS_COMMAND_FAILED},         // bit 1 set is not "in progress" alone
  };
  for (const auto& row : rows) {
    EXPECT_EQ(SanitizeLogResult(LogFromBytes(row.sstat, 0, 0, 0)), row.eExpected) << std::hex << row.sstat;
  }
}

TEST(SanitizeLog, BoundFromTheOperationsEstimate) {
  const unsigned int kSata = qpxconfig::kSanitizePollLimitS;
  const struct {
    FORMATOPTIONS eOption;
    uint32_t etfo, etbe, etce;
    unsigned int uiExpected;
  } rows[] = {
      {SSD_SANITIZE_BLOCKERASE, 1, 60, 2, 2 * 60 + 600},
      {SSD_CRYPTO_SCRAMBLE, 1, 60, 5, 2 * 5 + 600},
      {SSD_OVERWRITE, 3600, 60, 5, 2 * 3600 + 600},
      {SSD_SANITIZE_BLOCKERASE, 60, 0, 60, kSata},           // no estimate for this operation
      {SSD_CRYPTO_SCRAMBLE, 60, 60, 0xFFFFFFFFu, kSata},      // "no estimate" marker
      {SSD_OVERWRITE, 0xFFFFFFFEu, 0, 0, 0xFFFFFFFFu},       // twice the estimate is clamped
  };
  for (const auto& row : rows) {
    EXPECT_EQ(SanitizePollBoundSeconds(LogFromBytes(0, row.etfo, row.etbe, row.etce), row.eOption), row.uiExpected)
        << row.eOption << " " << row.etbe;
  }
}

TEST(EraseResultText, FailureAndSuccessTexts) {
  DRIVE_INFO sata = {}, nvme = {};
  sata.eDriveType = SATA;
  nvme.eDriveType = NVME;
  DRIVE_INFO sataEventLog = sata, sataErrorLog = sata;
  sataEventLog.eModel = static_cast<DRIVE_MODEL>(1030);
  sataErrorLog.eModel = static_cast<DRIVE_MODEL>(1016);
  const struct {
    int nOption;
    int nIsSuccess;
    const DRIVE_INFO* pDrive;
    const char* strExpected;  // null: the block only
  } rows[] = {
      {0, 0, &sata, "Secure Erase operation failed"},
      {0, 1, &sata, nullptr},
      {13, 0, &nvme, "Secure Erase operation failed"},  // outside 1-12
      {-1, 1, &nvme, nullptr},
      {1, 1, &nvme, "Low Level Format operation completed successfully. Please power cycle \nthe system for setting to take full effect.\n"},
      {1, 1, &sata, "Low Level Format operation completed successfully.\n"},
      {2, 0, &nvme, "Sanitize Block Erase failed"},
      {2, 1, &nvme, "Sanitize Block Erase Succeeded\n"},
      {4, 0, &sataEventLog, "Clear event Log operation failed"},
      {4, 0, &sataErrorLog, "Clear Error Log operation failed"},
      {4, 0, &nvme, "Clear event Log operation failed"},
      {4, 1, &sataEventLog, "Clear Event Log operation completed successfully.\n"},
      {4, 1, &nvme, "Clear Error Log operation completed successfully.\n"},
      {5, 1, &nvme, "PSID Revert completed successfully"},
      {6, 0, &sata, "Crypto Scramble operation failed.\n"},
      {8, 1, &sata, "Format Unit operation completed successfully.\n"},
      {10, 1, &nvme, nullptr},
      {10, 0, &nvme, "Sanitize Overwrite operation failed.\n"},
      {12, 0, &nvme, "Dataset Management Operation failed"},
  };
  for (const auto& row : rows) {
    const char* strText = EraseResultText(static_cast<FORMATOPTIONS>(row.nOption), row.nIsSuccess, row.pDrive);
    if (row.strExpected == nullptr) {
      EXPECT_EQ(strText, nullptr) << row.nOption << "/" << row.nIsSuccess;
    } else {
      ASSERT_NE(strText, nullptr) << row.nOption << "/" << row.nIsSuccess;
      EXPECT_STREQ(strText, row.strExpected) << row.nOption << "/" << row.nIsSuccess;
    }
  }
}

}  // namespace
