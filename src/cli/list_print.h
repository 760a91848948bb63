// The line printer of the drive listing: one formatted piece of text through
// DisplayResultCommon with the run's suppress flag and output file.
#pragma once

// Formats into a 1,024-byte buffer (longer text is cut) and prints it.
void PrintListText(const char* strFormat, ...) __attribute__((format(printf, 1, 2)));
