/*
 * Tells whether a drive model belongs to one of the fixed sets by which commands vary, by
 * searching small constant tables.
 */
#include "cmdset/nvme_model_sets.h"

#include <algorithm>
#include <iterator>

namespace {

const DRIVE_MODEL kClientSet[] = {P1X80, Y8, P1Z40, P1X80S, P1Z40V, P1Z60, Y2S, PRYLE, P2Q60, Y9};
const DRIVE_MODEL kTirnelGroup[] = {P4L60PRO, P4L60MAX, P4L75PRO, P4L75MAX, P9H60PRO, P9H60MAX};
const DRIVE_MODEL kP1U70ITSet[] = {P1U70IT, P3H10, P3H30};

template <size_t N>
bool InSet(const DRIVE_MODEL (&aSet)[N], DRIVE_MODEL eModel) {
  return std::find(std::begin(aSet), std::end(aSet), eModel) != std::end(aSet);
}

}  // namespace

bool IsNVMEClientSetModel(DRIVE_MODEL eModel) { return InSet(kClientSet, eModel); }

bool IsNVMETirnelGroupModel(DRIVE_MODEL eModel) { return InSet(kTirnelGroup, eModel); }

bool IsNVMEP1U70ITSetModel(DRIVE_MODEL eModel) { return InSet(kP1U70ITSet, eModel); }

bool IsNVMEWideLengthSetModel(DRIVE_MODEL eModel) {
  // Built from the other three sets, so a model added to one of their tables also becomes a wide
  // length model and is freed from the 4,096-dword limit on log pieces.
  return IsNVMEClientSetModel(eModel) || IsNVMETirnelGroupModel(eModel) || IsNVMEP1U70ITSetModel(eModel);
}
