// A command-line fuzzer for qpxcli: generates command lines over the option
// grammar (main options, their sub-option letters, values, and the words
// that break the grammar), runs the built binary on a simulated host, and
// checks each run against a model of the scanner:
//   - a line the scanner must refuse (no main option, an unknown or
//     repeated letter, two letters in one word, a missing argument, a word
//     left over) ends with status 1;
//   - every run exits normally (no signal, no sanitizer report) with a
//     status that is not the simulated host's refusal, writes nothing on
//     standard error, and ends its console output with the banner.
//
//   fuzz_command_line [--cases N] [--seed S] [--verbose]
//
// CI runs a small fixed number of cases; run it at length by hand with a
// large --cases and a new --seed. A failing case is printed as a command
// line that can be run again as it stands.
//
// A main option joins kGrammar when its validator is built; the letters are
// the option string its validator scans.
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

#include "e2e/qpxcli_runner.h"
#include "sim_fixture.h"
#include "unit/base/temp_dir.h"

namespace {

struct MAIN_GRAMMAR {
  char cLetter;
  bool bTakesArgument;      // -P <archive>, -T <image>
  const char* pSubOptions;  // getopt letters; ':' after a letter: it takes a value
};

const MAIN_GRAMMAR kGrammar[] = {
    {'L', false, "adf:hPij:Jn:rs:"},
    {'S', false, "iVal:pj:t:w:Jn:rs:g:b:"},
    {'M', false, "k:l:i:w:p:P:n:rs:u:o:O:q:"},
    {'V', false, "avrs:"},
    {'h', false, "ctsn:"},
    {'F', false, "U:m:B:lARtEofn:ras:S:C:"},
    {'T', true, "ofi:n:rs:"},
    {'X', false, "BPSyp:D:O:ic:n:rs:"},
    {'J', false, "cdfyb:e:l:p:n:rs:u:"},
    {'P', true, "b:ol:n:rcs:t:u:"},
    {'U', false, "lfjvyd:m:i:Jn:rs:S:C:"},
    {'C', false, "ibc:f:l:n:a:e:rs:Z"},
    {'D', false, "n:rs:"},
    {'N', false, "S:lcd:uyq:vowa:f:b:j:p:m:g:H:rs:n:ite:Z"},
};

// Values offered to a letter that takes one: numbers in and out of range,
// names of drives that the host does not have, file names (the run's working
// folder is a fresh one), and hostile texts.
const char* const kValues[] = {
    "0", "1", "2", "3", "6", "7", "255", "256", "-1", "65535", "4294967296", "99999999999999999999",
    "0x10", "0xZZ", "1e3", "abc", "", " ", "drive0", "DRIVE65", "vmhba9", "mraid0:1", "mraid256:1",
    "/vmfs/devices/disks/naa.0", "/vmfs/devices/disks/t10.ATA_none", "out.txt", "out.json", "a b",
    "../x", "/proc/x", "/dev/null", "-?", "-h", "%s%n%x", "\x01\x7f", "1,2,3,4,5", "1,2,3,4,5,6",
};

// Letters that no main option and no sub-option of the grammar knows.
const char kForeignLetters[] = "eEgGHkKmoOqQRWxyYzZ0123456789:!@";

bool TakesValue(const char* pOptions, char c) {
  for (const char* p = pOptions; *p; ++p)
    if (*p == c && c != ':') return p[1] == ':';
  return false;
}

bool IsLetterOf(const char* pOptions, char c) {
  for (const char* p = pOptions; *p; ++p)
    if (*p == c && c != ':') return true;
  return false;
}

struct GENERATOR {
  std::mt19937 rng;
  explicit GENERATOR(unsigned seed) : rng(seed) {}
  size_t Below(size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(rng); }
  bool Chance(unsigned percent) { return Below(100) < percent; }

