/*
 * Formats messages, filters them by a threshold and appends them to a log file. LogMessage and
 * LogMessageJNI share VLogMessage, which builds the text and passes it with the main log path to
 * PrintLogMessage; that loads the settings if needed, applies the threshold and falls back to a
 * second file when the first cannot be opened. LogSettingInfo and IsIniFileRead are shared between
 * threads and used here under gSettingsMutex, which the caller of ReadSettingsLocked must already
 * hold. The log file is written outside that lock.
 */
#include "base/log.h"

#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "base/file_utils.h"
#include "platform/platform.h"

LOGSETTINGINFO LogSettingInfo = {LOGLEVEL_INFO, false, false, false};
int IsIniFileRead = 0;

namespace {

const char kSettingsFileName[] = "LogSetting.ini";
const char kInstallDirectory[] = "/opt/quvera/bin/";
const char kLogFilePath[] = "/scratch/log/qpxcli.log";
const char kApiFallbackLog[] = "qpxapiLogFile.txt";
const char kJniFallbackLog[] = "qpxjniLogFile.txt";

const size_t kMessageSize = 1024;
const size_t kKeyFieldSize = 35;    // a key longer than 34 characters is skipped
const size_t kValueFieldSize = 20;  // a value longer than 19 characters is skipped
const long kMaxSettingsFileSize = 64 * 1024;

const char* const kLevelWords[] = {"DEBUG", "INFO", "WARNING", "ERROR"};

// Threads of the tool log beside the main thread; the settings are loaded
// and read under this lock.
std::mutex gSettingsMutex;

bool FileExists(const std::string& strPath) {
  struct stat st;
  return stat(strPath.c_str(), &st) == 0;
}

// Reads at most kMaxSettingsFileSize bytes of an opened settings file.
std::string ReadSettingsText(FILE* fp) {
  std::string text;
  char chunk[4096];
  size_t n;
  while (text.size() < static_cast<size_t>(kMaxSettingsFileSize) &&
         (n = fread(chunk, 1, sizeof(chunk), fp)) > 0)
    text.append(chunk, n);
  // Sixteen full chunks of 4,096 bytes give exactly 65,536; the cut matters only when a shorter
  // chunk came before the last one.
  if (text.size() > static_cast<size_t>(kMaxSettingsFileSize)) text.resize(kMaxSettingsFileSize);
  return text;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

std::string Trimmed(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && IsBlank(s[b])) ++b;
  while (e > b && IsBlank(s[e - 1])) --e;
  return s.substr(b, e - b);
}

// Applies one key/value pair: every key name the key contains takes the value.
void ApplySetting(const std::string& strKey, const std::string& strValue) {
  // An overlong key or value is dropped whole, not shortened, and the settings stay as they were.
  if (strKey.size() >= kKeyFieldSize || strValue.size() >= kValueFieldSize) return;
  // Text without leading digits counts as 0, so "LOGLEVEL=high" selects DEBUG. Clamping before the
  // cast keeps a value such as 4294967296 from wrapping to 0 where long has 64 bits; it becomes
  // INT_MAX and silences the log.
  long lValue = strtol(strValue.c_str(), nullptr, 10);
  if (lValue > INT_MAX) lValue = INT_MAX;
  if (lValue < INT_MIN) lValue = INT_MIN;
  // A search, not a comparison: a key runs back to the previous value, so it may carry stray
  // words, and "x LOGLEVEL" still sets the threshold.
  if (strKey.find("LOGLEVEL") != std::string::npos)
    LogSettingInfo.loglevel = static_cast<LOGLEVEL>(lValue);
  if (strKey.find("VSCMDDATA") != std::string::npos) LogSettingInfo.bVsCmdData = lValue != 0;
  if (strKey.find("SKIPEVENTLOG") != std::string::npos) LogSettingInfo.bSkipEventLog = lValue != 0;
  if (strKey.find("EVENTLOGPARSE") != std::string::npos) LogSettingInfo.bEventParse = lValue != 0;
}

// The settings text: an optional header word, then pairs "key=value" where a
// key is everything up to the next '=' and a value the next word. The first
// word is a pair itself when it holds '='.
void ParseSettings(const std::string& text) {
  size_t pos = 0;
  while (pos < text.size() && IsBlank(text[pos])) ++pos;
  size_t wordEnd = pos;
  while (wordEnd < text.size() && !IsBlank(text[wordEnd])) ++wordEnd;
  // In "[Log] LOGLEVEL=2 VSCMDDATA=1" the first word has no '=' and is skipped, then 2 and 1 are
  // applied. Without the header, pos stays on "LOGLEVEL=2" and the loop takes it as the first
  // pair.
  if (text.substr(pos, wordEnd - pos).find('=') == std::string::npos) pos = wordEnd;
  for (;;) {
    const size_t eq = text.find('=', pos);
    if (eq == std::string::npos) break;
    size_t valueBegin = eq + 1;
    while (valueBegin < text.size() && IsBlank(text[valueBegin])) ++valueBegin;
    size_t valueEnd = valueBegin;
    while (valueEnd < text.size() && !IsBlank(text[valueEnd])) ++valueEnd;
    // The skipped blanks include line breaks, so a value is empty only at the end of the text,
    // where no further pair can follow.
    if (valueBegin == valueEnd) break;
    ApplySetting(Trimmed(text.substr(pos, eq - pos)), text.substr(valueBegin, valueEnd - valueBegin));
    pos = valueEnd;
  }
}

void ReadSettingsLocked() {
  if (IsIniFileRead) return;
  const char* strInstall = GetInstallDirectory();
  if (!strInstall || !*strInstall) strInstall = kInstallDirectory;
  char strInstallPath[1024];
  snprintf(strInstallPath, sizeof(strInstallPath), "%s%s", strInstall, kSettingsFileName);

  std::string strChosen = PlatformHostPath(kSettingsFileName);
  if (!FileExists(strChosen)) {
    strChosen = PlatformHostPath(strInstallPath);
    if (!FileExists(strChosen)) {
      LogSettingInfo.loglevel = LOGLEVEL_INFO;
      LogSettingInfo.bVsCmdData = false;
      LogSettingInfo.bSkipEventLog = false;
      return;
    }
  }
  // gSettingsMutex is held here and is not recursive, so nothing called from this function may
  // log: LogMessage would try to lock it again. OpenRegularForRead keeps to this by reporting
  // through errno alone.
  const int fd = OpenRegularForRead(strChosen.c_str());
  FILE* fp = fd >= 0 ? fdopen(fd, "r") : nullptr;
  // When fdopen fails, the descriptor still belongs to this function and must be closed.
  // IsIniFileRead stays 0 after either failure, so the next message tries again.
  if (!fp) {
    if (fd >= 0) close(fd);
    return;
  }
  // Set before the parsing, so a file without usable pairs is not read again for each message.
  IsIniFileRead = 1;
  const std::string text = ReadSettingsText(fp);
  fclose(fp);
  ParseSettings(text);
}

// The host clock as ctime() writes it, without the line break.
void TimeText(char* strTime, size_t nSize) {
  time_t now = PlatformTimeNow();
  char buffer[64];
  // ctime_r can fail for a time it cannot express; the plain count of seconds is written then.
  if (!ctime_r(&now, buffer)) {
    snprintf(strTime, nSize, "%lld", static_cast<long long>(now));
    return;
  }
  size_t n = strlen(buffer);
  if (n > 0 && buffer[n - 1] == '\n') buffer[n - 1] = '\0';
  snprintf(strTime, nSize, "%s", buffer);
}

// Appends the whole line with one write, so that lines of threads and
// processes writing at the same time do not interleave. The log is opened
// as an output file is: a link or anything but a regular file at its path is
// refused, never written through.
bool AppendLine(const std::string& strPath, const char* strLine, size_t nLength) {
  // The open must not log its own failure, or each message that cannot be written would cause
  // another one.
  int fd = OpenOutputFd(strPath.c_str(), true);
  if (fd < 0) return false;
  ssize_t n;
  do {
    n = write(fd, strLine, nLength);
  } while (n < 0 && errno == EINTR);
  close(fd);
  // True means the file was opened, even if the write failed, so the fallback file is used only
  // when the open fails.
  return true;
}

// The text is formatted before the threshold is known, so the arguments must match the format even
// for messages that are dropped later.
void VLogMessage(const char* strModule, int Level, int nIsJNILog, const char* strFormat, va_list args) {
  char strMessage[kMessageSize];
  if (strFormat)
    vsnprintf(strMessage, sizeof(strMessage), strFormat, args);
  else
    strMessage[0] = '\0';
  char strLogFilePath[1024];
  GetLogFilePath(0, strLogFilePath, sizeof(strLogFilePath));
  PrintLogMessage(strModule, Level, strLogFilePath, nIsJNILog, strMessage);
}

}  // namespace

