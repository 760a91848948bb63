/*
 * Answers whether a drive model belongs to one of two fixed lists by a linear search, so a model
 * named in neither list gives false until it is added to an array here.
 */
#include "vu/nvme_vendor_model_sets.h"

#include <algorithm>
#include <iterator>

namespace {

const DRIVE_MODEL kPartnerSet[] = {P8P70ECO, P8P70MAX, P8P70PRO, P4J30ECO, P4J30MAX,
                                   P4J30PRO, P8S90PRO, P8S90MAX, P8S90ECO};
const DRIVE_MODEL kOlderSet[] = {P8M60MAX, P8M60PRO};

template <size_t N>
bool InSet(const DRIVE_MODEL (&aSet)[N], DRIVE_MODEL eModel) {
  return std::find(std::begin(aSet), std::end(aSet), eModel) != std::end(aSet);
}

}  // namespace

bool IsNVMEPartnerSetModel(DRIVE_MODEL eModel) { return InSet(kPartnerSet, eModel); }

bool IsNVMEOlderSetModel(DRIVE_MODEL eModel) { return InSet(kOlderSet, eModel); }