  std::string Value() {
    if (Chance(5)) return std::string(Below(2) ? 300 : 128, 'v');
    return kValues[Below(sizeof kValues / sizeof kValues[0])];
  }

  std::string Letter(const char* pOptions) {
    std::string letters;
    for (const char* p = pOptions; *p; ++p)
      if (*p != ':') letters += *p;
    return std::string(1, letters[Below(letters.size())]);
  }

  std::vector<std::string> Line() {
    std::vector<std::string> words;
    if (Chance(5)) {  // free words
      for (size_t i = Below(4); i > 0; --i) words.push_back(Chance(50) ? "-" + Letter(kForeignLetters) : Value());
      return words;
    }
    const MAIN_GRAMMAR& main = kGrammar[Below(sizeof kGrammar / sizeof kGrammar[0])];
    words.push_back(std::string("-") + main.cLetter);
    if (main.bTakesArgument && !Chance(5)) words.push_back(Value());
    for (size_t i = Below(6); i > 0; --i) {
      const size_t kind = Below(100);
      if (kind < 75) {
        const std::string letter = Letter(main.pSubOptions);
        words.push_back("-" + letter);
        if (TakesValue(main.pSubOptions, letter[0]) && !Chance(4)) words.push_back(Value());
      } else if (kind < 83) {
        words.push_back("-" + Letter(kForeignLetters));
      } else if (kind < 87) {
        words.push_back("-" + Letter(main.pSubOptions) + Letter(main.pSubOptions));
      } else if (kind < 90) {
        words.push_back("--");
      } else if (kind < 93) {
        words.push_back(Chance(50) ? "-?" : "-");
      } else if (kind < 96) {
        words.push_back(Value());
      } else {
        words.push_back(std::string("-") + kGrammar[Below(sizeof kGrammar / sizeof kGrammar[0])].cLetter);
      }
    }
    return words;
  }
};

// True when the scanner must refuse the line, whatever the validators say:
// its first fault comes before any value (a value is checked as it is
// scanned, and its refusal may come first with its own status).
bool ScannerRefuses(const std::vector<std::string>& words) {
  if (words.empty()) return true;
  const MAIN_GRAMMAR* main = nullptr;
  for (const MAIN_GRAMMAR& g : kGrammar)
    if (words[0].size() == 2 && words[0][0] == '-' && words[0][1] == g.cLetter) main = &g;
  if (!main) return true;
  // The argument of the main option is a value too.
  if (main->bTakesArgument) {
    if (words.size() < 2) return true;
    const std::string& value = words[1];
    return !value.empty() && value[0] == '-' && value != "-?" && value != "-h";
  }
  std::string seen;
  for (size_t i = 1; i < words.size(); ++i) {
    const std::string& w = words[i];
    // "--" ends the scan; what it means then is each validator's own rule.
    if (w == "--") return false;
    if (w.size() != 2 || w[0] != '-' || !IsLetterOf(main->pSubOptions, w[1])) return true;
    if (seen.find(w[1]) != std::string::npos) return true;
    seen += w[1];
    if (!TakesValue(main->pSubOptions, w[1])) continue;
    if (i + 1 >= words.size()) return true;
    const std::string& value = words[++i];
    if (!value.empty() && value[0] == '-' && value != "-?" && value != "-h") return true;
    return false;  // a value: what follows may be refused by its check first
  }
  return false;
}

bool HasWord(const std::vector<std::string>& words, const char* pWord) {
  for (const std::string& w : words)
    if (w == pWord) return true;
  return false;
}

std::string Quoted(const std::vector<std::string>& words) {
  std::string line = "qpxcli";
  for (const std::string& w : words) {
    std::string q = "'";
    for (char c : w) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    line += " " + q + "'";
  }
  return line;
}

const std::string kBanner = "\nQuvera Tallyard qpxcli. Copyright (C) Quvera. All rights reserved.\n\n";

// What is wrong with a run; empty when it fits the model.
std::string Fault(const std::vector<std::string>& words, const e2e::RunResult& r) {
  if (r.nSignal != 0) return "ended by signal " + std::to_string(r.nSignal);
  if (r.strErr.find("Sanitizer") != std::string::npos || r.strErr.find("runtime error") != std::string::npos)
    return "sanitizer report";
  if (r.nExitStatus == sim::kRefusedHostStatus) return "the simulated host was refused";
  if (ScannerRefuses(words) && r.nExitStatus != 1)
    return "the scanner must refuse this line (1), got " + std::to_string(r.nExitStatus);
  // -r, -s, -j and -J send the output elsewhere or shape it; -y (no prompts)
  // drops the banner.
  bool bPlainOutput = true;
  for (const char* pWord : {"-r", "-s", "-j", "-J", "-y"}) bPlainOutput = bPlainOutput && !HasWord(words, pWord);
  if (bPlainOutput && (r.strOut.size() < kBanner.size() || r.strOut.compare(r.strOut.size() - kBanner.size(), kBanner.size(), kBanner) != 0))
    return "the output does not end with the banner";
  if (!r.strErr.empty()) return "standard error is not empty";
  return "";
}


// Runs the cases in a fresh working folder; 0 when no run has a fault, 1
// otherwise, 2 when the runs cannot be made.
int Fuzz(unsigned long ulCases, unsigned seed, bool bVerbose) {
  // Fixed before the working folder changes: a relative QPX_BINARY_DIR counts
  // from the folder the fuzzer was started in.
  const std::string& binary = e2e::QpxcliPath();
  if (access(binary.c_str(), X_OK) != 0) {
    std::fprintf(stderr, "fuzz_command_line: no qpxcli to run at %s (set QPX_BINARY_DIR to the build folder)\n",
                 binary.c_str());
    return 2;
  }
  simtest::SimHost host;
  TempDir work;  // -s, -j and -b files land here
  if (work.Path().empty() || chdir(work.Path().c_str()) != 0) {
    std::fprintf(stderr, "fuzz_command_line: no working folder\n");
    return 2;
  }
  GENERATOR gen(seed);
  unsigned long ulRefused = 0, ulFaults = 0;
  for (unsigned long n = 0; n < ulCases; ++n) {
    const std::vector<std::string> words = gen.Line();
    const e2e::RunResult r = e2e::RunQpxcli(words);
    ulRefused += ScannerRefuses(words) ? 1 : 0;
    const std::string fault = Fault(words, r);
    if (bVerbose) std::printf("%d  %s\n", r.nExitStatus, Quoted(words).c_str());
    if (fault.empty()) continue;
    ++ulFaults;
    std::printf("case %lu (seed %u): %s\n  %s\n  exit %d\n--- stdout (end)\n%s\n--- stderr\n%s\n", n, seed,
                fault.c_str(), Quoted(words).c_str(), r.nExitStatus,
                r.strOut.substr(r.strOut.size() > 600 ? r.strOut.size() - 600 : 0).c_str(), r.strErr.c_str());
    if (ulFaults >= 5) break;
  }
  std::printf("%lu cases (seed %u), %lu the scanner refuses, %lu faults\n", ulCases, seed, ulRefused, ulFaults);
  return ulFaults == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  unsigned long ulCases = 100;
  unsigned seed = 1;
  bool bVerbose = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--cases" && i + 1 < argc) ulCases = std::strtoul(argv[++i], nullptr, 10);
    else if (a == "--seed" && i + 1 < argc) seed = static_cast<unsigned>(std::strtoul(argv[++i], nullptr, 10));
    else if (a == "--verbose") bVerbose = true;
    else {
      std::fprintf(stderr, "usage: fuzz_command_line [--cases N] [--seed S] [--verbose]\n");
      return 2;
    }
  }
  try {
    return Fuzz(ulCases, seed, bVerbose);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "fuzz_command_line: %s\n", e.what());
    return 2;
  }
}
