// Standard input of the interactive prompts and the self-test abort key.
#pragma once

// Drops what was typed ahead on a terminal; input from a pipe or a file is
// left as it is (it is the answer).
void DiscardPendingInput();

// Waits up to uiTimeoutMs (on the host's clock) for input on standard input:
// 1 when a character can be read, 0 when none came, -1 when standard input
// is closed or failed.
int WaitForInput(unsigned int uiTimeoutMs);
