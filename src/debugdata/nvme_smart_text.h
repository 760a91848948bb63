// Text renderings of an NVMe SMART / health log dump (smart_data.bin) for a
// debug-data package.
#pragma once

#include "base/status.h"
#include "record/drive_model.h"

// Appends the "Attribute,Data (dec),Data (hex),Units" table of
// <strDataDirPath>/smart_data.bin to <strDataDirPath>/<strOutFile>. 0, or 6
// when the dump cannot be read or the output cannot be opened.
QPX_STATUS ParseNVMESmartBinToTxt(const char* strDataDirPath, DRIVE_MODEL eModel, const char* strOutFile);

// Appends "name = value" lines of <strDataDirPath>/smart_data.bin to
// <strDataDirPath>/LRIO/<strOutFile>, creating LRIO. 0, 6 (dump unreadable,
// output not opened) or 8 (LRIO not created).
QPX_STATUS ParseNVMESmartBinToTxtSabv(const char* strDataDirPath, DRIVE_MODEL eModel, const char* strOutFile);
