/*
 * Turns numeric status codes into text and prints the status block that closes a command's output.
 * Two tables serve two kinds of caller: QPXGetErrorString reads only the array indexed by code and
 * answers null outside it, while the printed block first searches a second table keyed by code and
 * falls back to QPXGetErrorString. PrintErrorMessageCommon builds the block from up to three
 * pieces and hands each to DisplayResultCommon with the caller's own suppress flag and file, not
 * the global ones. The tables are constant and no state is kept between calls, so the functions
 * may be called in any order.
 */
#include "base/status.h"

#include <string>

#include "base/printer.h"

namespace {

// Texts of the enumerated codes, indexed by code.
const char* const kStatusTexts[] = {
    /*  0 */ "Success",
    /*  1 */ "Insufficient memory",
    /*  2 */ "Unable to find the specified drive",
    /*  3 */ "Detected Checksum error",
    /*  4 */ "Insufficient Buffer",
    /*  5 */ "Device Error",
    /*  6 */ "Invalid Parameter",
    /*  7 */ "I/O Error",
    /*  8 */ "Insufficient System Resources",
    /*  9 */ "No supported drives found in the system",
    /* 10 */ "Command issued to the drive failed",
    /* 11 */ "Device encountered uncorrectable ATA error",
    /* 12 */ "Command aborted by the drive",
    /* 13 */ "ATA Error Identifier not found",
    /* 14 */ "Interface CRC Error",
    /* 15 */ "Invalid firmware image file",
    /* 16 */ "Memory Allocation failed",
    /* 17 */ "Not a valid / supported drive",
    /* 18 */ "This feature is currently not supported",
    /* 19 */ "Failure due to System call failure",
    /* 20 */ "Requested page is not supported",
    /* 21 */ "Device is not ready for management interface communication",
    /* 22 */ "Unable to prepare the drive for removal",
    /* 23 */ "Prepare to remove operation timed out. Drive may not be fully ready for removal.",
    /* 24 */ "Command failed",
    /* 25 */ "Drive is in frozen state, Security commands cannot be issued",
    /* 26 */ "SMART is disabled.",
    /* 27 */ "The device has rejected the operation. Close any programs or windows that might be using the device and then try again.",
    /* 28 */ "Unable to find the driver for Quvera PCIe device",
    /* 29 */ "Drive does not support prepare to remove operation",
    /* 30 */ "Unable to zip the debug data directory",
    /* 31 */ "Drive is in a storage pool and is controlled by Storage Spaces!",
    /* 32 */ "Drive Sanitize is in progress!",
    /* 33 */ "Drive is busy with another operation!",
    /* 34 */ "SMART Test is not supported",
    /* 35 */ "Drive is in mounted state!. Please unmount the drive and try again.",
    /* 36 */ "Self Test failed",
    /* 37 */ "Encryption is enabled on the drive, unable to perform sanitize.",
    /* 38 */ "Encryption operations failed due to issue with encryption command.",
    /* 39 */ "PSID Revert failed due to wrong PSID. Verify the PSID was entered correctly and try again.",
    /* 40 */ "Encryption is enabled on the drive, unable to perform secure erase.",
    /* 41 */ "Invalid firmware slot when attempting to download firmware",
    /* 42 */ "This device only supports firmware update while in AHCI mode. Please switch to AHCI mode and try again.",
    /* 43 */ "Command opcode field is invalid.",
    /* 44 */ "Invalid field specified in command parameters.",
    /* 45 */ "Transferring data associated with the command failed.",
    /* 46 */ "Command aborted due to power loss.",
    /* 47 */ "Command failed due to internal device error.",
    /* 48 */ "Command was aborted by request.",
    /* 49 */ "The namespace or format of that namespace is invalid.",
    /* 50 */ "Invalid firmware image",
    /* 51 */ "Invalid log page",
    /* 52 */ "Invalid namespace format",
    /* 53 */ "Encryption is enabled on the drive, unable to perform Crypto Scramble.",
    /* 54 */ "Encryption is enabled on the drive, unable to perform Format Unit.",
    /* 55 */ "Encryption is enabled on the drive, unable to perform Over Provisioning.",
    /* 56 */ "Command is not supported by driver!",
    /* 57 */ "Driver is in disabled state for NVMe device",
    /* 58 */ "PSID Revert failed due to multiple attempts. Please restart firmware/power cycle the system and try again.",
    /* 59 */ "Firmware update requires reboot to take effect.",
    /* 60 */ "Drive must be unlocked before using this command.",
    /* 61 */ "NVME Command ID Conflict!",
    /* 62 */ "Physical configuration of the SSD is already in locked state.",
    /* 63 */ "Physical configuration of the SSD is already in unlocked state.",
    /* 64 */ "Physical Capacity Management feature is not supported.",
    /* 65 */ "Physical configuration of the SSD is in temporary locked state. Please delete all existing namespace and try again.",
    /* 66 */ "Physical configuration of the SSD is not successful, please try again!",
    /* 67 */ "Insufficient capacity for namespace!",
    /* 68 */ "Maximum supported number of namespaces are created already!",
    /* 69 */ "Namespace is already attached !",
    /* 70 */ "Namespace is not attached !",
    /* 71 */ "Invalid controller list !",
    /* 72 */ "Thin provisioning is not supported by the drive!",
    /* 73 */ "Debug Port Change Number is zero, Set operation not supported",
    /* 74 */ "The string file is not available. Please upload the string file.\n",
    /* 75 */ "Please check if the string file is appropriate for the FW version.\n",
    /* 76 */ "Telemetry Log Page not supported by drive.",
    /* 77 */ "Selftest operation is in progress.\n",
    /* 78 */ "Python module not found!",
    /* 79 */ "Python installer not found!",
    /* 80 */ "OSV Auto FA return empty",
    /* 81 */ "AUTOFA_HOME Environment variable not found!",
    /* 82 */ "NVME error!",
    /* 83 */ "Invalid boot image, please load a valid boot image!",
    /* 84 */ "Invalid boot parttion slot, valid slot values are 0 or 1",
    /* 85 */ "Boot partition write is probibited! please unlock and try again!",
    /* 86 */ "Unable to read boot parttion content!",
    /* 87 */ "Unable to read boot parttion registers!",
    /* 88 */ "Boot partition feature is not supported for this drive!",
    /* 89 */ "Boot parttion registers return invalid address!",
    /* 90 */ "Downloaded boot partion content does not match with the input boot image!",
    /* 91 */ "The input dataset management configuration file containing LBA ranges is invalid!",
    /* 92 */ "NVM subsystem reliability has been degraded due to significant media related errors or any internal error that degrades NVM subsystem reliability",
    /* 93 */ "Firmware Update Not Found!",
    /* 94 */ "This feature does not support save option!",
};
// The array is indexed directly, so a new enumerated code needs its text at the matching position.
// This check stops the build when the number of texts is off, for instance when a missing comma
// joins two neighbouring literals into one. It cannot see two texts that have changed places; the
// numbers in the row comments are the only guide there.
static_assert(sizeof(kStatusTexts) / sizeof(kStatusTexts[0]) == QPX_STATUS_MAX_STATUS,
              "one text per enumerated status below the end marker");

// One row of the sparse table below. The code is stored in the row because the codes have gaps
// (103, 106, 130), so position says nothing about the code and rows may stand in any order as long
// as no code appears twice.
struct StatusText {
  int nStatus;
  const char* strText;
};

// The status block's own rows: codes above the enumeration, and 73 and 76.
const StatusText kBlockTexts[] = {
    {73, "Debug Port Change Number is zero, Set operation not supported"},
    {76, "Telemetry Log Page not supported by drive."},
    {103, "Drive is in a TCG Locked state, please unlock or perform PSID revert before attempting any VU operations."},
    {106, "Controller is in online state. Please make it offline to do the specified operation"},
    {130, "TCG is enabled on the drive, unable to perform NOR Erase."},
    {140, "Selected drive is the boot device, cannot perform the operation."},
    {146, "Device Error"},
    {147, "Cannot open specified serial port, make sure it is not currently in use."},
    {148, "Failed to find DriveWardenPlugin required to perform authentication unlock! Check qpxapiLogFile.txt for details."},
    {150, "Authentication with the HSM has failed!"},
    {153, "Unable to get all drives info data."},
    {154, "More than one drive failed or was busy"},
    {156, "Command aborted by the user"},
    {158, "Highest concern occurred in the firmware event log."},
    {159, "Log parsing encountered a warning/error."},
    {162, "VS Command Failed\n"},
    {163, "Authentication is required for this command. Please unlock using tarvex/morvex -K -o"},
    {165, "Namespace is in use. Please poweroff the VM"},
    {167, "The associated VS Input Header Version Number is invalid"},
    {168, "The associated VS Input Data Version Number is invalid"},
    {169, "The associated Command Class in the VS Input Header is invalid"},
    {170, "The associated Command Code in the VS Input Header is invalid"},
    {171, "A missing or invalid field in the VS Input Payload Data"},
    {172, "The Payload Data Lengthin the VS Input Header is invalid (too small or too large)"},
    {173, "The drive has not had a MID programmed to it"},
    {174, "The drive has already had a MID programmed to it"},
    {175, "The drive has already used all available MID slots and no addition MIDs can be written to the drive"},
    {176, "VS Authentication attempt limit reached maximum without success. Power cycle the drive"},
    {177, "RPMB General failure.\n"},
    {178, "RPMB Authentication failed, Please check the Auth Key.\n"},
    {179, "RPMB Authentication Key not yet Programmed.\n"},
    {180, "Invalid RPMB Configuration Block.\n"},
    {181, "RPMB Write Counter has expired.\n"},
    {182, "Minimum one namespace should be present.\n"},
    {183, "The command was denied due to lack of access rights. Refer to the appropriate security specification (e.g., TCG SIIS)\n"},
    {184, "Failed to get the specified serial port\n"},
    {185, "Failed to open the specified serial port\n"},
    {186, "Failed to set the drive into XMODEM mode\n"},
    {187, "Failed to construct MI PACKET\n"},
    {188, "Failed to receive data from the serial port\n"},
    {189, "Failed to transmit data to the serial port\n"},
    {190, "CRC error in the received data\n"},
    {191, "Received data size mismatch\n"},
    {192, "No free space is available in the device to create new namespace!\n"},
    {193, "SLC namespace is not supported for the drive!\n"},
    {194, "The specified namespace size exceeds the available SLC space on the device!\n"},
    {195, "The specified namespace size exceeds the available space on the device!\n"},
    {196, "Namespace size granularity invalid. Must be multiple of 512 or 4096(in bytes)!\n"},
    {197, "Invalid LBA Formate Index!\n"},
    {198, "The specified namespace ID is outside valid range!\n"},
    {199, "The specified namespace ID does not exist.Could not delete!\n"},
    {200, "Already a C1 VU command in progress\n"},
    {201, "VS Authentication state for the SSD is already enabled\n"},
    {202, "Error Processing VS Command\n"},
};

// Static storage keeps this text valid for the whole run, which lets QPXGetAPIVersion return a
// bare pointer that the caller must not free.
const char kVersion[] = "7.07.072021.00";
// Shown when neither table knows the code, so that the block's "%s" always receives a real string;
// a null argument there would be undefined behaviour.
const char kUnknownStatus[] = "Unknown status";

// Finds the text for the printed block and never returns null. Code 103 comes from a row of
// kBlockTexts, code 12 has no row and comes from the indexed array, and code 101 is in neither
// table and gives "Unknown status".
const char* BlockText(int nStatus) {
  // The rows are searched before the array, so rows 73 and 76 take precedence over the array
  // entries of the same codes. Both places hold the same wording; a change made in only one of
  // them would make the printed block and QPXGetErrorString disagree.
  for (const StatusText& row : kBlockTexts)
    if (row.nStatus == nStatus) return row.strText;
  // For a code with no row this also does the range check: negative codes and codes past the array
  // come back as null instead of being used as an index.
  const char* strText = QPXGetErrorString(nStatus);
  return strText ? strText : kUnknownStatus;
}

}  // namespace

