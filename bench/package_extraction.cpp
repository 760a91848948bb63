// Benchmark of package extraction with the host's real tar and unzip: a
// package of 1 and of 1,000 members, as a tar and as a zip archive. For each:
// the host programs run (two listings and one extraction, whatever the
// member count), the members extracted, the wall time. Exits with 1 when a
// run starts more programs than that or extracts less than every member.
//
//     build/main/bench_package_extraction
#include <chrono>
#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "cli/package_extraction.h"
#include "sim_fixture.h"
#include "unit/base/temp_dir.h"
#include "unit/cli/archive_fixtures.h"

namespace {

const size_t kProgramsPerExtraction = 3;  // names, types, extraction

bool Run(const char* strKind, size_t nFiles) {
  simtest::SimHost host;
  TempDir dir;
  std::vector<archive_fixture::MEMBER> members = {{"pkg/", '5', "", ""}};
  for (size_t i = 0; i < nFiles; ++i) members.push_back({"pkg/stage " + std::to_string(i) + ".bin", '0', "fw", ""});
  const bool bTar = std::string(strKind) == "tar";
  const std::string strArchive = dir.File(bTar ? "pkg.tar" : "pkg.zip");
  WriteTextFile(strArchive, bTar ? archive_fixture::Tar(members) : archive_fixture::Zip(members));
  host.ClearTrace();
  char strPath[1024];
  snprintf(strPath, sizeof strPath, "%s", strArchive.c_str());
  const auto start = std::chrono::steady_clock::now();
  const int nStatus = UnzipAndGetDirectoryPath(strPath, sizeof strPath, dir.File("dest").c_str(), DEBUG_ZIP_FILE);
  const double dMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  const size_t nPrograms = host.Trace("program").size();
  size_t nExtracted = 0;
  struct stat st;
  for (size_t i = 0; i < nFiles; ++i)
    if (stat(dir.File("dest/pkg/stage " + std::to_string(i) + ".bin").c_str(), &st) == 0) ++nExtracted;
  printf("%-4s %5zu members: status %d, host programs %zu, extracted %zu, %.1f ms\n", strKind, members.size(),
         nStatus, nPrograms, nExtracted, dMs);
  return nStatus == 0 && nPrograms == kProgramsPerExtraction && nExtracted == nFiles;
}

}  // namespace

int main() {
  bool bOk = true;
  for (const char* strKind : {"tar", "zip"})
    for (size_t nFiles : {size_t{0}, size_t{999}}) bOk = Run(strKind, nFiles) && bOk;
  if (!bOk) printf("MISSED: a run started more than %zu host programs or did not extract every member\n",
                   kProgramsPerExtraction);
  return bOk ? 0 : 1;
}
