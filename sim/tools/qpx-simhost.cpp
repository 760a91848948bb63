// qpx-simhost: makes and inspects simulated host folders.
//
//   qpx-simhost create <folder> [--template <name> | --json <file>]
//   qpx-simhost summary <folder>
//   qpx-simhost hold-lock <folder> <drive-id> [<seconds>]
//   qpx-simhost fw-image <file> --revision <rev> [--family <f>] [--bytes <n>] [--corrupt]
//   qpx-simhost templates
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <sys/file.h>
#include <unistd.h>
#include <vector>

#include "sim/drive_entry.h"
#include "sim/firmware_image.h"
#include "sim/host_templates.h"
#include "sim/sim_clock.h"
#include "sim/sim_host.h"
#include "sim/sim_trace.h"

namespace {

// Returns 1, the same exit status as the failure paths of the commands, so a command can end with
// return Usage() on a bad command line.
int Usage() {
  std::fprintf(stderr,
               "usage: qpx-simhost create <folder> [--template <name> | --json <file>]\n"
               "       qpx-simhost summary <folder>\n"
               "       qpx-simhost hold-lock <folder> <drive-id> [<seconds>]\n"
               "       qpx-simhost fw-image <file> --revision <rev> [--family <f>] [--bytes <n>] [--corrupt]\n"
               "       qpx-simhost templates\n");
  return 1;
}

// Points the simulator at a host folder for the commands that read its state.
void UseFolder(const std::string& folder) {
  // The last argument makes the folder from the command line replace a QPX_SIM_HOST value
  // inherited from the shell.
  setenv("QPX_SIM_HOST", folder.c_str(), 1);
  sim::ResetHost();
}

int Create(const std::vector<std::string>& args) {
  // Either the folder alone or the folder with one option and its value; two words would be an
  // option without its value.
  if (args.size() != 1 && args.size() != 3) return Usage();
  std::string text;
  // The count is tested first, so args[1] is not read when only the folder was given; that case
  // uses the template "demo".
  if (args.size() == 1 || args[1] == "--template") {
    std::string name = args.size() == 3 ? args[2] : "demo";
    const char* t = sim::TemplateText(name);
    if (!t) {
      std::fprintf(stderr, "qpx-simhost: no template %s\n", name.c_str());
      return 1;
    }
    text = t;
  } else if (args[1] == "--json") {
    std::ifstream in(args[2]);
    if (!in) {
      std::fprintf(stderr, "qpx-simhost: cannot read %s\n", args[2].c_str());
      return 1;
    }
    std::ostringstream ss;
    ss << in.rdbuf();
    text = ss.str();
  } else {
    return Usage();
  }
  std::string error;
  if (!sim::CreateHostFolder(args[0], text, &error)) {
    std::fprintf(stderr, "qpx-simhost: %s\n", error.c_str());
    return 1;
  }
  // The folder goes to stdout only after success, while errors go to stderr, so a script can
  // capture the output as the path.
  std::printf("%s\n", args[0].c_str());
  return 0;
}

// Microseconds as seconds, rounded to three decimals: 1234567 gives "1.235 s". Even the largest
// uint64_t has 14 digits before the point here, so 32 bytes are enough.
std::string Seconds(uint64_t us) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.3f s", static_cast<double>(us) / 1e6);
  return buf;
}

// Joins with single spaces and no quoting, so an argument that itself contains a space looks like
// two.
std::string Joined(const std::vector<std::string>& words) {
  std::string out;
  for (const std::string& w : words) out += (out.empty() ? "" : " ") + w;
  return out;
}

