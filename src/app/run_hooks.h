// Hooks of the run that have no effect on this host.
#pragma once

// The usage-statistics hook, called once at the normal end of every run with
// the exit status; bSilent is true in the test mode and for the version
// command. It records nothing.
void PostStats(int argc, char** argv, int nStatus, bool bSilent);

// True when the host's "whoami" names root, or when it cannot be read;
// otherwise prints "\nMust be Root to run this application!\n" and answers
// false. The run does not demand root.
bool IsAdministrator();
