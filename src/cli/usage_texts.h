// The help texts of qpxcli: the brief usage and the detailed usage of every
// main option. Each is fixed text printed to standard output (not through the
// run's printer, so -r and -s do not apply to it).
#pragma once

void DisplayBriefUsage();

void DisplayListUsage();
void DisplaySmartUsage();
void DisplayManageUsage();
void DisplayEraseUsage();
void DisplayDriverUsage();
void DisplayShutdownUsage();
void DisplayDebugDataUsage();
void DisplayFirmwareUsage();
void DisplayUBIImageUsage();
void DisplayVersionUsage();
void DisplayCommandDumpUsage();
void DisplayClientUpdaterUsage();
void DisplayManageNameSpaceUsage();
void DisplayFormatUnitUsage();
void DisplayHelpOptionUsage();

// Help per drive type (-h): the commands that apply to such a drive.
void DisplayClientDriveUsage();
void DisplayNVMEUsage();
void DisplaySASDriveUsage();
void DisplayHardDriveUsage();

// Usage of the RPMB sub-command of -M.
void DisplayRPMBUsage();

// Texts that no command prints.
void DisplayAllUsage();
void DisplayBadBlockUsage();
void DisplayModParamUsage();
void DisplayEventUsage();

// These print nothing.
void DisplayReportUsage();
void DisplayNewEventUsage();
void DisplayPanicUsage();
void DisplaySuperClientUpdateUsage();
void DisplayAuthLCUsage();
