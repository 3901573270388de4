// Shared pieces of the shell tests: the fixture that starts and ends every
// test with the engine's reset, a game folder with a packed project written
// by our tools, and running the vantir program as a child process.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/engine_reset.h"
#include "tests/support/project_folder.h"
#include "tools/project_writer.h"

namespace vt::test {

// The drive form of a file-system folder, ending in '\'.
std::string DriveFolder(const std::string& host);

// A project that loads: the minimal project of our writer with a caption.
tools::ProjectDescription LoadableProject();
// Writes the project's files as one pack "data.vpf" into folder.
void WritePackedProject(const std::string& folder, const tools::ProjectDescription& project);
// Writes a settings file of the given int32 values (fewer than 32: a short
// file), or raw bytes.
void WriteSettingsValues(const std::string& path, const std::vector<int32_t>& values);
void WriteBytes(const std::string& path, const std::string& bytes);

// A unique VANTIR_LOCK_SCOPE for this test program, set in its environment
// so that children started from it share it.
void UseOwnLockScope();

struct ProgramRun {
  int exitCode = -1;
  bool timedOut = false;  // killed at the time limit
  std::string out;
  std::string err;
};
// The vantir program of this build.
std::string VantirPath();
// Where a child's windows go: the headless back end; the real one on SDL's
// offscreen driver (windows on a screen that shows nothing); the real one
// with no display at all (neither DISPLAY, WAYLAND_DISPLAY nor a video
// driver named).
enum class Screen { HEADLESS, OFFSCREEN, NONE };
// Runs vantir with the arguments (no shell), headless unless told otherwise
// (false: the real back end on the offscreen driver); waits for it, at most
// limitSeconds before it is killed, and returns its exit code and both
// outputs.
ProgramRun RunVantir(const std::vector<std::string>& args, bool headless = true, int limitSeconds = 60);
ProgramRun RunVantir(const std::vector<std::string>& args, Screen screen, int limitSeconds = 60);
// The same for another program file (a stamped copy of vantir).
ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& args, bool headless = true,
                      int limitSeconds = 60);
ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& args, Screen screen,
                      int limitSeconds = 60);

class ShellTest : public testing::Test {
 protected:
  void SetUp() override {
    UseOwnLockScope();
    ResetEngine();
  }
  void TearDown() override { ResetEngine(); }
};

}  // namespace vt::test
