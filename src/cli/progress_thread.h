// The progress dots of long operations.
#pragma once

#include <atomic>

// Thread function: pArguments is the caller's std::atomic<int> stop flag.
// Prints "." once a second (through the run's printer) until the flag is
// non-zero; prints nothing when it is set on entry. The caller sets the flag
// when the operation returns and joins the thread.
void* StartThread(void* pArguments);
