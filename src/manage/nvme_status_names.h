// Names and descriptions of NVMe completion statuses, for the pass-through
// command's error line.
#pragma once

// The text of an NVMe status (status code type in bits 8-10, status code in
// bits 0-7): "NAME: description". The lookup key is the low 10 bits; a key
// above 303h or without an entry gives "Unknown". Never null.
const char* nvme_status_to_string(unsigned int status);
