/*
 * Scans one option word per call, keeping its place in optind and pNext. The word's shape is
 * checked first, then the letter, then its argument; only after that is the letter recorded, so a
 * refused option does not count as seen.
 */
#include "cli/option_scanner.h"

#include <cstring>

// These definitions replace the C library's (see option_scanner.h).
char* optarg = nullptr;
int optind = 1;
int optopt = 0;

namespace {

OPTION_SCANNER gOptionScanner = {};

bool TakesArgument(const char* optstring, int nLetter) {
  const char* pEntry = strchr(optstring, nLetter);
  return pEntry != nullptr && pEntry[1] == ':';
}

bool IsLetterSeen(const OPTION_SCANNER* pScanner, int nLetter) {
  for (int i = 0; i < pScanner->nTotal; ++i) {
    if (pScanner->options[i] == nLetter) return true;
  }
  return false;
}

}  // namespace

int ScanOption(POPTION_SCANNER pScanner, int argc, char* const argv[], const char* optstring) {
  // Setting optind to 0 restarts at argv[1]; the seen letters stay recorded.
  if (optind == 0) {
    optind = 1;
    pScanner->pNext = nullptr;
  }
  optarg = nullptr;

  if (pScanner->pNext == nullptr || *pScanner->pNext == '\0') {
    if (optind >= argc) return -1;
    char* pWord = argv[optind];
    if (pWord[0] != '-' || pWord[1] == '\0') {
      optarg = pWord;  // a word that is no option ends the scan; optind stays on it
      return -1;
    }
    // Refused before optind moves, so optind still points at the word.
    if (strlen(pWord) > 2) return '?';
    ++optind;
    if (strcmp(pWord, "--") == 0) {
      if (optind < argc) optarg = argv[optind];
      return -1;
    }
    pScanner->pNext = pWord + 1;
  }

  // pNext now rests on the terminator, which makes the next call take a new word.
  const int nLetter = static_cast<unsigned char>(*pScanner->pNext++);
  if (nLetter == ':' || strchr(optstring, nLetter) == nullptr) {
    optopt = nLetter;
    return '?';
  }

  if (TakesArgument(optstring, nLetter)) {
    if (optind >= argc) {
      optopt = nLetter;
      return ':';
    }
    optarg = argv[optind];
    if (optarg[0] == '-' && strcmp(optarg, "-?") != 0 && strcmp(optarg, "-h") != 0) {
      optopt = nLetter;  // an option word is not taken as the argument
      return ':';
    }
    ++optind;
  }

  if (nLetter == 'n') return nLetter;

  // By now a repeated option's argument is already consumed.
  if (IsLetterSeen(pScanner, nLetter)) return OPTION_REPEATED;
  // Once the record is full, further letters are returned but not remembered.
  if (pScanner->nTotal < OPTION_SCANNER_MAX_LETTERS) {
    pScanner->options[pScanner->nTotal++] = static_cast<char>(nLetter);
  }
  return nLetter;
}

int getopt(int argc, char* const argv[], const char* optstring) noexcept {
  return ScanOption(&gOptionScanner, argc, argv, optstring);
}
