// Small archives written byte by byte for the extraction tests, so that any
// member name or type can be put in (the host tools would refuse or rewrite
// the hostile ones when making an archive).
//   tar: POSIX ustar, one 512-byte header per member, data padded to 512,
//        two zero blocks at the end.
//   zip: stored (uncompressed) members, local headers, central directory
//        and end record (PKWARE APPNOTE 4.3.7, 4.3.12, 4.3.16), made on Unix
//        so that the upper half of the external attributes is the file mode.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace archive_fixture {

struct MEMBER {
  std::string strName;
  char cType;             // tar type flag: '0' file, '5' folder, '1' hard link, '2' symbolic link
  std::string strData;    // file contents
  std::string strLink;    // link target
  uint32_t uiListedSize = 0;  // zip: the uncompressed size the central directory gives, when not 0
};

inline std::string Tar(const std::vector<MEMBER>& members) {
  std::string out;
  for (const MEMBER& m : members) {
    char h[512] = {};
    snprintf(h + 0, 100, "%s", m.strName.c_str());                  // name
    snprintf(h + 100, 8, "%07o", m.cType == '5' ? 0755 : 0644);      // mode
    snprintf(h + 108, 8, "%07o", 0);                                 // uid
    snprintf(h + 116, 8, "%07o", 0);                                 // gid
    snprintf(h + 124, 12, "%011zo", m.strData.size());               // size
    snprintf(h + 136, 12, "%011o", 0);                               // mtime
    h[156] = m.cType;                                                // typeflag
    snprintf(h + 157, 100, "%s", m.strLink.c_str());                 // linkname
    memcpy(h + 257, "ustar\0" "00", 8);                              // magic, version
    memset(h + 148, ' ', 8);                                         // checksum counts as blanks
    unsigned sum = 0;
    for (unsigned char c : h) sum += c;
    snprintf(h + 148, 8, "%06o", sum);
    out.append(h, 512);
    out += m.strData;
    out.append((512 - m.strData.size() % 512) % 512, '\0');
  }
  out.append(1024, '\0');
  return out;
}

inline uint32_t Crc32(const std::string& s) {
  uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char c : s) {
    crc ^= c;
    for (int i = 0; i < 8; ++i) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

inline void Le(std::string& out, uint32_t v, int nBytes) {
  for (int i = 0; i < nBytes; ++i) out += static_cast<char>(v >> (8 * i) & 0xFF);
}

// cType as for tar: '5' folder, '2' symbolic link (the target is its data),
// '?' a mode without file-type bits (a folder when the name ends in "/"), else a file.
inline std::string Zip(const std::vector<MEMBER>& members) {
  std::string out, central;
  for (const MEMBER& m : members) {
    const std::string data = m.cType == '2' ? m.strLink : m.strData;
    const bool bFolder = m.cType == '5' || (m.cType == '?' && !m.strName.empty() && m.strName.back() == '/');
    const uint32_t mode = m.cType == '?' ? (bFolder ? 0755 : 0644)
                          : m.cType == '5' ? 040755 : m.cType == '2' ? 0120777 : 0100644;
    const uint32_t offset = static_cast<uint32_t>(out.size());
    const uint32_t crc = Crc32(data), size = static_cast<uint32_t>(data.size());
    const uint32_t nameLength = static_cast<uint32_t>(m.strName.size());
    Le(out, 0x04034b50, 4);  // local file header signature
    Le(out, 10, 2);          // version needed
    Le(out, 0, 2);           // flags
    Le(out, 0, 2);           // method: stored
    Le(out, 0, 4);           // time, date
    Le(out, crc, 4);
    Le(out, size, 4);        // compressed size
    Le(out, size, 4);        // uncompressed size
    Le(out, nameLength, 2);
    Le(out, 0, 2);           // extra length
    out += m.strName + data;
    Le(central, 0x02014b50, 4);  // central directory header signature
    Le(central, 0x031E, 2);      // made by: Unix (3), version 3.0
    Le(central, 10, 2);
    Le(central, 0, 2);
    Le(central, 0, 2);
    Le(central, 0, 4);
    Le(central, crc, 4);
    Le(central, size, 4);
    Le(central, m.uiListedSize != 0 ? m.uiListedSize : size, 4);
    Le(central, nameLength, 2);
    Le(central, 0, 2);           // extra length
    Le(central, 0, 2);           // comment length
    Le(central, 0, 2);           // disk number
    Le(central, 0, 2);           // internal attributes
    Le(central, mode << 16 | (bFolder ? 0x10 : 0), 4);  // external attributes
    Le(central, offset, 4);
    central += m.strName;
  }
  const uint32_t centralOffset = static_cast<uint32_t>(out.size());
  out += central;
  Le(out, 0x06054b50, 4);  // end of central directory signature
  Le(out, 0, 4);           // disk numbers
  Le(out, static_cast<uint32_t>(members.size()), 2);
  Le(out, static_cast<uint32_t>(members.size()), 2);
  Le(out, static_cast<uint32_t>(central.size()), 4);
  Le(out, centralOffset, 4);
  Le(out, 0, 2);  // comment length
  return out;
}

}  // namespace archive_fixture
