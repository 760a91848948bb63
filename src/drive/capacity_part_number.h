// Capacity of a drive: the maker's part number (from the model number, the
// identify data or the INQUIRY data) decoded into its fields, its capacity
// code turned into gigabytes, the marketed capacity of a byte count by the
// IDEMA rule, and the logical sector size of a drive of any interface.
#pragma once

#include <cstddef>

#include "base/status.h"
#include "record/drive_info.h"

// The decoded part number: characters 0 to 12 of a part number that begins
// with "QVFD" or "GUFD", without terminator.
#pragma pack(push, 1)
typedef struct _QUVERA_MPN {
  char strMPNType[2];       // 0: the two letters that open the part number
  char strFD[2];            // 2
  char cInterface;          // 4
  char strFormFactor[2];    // 5: form-factor code
  char strCapacity[3];      // 7: capacity code (with cNandType when it is 4 long)
  char cNandType;           // 10
  char strProductCode[2];   // 11: product code
} QUVERA_MPN, *PQUVERA_MPN;
#pragma pack(pop)

static_assert(sizeof(QUVERA_MPN) == 13, "a decoded part number is 13 characters");
static_assert(offsetof(QUVERA_MPN, strFormFactor) == 5, "form factor at 5");
static_assert(offsetof(QUVERA_MPN, strCapacity) == 7, "capacity code at 7");
static_assert(offsetof(QUVERA_MPN, strProductCode) == 11, "product code at 11");

// A capacity code (3 characters, 4 when its third is "T") and terminator.
#define MPN_CAPACITY_TEXT_SIZE 5

// Bytes per logical block: the SAS block size, the NVMe first namespace's
// block size, the SATA logical sector size; 512 for any other drive.
unsigned int GetLogicalSectorSize(PDRIVE_INFO pDrive);

// The marketed capacity in gigabytes of a byte count by the IDEMA rule:
// below 80,000,000,000 bytes the decimal gigabytes; for 512- and 4096-byte
// sectors the IDEMA formula; 0 for any other sector size.
double GetCapacityFromIDEMA(unsigned long long ullDriveTotalCapacity, unsigned int uiSectorSize);

// Finds the part number ("QVFD", else "GUFD") in a model number: *sMPN gets
// its 13 characters (zero-filled where the text ends early) and strCapacity
// (MPN_CAPACITY_TEXT_SIZE bytes) its capacity code. False when there is none.
bool GetMPNFromModel(QUVERA_MPN* sMPN, const char* strModelNumber, char* strCapacity);

// The part number from the identify words 147-153. When they hold one, *sMPN
// and strCapacity are filled and the result is false: the capacity is to be
// decoded from strCapacity. Otherwise *nCapacity (gigabytes) comes from the
// brand's model number by model, or from ullTotalCapacity, and the result is
// true (one brand case leaves *nCapacity unchanged).
bool GetMPNFromIDD(const unsigned short* pIDDData, QUVERA_MPN* sMPN, char* strCapacity,
                   const char* strModelNumber, unsigned long long ullTotalCapacity,
                   DRIVE_MODEL eModel, int* nCapacity);

// Gigabytes of a capacity code: a code with "T" by the code list (no match
// leaves *nCapacity unchanged), any other as a decimal number.
void CapacityFromString(int* nCapacity, const char* strCapacity);

// The 512-byte sector count of a nominal capacity in gigabytes by the IDEMA
// rule (gigabytes x 1,953,504 + 21,168); the highest LBA is one less.
unsigned long long IdemaSectorCount(int nGigabytes);

// The nominal capacity in gigabytes from the drive's part number, or failing
// that from the model number or the byte count; 0 when none is known.
// Returns 0, 6 for a null argument, or the status of a failed INQUIRY.
QPX_STATUS GetDriveCapacityUsingMPN(PDRIVE_INFO pDrive, int* nCapacity);