// Totals come from the counters and the detail from the trace, so the totals still print when the
// trace is empty.
int Summary(const std::vector<std::string>& args) {
  if (args.size() != 1) return Usage();
  UseFolder(args[0]);
  sim::MODELLED_COUNTERS c = sim::ReadModelledCounters();
  std::vector<sim::TRACE_RECORD> trace = sim::ReadTrace(args[0]);
  uint64_t programUs = 0;
  // Points into trace, which must therefore stay unchanged until the programs have been printed.
  std::vector<const sim::TRACE_RECORD*> programs;
  std::map<std::string, std::map<std::string, int>> perDrive;  // "id (device)" -> kind -> count
  for (const sim::TRACE_RECORD& r : trace) {
    if (r.strKind == "program") {
      programs.push_back(&r);
      programUs += r.ullCostUs;
    } else if (r.strKind != "mgmt" || !r.strDrive.empty()) {
      // Only "mgmt" records without a drive are left out; other kinds without one are grouped as
      // "(no drive)". The device is part of the key, so a drive reached through two devices gets
      // two lines.
      std::string key = r.strDrive.empty() ? "(no drive)" : r.strDrive;
      if (!r.strDevice.empty()) key += " (" + r.strDevice + ")";
      perDrive[key][r.strKind]++;
    }
  }
  std::printf("Simulated host: %s\n", args[0].c_str());
  std::printf("Modelled host time: %s\n", Seconds(c.ullModelledUs).c_str());
  std::printf("Host programs run: %llu\n", static_cast<unsigned long long>(c.ullPrograms));
  for (const sim::TRACE_RECORD* r : programs)
    std::printf("  %s  (%s, exit %d)\n", Joined(r->argv).c_str(), Seconds(r->ullCostUs).c_str(), r->nExitStatus);
  std::printf("Drive commands: %llu\n", static_cast<unsigned long long>(c.ullDriveCommands));
  for (const auto& drive : perDrive) {
    // Counts of 3 and 1 for two kinds give a total of 4, followed by both kinds in name order,
    // since the map is sorted.
    int total = 0;
    std::string kinds;
    for (const auto& k : drive.second) {
      total += k.second;
      kinds += (kinds.empty() ? "" : ", ") + k.first + " " + std::to_string(k.second);
    }
    std::printf("  %s: %d (%s)\n", drive.first.c_str(), total, kinds.c_str());
  }
  if (trace.empty() && (c.ullPrograms || c.ullDriveCommands)) std::printf("(trace is off: no per-drive detail)\n");
  return 0;
}

int HoldLock(const std::vector<std::string>& args) {
  if (args.size() != 2 && args.size() != 3) return Usage();
  UseFolder(args[0]);
  sim::DRIVE_REF ref;
  if (!sim::FindDriveById(args[1], &ref)) {
    std::fprintf(stderr, "qpx-simhost: no drive %s\n", args[1].c_str());
    return 1;
  }
  std::string path = sim::MapHostPath(sim::DriveLockHostPath(ref.pEntry).c_str());
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  // LOCK_NB makes a lock held elsewhere fail at once instead of waiting for it. The lock belongs
  // to this open descriptor, so fd has to stay open for as long as the drive is to look busy.
  if (fd < 0 || flock(fd, LOCK_EX | LOCK_NB) != 0) {
    std::fprintf(stderr, "qpx-simhost: cannot lock %s\n", path.c_str());
    return 1;
  }
  std::printf("locked %s\n", path.c_str());
  // Stdout to a pipe is fully buffered; without the flush a waiting process would not see the
  // "locked" line while the lock is held.
  std::fflush(stdout);
  // Text that is not a number becomes 0 and releases the lock at once. Without a time, pause()
  // waits for a signal; if that ends the process, the kernel drops the lock with the descriptor.
  if (args.size() == 3)
    sleep(static_cast<unsigned>(std::atoi(args[2].c_str())));
  else
    pause();
  close(fd);
  return 0;
}

// fw-image <file> --revision <rev> [--family <f>] [--bytes <n>] [--corrupt]
int FirmwareImage(const std::vector<std::string>& args) {
  if (args.empty()) return Usage();
  std::string revision;
  std::string family;
  size_t bytes = 4096;
  bool corrupt = false;
  for (size_t i = 1; i < args.size(); ++i) {
    // An option that needs a value but is the last word matches no branch below and ends in
    // Usage(), so args[++i] stays in range.
    const bool more = i + 1 < args.size();
    if (args[i] == "--revision" && more) {
      revision = args[++i];
    } else if (args[i] == "--family" && more) {
      family = args[++i];
    } else if (args[i] == "--bytes" && more) {
      bytes = static_cast<size_t>(std::strtoul(args[++i].c_str(), nullptr, 10));
    } else if (args[i] == "--corrupt") {
      corrupt = true;
    } else {
      return Usage();
    }
  }
  if (revision.empty()) return Usage();
  // The family defaults to the first two characters of the revision, so "AB12" gives "AB"; a
  // one-character revision is used whole.
  if (family.empty()) family = revision.substr(0, 2);
  if (!sim::WriteTestImage(args[0], revision, family, bytes, corrupt)) {
    std::fprintf(stderr, "qpx-simhost: cannot write %s\n", args[0].c_str());
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  std::string command = argv[1];
  // The argc check above keeps argv + 2 within the array; with no further words the list is empty.
  std::vector<std::string> args(argv + 2, argv + argc);
  if (command == "create") return Create(args);
  if (command == "summary") return Summary(args);
  if (command == "hold-lock") return HoldLock(args);
  if (command == "fw-image") return FirmwareImage(args);
  // Extra words after "templates" fall through to Usage().
  if (command == "templates" && args.empty()) {
    for (const std::string& name : sim::TemplateNames()) std::printf("%s\n", name.c_str());
    return 0;
  }
  return Usage();
}
