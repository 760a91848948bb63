// One printed line that names a drive.
#pragma once

// Prints strFormat with its one "%s" filled by strName through the run's
// printer (-r, -s).
void PrintDriveLine(const char* strFormat, const char* strName);
