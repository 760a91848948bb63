/*
 * Copies the attribute table out of one SMART READ DATA sector into the drive record, then sorts
 * it in place for a SATA drive.
 */
#include "drive/sata_smart_attributes.h"

#include <cstring>

#include "base/log.h"
#include "cmdset/ata_commands.h"
#include "record/ata_layouts.h"
#include "cmdset/ata_smart_trip.h"

QPX_STATUS GetSATA_SMART_ATTRIBUTEs(PDRIVE_INFO pDrive) {
    if (pDrive == nullptr) {
        return QPX_STATUS_INVALID_PARAMETER;
    }
    // The command fills this local sector, so a failed read never reaches the record.
    unsigned char aucSmartData[512];
    QPX_STATUS eStatus = static_cast<QPX_STATUS>(AtaSMARTReadData(pDrive, aucSmartData));
    if (eStatus != QPX_STATUS_SUCCESS) {
        LogMessage(__func__, LOGLEVEL_ERROR, "SMART Read Attribtues failed, drive %s, Error - %d",
                   pDrive->strDriveId, static_cast<int>(eStatus));
        return eStatus;
    }
    PSATA_SMART_ATTRIBUTE pAttributes = pDrive->SataDriveInfo.aSmartAttributes;
    static_assert(sizeof(pDrive->SataDriveInfo.aSmartAttributes) ==
                      SATA_SMART_ENTRY_COUNT * sizeof(SATA_SMART_ATTRIBUTE),
                  "the record holds every entry of the sector");
    // A raw copy: SATA_SMART_ATTRIBUTE must match the sector's byte layout, of which the assertion
    // proves only the total size.
    memcpy(pAttributes, aucSmartData + SATA_SMART_ENTRY_OFFSET, sizeof(pDrive->SataDriveInfo.aSmartAttributes));
    if (pDrive->eDriveType == SATA) {
        SortClientDriveSATA_SMART_ATTRIBUTEs(pAttributes);
    }
    return QPX_STATUS_SUCCESS;
}
