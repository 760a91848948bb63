// The progress dots around one long drive operation: a thread running
// StartThread from construction until Stop (or the end of the scope), which
// sets the stop flag, joins the thread and flushes standard output.
#pragma once

#include <atomic>
#include <functional>
#include <pthread.h>

#include "base/status.h"

class ProgressDots {
 public:
  // Starts the thread; when it cannot be created, says so on standard
  // output and the operation goes on without dots.
  ProgressDots();
  ~ProgressDots();
  ProgressDots(const ProgressDots&) = delete;
  ProgressDots& operator=(const ProgressDots&) = delete;

  // Stops the dots; later calls do nothing.
  void Stop();

 private:
  std::atomic<int> m_nStop{0};
  pthread_t m_thread{};
  bool m_bRunning = false;
};

// Runs the operation with the dots around it; returns its status.
QPX_STATUS RunWithProgressDots(const std::function<QPX_STATUS()>& operation);
