// What a simulated SATA drive of the maker knows about its own firmware
// family, for its vendor-unique commands: the family's name, the group
// whose sub-commands it speaks, whether it runs without the vendor-unique
// lock, whether its lock commands carry the guard pair, on which opcode they
// come, and the NAND generation its SMART data names.
#pragma once

#include <cstddef>

#include <cjson/cJSON.h>

namespace sim {

enum SIM_VU_GROUP {
  SIM_VU_GROUP_OTHER,  // the older enterprise and client firmware
  SIM_VU_GROUP_A,      // RK130, RK280, RK350
  SIM_VU_GROUP_B,      // RK590-RK594, JV621, JV624, DASK1
  SIM_VU_GROUP_E,      // the enterprise firmware with SCT vendor actions
  SIM_VU_GROUP_JV620,
};

struct SIM_VU_MODEL {
  const char* pName;
  SIM_VU_GROUP eGroup;
  bool bNoLock;          // takes no unlock or lock; vendor reads always allowed
  bool bNoGuard;         // unlock-all and lock without the guard pair
  bool bLockOnReadCode;  // unlock-all and lock come on FAh instead of FDh
  size_t nGenerationOffset;  // SMART READ DATA offset of the NAND generation (0: none)
  const char* pGeneration;   // 3 characters
};

// The family of a drive entry: "vu"."model" when given, else the longest
// family name its model number contains, else an unnamed family of the
// older firmware.
const SIM_VU_MODEL& VuModel(const cJSON* pDrive);
// Groups A and B and JV620: the consumer firmware.
bool IsVuConsumer(const SIM_VU_MODEL& model);

}  // namespace sim
