/*
 * Answers which command variant a drive takes by testing its model against fixed sets and
 * enumerator ranges; no function keeps state, and only RefuseHardDrive has a side effect, a log
 * line.
 */
#include "vu/sata_vu_model_sets.h"

#include <initializer_list>

#include "base/log.h"

namespace {


}  // namespace

bool IsVUNoOperationDrive(const DRIVE_INFO* pDrive) {
  if (IsModelInRanges(pDrive->eModel, {RK350, JV620, JV621, JV624})) return true;
  return pDrive->eDriveType == SATA && IsModelInRanges(pDrive->eModel, {{RK590, RK591}, {RK592, RK594}});
}

bool IsVUNoGuardModel(DRIVE_MODEL eModel) {
  return IsModelInRanges(eModel, {JV470, {S3R60, S6K20MAX}, {S6N30ECO, S6N30MAX}, {S6N31, JV880}});
}

bool IsVUUnlockOnReadOpcodeModel(DRIVE_MODEL eModel) { return IsModelInRanges(eModel, {RK130, RK280}); }

bool IsVUGroupAModel(DRIVE_MODEL eModel) { return IsModelInRanges(eModel, {RK130, RK280, RK350}); }

// JV621 to DASK1 is a range in enumerator order, not by name: it takes in RK592-RK594 and JV624,
// so reordering DRIVE_MODEL changes the group.
bool IsVUGroupBModel(DRIVE_MODEL eModel) { return IsModelInRanges(eModel, {{RK590, RK591}, {JV621, DASK1}}); }

bool IsVUGroupEModel(DRIVE_MODEL eModel) {
  return IsModelInRanges(eModel, {JV470, {S3R60, S6K20MAX}, {S6N30ECO, S6N30MAX}, {S6N31, JV880}, {S6T50MAX, S6T50BOOT},
                            {S6V80MAX, S6V80BOOT}});
}

bool IsVUConsumerModel(DRIVE_MODEL eModel) {
  return IsVUGroupAModel(eModel) || IsVUGroupBModel(eModel) || eModel == JV620;
}

bool IsVURK593OrRK594Model(DRIVE_MODEL eModel) { return eModel == RK593 || eModel == RK594; }

bool RefuseHardDrive(const DRIVE_INFO* pDrive, const char* strOperation) {
  // Both conditions must hold for a refusal: a record that is not SATA gets false even with model
  // 0, and nothing is logged.
  if (pDrive->eDriveType != SATA || pDrive->eModel != UNSUPPORTED_MODEL) return false;
  LogMessage(strOperation, LOGLEVEL_ERROR, "Command not supported for hard drive");
  return true;
}
