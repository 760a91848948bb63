/*
 * Runs a drive operation on the calling thread while a second thread prints dots. The two share
 * only the atomic m_nStop, and the join in Stop keeps dots from appearing after the operation's
 * status is returned.
 */
#include "cli/progress_dots.h"

#include <cstdio>

#include "cli/progress_thread.h"

ProgressDots::ProgressDots() {
  if (pthread_create(&m_thread, nullptr, StartThread, &m_nStop) == 0) {
    m_bRunning = true;
  } else {
    // Straight to standard output, as the dots themselves would have gone.
    puts("Error in Creating progress bar thread ");
  }
}

ProgressDots::~ProgressDots() { Stop(); }

void ProgressDots::Stop() {
  m_nStop.store(1);
  // A thread may be joined only once; clearing m_bRunning lets the destructor call Stop again
  // after RunWithProgressDots has done so.
  if (m_bRunning) {
    pthread_join(m_thread, nullptr);
    m_bRunning = false;
  }
  fflush(stdout);
}

QPX_STATUS RunWithProgressDots(const std::function<QPX_STATUS()>& operation) {
  ProgressDots dots;
  const QPX_STATUS eStatus = operation();
  dots.Stop();
  return eStatus;
}
