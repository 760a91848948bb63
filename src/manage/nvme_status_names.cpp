/*
 * Translates an NVMe completion status into fixed text by searching a constant table from the top.
 * Status code type and status code are packed into one integer, so a single comparison finds a
 * row: type 2 with code 81h becomes 2 * 256 + 81h = 281h. The caller's status is masked to the
 * same ten bits before the search, which gives lookup keys and row keys the same form. Nothing
 * here is written at run time, so calls share no changing state, and the text returned is a string
 * literal that the caller must not free.
 */
#include "manage/nvme_status_names.h"

namespace {

// One table row. A new status needs a row with its packed key and text, a new count in the
// static_assert below the table and, if its key is the highest, a new kLastStatusKey.
typedef struct _NVME_STATUS_NAME {
  // The factor 256 leaves the low eight bits to the status code, so equal codes of different types
  // stay apart: code 80h is 080h as a generic status, 180h as a command specific one and 280h as a
  // media error.
  unsigned int uiKey;  // status code type (low two bits) * 256 + status code
  // Points to a string literal, which lives as long as the program. Name and description share the
  // one string, divided by its first colon, so a caller that wants the name alone has to cut it
  // there. Long texts are written as adjacent literals that the compiler joins, so the space
  // between the parts has to stand inside the quotes.
  const char* strText;
} NVME_STATUS_NAME;

// Eight bits of status code and two of status code type. Higher bits are dropped, among them the
// More and Do Not Retry flags of the NVMe status field: 4281h has Do Not Retry set in bit 14, and
// 4281h & 3FFh = 281h still finds the read error.
constexpr unsigned int kStatusKeyMask = 0x3FF;
// The key of the last row. If a row with a higher key is added and this bound stays as it is,
// nvme_status_to_string answers "Unknown" without looking at the table.
constexpr unsigned int kLastStatusKey = 0x303;

// The statuses of the NVMe base specification with names, in key order.
const NVME_STATUS_NAME kStatusNames[] = {
    // Generic command status (type 0).
    {0x000, "SUCCESS: The command completed successfully"},
    {0x001, "INVALID_OPCODE: The associated command opcode field is not valid"},
    {0x002, "INVALID_FIELD: A field of the command holds a reserved or unsupported value"},
    {0x003, "CMDID_CONFLICT: The command identifier is already in use"},
    {0x004, "DATA_XFER_ERROR: Transferring the data or metadata of the command failed"},
    {0x005, "POWER_LOSS: The command was aborted because of a power loss notification"},
    {0x006, "INTERNAL: The command failed because of an internal error of the controller"},
    {0x007, "ABORT_REQ: The command was aborted as an Abort command requested"},
    {0x008, "ABORT_QUEUE: The command was aborted because its submission queue was deleted"},
    {0x009, "FUSED_FAIL: The command was aborted because the other command of its fused pair failed"},
    {0x00A, "FUSED_MISSING: The command was aborted because the other command of its fused pair is missing"},
    {0x00B, "INVALID_NS: The namespace or the format of that namespace is not valid"},
    {0x00C, "CMD_SEQ_ERROR: The command broke a required sequence of commands"},
    {0x00D, "SGL_INVALID_LAST: The last descriptor of a scatter gather list segment is not valid"},
    {0x00E, "SGL_INVALID_COUNT: The number of scatter gather list descriptors is not valid"},
    {0x00F, "SGL_INVALID_DATA: The length of a scatter gather list data block is not valid"},
    {0x010, "SGL_INVALID_METADATA: The length of a scatter gather list metadata block is not valid"},
    {0x011, "SGL_INVALID_TYPE: The type of a scatter gather list descriptor is not valid"},
    {0x012, "CMB_INVALID_USE: The command uses the Controller Memory Buffer in a way that is not allowed"},
    {0x013, "PRP_INVALID_OFFSET: The offset of a physical region page entry is not valid"},
    {0x014, "ATOMIC_WRITE_UNIT_EXCEEDED: The length of the command exceeds the atomic write unit of the controller"},
    {0x015, "OPERATION_DENIED: The command was denied because the host lacks the access it needs"},
    {0x016, "SGL_INVALID_OFFSET: The offset of a scatter gather list descriptor is not valid"},
    {0x018, "INCONSISTENT_HOST_ID: The host identifier does not match the form the controller uses"},
    {0x019, "KEEP_ALIVE_EXPIRED: The keep alive timer expired and the controller stopped"},
    {0x01A, "KEEP_ALIVE_INVALID: The keep alive timeout value is not valid"},
    {0x01B, "PREEMPT_ABORT: The command was aborted by a Reservation Acquire command with the preempt and abort "
            "action"},
    {0x01C, "SANITIZE_FAILED: The last sanitize operation failed and the media has not been sanitized"},
    {0x01D, "SANITIZE_IN_PROGRESS: The command is not allowed while a sanitize operation is in progress"},
    {0x020, "NS_WRITE_PROTECTED: The command is not allowed because the namespace is write protected"},
    {0x021, "CMD_INTERRUPTED: The command was interrupted and may succeed if it is sent again"},
    {0x022, "TRANSIENT_TRANSPORT: A transient error of the transport stopped the command"},
    // Generic command status of the NVM command set.
    {0x080, "LBA_RANGE: The command addresses logical blocks beyond the size of the namespace"},
    {0x081, "CAP_EXCEEDED: The command would exceed the capacity of the namespace"},
    {0x082, "NS_NOT_READY: The namespace cannot be accessed at the moment"},
    {0x083, "RESERVATION_CONFLICT: The command conflicts with a reservation held on the namespace"},
    {0x084, "FORMAT_IN_PROGRESS: The command cannot run while a Format NVM command is in progress"},
    // Command specific status (type 1).
    {0x100, "CQ_INVALID: The completion queue identifier is not valid"},
    {0x101, "QID_INVALID: The queue identifier is not valid or is already in use"},
    {0x102, "QUEUE_SIZE: The queue size is not valid"},
    {0x103, "ABORT_LIMIT: The number of outstanding Abort commands exceeds the limit of the controller"},
    {0x104, "ABORT_MISSING: The command to be aborted was not found"},
    {0x105, "ASYNC_LIMIT: The number of outstanding Asynchronous Event Requests exceeds the limit of the "
            "controller"},
    {0x106, "FIRMWARE_SLOT: The firmware slot is not valid or not supported"},
    {0x107, "FIRMWARE_IMAGE: The firmware image is not valid for activation"},
    {0x108, "INVALID_VECTOR: The interrupt vector is not valid"},
    {0x109, "INVALID_LOG_PAGE: The log page identifier or the log page offset is not valid"},
    {0x10A, "INVALID_FORMAT: The LBA format is not valid or not supported"},
    {0x10B, "FW_NEEDS_CONVENTIONAL_RESET: The firmware image is activated at the next conventional reset"},
    {0x10C, "INVALID_QUEUE: The queue cannot be deleted while an I/O submission queue still uses it"},
    {0x10D, "FEATURE_NOT_SAVEABLE: The feature identifier does not support saving its value"},
    {0x10E, "FEATURE_NOT_CHANGEABLE: The value of the feature cannot be changed"},
    {0x10F, "FEATURE_NOT_PER_NS: The feature cannot be set for a single namespace"},
    {0x110, "FW_NEEDS_SUBSYSTEM_RESET: The firmware image is activated at the next NVM subsystem reset"},
    {0x111, "FW_NEEDS_RESET: The firmware image is activated at the next controller level reset"},
    {0x112, "FW_NEEDS_MAX_TIME_VIOLATION: Activating the firmware image now would exceed the maximum time for "
            "activation"},
    {0x113, "FW_ACTIVATION_PROHIBITED: Activating the firmware image is prohibited"},
    {0x114, "OVERLAPPING_RANGE: The firmware image overlaps a range that was already downloaded"},
    {0x115, "NS_INSUFFICIENT_CAPACITY: The namespace needs more capacity than is available"},
    {0x116, "NS_ID_UNAVAILABLE: No namespace identifier is available"},
    {0x118, "NS_ALREADY_ATTACHED: The namespace is already attached to the controller"},
    {0x119, "NS_IS_PRIVATE: The namespace is private and cannot be attached to more than one controller"},
    {0x11A, "NS_NOT_ATTACHED: The namespace is not attached to the controller"},
    {0x11B, "THIN_PROVISIONING_NOT_SUPPORTED: The controller does not support thin provisioning"},
    {0x11C, "CONTROLLER_LIST_INVALID: The controller list is not valid"},
    {0x11D, "DEVICE_SELF_TEST_IN_PROGRESS: A device self-test operation is already in progress"},
    {0x11E, "BOOT PARTITION WRITE PROHIBITED: The command is trying to modify a Boot Partition while it is locked"},
    {0x11F, "INVALID_CTRL_ID: The controller identifier is not valid"},
    {0x120, "INVALID_SECONDARY_CTRL_STATE: The action is not allowed in the present state of the secondary "
            "controller"},
    {0x121, "INVALID_NUM_CTRL_RESOURCE: The number of controller resources is not valid"},
    {0x122, "INVALID_RESOURCE_ID: A resource identifier is not valid"},
    {0x123, "Sanitize Prohibited While Persistent Memory Region is Enabled: A sanitize operation is prohibited "
            "while the Persistent Memory Region is enabled."},
    {0x124, "ANA_INVALID_GROUP_ID: The Asymmetric Namespace Access group identifier is not valid"},
    {0x125, "ANA_ATTACH_FAIL: The namespace cannot be attached because of its Asymmetric Namespace Access state"},
    // Command specific status of the NVM command set.
    {0x180, "BAD_ATTRIBUTES: Bad attributes were given"},
    // Media and data integrity errors (type 2).
    {0x280, "WRITE_FAULT: Writing the data to the media failed"},
    {0x281, "READ_ERROR: The data could not be read from the media"},
    {0x282, "GUARD_CHECK: The end-to-end guard check of the protection information failed"},
    {0x283, "APPTAG_CHECK: The end-to-end application tag check of the protection information failed"},
    {0x284, "REFTAG_CHECK: The end-to-end reference tag check of the protection information failed"},
    {0x285, "COMPARE_FAILED: The data compared by the command did not match"},
    {0x286, "ACCESS_DENIED: Access to the namespace or to the logical blocks was denied"},
    {0x287, "UNWRITTEN_BLOCK: The command read a logical block that has not been written"},
    // Path related status (type 3).
    {0x301, "ASYMMETRIC_NAMESPACE_ACCESS_PERSISTENT_LOSS: The namespace cannot be reached through this controller "
            "while its access state is persistent loss"},
    {0x302, "ASYMMETRIC_NAMESPACE_ACCESS_INACCESSIBLE: The namespace cannot be reached through this controller in "
            "its present access state"},
    {0x303, "ASYMMETRIC_NAMESPACE_ACCESS_TRANSITION: The requested function (e.g., command) is not able to be "
            "performed as a result of the relationship between the controller and the namespace transitioning "
            "between Asymmetric Namespace Access states"},
};
// The array size divided by the size of one row gives the row count at compile time, so a row
// added or lost by accident stops the build. It checks the count alone: a wrong key, a duplicate
// key or rows out of order would still compile.
static_assert(sizeof kStatusNames / sizeof kStatusNames[0] == 86, "86 named NVMe statuses");

}  // namespace

// Masks the status, checks it against the highest key and then scans the rows. For 4281h the key
// is 281h and the READ_ERROR text comes back; for 0 it is the SUCCESS text, so a caller that wants
// to print errors has to test for failure itself.
const char* nvme_status_to_string(unsigned int status) {
  // The mask has to come before the bound. Unmasked, 4002h would lie far above 303h and give
  // "Unknown"; masked, it becomes 002h and finds INVALID_FIELD.
  const unsigned int uiKey = status & kStatusKeyMask;
  // After the mask, this can hold just for 304h to 3FFh. No row has such a key, so the test saves
  // the scan and does not change the result.
  if (uiKey > kLastStatusKey) return "Unknown";
  // The scan compares keys instead of using the key as an index, because the keys have gaps: 017h
  // and 117h, for instance, have no row. It does not depend on the key order either, which serves
  // the reader, but if a key stood in the table twice the first row would win.
  for (const NVME_STATUS_NAME& row : kStatusNames) {
    if (row.uiKey == uiKey) return row.strText;
  }
  // Reached by a key within the bound that has no row, such as 017h, 117h or 300h. The text equals
  // the one for keys above the bound, so callers get a printable string in both cases but cannot
  // tell them apart.
  return "Unknown";
}
