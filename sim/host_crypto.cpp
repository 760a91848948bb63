/*
 * Reads the kernel crypto setting from the host state under the host mutex.
 */
#include "sim/host_crypto.h"

#include "sim/host_state.h"
#include "sim/json_util.h"
#include "sim/sim_host.h"

namespace sim {

bool HostHasKernelCrypto() {
  std::lock_guard<std::recursive_mutex> lock(HostMutex());
  return JsonFlag(State(), "kernel_crypto", true);
}

}  // namespace sim