void ReadINISettingsForLog() {
  std::lock_guard<std::mutex> lock(gSettingsMutex);
  ReadSettingsLocked();
}

void PrintLogMessage(const char* strModule, int Level, const char* strLogFilePath, int nIsJNILog,
                     const char* strMessage) {
  char strTime[64];
  TimeText(strTime, sizeof(strTime));
  int nThreshold;
  {
    // The threshold is copied under the lock, which is released before the slower work on the log
    // file.
    std::lock_guard<std::mutex> lock(gSettingsMutex);
    ReadSettingsLocked();
    nThreshold = LogSettingInfo.loglevel;
  }
  // The range test also protects kLevelWords, which has four entries, from a bad index. With a
  // threshold of 2, INFO (1) is dropped and ERROR (3) is written.
  if (Level < LOGLEVEL_DEBUG || Level > LOGLEVEL_ERROR || nThreshold > Level) return;

  // This first call only measures, since the module name has no length limit. The string gets one
  // byte more for the terminator, and the resize below removes it so that no zero byte reaches the
  // log.
  int nLength = snprintf(nullptr, 0, "%s:%s: %s: %s\n", strTime, kLevelWords[Level],
                         strModule ? strModule : "", strMessage ? strMessage : "");
  if (nLength <= 0) return;
  std::string line(static_cast<size_t>(nLength) + 1, '\0');
  snprintf(&line[0], line.size(), "%s:%s: %s: %s\n", strTime, kLevelWords[Level],
           strModule ? strModule : "", strMessage ? strMessage : "");
  line.resize(static_cast<size_t>(nLength));

  if (strLogFilePath && AppendLine(PlatformHostPath(strLogFilePath), line.data(), line.size()))
    return;
  AppendLine(PlatformHostPath(nIsJNILog == 1 ? kJniFallbackLog : kApiFallbackLog), line.data(),
             line.size());
}

