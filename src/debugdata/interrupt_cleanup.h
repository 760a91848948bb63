// What a debug-data collection made is removed when SIGINT or SIGTERM ends
// the run. The collection notes each folder and archive it creates; while an
// INTERRUPT_CLEANUP_SCOPE is open the two signals are blocked in the calling
// thread (and in the threads it starts afterwards) and a thread of the scope
// waits for them: it removes the noted paths and then ends the process with
// the signal's own default action. Nothing else is touched: a file that
// existed before the run is never noted.
#pragma once

#include <sys/types.h>

#include <string>

class INTERRUPT_CLEANUP_SCOPE {
 public:
  INTERRUPT_CLEANUP_SCOPE();
  // Stops the waiting thread; a signal that came meanwhile is handled as
  // above. The noted paths are forgotten.
  ~INTERRUPT_CLEANUP_SCOPE();
  INTERRUPT_CLEANUP_SCOPE(const INTERRUPT_CLEANUP_SCOPE&) = delete;
  INTERRUPT_CLEANUP_SCOPE& operator=(const INTERRUPT_CLEANUP_SCOPE&) = delete;
};

// Each makes a path and notes it in one step with respect to the waiting
// thread, and answers as the call it wraps (errno set on failure):
//   mkdir;
//   mkdtemp of *pTemplate (false on failure);
//   rename, noting strTo when nothing stood there before.
int MakeNotedFolder(const char* strPath, mode_t mode);
bool MakeNotedTempFolder(std::string* pTemplate);
int RenameIntoNotedPlace(const char* strFrom, const char* strTo);

// Forgets a path this run removed itself.
void ForgetMadePath(const char* strPath);
