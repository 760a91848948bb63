// The model refinement of the JV620 and RK590 families from the NAND
// generation that the simulated drives write into their SMART data (offsets
// 406 and 435).
#include <gtest/gtest.h>

#include "drive/model_detection_sata_sas.h"
#include "unit/drive/sim_sata_fixture.h"

namespace {

TEST(ModelGeneration, SmartDataRefinesTheFamily) {
  const struct {
    const char* strFamily;  // what the drive is
    DRIVE_MODEL eIdentified, eRefined;
  } cases[] = {
      {"RK591", RK590, RK591}, {"RK592", RK590, RK592}, {"RK593", RK590, RK593}, {"RK594", RK590, RK594},
      {"RK590", RK590, RK590}, {"JV621", JV620, JV621}, {"JV624", JV620, JV624}, {"JV620", JV620, JV620},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.strFamily);
    simtest::SimHost host(sim_sata::HostJson(std::string(R"(, "vu": {"model": ")") + c.strFamily + "\"}"));
    auto pDrive = sim_sata::Record(c.eIdentified);
    EXPECT_EQ(GetActualSMIDriveModel(pDrive.get()), QPX_STATUS_SUCCESS);
    EXPECT_EQ(pDrive->eModel, c.eRefined);
  }
}

}  // namespace
