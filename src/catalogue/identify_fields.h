// The identify-field tables: for each kind of identify data (ATA IDENTIFY
// DEVICE, SCSI standard INQUIRY, NVMe Identify Controller and Namespace, the
// data words of NVMe features) one constant array that describes the data
// field by field. The printers walk a table row by row; nothing changes the
// tables. The rows are generated from identify_tables.txt.
#pragma once

#include <cstdint>

// One row: a field, a bit field of one, a text field or a repeat marker.
typedef struct _idAttr {
  int32_t wstart;  // start: a 16-bit word index (ATA kinds 0-2), else a byte offset
  int32_t wsize;   // length in the same unit; 0 only on the repeat markers
  bool isBit;      // a bit field inside the field that starts at wstart
  bool isStr;      // the field holds ASCII text
  int32_t bstart;  // bit rows: the lowest bit (bit n is bit n % 8 of byte n / 8);
                   // value rows: a byte offset added when a value is read
  int32_t bsize;   // bit rows: the number of bits
  int32_t wvalue;  // how a value is read: 0 the kind's default, 2, 4, 8 a
                   // little-endian integer of that many bytes, 16 sixteen bytes
                   // in hexadecimal; on "RepeatStart" the repeat count
  const char* desc;  // the label (for NVMe the field's short name); may hold line breaks
} idAttr;

typedef enum _IDD_TYPE {
  PVN_ONE_CLIENT_IDD = 0,
  CLIENT_ACS3_IDD = 1,
  CLIENT_ACS4_IDD = 2,
  SAS_INQ_DATA = 3,
  NVME_IDD = 4,
  NVME_NAMESPACE_IDD = 5,
  NVME_ARBITRATION_FEATURE = 6,
  NVME_POWER_MGNT_FEATURE = 7,
  NVME_LBA_RANGE_FEATURE = 8,
  NVME_LBA_RANGE_TYPE_FEATURE = 9,
  NVME_TEMP_THRESHOLD_FEATURE = 10,
  NVME_ERROR_RECOVERY_FEATURE = 11,
  NVME_VOLATILE_WRITE_CACHE_FEATURE = 12,
  NVME_NUM_QUEUES_FEATURE = 13,
  NVME_INTERRUPT_COALESCING_FEATURE = 14,
  NVME_INTERRUPT_VECTOR_CONFIG_FEATURE = 15,
  NVME_WRITE_ATOMICITY_FEATURE = 16,
  NVME_ASYNC_EVENT_CONFIG_FEATURE = 17,
  NVME_SOFTWARE_PROGRESS_MARKER_FEATURE = 18,
  NVME3_IDD = 19,
  NVME3_NAMESPACE_IDD = 20,
  NVME3_POWER_MGNT_FEATURE = 21,
  NVME3_TEMP_THRESHOLD_FEATURE = 22,
  NVME3_ERROR_RECOVERY_FEATURE = 23,
  NVME3_ASYNC_EVENT_CONFIG_FEATURE = 24,
  MAX_IDD_TYPE = 25,
} IDD_TYPE;

// Labels of the repeat markers.
constexpr char IDD_REPEAT_START[] = "RepeatStart";
constexpr char IDD_REPEAT_END[] = "RepeatEnd";
// The label of reserved areas and bits.
constexpr char IDD_RESERVED[] = "Reserved";

// One table and its row count, indexed by IDD_TYPE.
typedef struct _IDD_TABLE {
  IDD_TYPE eKind;
  const idAttr* pRows;
  int nRows;
} IDD_TABLE;

extern const IDD_TABLE gaIddTables[MAX_IDD_TYPE];

// Store the address and row count of the tables of kinds 0 to 3
// (InitAttribute) or 4 to 24 (NVMEInitAttribute) into tables[kind] and
// counts[kind]; both arrays hold MAX_IDD_TYPE entries. Other slots are left
// alone.
void InitAttribute(const idAttr** tables, int* counts);
void NVMEInitAttribute(const idAttr** tables, int* counts);
