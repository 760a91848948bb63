// Device self-tests: ATA SMART self-tests and the selective self-test of
// SATA drives, background self-tests of SAS drives, and the progress of each
// kind, NVMe device self-tests included.
#pragma once

#include <cstdint>

#include "base/status.h"
#include "record/ata_layouts.h"
#include "record/drive_api_types.h"
#include "record/drive_info.h"
#include "record/self_test_layouts.h"

// Bytes 362-376 of SMART READ DATA.
QPX_STATUS GetSMARTReadDataStructure(PDRIVE_INFO pDrive, PSMARTDATA psmartData);
// 0 when the test type (0-5) is supported by the drive's off-line
// capability, else 34.
QPX_STATUS ValidateSMARTSelfTestSupport(PDRIVE_INFO pDrive, int nSelfTestType, const SMARTDATA* psmartData);
// Polling time in minutes of the test type; an extended time of FFh is read
// from the 16-bit field at 375-376. 34 for a type outside 0-5.
QPX_STATUS GetSMARTTestPollingTime(PDRIVE_INFO pDrive, int nSelfTestType, const SMARTDATA* psmartData,
                                   unsigned int* pMinute);
// The largest of the three polling times, capped at 10 minutes.
QPX_STATUS GetMaxSMARTTestPollingTime(PDRIVE_INFO pDrive, const SMARTDATA* psmartData, unsigned int* pMinute);

// Starts an ATA SMART self-test (0-2 off-line, 3-5 captive: the command
// returns when the test ends).
QPX_STATUS RunSMARTSelfTest(PDRIVE_INFO pDrive, int nSelfTestType);
// Builds the selective self-test log from the spans; 6 for a null argument
// or an LBA beyond the drive's last.
QPX_STATUS FillSMARTLog9(PDRIVE_INFO pDrive, const SATA_SELECTIVE_SELF_TEST_CONFIG* pConfig,
                         PSATA_SMART_LOG_PAGE_9 pSmartLog9);
// Writes the log, starts the selective self-test and waits for its end.
QPX_STATUS RunSMARTSelectiveSelfTest(PDRIVE_INFO pDrive, PSATA_SMART_LOG_PAGE_9 pSmartLog9);
// Polls SMART READ DATA every uiPollSeconds (at least 1) until the test
// ends: 0 done, 36 failed, 5 in progress with nothing remaining, 77 when the
// test has not ended after 4 times the longer of uiTestSeconds (the drive's
// polling time of the test) and the interval, and 10 minutes.
QPX_STATUS VerifySelfTestExecutionStatus(PDRIVE_INFO pDrive, uint32_t uiPollSeconds, uint32_t uiTestSeconds);
// One progress reading each.
QPX_STATUS GetSATASelftestStatus(PDRIVE_INFO pDrive, PSELF_TEST_PROGRESS pSelftestProgress);
QPX_STATUS GetNVMESelftestStatus(PDRIVE_INFO pDrive, PSELF_TEST_PROGRESS pSelftestProgress);
QPX_STATUS RunSASSelfTest(PDRIVE_INFO pDrive, int nSelfTestType);
QPX_STATUS GetSASSelftestStatus(PDRIVE_INFO pDrive, PSELF_TEST_PROGRESS pSelftestProgress);

// Decoding of one SMART execution status byte (363) into a progress
// reading: 0 done, 36 failed, 5 in progress with nothing remaining.
QPX_STATUS DecodeSelfTestExecutionStatus(uint8_t ucSelfTestStatus, PSELF_TEST_PROGRESS pSelftestProgress);
