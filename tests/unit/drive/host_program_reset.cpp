// Every test of this executable starts as a new run of the program does:
// without host-program outputs kept from an earlier test (which may have
// used another simulated host).
#include <gtest/gtest.h>

#include "drive/host_programs.h"

namespace {

class ForgetHostProgramsPerTest : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo&) override { ForgetHostProgramOutputs(); }
};

const bool gbListenerAdded = [] {
  ::testing::UnitTest::GetInstance()->listeners().Append(new ForgetHostProgramsPerTest);
  return true;
}();

}  // namespace
