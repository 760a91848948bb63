/*
 * Turns a row of a constant command table and the arguments of one call into an ATA taskfile,
 * sends it and maps the outcome to a status. An operation names its row by enum value and fills a
 * SATA_VU_CALL; SendSataVUCommand then checks refusal, buffer and count in that order, builds the
 * two register sets, and passes them to SendATACommand. What differs between commands and models
 * sits in the table, so the sending code tests rules and not drive models. No state is kept
 * between calls: the table is constant, and the answer registers stay in the caller's sets when
 * they are given.
 */
#include "vu/sata_vu_catalogue.h"

#include <cstring>

#include "base/log.h"
#include "base/status.h"
#include "cmdset/ata_commands.h"
#include "cmdset/ata_sanitize.h"
#include "config/qpx_config.h"
#include "vu/sata_vu_model_sets.h"

namespace {

// The opcode alone does not tell the direction of a transfer. Some consumer rows use FAh to write
// (manufacture data, 30h) or to act without data (low-level format, 63h), so the direction column
// decides and has to be filled in for each row.
constexpr uint8_t RD = 0xFA;  // reads
constexpr uint8_t WR = SATA_VU_WRITE_OPCODE;
constexpr uint8_t AC = SATA_VU_ACTION_OPCODE;
constexpr uint8_t SN = ATA_SANITIZE_DEVICE;
// A value of the device register column. The vault SQS rows have 0xA0 written out in the
// sub-command column, which is a different register.
constexpr uint8_t A0 = 0xA0;
constexpr ATA_DATA_TRANSFER IN = ATA_DATA_IN;
constexpr ATA_DATA_TRANSFER OUT = ATA_DATA_OUT;
constexpr ATA_DATA_TRANSFER NO = ATA_NO_DATA;
constexpr SATA_VU_COUNT_RULE FIX = VU_COUNT_FIXED;
// For rows where the size of the buffer decides how much is asked. The sender limits such buffers
// to 255 sectors.
constexpr SATA_VU_COUNT_RULE BUF = VU_COUNT_BUFFER_SECTORS;
// Takes the count from the call. In rows without a data phase it is just a register argument, as
// in the image type check rows, and no buffer is measured against it.
constexpr SATA_VU_COUNT_RULE ARG = VU_COUNT_CALLER;
// Not the same as P_0: here the transport gets a null pointer for the previous set, while P_0
// hands it a set of zeros. Swapping the two changes the form of the command that is sent.
constexpr SATA_VU_PREVIOUS P_NO = VU_PREVIOUS_NONE;
constexpr SATA_VU_PREVIOUS P_0 = VU_PREVIOUS_CLEARED;
constexpr SATA_VU_PREVIOUS P_GD = VU_PREVIOUS_GUARD;
// Lets the call supply two bytes of the previous set. A row with this rule sent through
// SendSataVUWithSets gets zeros there, since that helper fills in no LBA bytes.
constexpr SATA_VU_PREVIOUS P_ARG = VU_PREVIOUS_CALL;
constexpr SATA_VU_BUFFER_RULE B_NO = VU_BUFFER_NONE;
constexpr SATA_VU_BUFFER_RULE B_ANY = VU_BUFFER_ANY;
// Differs from B_ANY only in the clearing before a read, so a read that brings nothing leaves
// zeros and not the caller's old bytes.
constexpr SATA_VU_BUFFER_RULE B_CLR = VU_BUFFER_ANY_CLEARED;
constexpr SATA_VU_BUFFER_RULE B_EQ = VU_BUFFER_EXACT;
constexpr SATA_VU_BUFFER_RULE B_2 = VU_BUFFER_ONE_OF_TWO;
constexpr SATA_VU_BUFFER_RULE B_512N = VU_BUFFER_SECTOR_MULTIPLE;
// Has the same size test as B_EQ, but a read also clears the buffer first. The operations can
// therefore pass an uninitialised local array.
constexpr SATA_VU_BUFFER_RULE B_INT = VU_BUFFER_INTERNAL;
constexpr SATA_VU_REFUSAL R_NO = VU_REFUSE_NONE;
constexpr SATA_VU_REFUSAL R_HD = VU_REFUSE_HARD_DRIVE;
constexpr SATA_VU_RESULT_RULE ATA = VU_RESULT_ATA_ERROR_REFINED;
constexpr SATA_VU_RESULT_RULE ANY = VU_RESULT_ANY_FAILURE_REFINED;
constexpr SATA_VU_RESULT_RULE RAW = VU_RESULT_UNREFINED;
// Falsy on purpose: the sender takes the row's time-out when it is non-zero and the call's
// otherwise. A row marked so needs an operation that sets nTimeout, or 0 goes to the transport.
constexpr int CALLER = 0;  // the caller's time-out

}  // namespace

