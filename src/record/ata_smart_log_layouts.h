// The ATA SMART error and self-test log records (little-endian, 512-byte
// pages): summary and comprehensive error logs 01h/02h, the extended
// comprehensive error log 03h and the self-test logs 06h and 07h.
#pragma once

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)

// Describes 512-byte SMART log pages byte for byte, so that a page read from a drive can be viewed
// through a struct. Command and error records nest into log entries, and entries or self-test
// descriptors fill the page between a short header and a closing checksum byte. The structs come
// in two families, a short one and an extended one with wider LBA fields, and their entry sizes
// differ, so they cannot be interchanged. The packing and the asserts at the end hold the offsets
// in place.
typedef struct _CMDDATASTRUCTURE {
  uint8_t ucTransport, ucFeature, ucCount, ucLBALo, ucLBAMid, ucLBAHi, ucDevice, ucCommand;
  uint32_t uiTimeStamp;
} CMDDATASTRUCTURE;

typedef struct _ERRORDATASTRUCTURE {
  uint8_t ucReserved, ucError, ucCount, ucLBALo, ucLBAMid, ucLBAHi, ucDevice, ucStatus;
  uint8_t ExtendedError[19];
  uint8_t ucState;
  uint16_t usLifeTimeStamp;
} ERRORDATASTRUCTURE;

// Five 12-byte commands and a 30-byte error record make 90 bytes; without the packing, the 4-byte
// timestamp would pad this to 92 and shift each later entry.
typedef struct _SMARTLOGENTRY {
  CMDDATASTRUCTURE CmdData[5];
  ERRORDATASTRUCTURE ErrorData;
} SMARTLOGENTRY;

typedef struct _SMARTERRORLOG {
  uint8_t ucVersion;
  // Counts from 1 in ACS, with 0 for an empty log, so subtract one before indexing ErrorLogEntry.
  uint8_t ucIndex;
  SMARTLOGENTRY ErrorLogEntry[5];
  uint16_t usDeviceErrorCount;
  uint8_t Reserved[57];
  uint8_t ucCheckSum;
} SMARTERRORLOG, *PSMARTERRORLOG;

// Command bytes 5-10 and error bytes 4-9 hold the LBA in the order
// 7:0, 31:24, 15:8, 39:32, 23:16, 47:40 (the low and high halves of the
// three register pairs).
typedef struct _CMDDATASTRUCTUREEXT {
  uint8_t ucDevCtl, ucFeatureLo, ucFeatureHi, ucCountLo, ucCountHi;
  // LBA 123456789ABCh is stored here as BC, 56, 9A, 34, 78, 12, so the six bytes cannot be copied
  // straight into an integer.
  uint8_t ucLBA0, ucLBA24, ucLBAM8, ucLBA32, ucLBA16, ucLBA40;
  uint8_t ucDevice, ucCommand, ucReserved;
  uint32_t uiTimeStamp;
} CMDDATASTRUCTUREEXT;

typedef struct _ERRORDATASTRUCTUREEXT {
  uint8_t ucTransportSpecific, ucError, ucCountLo, ucCountHi;
  uint8_t ucLBA0, ucLBA24, ucLBAM8, ucLBA32, ucLBA16, ucLBA40;
  uint8_t ucDevice, ucStatus;
  uint8_t ucExtendedError[19];
  uint8_t ucState;
  uint16_t usLifeTimeStamp;
} ERRORDATASTRUCTUREEXT;

typedef struct _SMARTLOGENTRYEXT {
  CMDDATASTRUCTUREEXT CmdData[5];
  ERRORDATASTRUCTUREEXT ErrorData;
} SMARTLOGENTRYEXT;

typedef struct _SMARTERRORLOGEXT {
  uint8_t ucVersion;
  uint8_t ucReserved;
  // Also counts from 1, but across the pages of the log: with four entries a page, index 6 is page
  // (6-1)/4 = 1, entry (6-1)%4 = 1.
  uint16_t usIndex;
  SMARTLOGENTRYEXT ErrorLogEntryExt[4];
  uint16_t usDeviceErrorCount;
  uint8_t Reserved[9];
  uint8_t ucCheckSum;
} SMARTERRORLOGEXT, *PSMARTERRORLOGEXT;

typedef struct _SLFTSTDESCRIPTOR {
  uint8_t ucLBA, ucStatus;
  uint16_t usTimeStamp;
  uint8_t ucCheckPoint;
  uint8_t ucFailingLBA[4];
  uint8_t VendorSpecific[15];
} SLFTSTDESCRIPTOR;

typedef struct _SMARTSELFTESTLOG {
  uint16_t usRevision;
  // 21 descriptors of 24 bytes take 504 bytes after the revision word, which puts the vendor word
  // at 506 and ucIndex at 508.
  SLFTSTDESCRIPTOR DescriptorEntry[21];
  uint16_t usVendorSpecific;
  uint8_t ucIndex;
  uint16_t usReserved;
  uint8_t ucCheckSum;
} SMARTSELFTESTLOG, *PSMARTSELFTESTLOG;

typedef struct _SLFTSTDESCRIPTOREXT {
  uint8_t ucLBA, ucStatus;
  uint16_t usTimeStamp;
  uint8_t ucCheckPoint;
  // Six bytes here against four in SLFTSTDESCRIPTOR, which makes this descriptor 26 bytes instead
  // of 24.
  uint8_t ucFailingLBA[6];
  uint8_t VendorSpecific[15];
} SLFTSTDESCRIPTOREXT;

typedef struct _SMARTSELFTESTLOGEXT {
  uint8_t ucRevision;
  uint8_t ucReserved;
  uint16_t usDescriptorIndex;
  SLFTSTDESCRIPTOREXT DescriptorEntry[19];
  uint16_t usVendorSpecific;
  uint8_t ucReserved1[11];
  uint8_t ucCheckSum;
} SMARTSELFTESTLOGEXT, *PSMARTSELFTESTLOGEXT;

#pragma pack(pop)

static_assert(sizeof(SMARTLOGENTRY) == 90, "error log entry of 90 bytes");
static_assert(offsetof(SMARTERRORLOG, usDeviceErrorCount) == 452, "error count at 452");
static_assert(sizeof(SMARTERRORLOG) == 512, "one page");
static_assert(sizeof(SMARTLOGENTRYEXT) == 124, "extended entry of 124 bytes");
static_assert(offsetof(SMARTERRORLOGEXT, usDeviceErrorCount) == 500, "extended error count at 500");
static_assert(sizeof(SMARTERRORLOGEXT) == 512, "one page");
static_assert(offsetof(SMARTSELFTESTLOG, ucIndex) == 508, "self-test index at 508");
static_assert(sizeof(SMARTSELFTESTLOG) == 512, "one page");
static_assert(sizeof(SLFTSTDESCRIPTOREXT) == 26, "extended descriptor of 26 bytes");
// The 4-byte header plus 19 descriptors of 26 bytes gives 498.
static_assert(offsetof(SMARTSELFTESTLOGEXT, usVendorSpecific) == 498, "vendor word at 498");
static_assert(sizeof(SMARTSELFTESTLOGEXT) == 512, "one page");
