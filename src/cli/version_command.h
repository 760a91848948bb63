// The version command (-V).
#pragma once

// Prints "QPXCLI VERSION", and with the flags also "API VERSION" and
// "DECODER VERSION", one "\n%-30s : %s\n" line each through the run's
// printer. Answers 0.
int DisplayKVRCLIVersion(bool bAPIVersion, bool bDecoderVersion);
