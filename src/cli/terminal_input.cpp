#include "cli/terminal_input.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include "platform/platform.h"

namespace {

constexpr unsigned int kPollStepMs = 50;

}  // namespace

void DiscardPendingInput() {
  if (isatty(STDIN_FILENO)) tcflush(STDIN_FILENO, TCIFLUSH);
}

int WaitForInput(unsigned int uiTimeoutMs) {
  // Short non-blocking looks with the waits between them on the host's
  // clock, so that a scaled clock shortens them as it does every other wait.
  for (unsigned int uiWaited = 0;; uiWaited += kPollStepMs) {
    pollfd sInput = {STDIN_FILENO, POLLIN, 0};
    const int nReady = poll(&sInput, 1, 0);
    if (nReady < 0) return -1;
    if (nReady > 0) return (sInput.revents & (POLLIN | POLLHUP)) ? 1 : -1;
    if (uiWaited >= uiTimeoutMs) return 0;
    PlatformSleepMs(kPollStepMs);
  }
}
