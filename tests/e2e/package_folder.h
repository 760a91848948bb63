// A working folder for the debug-data command's end-to-end tests: qpxcli runs
// in <host folder>/work, and the tests list what it left there and what a
// tar archive there holds.
#pragma once

#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "sim_fixture.h"

namespace e2e {

class WorkFolder {
 public:
  explicit WorkFolder(const simtest::SimHost& host) : m_dir(host.Folder() + "/work") {
    std::filesystem::create_directories(m_dir);
    m_prev = std::filesystem::current_path();
    std::filesystem::current_path(m_dir);
  }
  ~WorkFolder() { std::filesystem::current_path(m_prev); }
  const std::filesystem::path& Path() const { return m_dir; }
  std::set<std::string> Entries() const {
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(m_dir)) names.insert(e.path().filename().string());
    return names;
  }
  WorkFolder(const WorkFolder&) = delete;
  WorkFolder& operator=(const WorkFolder&) = delete;
  // The members of a tar archive in the folder, as tar lists them.
  std::set<std::string> Members(const std::string& strArchive) const {
    std::set<std::string> names;
    std::string line;
    for (char c : Tar("-tf '" + (m_dir / strArchive).string() + "'")) {
      if (c != '\n') {
        line += c;
        continue;
      }
      names.insert(line);
      line.clear();
    }
    return names;
  }
  // The bytes of one member.
  std::string Member(const std::string& strArchive, const std::string& strMember) const {
    return Tar("-xOf '" + (m_dir / strArchive).string() + "' '" + strMember + "'");
  }

 private:
  static std::string Tar(const std::string& strArguments) {
    std::string out;
    FILE* p = popen(("tar " + strArguments).c_str(), "r");
    char buf[65536];
    size_t n;
    while (p && (n = fread(buf, 1, sizeof(buf), p)) > 0) out.append(buf, n);
    if (p) pclose(p);
    return out;
  }

  std::filesystem::path m_dir, m_prev;
};

// strTop + "/" and each name under it.
inline std::set<std::string> Under(const std::string& strTop, const std::vector<std::string>& names) {
  std::set<std::string> out = {strTop + "/"};
  for (const std::string& n : names) out.insert(strTop + "/" + n);
  return out;
}

}  // namespace e2e