// op, operation, opcode, sub-command, count rule, count, device, previous set,
// direction, buffer rule, bytes, second size, time-out, refusal, result rule.
const SATA_VU_COMMAND kSataVuCommands[VU_OP_COUNT] = {
    {VU_OP_GET_POWER_LIMIT_STATUS, "VUGetPowerLimitStatus", RD, 0x65, FIX, 1, A0, P_GD, IN, B_INT, 512, 0, 20, R_NO, ATA},
    {VU_OP_GET_DEVICE_TEMPERATURE, "VUGetDeviceTemperature", RD, 0x6C, FIX, 0, A0, P_NO, IN, B_INT, 512, 0, 20, R_NO, ATA},
    {VU_OP_GET_SINGLE_PARAMETER, "VUGetSingleParameter", RD, 0x94, FIX, 1, 0, P_NO, IN, B_INT, 512, 0, 20, R_NO, ATA},
    {VU_OP_GET_VAULT_SQS_STATUS, "VUGetVaultSQSStatus", RD, 0xA0, FIX, 1, 0, P_NO, IN, B_ANY, 0, 0, CALLER, R_NO, ATA},
    {VU_OP_GET_SYSTEM_PARAMETERS, "VUGetSystemParameters", RD, 0x92, FIX, 1, A0, P_GD, IN, B_CLR, 0, 0, CALLER, R_NO, ATA},
    {VU_OP_GET_USER_PARAMETERS, "VUGetUserParameters", RD, 0x91, FIX, 1, A0, P_GD, IN, B_CLR, 0, 0, CALLER, R_NO, ATA},
    {VU_OP_CONFIG_READ, "VUConfigRead", RD, 0x93, FIX, 1, A0, P_GD, IN, B_CLR, 0, 0, CALLER, R_NO, ATA},
    {VU_OP_GET_DEVICE_CE_NUMBER, "VUGetDeviceCENumber", RD, 0x01, FIX, 1, A0, P_NO, IN, B_ANY, 0, 0, 20, R_NO, ATA},
    {VU_OP_GET_BAD_BLOCK_COUNT, "VUGetBadBlockCount", RD, 0x31, FIX, 1, A0, P_GD, IN, B_CLR, 0, 0, CALLER, R_NO, ATA},
    {VU_OP_SCAN_ALL_BAD_BLOCKS, "VUScanAllBadBlocks", RD, 0x32, ARG, 0, A0, P_GD, IN, B_CLR, 0, 0, CALLER, R_NO, ATA},
    {VU_OP_GET_SMART_COUNTERS, "VUGetSMARTCounters", RD, 0x60, FIX, 1, 0, P_0, IN, B_CLR, 0, 0, CALLER, R_NO, ANY},
    {VU_OP_GET_MANUFACTURE_DATA, "VUGetManufactureData", RD, 0x3F, FIX, 1, 0, P_NO, IN, B_ANY, 0, 0, CALLER, R_HD, ANY},
    {VU_OP_GET_MANUFACTURE_DATA_CONSUMER, "VUGetManufactureData", RD, 0x23, FIX, 1, A0, P_NO, IN, B_ANY, 0, 0, CALLER, R_HD, ANY},
    {VU_OP_READ_PROGRAM_COUNTERS, "VUReadProgramCounters", RD, 0x90, FIX, 1, A0, P_NO, IN, B_EQ, 512, 0, 20, R_HD, ATA},
    {VU_OP_SCAN_VIRTUAL_OTP, "VUScanVirtualOTP", RD, 0x28, FIX, 1, A0, P_NO, IN, B_EQ, 512, 0, 20, R_HD, ATA},
    {VU_OP_SCAN_FW_RESERVED, "VUScanFWReserved", RD, 0x29, FIX, 1, A0, P_NO, IN, B_EQ, 512, 0, 20, R_HD, ATA},
    {VU_OP_SCAN_FUSE_ID, "VUScanFuseId", RD, 0x20, BUF, 0, A0, P_NO, IN, B_2, 1024, 2048, 20, R_HD, ATA},
    {VU_OP_GET_HW_INFO, "VUGetHwInfo", RD, 0x14, FIX, 0, A0, P_NO, IN, B_EQ, 1024, 0, 20, R_NO, ATA},
    {VU_OP_SCAN_OTP_BAD_BLOCKS, "VUScanOTPBadBlocks", RD, 0x21, FIX, 0, A0, P_NO, IN, B_EQ, 131072, 0, 20, R_HD, ATA},
    {VU_OP_SCAN_GROWN_BAD_BLOCKS, "VUScanGrownBadBlocks", RD, 0x24, FIX, 0, A0, P_NO, IN, B_EQ, 131072, 0, 20, R_HD, ATA},
    {VU_OP_SCAN_BURN_IN_BAD_BLOCKS, "VUScanBurnInBadBlocks", RD, 0x27, FIX, 0, A0, P_NO, IN, B_EQ, 131072, 0, 20, R_HD, ATA},
    {VU_OP_SCAN_ALL_BAD_BLOCKS_RESERVED, "VUScanAllBadBlocksReserved", RD, 0x32, FIX, 0, A0, P_NO, IN, B_EQ, 131072, 0, 20, R_HD, ATA},
    {VU_OP_GET_FIRMWARE_VERSION_GROUP_E, "VUGetFirmwareVersion", RD, 0x12, FIX, 3, A0, P_NO, IN, B_ANY, 0, 0, 20, R_HD, ATA},
    {VU_OP_GET_FIRMWARE_VERSION_CONSUMER, "VUGetFirmwareVersion", RD, 0x21, FIX, 2, A0, P_NO, IN, B_2, 1024, 2048, 20, R_HD, ATA},
    {VU_OP_GET_FIRMWARE_VERSION_OTHER, "VUGetFirmwareVersion", RD, 0x12, FIX, 4, A0, P_NO, IN, B_ANY, 0, 0, 20, R_HD, ATA},
    {VU_OP_GET_ONFI_PARAMETER_DATA, "VUGetONFIParameterData", RD, 0x13, FIX, 2, A0, P_NO, IN, B_EQ, 1024, 0, 20, R_HD, ATA},
    {VU_OP_GET_TRUE_ERASE_COUNT, "VUGetTrueEraseCountClientDrive", RD, 0xEC, BUF, 0, 0, P_NO, IN, B_512N, 0, 0, 20, R_HD, ATA},
    {VU_OP_GET_TRUE_ERASE_COUNT_JV62X, "VUGetTrueEraseCountClientDrive", RD, 0x29, BUF, 0, A0, P_NO, IN, B_512N, 0, 0, 20, R_HD, ATA},
    {VU_OP_GET_TRUE_READ_COUNT, "VUGetTrueReadCountClientDrive", RD, 0xEB, BUF, 0, 0, P_NO, IN, B_512N, 0, 0, 20, R_NO, RAW},
    {VU_OP_GET_PROTECTED_STATUS, "VUGetProtectedStatus", RD, 0xE2, FIX, 1, 0, P_NO, IN, B_INT, 512, 0, 20, R_HD, ATA},
    {VU_OP_GET_PROTECTED_STATUS_CONSUMER, "VUGetProtectedStatus", RD, 0x20, FIX, 1, 0, P_NO, IN, B_INT, 512, 0, 20, R_HD, ATA},
    {VU_OP_GET_PROTECTED_STATUS_RK593, "VUGetProtectedStatus", RD, 0x20, FIX, 1, A0, P_NO, IN, B_INT, 512, 0, 20, R_HD, ATA},
    {VU_OP_GET_CE_PER_CHANNEL, "VUGetCEPerChannel", RD, 0x7E, FIX, 1, 0, P_NO, IN, B_INT, 512, 0, 5, R_NO, ATA},
    {VU_OP_READ_NOR_SECTOR, "VUReadNORSector", RD, 0xD2, ARG, 0, 0, P_NO, IN, B_ANY, 0, 0, 30, R_NO, ATA},
    {VU_OP_GET_ERROR_RECOVERY_STATISTICS, "VUGetErrorRecoveryStatistics", RD, 0x94, FIX, 4, A0, P_NO, IN, B_EQ, 2048, 0, 20, R_HD, ATA},
    {VU_OP_GET_ERROR_RECOVERY_STATISTICS_JV624, "VUGetErrorRecoveryStatistics", RD, 0x94, FIX, 10, A0, P_NO, IN, B_EQ, 8192, 0, 20, R_HD, ATA},
    {VU_OP_GET_BACKGROUND_BEC_HISTOGRAM, "VUGetBackGroundBECHistogram", RD, 0xBB, FIX, 2, A0, P_NO, IN, B_EQ, 1024, 0, 20, R_HD, ATA},
    // The count asks 33h sectors of a 32-sector buffer; the transfer is the
    // buffer's length.
    {VU_OP_GET_BACKGROUND_BEC_HISTOGRAM_JV624, "VUGetBackGroundBECHistogram", RD, 0xBB, FIX, 0x33, A0, P_NO, IN, B_EQ, 16384, 0, 20, R_HD, ATA},
    {VU_OP_GET_BACKGROUND_SCAN_PARAMETER, "VUGetBackGroundScanParameter", RD, 0xB9, FIX, 1, A0, P_NO, IN, B_EQ, 1024, 0, 20, R_HD, ATA},
    {VU_OP_GET_BFEA_PARAMETER, "VUGetBFEAParameter", RD, 0xC4, FIX, 0x80, A0, P_NO, IN, B_EQ, 81920, 0, 20, R_HD, ATA},
    {VU_OP_GET_UNIFIED_LOG, "VUGetUnifiedLog", RD, 0xBC, FIX, 0xA0, A0, P_NO, IN, B_EQ, 81920, 0, 20, R_HD, ATA},
    {VU_OP_GET_UNIFIED_LOG_PORVELL, "VUGetUnifiedLogPorvell", RD, 0xBC, FIX, 0x50, 0, P_NO, IN, B_EQ, 40960, 0, 20, R_HD, ATA},
    // Four sectors asked into 1,024 bytes, as the maker's tools send it.
    {VU_OP_GET_VKL_INFO_DATA, "VUGetVKLInfoData", RD, 0xC0, FIX, 4, A0, P_NO, IN, B_EQ, 1024, 0, 20, R_HD, ATA},
    {VU_OP_GET_VRLC_DATA, "VUGetVRLCData", RD, 0xC0, FIX, 4, A0, P_NO, IN, B_EQ, 2048, 0, 20, R_HD, ATA},

    {VU_OP_WRITE_SINGLE_PARAMETER, "VUWriteSingleParameter", WR, 0x94, FIX, 1, 0, P_NO, OUT, B_INT, 512, 0, 20, R_NO, ANY},
    {VU_OP_WRITE_SYSTEM_PARAMETERS, "VUWriteSystemParameters", WR, 0xBF, FIX, 1, 0, P_NO, OUT, B_ANY, 0, 0, CALLER, R_NO, ATA},
    {VU_OP_WRITE_USER_PARAMETERS, "VUWriteUserParameters", WR, 0xAC, FIX, 1, 0, P_NO, OUT, B_ANY, 0, 0, CALLER, R_NO, ATA},
    {VU_OP_CONFIG_WRITE, "VUConfigWrite", WR, 0x93, FIX, 1, A0, P_GD, OUT, B_ANY, 0, 0, CALLER, R_NO, ATA},
    {VU_OP_LOW_LEVEL_FORMAT_BIBB, "VULowLevelFormatWithBIBBInput", WR, 0x27, BUF, 0, A0, P_GD, OUT, B_ANY, 0, 0, CALLER, R_HD, ATA},
    {VU_OP_WRITE_MANUFACTURE_DATA, "VUWriteManufactureData", WR, 0xAF, FIX, 8, 0, P_NO, OUT, B_ANY, 0, 0, CALLER, R_HD, ANY},
    {VU_OP_WRITE_MANUFACTURE_DATA_CONSUMER, "VUWriteManufactureData", RD, 0x30, FIX, 1, 0, P_NO, OUT, B_ANY, 0, 0, CALLER, R_HD, ANY},
    {VU_OP_WRITE_NOR_SECTOR, "VUWriteNORSector", WR, 0xD2, ARG, 0, 0, P_NO, OUT, B_ANY, 0, 0, 30, R_NO, ATA},

    {VU_OP_SAVE_PARAMETER_DATA, "VUSaveParameterData", AC, 0x94, FIX, 1, 0, P_NO, NO, B_NO, 0, 0, 20, R_NO, ANY},
    {VU_OP_SET_TEMPERATURE_THROTTLE, "VUSetTemperatureThrottle", AC, 0x47, FIX, 0, 0, P_ARG, NO, B_NO, 0, 0, CALLER, R_NO, ATA},
    {VU_OP_RESTART_FIRMWARE, "VURestartFirmware", AC, 0xE8, FIX, 0, A0, P_GD, NO, B_NO, 0, 0, CALLER, R_NO, ATA},
    {VU_OP_ENABLE_DISABLE_VAULT_SQS, "VUEnableDisableVaultSQS", AC, 0xA0, FIX, 0, 0, P_NO, NO, B_NO, 0, 0, CALLER, R_NO, ATA},
    {VU_OP_SANITIZE_FREEZE_LOCK, "VUSanitizeFreezeLock", AC, 0x20, FIX, 0, 0, P_ARG, NO, B_NO, 0, 0, CALLER, R_NO, ATA},
    {VU_OP_LOW_LEVEL_FORMAT, "VULowLevelFormat", AC, 0x27, FIX, 0, A0, P_GD, NO, B_NO, 0, 0, CALLER, R_HD, ATA},
    {VU_OP_LOW_LEVEL_FORMAT_CONSUMER, "VULowLevelFormat", RD, 0x63, FIX, 0xEA, A0, P_NO, NO, B_NO, 0, 0, CALLER, R_HD, ATA},
    {VU_OP_HIGH_LEVEL_FORMAT, "VUHighLevelFormat", AC, 0x72, FIX, 0, A0, P_GD, NO, B_NO, 0, 0, CALLER, R_NO, ATA},
    {VU_OP_SANITIZE_ABORT, "VUSanitizeAbort", AC, 0xEF, FIX, 0, 0, P_ARG, NO, B_NO, 0, 0, CALLER, R_NO, ATA},
    {VU_OP_ERASE_ALL_FTL_BLOCKS, "VUEraseAllFTLBlocks", AC, 0x62, FIX, 0, A0, P_GD, NO, B_NO, 0, 0, CALLER, R_NO, ATA},
    {VU_OP_ERASE_ALL_LOG_DATA, "VUEraseAllLogData", AC, 0x8F, FIX, 0, A0, P_NO, NO, B_NO, 0, 0, CALLER, R_HD, ATA},
    {VU_OP_CLEAR_EVENT_AND_ERROR_LOGS, "VUClearEventandErrorLogs", RD, 0x65, FIX, 0, A0, P_NO, NO, B_NO, 0, 0, CALLER, R_HD, ATA},
    {VU_OP_CLEAR_SMART_LOGS, "VUClearSMARTLogs", RD, 0x32, FIX, 0, 0, P_0, NO, B_NO, 0, 0, CALLER, R_HD, ATA},
    {VU_OP_ERASE_SMART_DATA, "VUEraseSmartData", AC, 0x63, FIX, 0, A0, P_GD, NO, B_NO, 0, 0, CALLER, R_HD, ANY},
    {VU_OP_SOC_RESET, "VUSOCReset", AC, 0x00, FIX, 0, A0, P_NO, NO, B_NO, 0, 0, 20, R_NO, RAW},
    {VU_OP_ENABLE_DISABLE_IMAGE_TYPE_CHECK, "VUEnableDisableImageTypeCheck", AC, 0x98, ARG, 0, 0, P_NO, NO, B_NO, 0, 0, 5, R_HD, RAW},
    {VU_OP_ENABLE_DISABLE_IMAGE_TYPE_CHECK_RK593, "VUEnableDisableImageTypeCheck", RD, 0x68, ARG, 0, A0, P_NO, NO, B_NO, 0, 0, 5, R_HD, RAW},
    {VU_OP_CLEAR_ERROR_LOG, "VUClearErrorLog", AC, 0x40, FIX, 0, A0, P_NO, NO, B_NO, 0, 0, CALLER, R_HD, ATA},
    {VU_OP_ERASE_NOR_SECTOR, "VUEraseNORSector", AC, 0xE2, FIX, 0, 0, P_NO, NO, B_NO, 0, 0, CALLER, R_NO, RAW},
    {VU_OP_SHIP_DRIVE_PREPARATION, "VUShipDrivePreparation", AC, 0x29, FIX, 0, 0, P_NO, NO, B_NO, 0, 0, 720, R_NO, RAW},
    {VU_OP_SET_WRITE_PROTECT, "VUSetWriteProtect", AC, 0x01, FIX, 0, 0, P_NO, NO, B_NO, 0, 0, 20, R_HD, ATA},
    {VU_OP_CLEAR_WRITE_PROTECT, "VUClearWriteProtect", AC, 0x02, FIX, 0, 0, P_NO, NO, B_NO, 0, 0, 20, R_HD, ATA},
    {VU_OP_SET_WRITE_PROTECT_CONSUMER, "VUSetWriteProtect", RD, 0x60, FIX, 0, 0, P_NO, NO, B_NO, 0, 0, 20, R_HD, ATA},
    {VU_OP_CLEAR_WRITE_PROTECT_CONSUMER, "VUClearWriteProtect", RD, 0x61, FIX, 0, 0, P_NO, NO, B_NO, 0, 0, 20, R_HD, ATA},
    {VU_OP_SET_WRITE_PROTECT_RK593, "VUSetWriteProtect", RD, 0x60, FIX, 0, A0, P_NO, NO, B_NO, 0, 0, 20, R_HD, ATA},
    {VU_OP_CLEAR_WRITE_PROTECT_RK593, "VUClearWriteProtect", RD, 0x61, FIX, 0, A0, P_NO, NO, B_NO, 0, 0, 20, R_HD, ATA},

    // SANITIZE DEVICE (ACS): BLOCK ERASE EXT 0012h, SANITIZE STATUS EXT 0000h.
    {VU_OP_SANITIZE_BLOCK_ERASE, "VUSanitizeBlockErase", SN, 0x0012, FIX, 0, 0, P_ARG, NO, B_NO, 0, 0, 720, R_HD, ATA},
    {VU_OP_SANITIZE_STATUS, "VUGetSanitizeStatus", SN, ATA_SANITIZE_STATUS_EXT, FIX, 0, 0, P_0, NO, B_NO, 0, 0, 20, R_HD, ATA},
};

