#include "cli/nvme_identify_printer.h"

int nNsid = 1;
