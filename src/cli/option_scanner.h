// The program's own option scanner.
//
// getopt, optarg, optind and optopt keep the interface that <unistd.h>
// declares, but this program defines them (option_scanner.cpp) and its
// definitions take the place of the C library's. The scanner is stricter than
// the usual one:
//   - every option is a word of its own ("-ab" is refused with '?');
//   - a letter may be returned only once per process: a second time answers
//     OPTION_REPEATED ('n' excepted, the device-name check refuses a second
//     -n itself); the record of seen letters spans the main-option scan and
//     every sub-option scan of the run and is never cleared;
//   - an option that takes an argument refuses a following word that begins
//     with '-' (other than "-?" and "-h") with ':' and leaves it unconsumed;
//   - ':' in an option string is no letter: a leading ':' has no meaning and
//     the word "-:" answers '?'.
// Answers: an option letter, -1 at the end of the options (optarg then holds
// the word that ended the scan, if any), '?' (unknown letter, "-?", or a word
// of more than two characters), ':' (missing argument), OPTION_REPEATED.
#pragma once

#include <unistd.h>

// Answer of getopt for a letter that was already returned in this run.
constexpr int OPTION_REPEATED = 9999;

constexpr int OPTION_SCANNER_MAX_LETTERS = 100;

// Scanner-local state. getopt uses one process-wide instance; ScanOption
// takes the instance explicitly so that the rules can be exercised on a
// fresh record.
typedef struct _OPTION_SCANNER {
  const char* pNext;                            // position inside the current word
  char options[OPTION_SCANNER_MAX_LETTERS];     // letters returned so far, except 'n'
  int nTotal;                                   // letters held in options
} OPTION_SCANNER, *POPTION_SCANNER;

// One scan step over argv with the given option string, reading and writing
// the globals optind, optarg and optopt. getopt is ScanOption on the
// process-wide scanner.
int ScanOption(POPTION_SCANNER pScanner, int argc, char* const argv[], const char* optstring);
