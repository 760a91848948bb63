// Handler sets of the simulated drives. A file that adds commands defines its
// set and gets one line here; the sets are searched in the order listed.
#include "sim/handler_tables.h"

namespace sim {

// sata_drive.cpp
extern const ATA_HANDLER_SET gAtaCoreHandlers;
// sas_drive.cpp
extern const SCSI_HANDLER_SET gScsiCoreHandlers;
// These declarations need their extern: without it a const object here would be a new definition
// local to this file, not a reference to the set defined elsewhere.
extern const SCSI_VPD_SET gScsiCoreVpdPages;
// nvme_controller.cpp
extern const NVME_HANDLER_SET gNvmeCoreHandlers;
extern const NVME_IDENTIFY_SET gNvmeCoreIdentify;
// program_esxcli.cpp, program_uname.cpp
extern const HOST_PROGRAM_SET gEsxcliProgram;
extern const HOST_PROGRAM_SET gUnameProgram;
// esxcli_storage_core.cpp
extern const ESXCLI_COMMAND_SET gEsxcliStorageCore;
// esxcli_storage_paths.cpp, esxcli_storage_filesystem.cpp, esxcli_software.cpp,
// program_lspci.cpp, program_vmkload_mod.cpp
extern const ESXCLI_COMMAND_SET gEsxcliStoragePaths;
// The type written here must agree with the one in the defining file, because a mismatch between
// two files need not be reported by compiler or linker.
extern const ESXCLI_COMMAND_SET gEsxcliStorageFilesystem;
extern const ESXCLI_COMMAND_SET gEsxcliSoftware;
extern const ESXCLI_COMMAND_SET gEsxcliHardware;
extern const HOST_PROGRAM_SET gLspciProgram;
extern const HOST_PROGRAM_SET gVmkloadModProgram;
// ata_smart.cpp, ata_logs.cpp, ata_set_features.cpp
extern const ATA_HANDLER_SET gAtaSmartHandlers;
extern const ATA_HANDLER_SET gAtaLogHandlers;
extern const ATA_HANDLER_SET gAtaSetFeaturesHandlers;
// The type of a set decides its table: an ATA_HANDLER_SET goes into gapAtaHandlerSets, an
// ATA_LOG_SET into gapAtaLogSets. A file that brings both needs a line in each.
extern const ATA_LOG_SET gAtaEntryLogs;
extern const ATA_LOG_SET gAtaErrorLogs;
extern const ATA_LOG_SET gAtaStandardLogs;
// ata_sanitize.cpp, ata_microcode.cpp, ata_security.cpp, ata_max_address.cpp
extern const ATA_HANDLER_SET gAtaSanitizeHandlers;
extern const ATA_HANDLER_SET gAtaMicrocodeHandlers;
extern const ATA_HANDLER_SET gAtaSecurityHandlers;
extern const ATA_HANDLER_SET gAtaMaxAddressHandlers;
// ata_vendor_unique.cpp, ata_vendor_sct.cpp
extern const ATA_HANDLER_SET gAtaVendorUniqueHandlers;
extern const ATA_LOG_SET gAtaVendorSctLogs;
// nvme_log_pages.cpp, nvme_features.cpp, nvme_identify_zoned.cpp
extern const NVME_HANDLER_SET gNvmeLogHandlers;
extern const NVME_HANDLER_SET gNvmeFeatureHandlers;
extern const NVME_LOG_SET gNvmeEntryLogs;
extern const NVME_LOG_SET gNvmeStandardLogs;
extern const NVME_LOG_SET gNvmeVendorSmartLogs;  // nvme_vendor_smart_logs.cpp
extern const NVME_LOG_SET gNvmePersistentEventLog;  // nvme_persistent_event_log.cpp
extern const NVME_FEATURE_SET gNvmeStandardFeatures;
extern const NVME_IDENTIFY_SET gNvmeZonedIdentify;
// nvme_legacy_vendor.cpp, nvme_vendor_specific.cpp
extern const NVME_HANDLER_SET gNvmeLegacyVendorHandlers;
extern const NVME_HANDLER_SET gNvmePellwickHandlers;
// nvme_ring_logs.cpp, nvme_controller_logs.cpp, nvme_partner_vendor.cpp
extern const NVME_LOG_SET gNvmeRingLogs;
extern const NVME_HANDLER_SET gNvmeControllerLogHandlers;
extern const NVME_HANDLER_SET gNvmePartnerVendorHandlers;
// nvme_io_commands.cpp
extern const NVME_HANDLER_SET gNvmeIoCoreHandlers;
// nvme_firmware.cpp, nvme_namespaces.cpp, nvme_format_sanitize.cpp,
// nvme_self_test.cpp, nvme_physical_capacity.cpp
extern const NVME_HANDLER_SET gNvmeFirmwareHandlers;
extern const NVME_HANDLER_SET gNvmeNamespaceHandlers;
extern const NVME_HANDLER_SET gNvmeFormatSanitizeHandlers;
extern const NVME_HANDLER_SET gNvmeSelfTestHandlers;
extern const NVME_HANDLER_SET gNvmePhysicalCapacityHandlers;
extern const NVME_LOG_SET gNvmeSanitizeLog;
extern const NVME_LOG_SET gNvmeZonedLogs;         // nvme_zoned_io.cpp
extern const NVME_LOG_SET gNvmeWorkloadLog;       // nvme_workload_log.cpp
// Belongs in gapNvmeIoHandlerSets, although its type would also fit gapNvmeHandlerSets.
extern const NVME_HANDLER_SET gNvmeZonedIoHandlers;
// scsi_log_pages.cpp, scsi_diagnostics.cpp, scsi_mode_format.cpp,
// scsi_media_commands.cpp, scsi_dask2.cpp
extern const SCSI_HANDLER_SET gScsiLogSenseHandlers;
extern const SCSI_HANDLER_SET gScsiDiagnosticHandlers;
extern const SCSI_HANDLER_SET gScsiModeFormatHandlers;
extern const SCSI_HANDLER_SET gScsiMediaHandlers;
extern const SCSI_HANDLER_SET gScsiDask2Handlers;
extern const SCSI_HANDLER_SET gScsiVendorDumpHandlers;  // scsi_vendor_dumps.cpp
extern const SCSI_LOG_SET gScsiStandardLogPages;
// security_protocol.cpp, tcg_tper.cpp
extern const ATA_HANDLER_SET gAtaSecurityProtocolHandlers;
extern const SCSI_HANDLER_SET gScsiSecurityHandlers;
extern const NVME_HANDLER_SET gNvmeSecurityHandlers;
extern const SECURITY_PROTOCOL_SET gTcgSecurityProtocol;
// rpmb_protocol.cpp
extern const SECURITY_PROTOCOL_SET gRpmbSecurityProtocol;

// The table holds only addresses, which are constants, so it is ready before any constructor runs,
// whatever the order in which files are initialized. With the core set first, a later set cannot
// replace a handler the core set has for the same code.
const ATA_HANDLER_SET* const gapAtaHandlerSets[] = {
    &gAtaCoreHandlers,
    &gAtaSmartHandlers,
    &gAtaLogHandlers,
    &gAtaSetFeaturesHandlers,
    &gAtaSanitizeHandlers,
    &gAtaMicrocodeHandlers,
    &gAtaSecurityHandlers,
    &gAtaMaxAddressHandlers,
    &gAtaVendorUniqueHandlers,
    &gAtaSecurityProtocolHandlers,
};
// The count has to be taken here, where the initializer is visible: handler_tables.h declares the
// array without a bound, so sizeof would not compile there. It follows the list by itself, now 10
// sets.
const size_t gnAtaHandlerSets = sizeof gapAtaHandlerSets / sizeof gapAtaHandlerSets[0];

// VPD pages and log pages are not listed here; they have set types and tables of their own below.
const SCSI_HANDLER_SET* const gapScsiHandlerSets[] = {
    &gScsiCoreHandlers,
    &gScsiLogSenseHandlers,
    &gScsiDiagnosticHandlers,
    &gScsiModeFormatHandlers,
    &gScsiMediaHandlers,
    &gScsiDask2Handlers,
    &gScsiVendorDumpHandlers,
    &gScsiSecurityHandlers,
};
const size_t gnScsiHandlerSets = sizeof gapScsiHandlerSets / sizeof gapScsiHandlerSets[0];

// A table even for a single set, so that another one needs only its declaration and a line here.
const SCSI_VPD_SET* const gapScsiVpdSets[] = {
    &gScsiCoreVpdPages,
};
const size_t gnScsiVpdSets = sizeof gapScsiVpdSets / sizeof gapScsiVpdSets[0];

// The search order is this one, not that of the declarations: gNvmePellwickHandlers is declared
// before gNvmeControllerLogHandlers and gNvmePartnerVendorHandlers but searched after them. Where
// two sets handle the same code, swapping their lines changes which one answers.
const NVME_HANDLER_SET* const gapNvmeHandlerSets[] = {
    &gNvmeCoreHandlers,
    &gNvmeLogHandlers,
    &gNvmeFeatureHandlers,
    &gNvmeLegacyVendorHandlers,
    &gNvmeControllerLogHandlers,
    &gNvmePartnerVendorHandlers,
    &gNvmePellwickHandlers,
    &gNvmeFirmwareHandlers,
    &gNvmeNamespaceHandlers,
    &gNvmeFormatSanitizeHandlers,
    &gNvmeSelfTestHandlers,
    &gNvmePhysicalCapacityHandlers,
    &gNvmeSecurityHandlers,
};
const size_t gnNvmeHandlerSets = sizeof gapNvmeHandlerSets / sizeof gapNvmeHandlerSets[0];

// I/O commands need their own table because NVMe admin and I/O opcodes overlap: 02h is Get Log
// Page on the admin queue and Read on an I/O queue. A set put in the wrong table would answer for
// a different command.
const NVME_HANDLER_SET* const gapNvmeIoHandlerSets[] = {
    &gNvmeIoCoreHandlers,
    &gNvmeZonedIoHandlers,
};
const size_t gnNvmeIoHandlerSets = sizeof gapNvmeIoHandlerSets / sizeof gapNvmeIoHandlerSets[0];

// The core set comes first, so the zoned set adds to it but does not replace its entries.
const NVME_IDENTIFY_SET* const gapNvmeIdentifySets[] = {
    &gNvmeCoreIdentify,
    &gNvmeZonedIdentify,
};
const size_t gnNvmeIdentifySets = sizeof gapNvmeIdentifySets / sizeof gapNvmeIdentifySets[0];

// FindProgram in host_programs.cpp walks this table by program name. A name found in no set does
// not fail there: RunProgram then spawns the real program, so dropping a line here switches from
// simulation to the machine itself.
const HOST_PROGRAM_SET* const gapHostProgramSets[] = {
    &gEsxcliProgram,
    &gUnameProgram,
    &gLspciProgram,
    &gVmkloadModProgram,
};
const size_t gnHostProgramSets = sizeof gapHostProgramSets / sizeof gapHostProgramSets[0];

// The words of a command do not tell its set: "storage core path list" is in gEsxcliStoragePaths
// and "storage vmfs extent list" in gEsxcliStorageFilesystem.
const ESXCLI_COMMAND_SET* const gapEsxcliCommandSets[] = {
    &gEsxcliStorageCore,
    &gEsxcliStoragePaths,
    &gEsxcliStorageFilesystem,
    &gEsxcliSoftware,
    &gEsxcliHardware,
};
const size_t gnEsxcliCommandSets = sizeof gapEsxcliCommandSets / sizeof gapEsxcliCommandSets[0];

// The drive entry's own logs come first, so that host.json can stand in for
// any log.
const ATA_LOG_SET* const gapAtaLogSets[] = {
    &gAtaEntryLogs,
    &gAtaErrorLogs,
    &gAtaVendorSctLogs,
    &gAtaStandardLogs,
};
const size_t gnAtaLogSets = sizeof gapAtaLogSets / sizeof gapAtaLogSets[0];

// As with the ATA logs, gNvmeEntryLogs must stay first; below another set, its logs would be
// hidden by that set's log of the same code.
const NVME_LOG_SET* const gapNvmeLogSets[] = {
    &gNvmeEntryLogs,
    &gNvmeRingLogs,
    &gNvmeStandardLogs,
    &gNvmePersistentEventLog,
    &gNvmeSanitizeLog,
    &gNvmeVendorSmartLogs,
    &gNvmeZonedLogs,
    &gNvmeWorkloadLog,
};
const size_t gnNvmeLogSets = sizeof gapNvmeLogSets / sizeof gapNvmeLogSets[0];

const NVME_FEATURE_SET* const gapNvmeFeatureSets[] = {
    &gNvmeStandardFeatures,
};
const size_t gnNvmeFeatureSets = sizeof gapNvmeFeatureSets / sizeof gapNvmeFeatureSets[0];

const SCSI_LOG_SET* const gapScsiLogSets[] = {
    &gScsiStandardLogPages,
};
const size_t gnScsiLogSets = sizeof gapScsiLogSets / sizeof gapScsiLogSets[0];

// One table of protocols, unlike the security command handlers, which come as separate ATA, SCSI
// and NVMe sets.
const SECURITY_PROTOCOL_SET* const gapSecurityProtocolSets[] = {
    &gTcgSecurityProtocol,
    &gRpmbSecurityProtocol,
};
const size_t gnSecurityProtocolSets = sizeof gapSecurityProtocolSets / sizeof gapSecurityProtocolSets[0];

}  // namespace sim
