#include "cli/text_layout.h"

#include <cstring>
#include <string>

#include "base/printer.h"

namespace {

constexpr int kLineWidth = 79;
constexpr int kLastPosition = 80;
const char kContinuation[] = "\n                      ";  // a line break and 22 blanks

}  // namespace

void ReplaceCharTwice(char* strOrig, char cReplace) {
  if (strOrig == nullptr || cReplace == '\0') return;
  size_t nLength = strlen(strOrig);
  for (size_t i = 0; i < nLength; ++i) {
    if (strOrig[i] != cReplace) continue;
    memmove(strOrig + i + 1, strOrig + i, nLength - i + 1);  // with the terminator
    ++nLength;
    ++i;  // past the copy
  }
}

int IndentDisplay(const char* strDesc, int nDisplayPos, FILE* fp) {
  if (strDesc == nullptr || nDisplayPos > kLastPosition) return -1;
  // A position at the right margin still leaves one character per line.
  const size_t nWidth = static_cast<size_t>(kLineWidth - nDisplayPos > 0 ? kLineWidth - nDisplayPos : 1);
  std::string strText;
  const char* p = strDesc;
  size_t nRest = strlen(p);
  while (nRest > nWidth) {
    size_t nBreak = nWidth;
    while (nBreak > 0 && p[nBreak] != ' ') --nBreak;
    if (nBreak == 0) nBreak = nWidth;  // one word longer than a line: cut it
    strText.append(p, nBreak);
    strText += kContinuation;
    while (nBreak < nRest && p[nBreak] == ' ') ++nBreak;
    p += nBreak;
    nRest -= nBreak;
  }
  strText.append(p, nRest);
  if (fp != nullptr) {
    fputs(strText.c_str(), fp);
  } else {
    DisplayResultCommon(strText.c_str(), gbIsSuppressSet, gfp);
  }
  return 0;
}
