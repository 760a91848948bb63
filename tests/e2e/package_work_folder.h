// A working folder for qpxcli -P runs inside a simulated host's folder (the
// current directory while it lives), with the members and contents of the
// tar archives made there, as tar itself lists and extracts them.
#pragma once

#include <cstdio>
#include <filesystem>
#include <set>
#include <string>

#include "sim_fixture.h"

namespace e2e {

class PackageWorkFolder {
 public:
  explicit PackageWorkFolder(const simtest::SimHost& host) : m_dir(host.Folder() + "/work") {
    std::filesystem::create_directories(m_dir);
    m_prev = std::filesystem::current_path();
    std::filesystem::current_path(m_dir);
  }
  ~PackageWorkFolder() { std::filesystem::current_path(m_prev); }
  PackageWorkFolder(const PackageWorkFolder&) = delete;
  PackageWorkFolder& operator=(const PackageWorkFolder&) = delete;

  const std::filesystem::path& Dir() const { return m_dir; }

  std::set<std::string> Entries() const {
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(m_dir)) names.insert(e.path().filename().string());
    return names;
  }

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

}  // namespace e2e
