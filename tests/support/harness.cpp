/*
 * Helpers and a harness that bring the engine up from a project written by the tools and drive its
 * scheduler in tests. Start writes the files into a fresh ProjectFolder, loose or as one
 * compressed pack, and StartUp loads them in a fixed order, then looks up the END label. RunFrame
 * advances virtual time and hands over to RunFramePasses, and Run repeats frames until a limit, a
 * quit request or Finished. All of them act on the engine's globals, which the harness resets when
 * made and when destroyed.
 */
#include "tests/support/harness.h"

#include <gtest/gtest.h>

#include <cstring>

#include "common/frame_state.h"
#include "common/globals.h"
#include "data/packs.h"
#include "data/project_config.h"
#include "platform/core/clock.h"
#include "platform/files/files.h"
#include "script/command_table.h"
#include "script/compiled_project.h"
#include "script/object_tree.h"
#include "script/script_file.h"
#include "script/script_list.h"
#include "script/variables.h"
#include "shell/tree_roots.h"
#include "shell/wiring/system_variables.h"
#include "tests/support/project_folder.h"
#include "text/font_catalogue.h"
#include "text/message_state.h"
#include "tools/flow_writer.h"

namespace vt::test {

// Copies only the code of each report, keeping their order.
std::vector<int32_t> ReportedCodes() {
  std::vector<int32_t> codes;
  for (const ErrorReport& r : ErrorReports()) codes.push_back(r.code);
  return codes;
}

tools::PackDescription PackOfProjectFiles(const tools::ProjectFiles& files, bool compress) {
  tools::PackDescription pack;
  for (const auto& [name, bytes] : files) {
    tools::PackEntry e;
    e.name = name;
    e.data = bytes;
    e.compress = compress;
    pack.entries.push_back(std::move(e));
  }
  return pack;
}

int32_t WriteAndLoadMainScript(tools::ProjectDescription& project, const tools::ScriptWriter& script,
                               ProjectFolder& folder) {
  tools::AddScript(project, 0, "script\\main.txt", script);
  folder.Write(project);
  CreateTreeRoots();
  return LoadCompiledProject();
}

void RunMainScriptPass(const std::function<void(TaskContext*)>& prepare) {
  // An ASSERT in a void helper fails the test and returns at once, so no pass runs when file 0
  // does not load or no SYSTEM task exists.
  ASSERT_EQ(LoadScriptFile(0), 1);
  CreateTreeRoots();
  ObjectNode* system = FindNodeByPath(g_taskRoot, "SYSTEM", 0);
  ASSERT_NE(system, nullptr);
  // The SYSTEM node's payload is its TaskContext; pointing it at file 0 from instruction 0
  // restarts the main task at the top of the script.
  auto* ctx = static_cast<TaskContext*>(system->payload);
  CopyScriptPointers(ctx, 0);
  ctx->nextInstruction = 0;
  // prepare runs after that reset, so whatever it sets on the context is what the pass sees.
  if (prepare) prepare(ctx);
  ++g_passStamp;
  RunTasks(g_taskRoot);
}

int RunFramePasses() {
  int passes = 0;
  do {
    // The rerun flag is cleared before every pass, so only a request made during that pass causes
    // another, and a quit request ends the loop even then; a frame always makes at least one pass.
    g_rerunRequested = 0;
    ++g_passStamp;
    ++passes;
    RunTasks(g_taskRoot);
  } while (g_rerunRequested != 0 && g_quitRequested.load() == 0);
  // Ended tasks are freed once, after the frame's last pass.
  FreeEndedTasks();
  return passes;
}

void AddTaskSystemVariables(tools::ProjectDescription& project) {
  struct Definition {
    uint16_t number;
    uint8_t type;
    uint32_t size;
  };
  // Size 0 marks the loop counter, which gets no sizes; the others get one dimension of 17. Type 1
  // goes with the INT and GIVEN variables, 2 with DECIMAL, 3 with TEXT.
  const Definition definitions[] = {
      {SYS_LOOP_COUNTER, 1, 0},     {SYS_INT_PARAMS, 1, 17},   {SYS_DECIMAL_PARAMS, 2, 17},
      {SYS_TEXT_PARAMS, 3, 17},     {SYS_PARAMS_GIVEN, 1, 17}, {SYS_INT_RETURNS, 1, 17},
      {SYS_DECIMAL_RETURNS, 2, 17}, {SYS_TEXT_RETURNS, 3, 17}, {SYS_RETURNS_GIVEN, 1, 17}};
  for (const Definition& d : definitions) {
    tools::VariableDefinitionEntry e;
    e.number = d.number;
    e.type = d.type;
    if (d.size != 0) e.sizes = {d.size};
    project.variables.push_back(e);
  }
}

void InstallTestHandler(uint8_t code, CommandHandler handler) {
  // A code at or past COMMAND_SLOT_COUNT leaves the table alone but still patches instructions in
  // loaded scripts.
  if (code < COMMAND_SLOT_COUNT) g_commandTable[code] = handler;
  if (g_loadedScripts == nullptr) return;
  for (int32_t f = 0; f < g_loadedScriptCount; ++f) {
    LoadedScript* script = g_loadedScripts[f];
    if (script == nullptr) continue;
    // Each instruction's command code is its first byte, at SCRIPT_HEADER_SIZE + INSTRUCTION_SIZE
    // * i, so instruction 2 starts two instruction sizes past the header; every matching
    // instruction gets the handler in row 1 of its step table.
    for (int32_t i = 0; i < script->instructionCount; ++i)
      if (script->block[SCRIPT_HEADER_SIZE + INSTRUCTION_SIZE * static_cast<size_t>(i)] == code)
        script->stepTable->entries[1][i] = handler;
  }
}

ScriptHarness::ScriptHarness() { ResetEngine(); }

ScriptHarness::~ScriptHarness() {
  // The engine is reset before the folder is destroyed, while the working directory is still the
  // project folder.
  ResetEngine();
  folder_.reset();
}

int32_t ScriptHarness::Start(const tools::ProjectDescription& project, bool packed,
                             const tools::ProjectFiles& extraFiles) {
  folder_ = std::make_unique<ProjectFolder>();
  tools::ProjectFiles files = tools::BuildProjectFiles(project);
  files.insert(extraFiles.begin(), extraFiles.end());
  if (packed) {
    // Every file goes into one compressed pack; ForgetFolderCache lets the locator see the newly
    // written pack.
    if (!tools::WritePack(PackOfProjectFiles(files, true), folder_->path() + "/data.vpf")) return -1;
    plat::ForgetFolderCache();
  } else {
    folder_->Write(files);
  }
  return StartUp();
}

int32_t ScriptHarness::StartHere() { return StartUp(); }

int32_t ScriptHarness::StartUp() {
  // The steps run in this order, and any failure returns -1 at once, leaving the later steps
  // undone.
  if (BuildPackIndex() != 0) return -1;
  if (LoadProjectConfig() != 0) return -1;
  CreateTreeRoots();
  BuildFontCatalogue();  // the faces and styles, as the engine's start-up takes them
  if (LoadCompiledProject() != 0) return -1;
  StartPausableClocks();
  // Finished treats a negative endLabel_ as having no END label.
  endLabel_ = FindLabel(tools::END_LABEL, static_cast<int32_t>(std::strlen(tools::END_LABEL)));
  return 0;
}

int ScriptHarness::RunFrame() {
  plat::AdvanceVirtualTime(FRAME_MS);
  ++g_frameCounter;
  return RunFramePasses();
}

bool ScriptHarness::Finished() const {
  const TaskContext* ctx = MainTask();
  if (ctx == nullptr || endLabel_ < 0) return false;
  const LabelRecord& end = g_labels[endLabel_];
  // The main task waits at END once its next instruction, in END's script file, is the one after
  // the label: a label at instruction 7 means nextInstruction 8.
  return ctx->scriptFile == end.scriptFile && ctx->nextInstruction == end.instruction + 1;
}

int ScriptHarness::Run(int maxFrames) {
  int frames = 0;
  // The quit flag and Finished are checked before each frame, so a project that has already
  // finished runs 0 frames.
  while (frames < maxFrames && !QuitRequested() && !Finished()) {
    RunFrame();
    ++frames;
  }
  return frames;
}

TaskContext* ScriptHarness::MainTask() const {
  ObjectNode* node = g_taskRoot != nullptr ? FindNodeByPath(g_taskRoot, "SYSTEM", 0) : nullptr;
  return node != nullptr ? static_cast<TaskContext*>(node->payload) : nullptr;
}

int64_t ScriptHarness::Int(int32_t variable, int64_t index) const { return ReadElementInt(variable, index); }

double ScriptHarness::Decimal(int32_t variable, int64_t index) const { return ReadElementDouble(variable, index); }

std::string ScriptHarness::Text(int32_t variable, int64_t index) const {
  const char* text = ReadElementString(variable, index);
  // A null string reads as empty.
  return text != nullptr ? text : "";
}

const std::vector<ErrorReport>& ScriptHarness::Errors() const { return ErrorReports(); }

std::vector<int32_t> ScriptHarness::ErrorCodes() const { return ReportedCodes(); }

bool ScriptHarness::QuitRequested() const { return g_quitRequested.load() != 0; }

}  // namespace vt::test
