// The PCIe mailbox event log of a device at a PCIe location.
#pragma once

#include "base/status.h"

// Collects the log of the device at nBus:nDevice.nFunction into the
// archive's folder.
QPX_STATUS RetrievePCIEData(int nBus, int nDevice, int nFunction, char* strZipFile);
