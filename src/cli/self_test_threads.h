// The two threads that follow and abort a running self-test.
//
// FollowSelfTestThreads starts SelftestStatusThread and then
// SelftestAbortThread, both with the address of the drive-record pointer
// (gpQuveraDrive), joins the status thread and then the abort thread, which
// ends by itself once the status thread has ended. They share statusThread
// and nothing else.
#pragma once

#include <atomic>

// 1 while a self-test is followed; 0 once the user aborted it. Never set
// back to 1: one run follows at most one self-test.
extern std::atomic<int> statusThread;

// Prints "Percent Complete: <n>%" on the console as the drive reports
// progress (every 5 s, 15 s for Y6 after a first wait of 10 s; a busy
// drive is asked again 1 s later) until the test finished ("Percent
// Complete: 100%\n", also into the output file), the progress cannot be
// read ("\nFailed to get Selftest progress!"), the progress has not moved
// for the self-test wait's slack (a line saying so) or the test was aborted.
void* SelftestStatusThread(void* pArguments);

// Reads standard input: a line beginning with 'q' or 'Q' aborts the test
// (NVMe: Device Self-test with code Fh; others: SEND DIAGNOSTIC code 4) and
// ends the following. Ends when the status thread has ended, after an
// abort, or when standard input is closed.
void* SelftestAbortThread(void* pArguments);

// Follows the self-test running on gpQuveraDrive with the two threads above
// until it ends or is aborted; a thread that cannot be started is reported
// on standard output and the other one still runs.
void FollowSelfTestThreads();
