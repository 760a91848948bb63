// Text and JSON forms of the ATA SMART logs, built from the raw log as read
// (whole 512-byte pages): the SMART log directory 00h, the summary and
// comprehensive error logs 01h/02h, the extended comprehensive error log
// 03h and the self-test logs 06h/07h. JSON forms are the member values of
// the SMART log dump; all numbers are decimal strings.
#pragma once

#include <cjson/cJSON.h>

#include <cstddef>
#include <string>

#include "record/ata_smart_log_layouts.h"

// Entries shown on page nPage (from 0) of an nPages-page log whose index is
// nIndex, nPerPage entries a page: a full page, except the last page of a
// log of several pages, which holds min(nIndex - nPerPage * nPage, nPerPage)
// (0 or less: the page is skipped).
int EntriesOnPage(int nPage, int nPages, int nIndex, int nPerPage);

// Log directory (one page): version, then addresses 1-255 with the low byte
// of their page count.
std::string FormatSMARTLogDirectory(const unsigned char* pLog);
cJSON* JsonSMARTLogDirectory(const unsigned char* pLog);

// Summary or comprehensive error log (first page).
std::string FormatSMARTCommonErrorLog(const SMARTERRORLOG* pLog);
cJSON* JsonSMARTCommonErrorLog(const SMARTERRORLOG* pLog);

// Extended comprehensive error log of nSize bytes: the header of the first
// page, then (unless bHeaderOnly or the index is 0) the entries page by page.
std::string FormatSMARTExtendedErrorLog(const unsigned char* pLog, size_t nSize, bool bHeaderOnly);
cJSON* JsonSMARTExtendedErrorLog(const unsigned char* pLog, size_t nSize, bool bHeaderOnly);

// Self-test log 06h (bExtended false) or extended self-test log 07h.
std::string FormatSMARTSelfTestLog(const unsigned char* pLog, size_t nSize, bool bExtended);
cJSON* JsonSMARTSelfTestLog(const unsigned char* pLog, size_t nSize, bool bExtended);
