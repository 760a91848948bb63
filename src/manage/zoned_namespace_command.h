// The zoned-namespace operations of the namespace command (-N -Z): report
// zones, one zone management action, and the changed zone list.
#pragma once

#include "base/status.h"
#include "cli/run_options.h"
#include "record/drive_info.h"

// Runs the operation the record names (-R, -M or -C) on gpQuveraDrive.
QPX_STATUS DisplayZonedNamespaceOption(PCOMMONVARIABLES pRecord);

QPX_STATUS ReportZones(PDRIVE_INFO pDrive, PCOMMONVARIABLES pRecord);
QPX_STATUS ZoneMgmtSend(PDRIVE_INFO pDrive, PCOMMONVARIABLES pRecord);
QPX_STATUS GetChangedZoneList(PDRIVE_INFO pDrive, PCOMMONVARIABLES pRecord);

// "SEQWRITE_REQ" for type 2, else "UNKNOWN".
const char* ZONE_TYPE_TO_STRING(unsigned char type);
// The zone state names of the zoned command set, else "UNKNOWN STATE".
const char* ZONE_STATE_TO_STRING(unsigned int State);

// The report buffer for ullDescriptors descriptors: 64 bytes each after a
// 64-byte header. False when it would exceed qpxconfig::kMaxZoneReportBytes.
bool ZoneReportBufferSize(unsigned long long ullDescriptors, unsigned long long* pullBytes);

// Identifiers the 4096-byte changed zone list holds (from byte 8).
constexpr int kChangedZoneListCapacity = 511;