void LogMessage(const char* strModule, int Level, const char* strFormat, ...) {
  va_list args;
  va_start(args, strFormat);
  VLogMessage(strModule, Level, 0, strFormat, args);
  va_end(args);
}

void LogMessageJNI(const char* strModule, int Level, const char* strFormat, ...) {
  va_list args;
  va_start(args, strFormat);
  VLogMessage(strModule, Level, 1, strFormat, args);
  va_end(args);
}

void ReadLogSettingsProperties(bool* pbVsCmdData) {
  if (!pbVsCmdData) return;
  // Another thread's message may be loading the settings at this moment.
  std::lock_guard<std::mutex> lock(gSettingsMutex);
  *pbVsCmdData = LogSettingInfo.bVsCmdData;
}

void ReadSkipEventLogProperty(bool* pbSkipEventLog) {
  if (!pbSkipEventLog) return;
  std::lock_guard<std::mutex> lock(gSettingsMutex);
  *pbSkipEventLog = LogSettingInfo.bSkipEventLog;
}

void ReadEventParseLogProperty(bool* pbEventParse) {
  if (!pbEventParse) return;
  std::lock_guard<std::mutex> lock(gSettingsMutex);
  *pbEventParse = LogSettingInfo.bEventParse;
}

void GetLogFilePath(int nFlag, char* strLogFilePath, unsigned int uiStrLen) {
  (void)nFlag;
  // With a size of 0 there is no room even for the terminator.
  if (!strLogFilePath || uiStrLen == 0) return;
  snprintf(strLogFilePath, uiStrLen, "%s", kLogFilePath);
}

const char* GetInstallDirectory() { return kInstallDirectory; }

const char* LogMaskSecret(const char* strSecret) {
  return (strSecret && *strSecret) ? "********" : "<none>";
}
