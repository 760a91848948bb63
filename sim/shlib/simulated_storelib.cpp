// The simulated RAID controller management library as a shared object: its
// one entry point, ProcessLibCommand, is served by the simulated host of the
// process that loaded it (sim/raid_controller.h), which connects itself
// through SimStorelibAttach when it opens the library.
extern "C" {

typedef int (*SIM_STORELIB_SERVE_FN)(void* pPacket);

static SIM_STORELIB_SERVE_FN gpfnServe = nullptr;

__attribute__((visibility("default"))) void SimStorelibAttach(SIM_STORELIB_SERVE_FN pfnServe) {
  gpfnServe = pfnServe;
}

// Answers 0 for success; without a simulated host, a failure.
__attribute__((visibility("default"))) int ProcessLibCommand(void* pPacket) {
  return gpfnServe ? gpfnServe(pPacket) : -1;
}
}