namespace {

// Checks pointer and size against the row before a register is written. A failure here means that
// nothing is sent and the caller's register sets are left as they were.
bool BufferAccepted(const SATA_VU_COMMAND& row, const SATA_VU_CALL& call) {
  const int n = call.nBufferSize;
  switch (row.eBuffer) {
    // Pointer and size are ignored, because a row without data is sent with null for both.
    case VU_BUFFER_NONE:
      return true;
    // A positive size is enough, even one that is no multiple of 512. The size is not compared
    // with a fixed sector count of the row.
    case VU_BUFFER_ANY:
    case VU_BUFFER_ANY_CLEARED:
      return call.pBuffer && n > 0;
    case VU_BUFFER_EXACT:
    // The operation's own buffer is held to the row's size too, so changing the bytes column
    // without changing the array in the operation makes every call fail with 6.
    case VU_BUFFER_INTERNAL:
      return call.pBuffer && n == row.nBufferBytes;
    // For example the fuse ID row takes 1,024 or 2,048 bytes and refuses 1,536, although that is a
    // whole number of sectors.
    case VU_BUFFER_ONE_OF_TWO:
      return call.pBuffer && (n == row.nBufferBytes || n == row.nBufferBytes2);
    // The test for n > 0 is needed beside the remainder: 0 and -512 both leave remainder 0. 1,536
    // passes and 1,000 does not.
    case VU_BUFFER_SECTOR_MULTIPLE:
      return call.pBuffer && n > 0 && n % ATA_SECTOR_SIZE == 0;
  }
  // Reached by a rule value that has no case above. A newly added rule is thus refused until it is
  // handled here.
  return false;
}

// Gives the value for the count register. It does no checking itself; the sender tests the buffer
// before the call and a caller's count after it.
uint8_t SectorCount(const SATA_VU_COMMAND& row, const SATA_VU_CALL& call) {
  switch (row.eCount) {
    case VU_COUNT_BUFFER_SECTORS:
      // 2,048 bytes give 4. The cast would turn 131,072 bytes, 256 sectors, into 0, which is why
      // the sender turns away more than 255 sectors beforehand.
      return static_cast<uint8_t>(call.nBufferSize / ATA_SECTOR_SIZE);
    case VU_COUNT_CALLER:
      return call.ucCount;
    // The fixed rule lands here. Scans of 131,072 bytes have 0 in their row, which ATA reads as
    // 256 sectors in a 28-bit command: 256 x 512 = 131,072.
    default:
      return row.ucCount;
  }
}

}  // namespace

