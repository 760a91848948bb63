// The leveled log writer and the log settings.
//
// Every message appends one line "<time>:<LEVEL>: <module>: <message>\n" to
// the host's "/scratch/log/qpxcli.log", opening and closing the file each
// time; when that cannot be opened, to "qpxapiLogFile.txt" (LogMessageJNI:
// "qpxjniLogFile.txt") in the working directory; when that fails too, the
// message is dropped. Logging never fails visibly and never changes a status.
//
// The threshold and three switches come from "LogSetting.ini", looked for in
// the working directory, then in the install directory "/opt/quvera/bin/".
// The settings are read by the first message that finds a file and then kept
// for the rest of the process; until a file is found every message searches
// again. Keys: LOGLEVEL (threshold, 0 DEBUG .. 3 ERROR), VSCMDDATA,
// SKIPEVENTLOG and EVENTLOGPARSE (switches, non-zero = on).
//
// Secrets: never log a password, key, PSID or authentication data in the
// clear. Pass it through LogMaskSecret() and log the result:
//     LogMessage(__func__, LOGLEVEL_DEBUG, "PSID revert on %s, PSID %s",
//                pDrive->strDeviceName, LogMaskSecret(strPsid));
#pragma once

// A fixed underlying type: the threshold read from the settings may hold any
// 32-bit value (4 and above silence the log).
typedef enum _LOGLEVEL : int {
  LOGLEVEL_DEBUG = 0,
  LOGLEVEL_INFO = 1,
  LOGLEVEL_WARNING = 2,
  LOGLEVEL_ERROR = 3,
} LOGLEVEL;
static_assert(sizeof(LOGLEVEL) == 4, "the threshold is a 32-bit value");

typedef struct _LOGSETTINGINFO {
  LOGLEVEL loglevel;   // threshold; messages below it are dropped (initially INFO)
  bool bVsCmdData;     // "VSCMDDATA": trace vendor-unique command data
  bool bSkipEventLog;  // "SKIPEVENTLOG": skip the event-log collection
  bool bEventParse;    // "EVENTLOGPARSE": parse the event log
} LOGSETTINGINFO, *PLOGSETTINGINFO;

// Process-wide settings, and the flag set once a settings file was opened.
extern LOGSETTINGINFO LogSettingInfo;
extern int IsIniFileRead;

// Formats the message (cut to 1,023 characters) and writes one log line.
// strModule is the caller's function name or a short area name; Level a
// LOGLEVEL value (other values are dropped).
void LogMessage(const char* strModule, int Level, const char* strFormat, ...)
    __attribute__((format(printf, 3, 4)));
// The same, with "qpxjniLogFile.txt" as the fallback file.
void LogMessageJNI(const char* strModule, int Level, const char* strFormat, ...)
    __attribute__((format(printf, 3, 4)));

// The shared back end: loads the settings, applies the threshold and appends
// the line to strLogFilePath (a host path) or to the fallback file.
void PrintLogMessage(const char* strModule, int Level, const char* strLogFilePath, int nIsJNILog,
                     const char* strMessage);

// Loads "LogSetting.ini" unless a settings file was already read.
void ReadINISettingsForLog();

// The switches as the last load left them (initial values before any load).
void ReadLogSettingsProperties(bool* pbVsCmdData);
void ReadSkipEventLogProperty(bool* pbSkipEventLog);
void ReadEventParseLogProperty(bool* pbEventParse);

// Writes the log file's host path "/scratch/log/qpxcli.log" into
// strLogFilePath (cut to uiStrLen - 1 characters). nFlag is not used.
void GetLogFilePath(int nFlag, char* strLogFilePath, unsigned int uiStrLen);

// The install directory of the tool, "/opt/quvera/bin/".
const char* GetInstallDirectory();

// The text to log in place of a secret: "<none>" for a null or empty secret,
// else a fixed mask that reveals neither the content nor the length.
const char* LogMaskSecret(const char* strSecret);
