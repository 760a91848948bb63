/*
 * Routes one parsed command to its handler after checking that it fits the chosen drive and the
 * kinds of drives found. DisplayMainOptionValues takes a snapshot of the drive, looks the main
 * flag up in kDispatchTable and calls the row's rule. That rule either refuses with a printed line
 * and a status or passes the record on to the command's own Display function. The rules share the
 * record, the snapshot and the run globals (the gbIs flags, gfp, gpQuveraDrive), which must be
 * filled in before the dispatcher runs, since it only reads those globals.
 */
#include "app/dispatcher.h"

#include <cstdio>
#include <cstring>

#include "base/printer.h"
#include "cli/driver_info_command.h"
#include "cli/help_command.h"
#include "cli/list_command.h"
#include "cli/parse_identify_command.h"
#include "cli/prepare_to_remove_command.h"
#include "cli/run_globals.h"
#include "cli/usage_texts.h"
#include "cli/value_checks.h"
#include "cmdset/ata_set_features.h"
#include "cmdset/nvme_drive_checks.h"
#include "debugdata/debug_data_command.h"
#include "debugdata/pcie_mailbox_log.h"
#include "record/drive_info.h"
#include "manage/erase_command.h"
#include "manage/firmware_command.h"
#include "manage/format_unit_command.h"
#include "manage/manage_command.h"
#include "manage/namespace_command.h"
#include "manage/package_update_command.h"
#include "manage/package_update_json.h"
#include "manage/sector_size_command.h"
#include "manage/standby_command.h"
#include "manage/unified_image_command.h"
#include "smart/smart_command.h"

