// The headless script harness: a compiled project written by our tools (or
// a game folder on disk) is started as the engine starts it (loader tables,
// pack index, project configuration, task tree, font catalogue, compiled
// project with the main task at "SYSTEM_START"), then run frame by frame:
// each frame moves the virtual clock and makes the scheduler passes the
// frame loop makes. Tests then read variables and the error reports.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/errors.h"
#include "script/script_runtime.h"
#include "shell/engine_reset.h"
#include "tools/pack_writer.h"
#include "tools/project_writer.h"
#include "tools/script_writer.h"

namespace vt::test {

class ProjectFolder;

// The codes of the error reports made so far, in order.
std::vector<int32_t> ReportedCodes();

// Every file of a project as one pack entry, compressed when asked.
tools::PackDescription PackOfProjectFiles(const tools::ProjectFiles& files, bool compress);

// Adds `script` to the project as script file 0 "script\\main.txt", writes
// the project into `folder`, makes the tree roots and loads the compiled
// project. Returns what LoadCompiledProject returned.
int32_t WriteAndLoadMainScript(tools::ProjectDescription& project, const tools::ScriptWriter& script,
                               ProjectFolder& folder);

// Loads script file 0, puts the task "SYSTEM" at its first instruction and
// makes one scheduler pass. `prepare` gets the task's context just before
// the pass.
void RunMainScriptPass(const std::function<void(TaskContext*)>& prepare = nullptr);

// The scheduler passes of one frame: a pass, repeated while a pass asks for
// another and no quit was asked. Returns the passes made.
int RunFramePasses();

// Adds to the project the definitions of the system variables that read the
// running task: the loop counter, and the parameters and return values of
// the call frame (17 elements each).
void AddTaskSystemVariables(tools::ProjectDescription& project);

// Puts a test's own handler in command slot `code`: into the command table
// for files loaded later and into the step tables of the files already
// loaded (the start file is loaded with the project).
void InstallTestHandler(uint8_t code, CommandHandler handler);

class ScriptHarness {
 public:
  // Milliseconds of virtual time per frame (60 frames per second).
  static constexpr uint32_t FRAME_MS = 16;

  ScriptHarness();
  ~ScriptHarness();
  ScriptHarness(const ScriptHarness&) = delete;
  ScriptHarness& operator=(const ScriptHarness&) = delete;

  // Writes the project into a fresh folder (loose files, or all of them in
  // one pack "data.vpf") and starts it there. 0, or -1 when the start-up
  // failed (its report is in Errors()). Extra files (sounds, images) go
  // where the project's files go.
  int32_t Start(const tools::ProjectDescription& project, bool packed = false,
                const tools::ProjectFiles& extraFiles = {});
  // Starts the game folder the process is in.
  int32_t StartHere();

  // One frame: the clock moves FRAME_MS and the frame counter by one, then
  // passes run while a pass asks for another. Returns the passes made.
  int RunFrame();
  // Runs up to maxFrames frames, until the quit flag or the main task
  // waits at the label END (see tools::FlowWriter::End). Returns the frames
  // run.
  int Run(int maxFrames = 1000);
  // The main task waits at END.
  bool Finished() const;

  TaskContext* MainTask() const;
  int64_t Int(int32_t variable, int64_t index = 0) const;
  double Decimal(int32_t variable, int64_t index = 0) const;
  std::string Text(int32_t variable, int64_t index = 0) const;
  const std::vector<ErrorReport>& Errors() const;
  // The codes of the reports, in order.
  std::vector<int32_t> ErrorCodes() const;
  bool QuitRequested() const;

 private:
  int32_t StartUp();
  std::unique_ptr<ProjectFolder> folder_;
  int32_t endLabel_ = -1;
};

}  // namespace vt::test
