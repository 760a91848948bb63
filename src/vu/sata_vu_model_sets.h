// The SATA model sets by which the maker's vendor-unique commands vary: the
// sets of the unlock and lock, and the groups by which the taskfile commands
// choose their sub-commands.
#pragma once

#include "record/drive_info.h"

// Unlock-all and lock send nothing and succeed: RK350, JV620, JV621, JV624
// whatever the drive type; for SATA drives also RK590-RK594.
bool IsVUNoOperationDrive(const DRIVE_INFO* pDrive);
// Unlock-all and lock go without the guard pair: JV470, S3R60-S6K20MAX,
// S6N30ECO-S6N30MAX, S6N31-JV880.
bool IsVUNoGuardModel(DRIVE_MODEL eModel);
// Unlock-all and lock on opcode FAh instead of FDh: RK130, RK280.
bool IsVUUnlockOnReadOpcodeModel(DRIVE_MODEL eModel);

// Group A: RK130, RK280, RK350.
bool IsVUGroupAModel(DRIVE_MODEL eModel);
// Group B: RK590, RK591, JV621, RK592-RK594, JV624, DASK1.
bool IsVUGroupBModel(DRIVE_MODEL eModel);
// Group E: JV470, S3R60-S6K20MAX, S6N30ECO-S6N30MAX, S6N31-JV880,
// S6T50MAX-S6T50BOOT, S6V80MAX-S6V80BOOT.
bool IsVUGroupEModel(DRIVE_MODEL eModel);
// Groups A and B and JV620: the consumer firmware's sub-commands.
bool IsVUConsumerModel(DRIVE_MODEL eModel);
// RK593 and RK594: consumer models whose sub-commands differ in places.
bool IsVURK593OrRK594Model(DRIVE_MODEL eModel);

// A SATA record of model 0 (a drive of another maker): logs "Command not
// supported for hard drive" under strOperation and answers true.
bool RefuseHardDrive(const DRIVE_INFO* pDrive, const char* strOperation);