namespace {

// The one answer to a command that does not suit the drive.
QPX_STATUS Refuse() {
  DisplayResultCommon("This command is not supported for the drive\n", gbIsSuppressSet, gfp);
  return QPX_STATUS_COMMAND_NOT_SUPPORTED;
}

// Prints the text and hands the status back unchanged, so that a rule can refuse in one return
// statement when the fixed wording of Refuse does not fit.
QPX_STATUS PrintAndAnswer(const char* strText, QPX_STATUS eStatus) {
  DisplayResultCommon(strText, gbIsSuppressSet, gfp);
  return eStatus;
}

// The chosen drive D (the -n drive, else the first row) with its type and model.
typedef struct _DISPATCH_DRIVE {
  PDRIVE_INFO pDrive;  // null when the command has no table
  DRIVE_TYPE eType;    // 0 without a drive
  // UNSUPPORTED_MODEL without a drive, so a rule that turns that model away also turns away a
  // missing drive.
  DRIVE_MODEL eModel;
  bool bNamed;         // a -n name was given
} DISPATCH_DRIVE;

// Copies type and model out of the drive so that rules can test them without a null check. Only
// rules that go on to read pDrive need to know that it is there. bNamed comes from the record and
// not from the pointer: without a name pDrive can still be set, and many rules are looser in that
// case.
DISPATCH_DRIVE ChosenDrive(const COMMONVARIABLES* pRecord) {
  DISPATCH_DRIVE d = {gpQuveraDrive, static_cast<DRIVE_TYPE>(0), UNSUPPORTED_MODEL, pRecord->bIsDriveNameSet};
  if (d.pDrive != nullptr) {
    d.eType = d.pDrive->eDriveType;
    d.eModel = d.pDrive->eModel;
  }
  return d;
}

// ---- List ------------------------------------------------------------------

QPX_STATUS DispatchList(PCOMMONVARIABLES pRecord, const DISPATCH_DRIVE& d) {
  const LISTSUBOPTIONSFLAG eMode = pRecord->eListSubFlag;
  if (d.bNamed && d.eType == NVME && d.eModel == R7 && eMode == SSD_PCIE_FLAG) return Refuse();
  // The flags describe the whole set of drives and not only the chosen one. The message appears
  // when there are drives but none is a PCIe NVMe drive. With none of the three kinds present the
  // test fails, and DisplayListOption deals with the empty case.
  if ((gbIsH8XXDrive || gbIsSASDrive || gbIsNVMEDrive) && !gbIsPcieNVMe && eMode == SSD_PCIE_FLAG) {
    return PrintAndAnswer(
        "No PCIe connected drives present in the system.\nThis command is supported for PCIe "
        "connected NVME drives only.\n",
        QPX_STATUS_NO_DRIVES_PRESENT);
  }
  // Reached with no NVMe drive present. A named drive gets the usual refusal, while an unnamed
  // request is told that the whole system has none. Both answer the same status.
  if (eMode == SSD_FIRMWARE_SLOT_FLAG && !gbIsNVMEDrive && (gbIsH8XXDrive || gbIsSASDrive)) {
    if (d.bNamed) return Refuse();
    return PrintAndAnswer(
        "No NVME drives present in the system. This command is supported for \nNVME drives only.\n",
        QPX_STATUS_COMMAND_NOT_SUPPORTED);
  }
  return DisplayListOption(eMode, pRecord->nDriveIndex, pRecord->strJsonFileName, pRecord->ucFeatureId);
}

// ---- SMART -----------------------------------------------------------------

QPX_STATUS DispatchSmart(PCOMMONVARIABLES pRecord, const DISPATCH_DRIVE& d) {
  // Each branch lists what that drive type cannot take. A named SAS drive may still run a
  // self-test (bIsTestSet), and a named NVMe drive may still use the verbosity and VU attribute
  // options. A named SATA drive matches no branch, and an unnamed request skips all three.
  if (d.bNamed && d.eType == SAS) {
    if (pRecord->bIsLogSet || pRecord->bIsSMARTSelectiveSelftestSet || pRecord->bIsSMARTVerbositySet ||
        pRecord->bIsVUAttributeSet || pRecord->bIsGPLLogSet || pRecord->bIsJsonLogSet) {
      return Refuse();
    }
  } else if (d.bNamed && d.eType == NVME) {
    if (pRecord->bIsLogSet || pRecord->bIsGPLLogSet || pRecord->bIsTestSet ||
        pRecord->bIsSMARTSelectiveSelftestSet || pRecord->bIsJsonLogSet) {
      return Refuse();
    }
  } else if (d.bNamed && d.eType != SATA && pRecord->bIsJsonLogSet) {
    return Refuse();
  }
  // Applies with or without a name. When gbIsH8XXDrive is set and the chosen drive's model is
  // unsupported, logs and self-tests are refused, but plain SMART output goes on.
  if (gbIsH8XXDrive && d.eModel == UNSUPPORTED_MODEL &&
      (pRecord->bIsLogSet || pRecord->bIsTestSet || pRecord->bIsSMARTSelectiveSelftestSet)) {
    return Refuse();
  }
  return DisplaySmartOption(pRecord);
}

// ---- Manage ----------------------------------------------------------------

// The rules by model of the sub-commands that reach them: true when the
// drive meets the rule (or the sub-command has none), else false.
bool MeetsManageModelRule(const COMMONVARIABLES* pRecord, const DISPATCH_DRIVE& d) {
  switch (pRecord->eManageSubFlag) {
    // The type test matters because drives that are neither SATA, SAS nor NVMe also arrive here
    // with this sub-command, through the default branch of DispatchManage.
    case SSD_SANITIZE_FREEZE_LOCK_FLAG:
      return d.eType == SATA && d.eModel != UNSUPPORTED_MODEL;
    // Rules that need an NVMe drive: an NVMe drive refuses these sub-commands
    // before the rules, so no drive that comes here meets them.
    case SSD_FAST_CRLC: case SSD_CLEAR_CRLC: case SSD_PMIC: case SSD_PMIC_REG: case SSD_POWER_MANAGE:
    case SSD_POWER_STATE:
      return false;
    default:
      return true;
  }
}

// The last gate for SATA, SAS and other drive types before the manage command runs. The NVMe rule
// calls DisplayManageOption directly, because the few sub-commands it lets through have no model
// rule.
QPX_STATUS CallManage(PCOMMONVARIABLES pRecord, const DISPATCH_DRIVE& d) {
  if (!MeetsManageModelRule(pRecord, d)) return Refuse();
  return DisplayManageOption(pRecord);
}

QPX_STATUS DispatchManageSata(PCOMMONVARIABLES pRecord, const DISPATCH_DRIVE& d) {
  const MANAGESUBOPTIONSFLAG eSub = pRecord->eManageSubFlag;
  // An allow list: a new manage sub-command stays refused on SATA until it is added here. The
  // tests after the switch then narrow three of the allowed ones by model or by connection.
  switch (eSub) {
    case SSD_RESTART_FIRM: case SSD_WRITE_PROTECT_FLAG: case SSD_SANITIZE_FREEZE_LOCK_FLAG:
    case SSD_MODEL_NUMBER_FLAG: case SSD_CHANGE_OP: case SSD_CHANGE_OP_GB: case SSD_LOOKAHEAD_FLAG:
      break;
    default:  // the TCG activation (10) is refused with every other sub-command
      return Refuse();
  }
  if (eSub == SSD_WRITE_PROTECT_FLAG && IsModelInRanges(d.eModel, {RK130, RK350})) return Refuse();
  if (eSub == SSD_RESTART_FIRM && IsModelInRanges(d.eModel, {RK130, RK280, RK350, RK593, RK594})) return Refuse();
  // Over-provisioning is not offered for a SATA drive attached through USB. Reading pDrive needs
  // no check here because DispatchManage has already refused a null drive.
  if ((eSub == SSD_CHANGE_OP || eSub == SSD_CHANGE_OP_GB) && d.pDrive->SataDriveInfo.bUSBSATADevice) {
    return Refuse();
  }
  return CallManage(pRecord, d);
}

// SAS drives take only the two over-provisioning sub-commands. Neither has a model rule, so
// CallManage passes both straight on.
QPX_STATUS DispatchManageSas(PCOMMONVARIABLES pRecord, const DISPATCH_DRIVE& d) {
  const MANAGESUBOPTIONSFLAG eSub = pRecord->eManageSubFlag;
  if (eSub != SSD_CHANGE_OP && eSub != SSD_CHANGE_OP_GB) return Refuse();
  return CallManage(pRecord, d);
}

// 0 and the value when the coalescing text is 1 to 6 hexadecimal digits.
bool ParseCoalescingValue(const char* strText, uint32_t* puiValue) {
  // The length is capped at 7, just enough to tell 6 digits from too many without reading further.
  // Six digits reach at most FFFFFF (16777215), which fits the 32-bit result. On false the result
  // is left untouched.
  const size_t nLength = strnlen(strText, 7);
  if (nLength == 0 || nLength > 6 || !IsHexaValue(strText)) return false;
  *puiValue = static_cast<uint32_t>(ConvertToHexa(strText));
  return true;
}

QPX_STATUS DispatchManageNvme(PCOMMONVARIABLES pRecord, const DISPATCH_DRIVE& d) {
  const MANAGESUBOPTIONSFLAG eSub = pRecord->eManageSubFlag;
  // Runs before the switch, so an unsupported model is refused for every sub-command, including
  // those allowed below.
  if (d.eModel == UNSUPPORTED_MODEL || eSub == SSD_TEMP_FLAG || eSub == SSD_MODEL_NUMBER_FLAG) {
    return Refuse();
  }
  switch (eSub) {
    case SSD_CHANGE_OP: case SSD_CHANGE_OP_GB:
      // Over-provisioning is refused on NVMe either way. A drive with zero namespaces only gets a
      // more exact reason, with the same status.
      if (d.pDrive->NVMEDriveInfo.ucNumNamespaces == 0) {
        return PrintAndAnswer("\nCannot perform Over Provisioning as the drive has no namespaces.\n",
                              QPX_STATUS_COMMAND_NOT_SUPPORTED);
      }
      return Refuse();
    case SSD_WRITE_CACHE_FLAG: case SSD_VMWARE_CONTROLLER_STATE_FLAG:
      return DisplayManageOption(pRecord);
    case SSD_INTERRUPT_COALESCING_FLAG:
      // The number is written into the record, so parsing must succeed before DisplayManageOption
      // is given that record.
      if (!ParseCoalescingValue(pRecord->strCoalescingVal, &pRecord->uiPTXATRvalue)) {
        return PrintAndAnswer("Invalid coalescing value\n", QPX_STATUS_INVALID_PARAMETER);
      }
      return DisplayManageOption(pRecord);
    default:
      return Refuse();
  }
}

QPX_STATUS DispatchManage(PCOMMONVARIABLES pRecord, const DISPATCH_DRIVE& d) {
  // The SATA and NVMe rules read fields through pDrive, so a missing drive has to stop here.
  if (d.pDrive == nullptr) return Refuse();
  switch (d.eType) {
    case SATA: return DispatchManageSata(pRecord, d);
    case SAS: return DispatchManageSas(pRecord, d);
    case NVME: return DispatchManageNvme(pRecord, d);
    default:
      // For other drive types this is a deny list, the reverse of the SATA, SAS and NVMe rules:
      // what is not named goes on to the model rule in CallManage.
      switch (pRecord->eManageSubFlag) {
        case SSD_MODEL_NUMBER_FLAG: case SSD_CHANGE_OP: case SSD_CHANGE_OP_GB:
        case SSD_INTERRUPT_COALESCING_FLAG:
          return Refuse();
        default:
          return CallManage(pRecord, d);
      }
  }
}

// ---- Firmware --------------------------------------------------------------

// NVMe models whose firmware command goes through the slot and package rules.
bool IsFirmwareSlotModel(DRIVE_MODEL eModel) {
  return IsModelInRanges(eModel, {{P8P70ECO, P8P70PRO}}) || IsModelInRanges(eModel, {{P4J30ECO, P4J30PRO}}) ||
         IsModelInRanges(eModel, {P8S90PRO, P8S90MAX, P8S90ECO});
}

QPX_STATUS DispatchFirmware(PCOMMONVARIABLES pRecord, const DISPATCH_DRIVE& d) {
  // Without a name, and for the NVMe models with slots and packages, the
  // package option is refused only together with a slot; any other named
  // drive refuses the package option.
  bool bCheckPackageSlots = !d.bNamed;
  if (d.bNamed && d.eType == SAS) {
    if (!pRecord->bIsDisplayFWVersionSet && !pRecord->bIsUpdateSet) return Refuse();
  } else if (d.bNamed && d.eType == NVME) {
    // Showing the firmware version is open to any NVMe model. Otherwise at least one slot, update
    // or boot partition option must be set, and the model must be supported.
    if (!pRecord->bIsDisplayFWVersionSet) {
      if (!pRecord->bIsFirmwareSlotSet && !pRecord->bIsUpdateSet && !pRecord->bIsBPSlotSet &&
          !pRecord->bIsBootPartitionSet) {
        return Refuse();
      }
      if (d.eModel == UNSUPPORTED_MODEL) return Refuse();
    }
    bCheckPackageSlots = IsFirmwareSlotModel(d.eModel);
  }
  // For example, a package option with a slot gets the -S and -m message when no drive is named,
  // but a named SATA drive is refused for the package option alone, slot or not.
  if (bCheckPackageSlots) {
    if (pRecord->bHolvSuperTar && pRecord->bIsFirmwareSlotSet) {
      return PrintAndAnswer("-S command cannot be used with -m command\n.", QPX_STATUS_COMMAND_NOT_SUPPORTED);
    }
  } else if (pRecord->bHolvSuperTar) {
    return Refuse();
  }
  // Looks at all drives present: when both the H8XX and SAS flags are set, everything except the
  // version display stops here, even if a drive was named.
  if (!pRecord->bIsDisplayFWVersionSet && gbIsH8XXDrive && gbIsSASDrive) {
    return PrintAndAnswer("This command is not supported with mixed drive types.\n",
                          QPX_STATUS_COMMAND_NOT_SUPPORTED);
  }
  if (d.bNamed && d.eType != NVME && pRecord->bIsFirmwareSlotSet) return Refuse();
  // Tests the chosen drive even when it was not named, so without -n the first row decides whether
  // bIsTrim is accepted.
  if (pRecord->bIsTrim && !(d.eType == NVME && d.eModel == P1U70IT)) return Refuse();
  return DisplayFirmwareOption(pRecord);
}

// ---- Erase -----------------------------------------------------------------

bool IsEraseAllowed(const DISPATCH_DRIVE& d, FORMATOPTIONS eFormat) {
  switch (d.eType) {
    case SATA:
      if (d.eModel == UNSUPPORTED_MODEL) return false;
      // This model takes the first three formats of the general SATA list but not PSID revert or
      // crypto scramble.
      if (d.eModel == G620E) {
        return eFormat == SSD_SECURE_ERASE || eFormat == SSD_LL_FORMAT || eFormat == SSD_SANITIZE_BLOCKERASE;
      }
      return eFormat == SSD_SECURE_ERASE || eFormat == SSD_LL_FORMAT || eFormat == SSD_SANITIZE_BLOCKERASE ||
             eFormat == SSD_PSID_REVERT || eFormat == SSD_CRYPTO_SCRAMBLE;
    case SAS:
      return eFormat == SSD_SANITIZE_BLOCKERASE || eFormat == SSD_PSID_REVERT;
    case NVME:
      if (d.eModel == UNSUPPORTED_MODEL) return false;
      // Two tiers: block erase and clear panic work on every supported NVMe model, while the next
      // group leaves out Y3 and R7. Formats not listed, such as SSD_SECURE_ERASE, are refused.
      switch (eFormat) {
        case SSD_SANITIZE_BLOCKERASE: case SSD_CLEAR_PANIC:
          return true;
        case SSD_LL_FORMAT: case SSD_CLEAR_ERROR_LOG: case SSD_PSID_REVERT: case SSD_CRYPTO_SCRAMBLE:
        case SSD_OVERWRITE: case SSD_CAUSE_PANIC: case SSD_DATASET_MGMT:
          return d.eModel != Y3 && d.eModel != R7;
        default:
          return false;
      }
    // Other drive types are not filtered here; the request goes on to DisplayFormatOption.
    default:
      return true;
  }
}

QPX_STATUS DispatchErase(PCOMMONVARIABLES pRecord, const DISPATCH_DRIVE& d) {
  if (!IsEraseAllowed(d, pRecord->eFormatFlag)) return Refuse();
  return DisplayFormatOption(pRecord);
}

// ---- Prepare to remove, driver, help, unified image --------------------------

QPX_STATUS DispatchShutdown(PCOMMONVARIABLES pRecord, const DISPATCH_DRIVE& d) {
  // Without a drive the model is UNSUPPORTED_MODEL, so this also refuses a run that found none.
  if (d.eType != NVME || d.eModel == UNSUPPORTED_MODEL) return Refuse();
  return DisplayShutdownOption(pRecord->bIsForceSet);
}

QPX_STATUS DispatchDriver(PCOMMONVARIABLES, const DISPATCH_DRIVE&) { return DisplayDriverOption(); }

QPX_STATUS DispatchHelp(PCOMMONVARIABLES pRecord, const DISPATCH_DRIVE&) {
  puts("USAGE:");
  DisplayHelpOption(pRecord);
  return QPX_STATUS_SUCCESS;
}

// The rule for SSD_NO_FLAG, a command line without a main option. It prints the brief usage and
// counts as success.
QPX_STATUS DispatchUsage(PCOMMONVARIABLES, const DISPATCH_DRIVE&) {
  puts("USAGE:");
  DisplayBriefUsage();
  return QPX_STATUS_SUCCESS;
}

QPX_STATUS DispatchUnifiedImage(PCOMMONVARIABLES pRecord, const DISPATCH_DRIVE& d) {
  if (d.eType == NVME && d.eModel == UNSUPPORTED_MODEL) return Refuse();
  // One drive that sets the H8XX or SAS flag blocks the update, even when the chosen drive is a
  // supported NVMe drive.
  if (gbIsH8XXDrive || gbIsSASDrive) return Refuse();
  return DisplayUpdateUnifiedOption(pRecord);
}

// ---- Debug data ------------------------------------------------------------

QPX_STATUS DispatchDebugData(PCOMMONVARIABLES pRecord, const DISPATCH_DRIVE& d) {
  if (pRecord->bDebugDataTransferFlag) {
    // Only these two models accept a transfer size. Passing this test also means that pDrive is
    // set, because a missing drive carries UNSUPPORTED_MODEL; the lines below rely on that.
    if (d.eModel != P4L60PRO && d.eModel != P4L60MAX) return Refuse();
    if (pRecord->nTransferSize == 0) {
      PrintErrorMessageCommon(QPX_STATUS_INVALID_PARAMETER, d.pDrive->strDriveId,
                              "Transfer size provided is zero", gbIsSuppressSet, gfp);
      return QPX_STATUS_INVALID_PARAMETER;
    }
    // MDTS is a power of two in units of the 4 KiB minimum page size.
    const unsigned int uiMDTS = d.pDrive->NVMEDriveInfo.sControllerIdentify.controller_capabilities.ucMDTS;
    // An MDTS of 5 gives 4096 << 5 = 131072 bytes. From 32 upwards the largest value stands in for
    // the limit, which keeps the shift within the 64-bit type.
    const unsigned long long ullLimit = uiMDTS < 32 ? 4096ull << uiMDTS : ~0ull;
    // An MDTS of 0 means that the drive states no limit, so it must be left out of the comparison;
    // otherwise it would read as a limit of 4096 bytes.
    if (uiMDTS != 0 && static_cast<unsigned long long>(pRecord->nTransferSize) > ullLimit) {
      PrintErrorMessageCommon(QPX_STATUS_INVALID_PARAMETER, d.pDrive->strDriveId,
                              "Transfer size specified is not supported by the drive", gbIsSuppressSet, gfp);
      return QPX_STATUS_INVALID_PARAMETER;
    }
  }
  // A request by bus, device and function goes to the PCIe retrieval without the model check
  // below, but the transfer checks above still come first when their flag is set.
  if (pRecord->bBDF) {
    return RetrievePCIEData(pRecord->nBus, pRecord->nDevice, pRecord->nFunction, pRecord->strZipFile);
  }
  // bRunOSV lifts the model check, so unsupported SATA and NVMe drives are then accepted. SAS
  // drives are not checked by model at all.
  if (!pRecord->bRunOSV && (d.eType == SATA || d.eType == NVME) && d.eModel == UNSUPPORTED_MODEL) {
    return Refuse();
  }
  return DisplayDebugDataOption(pRecord->strZipFile, pRecord->eDebugLevel, pRecord->bRunOSV,
                                pRecord->bCheckTemp, pRecord->nTransferSize);
}

// ---- Command dump ----------------------------------------------------------

bool HasValidNamespace(const DRIVE_INFO* pDrive, uint32_t uiNamespaceID) {
  const NVME_DRIVE_INFO& nvme = pDrive->NVMEDriveInfo;
  // Stops at the drive's own count or at the array size, whichever comes first, so a large count
  // cannot read past aNamespaces. A namespace is matched by its ID and not by its position, and
  // rows not marked valid are passed over.
  for (int n = 0; n < nvme.ucNumNamespaces && n < MAX_NVME_NAMESPACES; ++n) {
    if (nvme.aNamespaces[n].bisValid && nvme.aNamespaces[n].ucNamespaceID == uiNamespaceID) return true;
  }
  return false;
}

// The options of the command dump that the drive cannot take; 0 when all fit.
QPX_STATUS CheckCommandDumpOptions(PCOMMONVARIABLES pRecord, const DISPATCH_DRIVE& d) {
  const bool bIsNvme = d.eType == NVME;
  // On a drive with ZNS support, -Z is only a modifier of the identify dump and needs -i. On any
  // other drive -Z itself is refused. Reading pDrive relies on the caller having refused a null
  // drive.
  if (bIsNvme && d.pDrive->NVMEDriveInfo.bIsZNSSupported) {
    if (pRecord->bIsZNSFlagSet && !pRecord->bIsDumpIDDCommandSet) {
      return PrintAndAnswer(
          "Invalid Command Option Specified, -Z option is only supported with [[-Z] -i [-a <nsid>]] "
          "options",
          QPX_STATUS_INVALID_PARAMETER);
    }
  } else if (pRecord->bIsZNSFlagSet) {
    return Refuse();
  }
  if (!bIsNvme && pRecord->bIsDumpNamespaceCommandSet) return Refuse();
  if (d.eType == SAS && (pRecord->bIsDumpIDDCommandSet || pRecord->bSetFeaturesCommandSet)) return Refuse();
  return QPX_STATUS_SUCCESS;
}

// The options are separate tests and not alternatives, so one call can set a feature, issue the
// standby and set the sector size, in that order, before an identify dump.
QPX_STATUS DispatchCommandDump(PCOMMONVARIABLES pRecord, const DISPATCH_DRIVE& d) {
  if (d.pDrive == nullptr) return Refuse();
  QPX_STATUS eStatus = CheckCommandDumpOptions(pRecord, d);
  if (eStatus != QPX_STATUS_SUCCESS) return eStatus;
  const bool bIsNvme = d.eType == NVME;
  const bool bSataOfAnotherMaker = d.eType == SATA && d.eModel == UNSUPPORTED_MODEL;
  if (bIsNvme && pRecord->bIsDumpNamespaceCommandSet) {
    // The ID is checked against the drive's namespaces before any of the steps below runs.
    if (!HasValidNamespace(d.pDrive, pRecord->uiNamespaceID)) {
      return PrintAndAnswer("Invalid namespace specified!\n", QPX_STATUS_INVALID_PARAMETER);
    }
    if (pRecord->bIsZNSFlagSet && pRecord->bIsDumpIDDCommandSet) return DisplayParseIDDOption(pRecord);
  }
  // From here on an NVMe drive needs the identify dump or console JSON; a namespace option alone
  // is not enough.
  if (bIsNvme && !pRecord->bIsDumpIDDCommandSet && !pRecord->bIsJSONConsoleSet) return Refuse();
  if (pRecord->bSetFeaturesCommandSet) {
    if (bSataOfAnotherMaker) return Refuse();
    eStatus = static_cast<QPX_STATUS>(
        AtaSetFeatures(d.pDrive, pRecord->ucFeatureCode, pRecord->ucSectorCount, pRecord->ullLBA));
    PrintErrorMessageCommon(eStatus, d.pDrive->strDriveId,
                            eStatus == QPX_STATUS_SUCCESS ? "Set Feature command completed successfully"
                                                          : "Set Feature command failed",
                            gbIsSuppressSet, gfp);
  }
  if (pRecord->bStandByImmediateCommandSet) {
    if (bSataOfAnotherMaker) return Refuse();
    eStatus = IssueStandByImmediateCommand();
  }
  if (pRecord->bIsSectorSizeSet) {
    if (!(d.eType == SATA && d.eModel == H840DC)) return Refuse();
    eStatus = SetSectorSize(pRecord);
  }
  if ((pRecord->bIsDumpNamespaceCommandSet || d.eType == SAS) && pRecord->bIsJSONSet) return Refuse();
  // An identify dump answers with its own status. Without one, eStatus still holds the success of
  // the option check unless a step above has replaced it.
  if (pRecord->bIsDumpIDDCommandSet) return DisplayParseIDDOption(pRecord);
  return eStatus;
}

// ---- Namespaces ------------------------------------------------------------

QPX_STATUS DispatchNamespaces(PCOMMONVARIABLES pRecord, const DISPATCH_DRIVE& d) {
  // Also covers a missing drive, whose model is UNSUPPORTED_MODEL, so the identify data below can
  // be read through pDrive.
  if (d.eType != NVME || d.eModel == UNSUPPORTED_MODEL) return Refuse();
  const NVME_IDD_CNTL_DATA& identify = d.pDrive->NVMEDriveInfo.sControllerIdentify;
  // Setting 2 asks for a cryptographic erase, which the drive must announce in the FNA field of
  // its identify data.
  if (pRecord->nSecEraseSetting == 2 &&
      !(identify.nvm_command_capabilties.ucFNA & NVME_FNA_CRYPTO_ERASE_SUPPORTED)) {
    return PrintAndAnswer("Cryptographic Erase Not Supported\n", QPX_STATUS_COMMAND_NOT_SUPPORTED);
  }
  if (pRecord->eNSFlag == FORMAT_NAMESPACE) {
    if (pRecord->bProtectionInfoLoc || pRecord->bMetaDataSettings) return Refuse();
    if (pRecord->bResize && !IsModelInRanges(d.eModel, {P8M60MAX, P8M60PRO})) return Refuse();
  }
  if (pRecord->eNSFlag == SELFTEST_NAMESPACE) {
    NVME_DST_TYPE eKind;
    // Every case sets eKind or leaves the function, so it is never read unset.
    switch (pRecord->eSmartSelfTestType) {
      case SHORT_SELF_TEST: eKind = NVME_SHORT_SELF_TEST; break;
      case EXTENDED_SELF_TEST: eKind = NVME_EXTENDED_SELF_TEST; break;
      case VU_SELF_TEST: eKind = NVME_VU_SELF_TEST; break;
      default: return Refuse();
    }
    // There are three outcomes: success goes on, "not supported" gets the usual refusal, and any
    // other status is blamed on the driver and answered as it is.
    const int nStatus = ISCommandSupported(d.pDrive, eKind);
    if (nStatus == QPX_STATUS_COMMAND_NOT_SUPPORTED) return Refuse();
    if (nStatus != QPX_STATUS_SUCCESS) {
      return PrintAndAnswer("This command is not supported by the driver\n",
                            static_cast<QPX_STATUS>(nStatus));
    }
  }
  // Stands outside the format and self-test blocks, so it holds for every namespace operation that
  // sets bSLCNS.
  if (pRecord->bSLCNS && !IsModelInRanges(d.eModel, {P3H30, P1U70IT})) return Refuse();
  return DisplayManageNameSpaceOption(pRecord);
}

// ---- Package update --------------------------------------------------------

// A drive the package update refuses ends the command with 18: without
// console JSON with the refusal's line, with it in the one result document
// of the run.
QPX_STATUS RefusePackageDrive(const COMMONVARIABLES* pRecord, PDRIVE_INFO pDrive) {
  if (!pRecord->bIsJSONConsoleSet) return Refuse();
  // With a drive, its serial number is passed and the text is null; without one, the serial is
  // null and the refusal text is passed instead.
  UpdateFirmwareFailureResultInJSON(pDrive, pDrive != nullptr ? pDrive->strSerialNumber : nullptr,
                                    QPX_STATUS_COMMAND_NOT_SUPPORTED,
                                    pDrive != nullptr ? nullptr : "This command is not supported for the drive",
                                    gfp);
  return QPX_STATUS_COMMAND_NOT_SUPPORTED;
}

QPX_STATUS DispatchPackageUpdate(PCOMMONVARIABLES pRecord, const DISPATCH_DRIVE& d) {
  if (!gbIsH8XXDrive && !gbIsSASDrive && !gbIsNVMEDrive) return RefusePackageDrive(pRecord, d.pDrive);
  // A named drive, or a run without a table, is checked once through d.pDrive. Otherwise
  // nDriveIndex serves as the number of table rows, and MAX_DRIVES bounds the loop as well.
  // bClientUpdateWithNoDriveCheck skips the loop.
  const int nRows = d.bNamed || gpAllQuveraDrives == nullptr ? 1 : pRecord->nDriveIndex;
  for (int i = 0; i < nRows && i < MAX_DRIVES && !pRecord->bClientUpdateWithNoDriveCheck; ++i) {
    PDRIVE_INFO pDrive =
        d.bNamed || gpAllQuveraDrives == nullptr ? d.pDrive : &gpAllQuveraDrives->aDriveInfo[i];
    // An unsupported drive is passed over and does not refuse the command for the others.
    if (pDrive == nullptr || pDrive->eModel == UNSUPPORTED_MODEL) continue;
    // Each format option belongs to one side: bClientUpdateFormat is refused for SAS,
    // bSASUpdateFormatUnit for the rest. All rows are checked before the update starts, so with
    // three drives a mismatch on the third stops the run with none updated.
    const bool bRefused = pDrive->eDriveType == SAS ? pRecord->bClientUpdateFormat
                                                    : pRecord->bSASUpdateFormatUnit;
    if (bRefused) return RefusePackageDrive(pRecord, pDrive);
  }
  return DisplayClientUpdaterOption(pRecord);
}

// ---- Format unit -----------------------------------------------------------

QPX_STATUS DispatchFormatUnit(PCOMMONVARIABLES pRecord, const DISPATCH_DRIVE& d) {
  if (d.eType != SAS) return Refuse();
  return DisplayFormatUnitOption(pRecord);
}

// ---- The table -------------------------------------------------------------

typedef QPX_STATUS (*DISPATCH_RULE)(PCOMMONVARIABLES pRecord, const DISPATCH_DRIVE& d);

// One row of the table: a main flag, the rule that handles it, and whether a named G620E may use
// it.
typedef struct _DISPATCH_ENTRY {
  MAINOPTIONSFLAG eMainFlag;
  DISPATCH_RULE pfnDispatch;
  bool bTakenByG620ENamed;  // goes on for a named G620E drive
} DISPATCH_ENTRY;

// A command without a row cannot be dispatched. The last column is only a first filter:
// SSD_FORMAT_FLAG is true, yet IsEraseAllowed still narrows the formats for a G620E.
const DISPATCH_ENTRY kDispatchTable[] = {
    {SSD_NO_FLAG, DispatchUsage, false},
    {SSD_LIST_FLAG, DispatchList, true},
    {SSD_SMART_FLAG, DispatchSmart, true},
    {SSD_MANAGE_FLAG, DispatchManage, false},
    {SSD_FIRMWARE_FLAG, DispatchFirmware, true},
    {SSD_FORMAT_FLAG, DispatchErase, true},
    {SSD_SHUTDOWN_FLAG, DispatchShutdown, false},
    {SSD_DRIVER_FLAG, DispatchDriver, true},
    {SSD_HELP_FLAG, DispatchHelp, true},
    {SSD_UNIF_IMG_FLAG, DispatchUnifiedImage, false},
    {SSD_DEBUG_FLAG, DispatchDebugData, true},
    {SSD_COMMAND_DUMP_FLAG, DispatchCommandDump, false},
    {SSD_MANAGE_NAMESPACE_FLAG, DispatchNamespaces, false},
    {SSD_CLIENT_UPDATE_FLAG, DispatchPackageUpdate, true},
    {SSD_FORMAT_UNIT_FLAG, DispatchFormatUnit, false},
};

// Answers the first row with the flag, or null when there is none; the caller must handle null
// before using the rule.
const DISPATCH_ENTRY* FindEntry(MAINOPTIONSFLAG eMainFlag) {
  for (const DISPATCH_ENTRY& entry : kDispatchTable) {
    if (entry.eMainFlag == eMainFlag) return &entry;
  }
  return nullptr;
}

}  // namespace

QPX_STATUS DisplayMainOptionValues(PCOMMONVARIABLES pRecord) {
  if (pRecord == nullptr) return QPX_STATUS_INVALID_PARAMETER;
  const DISPATCH_DRIVE d = ChosenDrive(pRecord);
  const DISPATCH_ENTRY* pEntry = FindEntry(pRecord->eMainFlag);
  // A named G620E takes only some commands; the event flag (4) is among
  // them and ends with 6 below like every flag without a handler.
  const bool bNamedG620E = d.pDrive != nullptr && d.eType == SATA && d.eModel == G620E && d.bNamed;
  // Must come before the null test below: a flag without a row is then refused as unsupported on a
  // named G620E, while on other drives it is answered as an invalid parameter.
  if (bNamedG620E && pRecord->eMainFlag != SSD_EVENT_MAIN_FLAG &&
      (pEntry == nullptr || !pEntry->bTakenByG620ENamed)) {
    return Refuse();
  }
  if (pEntry == nullptr) return QPX_STATUS_INVALID_PARAMETER;
  return pEntry->pfnDispatch(pRecord, d);
}
