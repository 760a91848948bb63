// Test fixture for the simulated host: a fresh host folder made from a
// template or from JSON text, QPX_SIM_HOST pointing at it (the in-process
// simulator is reset so that it reads the new folder), the trace read back as
// records, a drive's lock file held from the test process, and the folder
// removed afterwards.
//
//   simtest::SimHost host;                          // the "demo" template
//   simtest::SimHost host("demo", [](cJSON* root) { ... edit host.json ... });
//   simtest::SimHost host(R"({"drives": [ ... ]})"); // JSON text
//
// Unless the description sets "clock_scale", the fixture runs the clock 1000
// times faster than real time, so lock retries and polls take milliseconds.
// End-to-end tests run qpxcli as a child process, which inherits QPX_SIM_HOST.
#pragma once

#include <cstdlib>
#include <fcntl.h>
#include <ftw.h>
#include <functional>
#include <stdexcept>
#include <string>
#include <sys/file.h>
#include <unistd.h>
#include <vector>

#include <cjson/cJSON.h>

#include "sim/drive_entry.h"
#include "sim/host_state.h"
#include "sim/host_templates.h"
#include "sim/json_util.h"
#include "sim/sim_host.h"
#include "sim/sim_trace.h"

namespace simtest {

class SimHost {
 public:
  // templateOrJson: a template name of sim/hosts/, or JSON text (beginning
  // with "{"); edit, when given, changes the description before it is written.
  explicit SimHost(const std::string& templateOrJson = "demo",
                   const std::function<void(cJSON* pRoot)>& edit = nullptr) {
    const char* text = templateOrJson.compare(0, 1, "{") == 0 ? templateOrJson.c_str()
                                                              : sim::TemplateText(templateOrJson);
    if (!text) throw std::runtime_error("no host template " + templateOrJson);
    cJSON* root = cJSON_Parse(text);
    if (!root) throw std::runtime_error("host description is not JSON");
    if (!cJSON_GetObjectItemCaseSensitive(root, "clock_scale")) cJSON_AddNumberToObject(root, "clock_scale", 1000);
    if (edit) edit(root);
    char* printed = cJSON_Print(root);
    cJSON_Delete(root);
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/qpx-sim-XXXXXX";
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    if (!mkdtemp(buf.data())) {
      cJSON_free(printed);
      throw std::runtime_error("cannot make a temporary folder");
    }
    m_strFolder = buf.data();
    std::string error;
    bool ok = sim::CreateHostFolder(m_strFolder, printed, &error);
    cJSON_free(printed);
    if (!ok) throw std::runtime_error(error);
    const char* previous = std::getenv("QPX_SIM_HOST");
    m_bHadPrevious = previous != nullptr;
    if (previous) m_strPrevious = previous;
    setenv("QPX_SIM_HOST", m_strFolder.c_str(), 1);
    sim::ResetHost();
  }

  ~SimHost() {
    ReleaseLocks();
    sim::ResetHost();
    if (m_bHadPrevious)
      setenv("QPX_SIM_HOST", m_strPrevious.c_str(), 1);
    else
      unsetenv("QPX_SIM_HOST");
    nftw(m_strFolder.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
  }

  SimHost(const SimHost&) = delete;
  SimHost& operator=(const SimHost&) = delete;

  const std::string& Folder() const { return m_strFolder; }

  // The host path as mapped into this host's root/ tree.
  std::string MappedPath(const char* pHostPath) const { return sim::MapHostPath(pHostPath); }

  std::vector<sim::TRACE_RECORD> Trace() const { return sim::ReadTrace(m_strFolder); }
  // The trace records of one kind ("ata", "scsi", "nvme", "mgmt", "program").
  std::vector<sim::TRACE_RECORD> Trace(const std::string& kind) const {
    std::vector<sim::TRACE_RECORD> out;
    for (const sim::TRACE_RECORD& r : Trace())
      if (r.strKind == kind) out.push_back(r);
    return out;
  }
  void ClearTrace() const { unlink((m_strFolder + "/trace.jsonl").c_str()); }

  // Changes host.json on disk (as another process would) and makes the
  // in-process simulator read it again.
  void Edit(const std::function<void(cJSON* pRoot)>& change) const {
    sim::ResetHost();
    sim::UpdateState(change);
    sim::ResetHost();
  }

  // Holds the lock file qpxcli takes for a drive (by its id in host.json)
  // until ReleaseLocks or the end of the fixture. False when the drive is
  // unknown or the lock is taken already.
  bool HoldLock(const std::string& driveId) {
    sim::DRIVE_REF ref;
    if (!sim::FindDriveById(driveId, &ref)) return false;
    std::string path = sim::MapHostPath(sim::DriveLockHostPath(ref.pEntry).c_str());
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
      close(fd);
      return false;
    }
    m_aLockFds.push_back(fd);
    return true;
  }

  void ReleaseLocks() {
    for (int fd : m_aLockFds) close(fd);
    m_aLockFds.clear();
  }

 private:
  static int RemoveEntry(const char* pPath, const struct stat*, int, struct FTW*) {
    remove(pPath);
    return 0;
  }

  std::string m_strFolder;
  std::string m_strPrevious;
  bool m_bHadPrevious = false;
  std::vector<int> m_aLockFds;
};

// A text field of a trace line (empty when absent).
inline std::string TraceText(const sim::TRACE_RECORD& record, const char* strKey) {
  cJSON* pLine = cJSON_Parse(record.strLine.c_str());
  const cJSON* pItem = cJSON_GetObjectItemCaseSensitive(pLine, strKey);
  const std::string text = cJSON_IsString(pItem) ? pItem->valuestring : "";
  cJSON_Delete(pLine);
  return text;
}

}  // namespace simtest
