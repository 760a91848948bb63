// The demonstration host (no QPX_SIM_HOST): made in the per-user state folder
// on first use, kept across runs, and made anew when the compiled-in
// template is not the one that made it.
#include <cstdlib>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

#include "sim/host_state.h"
#include "sim/json_util.h"
#include "sim/sim_host.h"
#include "unit/base/temp_dir.h"

namespace {

// HOME pointed at a temporary folder and QPX_SIM_HOST unset while it lives.
class DemoHome {
 public:
  DemoHome() {
    Keep("HOME", &m_home);
    Keep("QPX_SIM_HOST", &m_simHost);
    setenv("HOME", m_dir.Path().c_str(), 1);
    unsetenv("QPX_SIM_HOST");
    sim::ResetHost();
  }
  ~DemoHome() {
    Restore("HOME", m_home);
    Restore("QPX_SIM_HOST", m_simHost);
    sim::ResetHost();
  }
  std::string Folder() const { return m_dir.Path() + "/.local/state/qpxcli/demo-host"; }

 private:
  struct Saved {
    bool bSet = false;
    std::string strValue;
  };
  static void Keep(const char* pName, Saved* pSaved) {
    const char* value = std::getenv(pName);
    pSaved->bSet = value != nullptr;
    if (value) pSaved->strValue = value;
  }
  static void Restore(const char* pName, const Saved& saved) {
    if (saved.bSet)
      setenv(pName, saved.strValue.c_str(), 1);
    else
      unsetenv(pName);
  }
  TempDir m_dir;
  Saved m_home, m_simHost;
};

TEST(SimDemoHost, KeptWhileTheTemplateIsTheSameAndMadeAnewWhenNot) {
  DemoHome home;
  ASSERT_NE(sim::JsonItem(sim::State(), "drives"), nullptr);
  EXPECT_EQ(sim::HostFolder(), home.Folder());
  const std::string stamp = ReadTextFile(home.Folder() + "/template.stamp");
  ASSERT_EQ(stamp.size(), 17u) << stamp;  // 16 hex digits and a line end

  // A change of the host (as a firmware update makes) persists from run to run.
  ASSERT_TRUE(sim::UpdateState([](cJSON* pRoot) { sim::JsonSet(pRoot, "marker", cJSON_CreateTrue()); }));
  WriteTextFile(home.Folder() + "/root/tmp/left-over", "x");
  sim::ResetHost();
  EXPECT_NE(sim::JsonItem(sim::State(), "marker"), nullptr);

  // Made by another template: the folder is made anew from this one.
  WriteTextFile(home.Folder() + "/template.stamp", "0000000000000000\n");
  sim::ResetHost();
  EXPECT_EQ(sim::JsonItem(sim::State(), "marker"), nullptr);
  EXPECT_NE(sim::JsonItem(sim::State(), "drives"), nullptr);
  EXPECT_EQ(ReadTextFile(home.Folder() + "/template.stamp"), stamp);
  EXPECT_NE(access((home.Folder() + "/root/tmp/left-over").c_str(), F_OK), 0);
  EXPECT_EQ(access((home.Folder() + "/root/tmp").c_str(), F_OK), 0);
}

}  // namespace
