// Questions to the user before destructive operations, and one key read.
#pragma once

// "Are you sure you want to continue(Y|N):": 0 for "y" or "yes" in any case,
// 1 for any other word and when nothing can be read.
int AreYouSurePrompt();

// The same before a drive is prepared for removal.
int PromptRemoveMessage();

// One character from standard input without echo and without waiting for
// a line break (the terminal's mode is restored afterwards); EOF when
// nothing can be read.
int _getch();
