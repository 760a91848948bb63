// The banner that ends the output of a run.
#pragma once

// Prints "\n<notice>\n" through the run's printer (honouring -r and -s).
void DisplayBanner();
