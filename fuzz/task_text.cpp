// Restores bytes as a task-context text into a fresh task of a project of
// two script files, then checks that the task stays inside its file and
// writes its text back. Task texts come back from save files, so any bytes
// may arrive here. Writes seeds (texts of tasks with and without frames)
// into an empty corpus folder named on the command line.
#include "script/task_text.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "data/loader_tables.h"
#include "fuzz/fuzz_support.h"
#include "script/command_table.h"
#include "script/compiled_project.h"
#include "script/flow_control.h"
#include "script/object_tree.h"
#include "script/script_file.h"
#include "script/script_list.h"
#include "script/script_runtime.h"
#include "tools/expression_builder.h"
#include "tools/flow_writer.h"
#include "tools/project_writer.h"
#include "tools/script_writer.h"

namespace {

using vt::tools::ExpressionBuilder;

vt::tools::ScriptWriter File(int instructions) {
  vt::tools::FlowWriter w;
  w.Label("START" + std::to_string(instructions));
  for (int k = 0; k < instructions; ++k) w.WaitFrames(ExpressionBuilder().Int(1));
  return w.script();
}

// The project every run restores into: the script list, and both files
// loaded.
void LoadProject() {
  vt::BuildLoaderTables();
  vt::tools::ProjectDescription project = vt::tools::MinimalProject();
  project.scripts.clear();
  project.labels.clear();
  project.scriptFiles.clear();
  vt::tools::AddScript(project, 0, "script\\main.txt", File(3));
  vt::tools::AddScript(project, 1, "script\\Sub.txt", File(40));
  const std::vector<uint8_t> commands = vt::tools::BuildCommandDefinitionsFile(project);
  vt::LoadCommandDefinitionsFromBlock(vt::tools::CopyToBlock(commands), static_cast<uint32_t>(commands.size()));
  const std::vector<uint8_t> list = vt::tools::BuildScriptListFile(project);
  vt::LoadScriptListFromBlock(vt::tools::CopyToBlock(list), static_cast<uint32_t>(list.size()));
  for (const auto& [number, bytes] : project.scriptFiles)
    vt::LoadScriptFileFromBlock(static_cast<uint16_t>(number), vt::tools::CopyToBlock(bytes),
                                static_cast<uint32_t>(bytes.size()));
}

// A task of its own node (not in any tree), with the frames a context
// starts with.
struct FreshTask {
  vt::ObjectNode node{};
  vt::TaskContext* ctx = vt::AttachTaskContext(&node);
  ~FreshTask() { vt::FreeTaskContext(ctx); }
};

template <class Frame>
void Fill(Frame** frames, int depth) {
  for (int k = 0; k <= depth; ++k)
    if (frames[k] == nullptr) frames[k] = static_cast<Frame*>(std::calloc(1, sizeof(Frame)));
}

void WriteSeeds(const std::string& folder) {
  FreshTask top;
  vt::ChangeScriptFile(top.ctx, 0);
  top.ctx->nextInstruction = 2;
  FreshTask deep;
  vt::ChangeScriptFile(deep.ctx, 1);
  Fill(deep.ctx->blockFrames, 2);
  Fill(deep.ctx->callFrames, 1);
  Fill(deep.ctx->loopFrames, 1);
  deep.ctx->blockDepth = 2;
  deep.ctx->callDepth = 1;
  deep.ctx->loopDepth = 1;
  deep.ctx->blockFrames[1]->savedLoopDepth = 1;
  deep.ctx->callFrames[0]->returnFile = 0;
  deep.ctx->callFrames[0]->returnPosition = 1;
  deep.ctx->loopFrames[0]->counter = -3;
  deep.ctx->loopFrames[0]->count = 10;
  deep.ctx->nextInstruction = 17;
  int n = 0;
  for (const vt::TaskContext* ctx : {top.ctx, deep.ctx}) {
    std::string text;
    vt::SerializeTaskContext(&text, ctx);
    fuzz::WriteSeed(folder, "seed" + std::to_string(n++), std::vector<uint8_t>(text.begin(), text.end()));
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  LoadProject();
  fuzz::WriteSeedsIntoEmptyCorpora(*argc, *argv, WriteSeeds);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FreshTask task;
  if (task.ctx == nullptr) return 0;
  const int64_t read = vt::RestoreTaskContext(reinterpret_cast<const char*>(data), size, task.ctx);
  if (read > static_cast<int64_t>(size)) std::abort();
  if (read > 0) {
    // A restored task lies inside its file, with every frame its depths reach.
    const vt::TaskContext* ctx = task.ctx;
    if (ctx->scriptFile >= vt::g_scriptFileList.count || ctx->nextInstruction < 0 ||
        ctx->nextInstruction >= ctx->instructionCount)
      std::abort();
    const auto reaches = [](auto* const* frames, int depth) {
      return depth >= 0 && depth < vt::TASK_STACK_DEPTH && frames[depth] != nullptr;
    };
    for (int k = 0; k < ctx->blockDepth; ++k)
      if (!reaches(ctx->blockFrames, k) || !reaches(ctx->loopFrames, ctx->blockFrames[k]->savedLoopDepth)) std::abort();
    for (int k = 0; k < ctx->callDepth; ++k) {
      const vt::CallFrame* c = ctx->callFrames[k];
      if (c == nullptr || c->returnFile >= vt::g_scriptFileList.count ||
          !reaches(ctx->blockFrames, c->savedBlockDepth) || !reaches(ctx->loopFrames, c->savedLoopDepth))
        std::abort();
    }
    for (int k = 0; k < ctx->loopDepth; ++k)
      if (!reaches(ctx->loopFrames, k) || !reaches(ctx->blockFrames, ctx->loopFrames[k]->savedBlockDepth)) std::abort();
    std::string text;
    vt::SerializeTaskContext(&text, ctx);
  }
  fuzz::ResetBetweenRuns();
  return 0;
}
