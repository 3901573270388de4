// The vantir program with a GPU drawing method in "vtcfg.dat": the device
// is made on the machine's driver (llvmpipe in the tests) and released at
// the end; without a driver EGL can load, the display's box and the move to
// processor drawing are shown and the game runs on to a clean end.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/shell/shell_fixture.h"

namespace vt {
namespace {

class GpuProcessTest : public test::ShellTest {
 protected:
  void SetUp() override {
    test::ShellTest::SetUp();
    test::WritePackedProject(folder_.path(), test::LoadableProject());
    std::vector<int32_t> values(32, 1);
    values[8] = 0;  // the GPU drawing method
    test::WriteSettingsValues(folder_.path() + "/vtcfg.dat", values);
  }
  void TearDown() override {
    unsetenv("__EGL_VENDOR_LIBRARY_DIRS");
    test::ShellTest::TearDown();
  }
  test::ProjectFolder folder_;
};

TEST_F(GpuProcessTest, DeviceIsMadeAndReleased) {
  const test::ProgramRun run = test::RunVantir({"--game", folder_.path()});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.err.find("[DX]"), std::string::npos) << run.err;
  EXPECT_EQ(run.err.find("GPU描画が出来ませんでした"), std::string::npos) << run.err;
}

TEST_F(GpuProcessTest, WithoutADriverTheProcessorDraws) {
  const std::string empty = folder_.path() + "/no-vendors";
  std::filesystem::create_directories(empty);
  setenv("__EGL_VENDOR_LIBRARY_DIRS", empty.c_str(), 1);
  const test::ProgramRun run = test::RunVantir({"--game", folder_.path()});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_NE(run.err.find("[DX]オブジェクトを生成できませんでした。"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("GPU描画が出来ませんでした。CPU描画に移行します。"), std::string::npos) << run.err;
}

}  // namespace
}  // namespace vt
