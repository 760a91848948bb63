// A fresh directory for one test, removed with everything in it afterwards.
#pragma once

#include <cstdlib>
#include <fstream>
#include <ftw.h>
#include <string>
#include <unistd.h>

class TempDir {
 public:
  TempDir() {
    char strTemplate[] = "/tmp/qpx_test_XXXXXX";
    const char* p = mkdtemp(strTemplate);
    // An empty path records that mkdtemp failed, and the destructor then removes nothing.
    m_strPath = p ? p : "";
  }
  ~TempDir() {
    // FTW_DEPTH visits contents before their folder, since remove fails on a folder that is not
    // empty. FTW_PHYS reports links themselves, so their targets survive.
    if (!m_strPath.empty())
      nftw(m_strPath.c_str(), [](const char* f, const struct stat*, int, struct FTW*) { return remove(f); },
           16, FTW_DEPTH | FTW_PHYS);
  }
  // A copy would remove the same directory a second time, possibly while the other object still
  // uses it.
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& Path() const { return m_strPath; }
  std::string File(const std::string& strName) const { return m_strPath + "/" + strName; }

 private:
  std::string m_strPath;
};

inline void WriteTextFile(const std::string& strPath, const std::string& strText) {
  std::ofstream(strPath, std::ios::binary) << strText;
}

inline std::string ReadTextFile(const std::string& strPath) {
  std::ifstream in(strPath, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
