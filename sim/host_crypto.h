// Whether the simulated host offers the kernel crypto interface that digests
// need: host.json "kernel_crypto" (default true); false stands for a host
// without it, so that every digest fails.
#pragma once

namespace sim {

bool HostHasKernelCrypto();

}  // namespace sim
