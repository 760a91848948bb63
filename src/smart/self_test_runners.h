// The self-test runners of the SMART command on gpQuveraDrive, and the status
// block of a self-test that the user declined.
#pragma once

#include <cstdint>

#include "base/status.h"
#include "record/drive_api_types.h"
#include "record/drive_info.h"

// SATA SMART self-test of the type (off-line or captive).
QPX_STATUS RunSMARTSelfTestCLI(SMART_SELF_TEST eSmartSelfTestType);
// SAS self-test of type 0 or 1, with the keyboard abort.
QPX_STATUS RunSASSelfTestCLI(SMART_SELF_TEST eSmartSelfTestType);
// SATA selective self-test over five spans (start and end of each).
QPX_STATUS RunSelectiveSelfTest(uint64_t ullStartingLBATestSpan1, uint64_t ullEndngLBATestSpan1,
                                uint64_t ullStartingLBATestSpan2, uint64_t ullEndngLBATestSpan2,
                                uint64_t ullStartingLBATestSpan3, uint64_t ullEndngLBATestSpan3,
                                uint64_t ullStartingLBATestSpan4, uint64_t ullEndngLBATestSpan4,
                                uint64_t ullStartingLBATestSpan5, uint64_t ullEndngLBATestSpan5);

// Prints the status block of a self-test for gpQuveraDrive with the failure
// text of the type (nIsSuccess 0) or its success text (1); returns Status.
QPX_STATUS DisplaySmartSelfTestStatusMessage(QPX_STATUS Status, SMART_SELF_TEST eSmartSelfTestType, int nIsSuccess,
                                             PDRIVE_INFO pDrive);
