// The maker's NVMe vendor extended SMART logs, shown as further rows of the
// NVMe attribute table: Vormel (C4h), Tosk (CAh), and the D0h logs of the
// Mirovelle, Galdo, Pellwick2 and SabruneV families.
#pragma once

#include "base/status.h"
#include "cli/run_options.h"
#include "record/drive_info.h"
#include "record/nvme_vendor_smart_layouts.h"

// Each appends the rows of its log; NVMEAttr is the run's JSON row counter
// (may be null). The drive record is not read; of the options only -V (the
// Mirovelle, Galdo, Pellwick2 and SabruneV displays). Always 0.
QPX_STATUS DisplayVormelExtendedSmart(DRIVE_INFO* pDrive, NVME_VU_EXT_SMART_VORMEL_DATA sSmart,
                                      COMMONVARIABLES* pCommonVariables, int* NVMEAttr);
QPX_STATUS DisplayToskExtendedSmart(DRIVE_INFO* pDrive, NVME_VU_EXT_SMART_TOSK sSmart,
                                    COMMONVARIABLES* pCommonVariables, int* NVMEAttr);
QPX_STATUS DisplayMIROVELLEExtendedSmart(DRIVE_INFO* pDrive, const MIROVELLE_EXTENDED_SMART_LOG& sSmart,
                                         COMMONVARIABLES* pCommonVariables, int* NVMEAttr);
QPX_STATUS DisplayGaldoExtendedSmart(DRIVE_INFO* pDrive, GALDO_EXTENDED_SMART_LOG sSmart,
                                     COMMONVARIABLES* pCommonVariables, int* NVMEAttr);
void DisplayPellwick2ExtendedSmart(DRIVE_INFO* pDrive, PELLWICK2OMRA_EXTENDED_SMART* pSMART,
                                   COMMONVARIABLES* pCommonVariables, int* NVMEAttr);
QPX_STATUS DisplaySabruneVExtendedSmart(PDRIVE_INFO pDrive, SABRUNEV_EXTENDED_SMART_LOG sSABRUNEVExtSmart,
                                        PCOMMONVARIABLES pCommonVariables, int* NVMEAttr);
