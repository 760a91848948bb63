// The table form of esxcli listings: a header line, a line of dashes under
// each column, then one line per row; columns two blanks apart, each as wide
// as its widest cell, numbers right-aligned.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

namespace sim {

struct ESXCLI_COLUMN {
  const char* pHeader;
  bool bRightAligned;
};

inline std::string EsxcliTable(const std::vector<ESXCLI_COLUMN>& columns,
                               const std::vector<std::vector<std::string>>& rows) {
  std::vector<size_t> widths;
  for (const ESXCLI_COLUMN& c : columns) widths.push_back(std::string(c.pHeader).size());
  for (const std::vector<std::string>& row : rows)
    for (size_t i = 0; i < row.size() && i < widths.size(); ++i) widths[i] = std::max(widths[i], row[i].size());
  auto line = [&](const std::vector<std::string>& cells) {
    std::string out;
    for (size_t i = 0; i < columns.size(); ++i) {
      std::string cell = i < cells.size() ? cells[i] : "";
      std::string pad(widths[i] - std::min(widths[i], cell.size()), ' ');
      if (i == columns.size() - 1 && !columns[i].bRightAligned) pad.clear();  // no trailing blanks
      out += (i ? "  " : "") + (columns[i].bRightAligned ? pad + cell : cell + pad);
    }
    return out + "\n";
  };
  std::vector<std::string> headers, dashes;
  for (size_t i = 0; i < columns.size(); ++i) {
    headers.push_back(columns[i].pHeader);
    dashes.push_back(std::string(widths[i], '-'));
  }
  std::string out = line(headers) + line(dashes);
  for (const std::vector<std::string>& row : rows) out += line(row);
  return out;
}

}  // namespace sim
