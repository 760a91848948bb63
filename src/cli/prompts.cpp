/*
 * Asks the user yes/no questions and reads single keys from standard input. The two public prompts
 * differ only in text and word length and share AskYesNo, which returns 0 for consent and 1 for
 * everything else, a failed read included. _getch bypasses stdio and reads the descriptor
 * directly.
 */
#include "cli/prompts.h"

#include <cctype>
#include <cstdio>
#include <string_view>
#include <termios.h>
#include <unistd.h>

#include "cli/terminal_input.h"

namespace {

// Reads one word of at most nMaxLength characters; 0 to go on, 1 to stop.
int AskYesNo(const char* strPrompt, int nMaxLength) {
  printf("%s", strPrompt);
  fflush(stdout);
  // Drops what was typed before the question appeared, so that an early key press cannot answer
  // it.
  DiscardPendingInput();
  char strWord[260];
  char strFormat[16];
  // Builds the scanf width: 199 gives "%199s". The cap of 259 leaves room for the terminator in
  // strWord.
  snprintf(strFormat, sizeof(strFormat), "%%%ds", nMaxLength < 259 ? nMaxLength : 259);
  if (scanf(strFormat, strWord) != 1) {
    printf("Failed to read input from user!\n");
    return 1;
  }
  // tolower is undefined for negative values, hence the cast to unsigned char.
  for (char* p = strWord; *p != '\0'; ++p) *p = static_cast<char>(tolower(static_cast<unsigned char>(*p)));
  return std::string_view(strWord) == "y" || std::string_view(strWord) == "yes" ? 0 : 1;
}

}  // namespace

int AreYouSurePrompt() { return AskYesNo("Are you sure you want to continue(Y|N):", 259); }

int PromptRemoveMessage() {
  return AskYesNo(
      "Ensure that there are no I/O operations on the drive before proceeding with removing the drive(Y/N):", 199);
}

int _getch() {
  termios sSaved;
  const bool bIsTerminal = tcgetattr(STDIN_FILENO, &sSaved) == 0;
  if (bIsTerminal) {
    termios sRaw = sSaved;
    sRaw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    // With VMIN 1 and VTIME 0 the read blocks until one byte arrives.
    sRaw.c_cc[VMIN] = 1;
    sRaw.c_cc[VTIME] = 0;
    tcsetattr(STDIN_FILENO, TCSANOW, &sRaw);
  }
  // Unsigned, so that a byte of 0xFF is returned as 255 and not mistaken for EOF.
  unsigned char c = 0;
  const ssize_t nRead = read(STDIN_FILENO, &c, 1);
  if (bIsTerminal) tcsetattr(STDIN_FILENO, TCSANOW, &sSaved);
  return nRead == 1 ? c : EOF;
}