// Looks only at the enumerated codes. A code such as 103 gives null here although the printed
// block has a text for it, so callers must test the result before using it. The returned text is
// static and is not to be freed.
const char* QPXGetErrorString(int Status) {
  // Both bounds have to be tested before the array access below. The end marker is itself out of
  // range: with 95 texts the last valid code is 94.
  if (Status < 0 || Status >= QPX_STATUS_MAX_STATUS) return nullptr;
  return kStatusTexts[Status];
}

// Hands out the constant itself, so each call returns the same pointer.
const char* QPXGetAPIVersion() { return kVersion; }

// Prints, in this order, the device name, the caller's own error text and the status pair. The
// first two pieces are optional, but the status pair is printed for every code, success included.
// Each piece begins with its own line break because the printer adds none and the optional pieces
// do not end with one; a new piece should follow the same pattern or it will run on behind the
// previous line.
void PrintErrorMessageCommon(int Status, const char* cCurDriveName, const char* strErrStr,
                             bool bIsSuppressSet, FILE* fp) {
  // Pieces are built whole, so a long device name or text is never cut.
  if (cCurDriveName && cCurDriveName[0] != '\0') {
    std::string line = std::string("\nDevice Name  : ") + cCurDriveName;
    // The pointer from c_str() is valid only while the string lives, which covers this call
    // because the string is local to the block.
    DisplayResultCommon(line.c_str(), bIsSuppressSet, fp);
  }
  // Unlike the device name, this text is tested only for null. An empty text therefore still
  // prints its leading line break.
  if (strErrStr) {
    std::string line = std::string("\n") + strErrStr;
    DisplayResultCommon(line.c_str(), bIsSuppressSet, fp);
  }
  // A fixed buffer is enough here because no caller text goes into it: the only variable parts are
  // a text from the tables, each far shorter than the buffer, and one integer. A much longer table
  // text would be cut by snprintf rather than overrun the array.
  char strStatus[1000];
  // Both labels are padded to 12 characters so that the colons line up. Code 12 gives "CMD_STATUS
  // : Command aborted by the drive" and below it "STATUS_CODE  : 12". Table texts that end in a
  // line break, such as the one for 177, put an additional line holding a single blank between the
  // two.
  snprintf(strStatus, sizeof(strStatus), "\n%-12s : %s \n%-12s : %d \n", "CMD_STATUS",
           BlockText(Status), "STATUS_CODE", Status);
  DisplayResultCommon(strStatus, bIsSuppressSet, fp);
}
