// The NVMe over-provisioning change, which no command line reaches: the only
// namespace deleted and made again with the new size in its old LBA format.
#include <gtest/gtest.h>

#include "base/printer.h"
#include "cli/run_globals.h"
#include "manage/over_provisioning_command.h"
#include "sim_fixture.h"
#include "unit/drive/erase_fixture.h"

namespace {

TEST(NvmeOverProvisioning, RecreatesTheNamespaceWithTheNewSize) {
  simtest::SimHost host("demo", [](cJSON* root) {
    cJSON* d = nullptr;
    cJSON_ArrayForEach(d, cJSON_GetObjectItem(root, "drives")) {
      if (strcmp(cJSON_GetObjectItem(d, "id")->valuestring, "nvme0") != 0) continue;
      sim::JsonSet(d, "oacs", cJSON_CreateNumber(0x0E));  // namespace management
      sim::JsonSet(cJSON_GetArrayItem(cJSON_GetObjectItem(d, "namespaces"), 0), "lbaf", cJSON_CreateNumber(1));
    }
  });
  auto pDrive = erase_fixture::Filled("vmhba1");
  gpQuveraDrive = pDrive.get();
  gbIsSuppressSet = true;
  EXPECT_EQ(NVMEChangeOverProvision(pDrive.get(), 390721536, 0, 0), QPX_STATUS_SUCCESS);
  sim::ResetHost();
  sim::DRIVE_REF ref;
  ASSERT_TRUE(sim::FindDriveById("nvme0", &ref));
  const cJSON* namespaces = cJSON_GetObjectItem(ref.pEntry, "namespaces");
  ASSERT_EQ(cJSON_GetArraySize(namespaces), 1);
  const cJSON* ns = cJSON_GetArrayItem(namespaces, 0);
  EXPECT_EQ(cJSON_GetObjectItem(ns, "blocks")->valuedouble, 390721536.0);
  EXPECT_EQ(cJSON_GetObjectItem(ns, "lbaf")->valuedouble, 1.0);  // the old format kept
  EXPECT_TRUE(cJSON_IsTrue(cJSON_GetObjectItem(ns, "attached")));
  gpQuveraDrive = nullptr;
}

}  // namespace