// The single way from a row to the transport. All parameter checks come before the register sets
// are touched, so a call turned away here leaves the caller's sets uncleared; once they pass, both
// sets are overwritten whatever the drive answers.
int SendSataVUCommand(PDRIVE_INFO pDrive, SATA_VU_OP eOp, SATA_VU_CALL& call) {
  // The enum value becomes an array index below, so a negative value or VU_OP_COUNT itself has to
  // stop here.
  if (!pDrive || eOp < 0 || eOp >= VU_OP_COUNT) return QPX_STATUS_INVALID_PARAMETER;
  // The row is found by position, and its eOp field is not compared with the argument. A row
  // inserted in the table at another place than in the enum would shift the rows after it and send
  // a different command, possibly an erase in place of a read.
  const SATA_VU_COMMAND& row = kSataVuCommands[eOp];
  // Comes before the buffer test, so a refused drive gives 18 even when the buffer is wrong as
  // well.
  if (row.eRefusal == VU_REFUSE_HARD_DRIVE && RefuseHardDrive(pDrive, row.strOperation)) {
    return QPX_STATUS_COMMAND_NOT_SUPPORTED;
  }
  if (!BufferAccepted(row, call)) return QPX_STATUS_INVALID_PARAMETER;
  // A count taken from the buffer size must fit the 8-bit count register.
  if (row.eCount == VU_COUNT_BUFFER_SECTORS && call.nBufferSize / ATA_SECTOR_SIZE > 0xFF) {
    // 130,560 bytes (255 sectors) pass and 131,072 do not. Without this the count would wrap to 0
    // for the larger buffer.
    return QPX_STATUS_INVALID_PARAMETER;
  }
  const uint8_t ucCount = SectorCount(row, call);
  // A count of the caller's never asks more than the buffer holds.
  if (row.eCount == VU_COUNT_CALLER && row.eBuffer != VU_BUFFER_NONE &&
      static_cast<long>(ucCount) * ATA_SECTOR_SIZE > call.nBufferSize) {
    // A count of 4 needs 2,048 bytes, so with a buffer of 1,024 it is turned away. Rows without a
    // buffer are exempt, because their count describes no transfer.
    return QPX_STATUS_INVALID_PARAMETER;
  }
  // Local sets stand in for those the caller leaves out, so the rest of the function has valid
  // pointers and can read the error register afterwards.
  ATA_TASKFILE current = {};
  ATA_TASKFILE previous = {};
  PATA_TASKFILE pCurrent = call.pCurrentTaskFile ? call.pCurrentTaskFile : &current;
  PATA_TASKFILE pPrevious = call.pPreviousTaskFile ? call.pPreviousTaskFile : &previous;
  // Values a caller puts in its sets beforehand are lost here. Arguments have to travel in the
  // call structure, and a reused set cannot leak registers of an earlier command into this one.
  memset(pCurrent, 0, sizeof(*pCurrent));
  memset(pPrevious, 0, sizeof(*pPrevious));
  // Only the low byte fits this register; the high byte goes to the previous set below.
  // Sub-command 0012h gives 12h here and 00h there.
  pCurrent->input.ucFeatures = static_cast<uint8_t>(row.usSubCommand);
  pCurrent->input.ucSectorCount = ucCount;
  pCurrent->input.ucSectorNumber = call.ucLbaLow;
  pCurrent->input.ucCylinderLow = call.ucLbaMid;
  pCurrent->input.ucCylinderHigh = call.ucLbaHigh;
  pCurrent->input.ucDevice_Head = row.ucDevice;
  pCurrent->input.ucCommand = row.ucOpcode;
  // Written for each row, but it reaches the drive only if the row sends a previous set. A
  // sub-command above FFh therefore cannot be used with VU_PREVIOUS_NONE.
  pPrevious->input.ucFeatures = static_cast<uint8_t>(row.usSubCommand >> 8);
  // The cleared rule needs no branch: its set already holds zeros, apart from the high byte of the
  // sub-command.
  if (row.ePrevious == VU_PREVIOUS_GUARD) {
    pPrevious->input.ucCylinderLow = qpxconfig::kSataVuGuardPair[0];
    pPrevious->input.ucCylinderHigh = qpxconfig::kSataVuGuardPair[1];
  } else if (row.ePrevious == VU_PREVIOUS_CALL) {
    // LBA 47:40 has no field in the call and stays 0.
    pPrevious->input.ucSectorNumber = call.ucPreviousLbaLow;
    pPrevious->input.ucCylinderLow = call.ucPreviousLbaMid;
  }
  const bool bClear = row.eBuffer == VU_BUFFER_ANY_CLEARED || row.eBuffer == VU_BUFFER_INTERNAL;
  // Limited to reads because an internal buffer can also be a write's payload, as in
  // VUWriteSingleParameter, and clearing it would send zeros. The buffer rule has already ensured
  // a pointer and a positive size.
  if (bClear && row.eDirection == ATA_DATA_IN) memset(call.pBuffer, 0, static_cast<size_t>(call.nBufferSize));
  // A time-out in the row wins over the caller's, which is then ignored without notice.
  const int nTimeout = row.nTimeoutS ? row.nTimeoutS : call.nTimeout;
  // Chosen only now, because the caller's previous set is cleared and filled even when the row
  // does not send it.
  PATA_TASKFILE pSentPrevious = row.ePrevious == VU_PREVIOUS_NONE ? nullptr : pPrevious;
  int nStatus;
  if (row.eDirection == ATA_NO_DATA) {
    nStatus = SendATACommand(pDrive, call.pDriveHandle, ATA_NO_DATA, pCurrent, pSentPrevious, nullptr, nullptr,
                             nTimeout);
  } else {
    // The transport gets the address of a copy, so a length it writes back does not change the
    // call or reach the operation.
    int nLength = call.nBufferSize;
    nStatus = SendATACommand(pDrive, call.pDriveHandle, row.eDirection, pCurrent, pSentPrevious, call.pBuffer,
                             &nLength, nTimeout);
  }
  // Refining reads the registers the drive left in the current set, so it has to follow the send.
  switch (row.eResult) {
    case VU_RESULT_UNREFINED:
      return nStatus;
    case VU_RESULT_ANY_FAILURE_REFINED:
      // Replaces the transport's own status for every kind of failure, so callers of such rows
      // cannot tell a transport failure by its original code.
      return nStatus == QPX_STATUS_SUCCESS ? nStatus : CheckATAReturnStatus(pCurrent->output.ucError);
    default:
      return RefineATAStatus(nStatus, *pCurrent);
  }
}

// Leaves the count, the LBA bytes and the drive handle zero. Rows that take a sector count or an
// address from the call need SendSataVUCommand with a filled structure.
int SendSataVUWithSets(PDRIVE_INFO pDrive, SATA_VU_OP eOp, unsigned char* pBuffer, int nBufferSize,
                       PATA_TASKFILE pCurrentTaskFile, PATA_TASKFILE pPreviousTaskFile, int nTimeout) {
  SATA_VU_CALL call = {};
  call.pBuffer = pBuffer;
  call.nBufferSize = nBufferSize;
  call.pCurrentTaskFile = pCurrentTaskFile;
  call.pPreviousTaskFile = pPreviousTaskFile;
  call.nTimeout = nTimeout;
  return SendSataVUCommand(pDrive, eOp, call);
}
