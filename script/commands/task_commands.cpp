#include "script/commands/task_commands.h"

#include <cstring>
#include <string>

#include "common/byte_order.h"
#include "media/emote_bridge.h"
#include "script/command_arguments.h"
#include "script/command_table.h"
#include "script/compiled_project.h"
#include "common/errors.h"
#include "script/flow_control.h"
#include "script/object_tree.h"
#include "script/script_file.h"
#include "script/script_list.h"
#include "script/script_runtime.h"
#include "script/task_text.h"
#include "script/variables.h"

namespace vt {

namespace {

constexpr const char* MAIN_TASK_NAME = "SYSTEM";
constexpr int TASK_PARAMETER_SLOTS = 17;  // parameters 1..16 at indexes 1..16

inline TaskContext* TaskOf(const ObjectNode* node) {
  return node != nullptr ? static_cast<TaskContext*>(node->payload) : nullptr;
}

inline int8_t TypeOf(int32_t variable) {
  const VariableRecord* v = VariableAt(variable);
  return v != nullptr ? v->type : 0;
}

// Resolves a task name against the current task folder into path (a
// buffer of PATH_BUFFER_SIZE bytes). 0, or -1 after a report: a bad path,
// or one that names a group.
int32_t ResolveTaskName(uint8_t slot, const char* name, char* path) {
  const int8_t mode = ResolvePath(path, name, g_taskFolder, 0);
  if (mode < 0) return -1;
  if (mode == 1) {
    ReportScriptErrorFormat(ERROR_TASK_GROUP_PATH, 1, CommandName(slot), path);
    return -1;
  }
  return 0;
}

// The order argument applied to a priority: its low 32 bits combined with
// the value by the argument's operator; subtract, multiply and divide give
// at least 1, a divisor of 0 leaves it.
int64_t CombineOrder(const ArgumentEntry& order, int64_t priority) {
  const int64_t current = static_cast<int32_t>(static_cast<uint32_t>(priority));
  return ApplyAssignOperatorMin(order.operatorNumber, current, order.value, 1);
}

// A task made by this command that could not be placed leaves the tree.
void DiscardNewTask(ObjectNode* node) {
  if (node != nullptr) EndTaskNode(node);
}

// Every task parameter 0 or empty, then parameters 1..10 from the
// arguments (the decimals from their integer values).
void SetTaskParameters(TaskContext* ctx) {
  for (int k = 1; k < TASK_PARAMETER_SLOTS; ++k) {
    ctx->intParams[k] = 0;
    ctx->decimalParams[k] = 0.0;
    if (ctx->stringParams[k] != nullptr) ctx->stringParams[k][0] = '\0';
  }
  for (int k = 0; k < TASK_START_PARAMETERS; ++k) {
    if (const ArgumentEntry* a = GivenArgument(TASK_START_FIRST_INT + k)) ctx->intParams[k + 1] = a->value;
    if (const ArgumentEntry* a = GivenArgument(TASK_START_FIRST_DECIMAL + k))
      ctx->decimalParams[k + 1] = static_cast<double>(a->value);
  }
}

// The source line of instruction `index` of the task's current file; 0
// outside the file.
int32_t LineOf(const TaskContext* ctx, int32_t index) {
  if (ctx->lineTable == nullptr || index < 0 || index >= ctx->instructionCount) return 0;
  return static_cast<int32_t>(
      ReadLe32(reinterpret_cast<const uint8_t*>(ctx->lineTable) + 4 * static_cast<size_t>(index)));
}

// 0, 0.0 or the empty text, by the destination's type.
void WriteNothingFound(int32_t variable, int32_t element) {
  switch (TypeOf(variable)) {
    case VARIABLE_INTEGER:
      WriteElementInt(variable, element, 0);
      break;
    case VARIABLE_DECIMAL:
      WriteElementDouble(variable, element, 0.0);
      break;
    case VARIABLE_STRING:
      WriteElementString(variable, element, "");
      break;
    default:
      break;
  }
}

void WriteNameIfText(int32_t variable, int32_t element, uint16_t file) {
  if (TypeOf(variable) != VARIABLE_STRING) return;
  const char* name = ScriptFileName(file);
  WriteElementString(variable, element, name != nullptr ? name : "");
}

// The queries of the task information, in the order in which the first
// present one decides.
constexpr int TASK_QUERY_ORDER[] = {
    TASK_INFO_EXISTS,         TASK_INFO_RUN_FLAG_1,      TASK_INFO_RUN_FLAG_2,  TASK_INFO_ORDER,
    TASK_INFO_FILE_NAME,      TASK_INFO_OUTER_FILE_NAME, TASK_INFO_LINE,        TASK_INFO_OUTER_LINE,
    TASK_INFO_MESSAGE_WORD_1, TASK_INFO_MESSAGE_WORD_2,  TASK_INFO_BLOCK_DEPTH, TASK_INFO_CALL_DEPTH,
    TASK_INFO_LOOP_DEPTH,     TASK_INFO_FILE_NUMBER,
};

}  // namespace

int32_t CmdTaskStart() {
  if (EvaluateCommandArguments(SLOT_TASK_START) != 0) return -1;
  char path[PATH_BUFFER_SIZE] = "";
  ObjectNode* node = nullptr;
  if (const ArgumentEntry* name = GivenArgument(TASK_START_NAME)) {
    if (ResolveTaskName(SLOT_TASK_START, TextOf(name), path) != 0) return -1;
    node = FindNodeByPath(g_taskRoot, path, 0);
  } else {
    node = g_currentTaskNode;
    if (node != nullptr && node->name != nullptr) std::strncpy(path, node->name, PATH_BUFFER_SIZE - 1);
  }
  TaskContext* ctx = TaskOf(node);
  if (ctx == nullptr) node = nullptr;

  const ArgumentEntry* order = GivenArgument(TASK_START_ORDER);
  int64_t priority = 1;  // of a task made here
  if (order != nullptr) {
    priority = CombineOrder(*order, node != nullptr ? node->priority : 1);
    if (node != nullptr) SetNodeOrder(node, priority);
  }

  const ArgumentEntry* label = GivenArgument(TASK_START_LABEL);
  if (node == nullptr && label == nullptr) {
    ReportScriptErrorFormat(ERROR_NO_SUCH_TASK, 1, CommandName(SLOT_TASK_START), path);
    return -1;
  }

  if (label != nullptr) {
    const char* labelName = TextOf(label);
    const int32_t index = FindLabel(labelName, static_cast<int32_t>(std::strlen(labelName)));
    if (index < 0) {
      ReportScriptErrorFormat(ERROR_NO_SUCH_LABEL, 1, labelName);
      return -1;
    }
    // The label's file is loaded before a task is made for it, so a file
    // that does not load leaves no task behind.
    if (LoadScriptFile(g_labels[index].scriptFile) == 0) return -1;
    ObjectNode* made = nullptr;
    if (node == nullptr) {
      made = CreateNode(g_taskRoot, path, priority, 0);
      if (made == nullptr) return -1;
      ctx = AttachTaskContext(made);
      if (ctx == nullptr) {
        DiscardNewTask(made);
        return -1;
      }
      node = made;
    }
    if (EnterLabel(ctx, index, LabelDepths::KEEP, 0, 0) != 0) {
      DiscardNewTask(made);
      return -1;
    }
    SetTaskParameters(ctx);
  }

  if (const ArgumentEntry* a = GivenArgument(TASK_START_RUN_FLAG_1)) ctx->runFlag1 = static_cast<uint8_t>(a->value);
  if (const ArgumentEntry* a = GivenArgument(TASK_START_RUN_FLAG_2)) ctx->runFlag2 = static_cast<uint8_t>(a->value);

  if (const ArgumentEntry* text = GivenArgument(TASK_START_CONTEXT)) {
    const char* bytes = TextOf(text);
    if (RestoreTaskContext(bytes, std::strlen(bytes), ctx) < 0) return -1;
  }

  if (GivenArgument(TASK_START_RERUN) != nullptr) {
    g_rerunRequested = 1;
    // The order once more, on the priority it has now.
    if (order != nullptr) SetNodeOrder(node, CombineOrder(*order, node->priority));
  }
  return 0;
}

int32_t CmdTaskEnd() {
  if (EvaluateCommandArguments(SLOT_TASK_END) != 0) return -1;
  ObjectNode* node = nullptr;
  if (const ArgumentEntry* name = GivenArgument(0)) {
    char path[PATH_BUFFER_SIZE];
    if (ResolveTaskName(SLOT_TASK_END, TextOf(name), path) != 0) return -1;
    if (std::strcmp(path, MAIN_TASK_NAME) == 0) {
      ReportScriptErrorFormat(ERROR_MAIN_TASK_END, 1, CommandName(SLOT_TASK_END));
      return -1;
    }
    node = FindNodeByPath(g_taskRoot, path, 0);
    if (node == nullptr) {
      ReportScriptErrorFormat(ERROR_NO_SUCH_TASK, 1, CommandName(SLOT_TASK_END), path);
      return -1;
    }
  } else {
    node = g_currentTaskNode;
    if (node == nullptr) return -1;
  }
  // The main task is refused by its flag too, whatever its path.
  const TaskContext* ctx = TaskOf(node);
  if (ctx != nullptr && ctx->isMainTask) {
    ReportScriptErrorFormat(ERROR_MAIN_TASK_END, 1, CommandName(SLOT_TASK_END));
    return -1;
  }
  EndTaskNode(node);
  // The running task stops only when it is the task ended.
  return node == g_currentTaskNode ? -1 : 0;
}

int32_t CmdTaskInfo() {
  if (EvaluateCommandArguments(SLOT_TASK_INFO) != 0) return -1;
  const ArgumentEntry* destination = GivenArgument(TASK_INFO_DESTINATION);
  const int32_t variable = destination != nullptr ? destination->variable : -1;
  const int32_t element = destination != nullptr ? destination->element : 0;

  const ObjectNode* node = nullptr;
  const TaskContext* ctx = nullptr;
  int32_t line = 0;
  if (const ArgumentEntry* name = GivenArgument(TASK_INFO_NAME)) {
    char path[PATH_BUFFER_SIZE];
    if (ResolveTaskName(SLOT_TASK_INFO, TextOf(name), path) != 0) return -1;
    node = FindNodeByPath(g_taskRoot, path, 0);
    ctx = TaskOf(node);
    // The line of the instruction that ran last; instruction 0 for a task
    // that has not run yet.
    if (ctx != nullptr) line = LineOf(ctx, ctx->nextInstruction > 0 ? ctx->nextInstruction - 1 : 0);
  } else {
    node = g_currentTaskNode;
    ctx = g_currentTask;
    if (ctx != nullptr) line = LineOf(ctx, g_currentInstruction);
  }
  if (ctx == nullptr) {
    WriteNothingFound(variable, element);
    return 0;
  }
  const bool inCall = ctx->callDepth > 0 && ctx->callFrames[0] != nullptr;
  const int32_t outerLine = inCall ? ctx->callFrames[0]->callLine : line;
  const uint16_t outerFile = inCall ? ctx->callFrames[0]->returnFile : ctx->scriptFile;

  int query = -1;
  for (int id : TASK_QUERY_ORDER) {
    if (GivenArgument(id) != nullptr) {
      query = id;
      break;
    }
  }
  switch (query) {
    case TASK_INFO_EXISTS:
      WriteElementInt(variable, element, 1);
      return 0;
    case TASK_INFO_RUN_FLAG_1:
      WriteElementInt(variable, element, ctx->runFlag1);
      return 0;
    case TASK_INFO_RUN_FLAG_2:
      WriteElementInt(variable, element, ctx->runFlag2);
      return 0;
    case TASK_INFO_ORDER:
      WriteElementInt(variable, element, node != nullptr ? node->priority : 0);
      return 0;
    case TASK_INFO_FILE_NAME:
      WriteNameIfText(variable, element, ctx->scriptFile);
      return 0;
    case TASK_INFO_OUTER_FILE_NAME:
      WriteNameIfText(variable, element, outerFile);
      return 0;
    case TASK_INFO_LINE:
      WriteElementInt(variable, element, line);
      return 0;
    case TASK_INFO_OUTER_LINE:
      WriteElementInt(variable, element, outerLine);
      return 0;
    case TASK_INFO_MESSAGE_WORD_1:
      WriteElementInt(variable, element, ctx->messageWord1);
      return 0;
    case TASK_INFO_MESSAGE_WORD_2:
      WriteElementInt(variable, element, ctx->messageWord2);
      return 0;
    case TASK_INFO_BLOCK_DEPTH:
      WriteElementInt(variable, element, ctx->blockDepth);
      return 0;
    case TASK_INFO_CALL_DEPTH:
      WriteElementInt(variable, element, ctx->callDepth);
      return 0;
    case TASK_INFO_LOOP_DEPTH:
      WriteElementInt(variable, element, ctx->loopDepth);
      return 0;
    case TASK_INFO_FILE_NUMBER:
      WriteElementInt(variable, element, ctx->scriptFile);
      return 0;
    default:
      break;
  }
  if (GivenArgument(TASK_INFO_OUTER_FILE_NUMBER) != nullptr) WriteElementInt(variable, element, outerFile);
  if (GivenArgument(TASK_INFO_CONTEXT) != nullptr && TypeOf(variable) == VARIABLE_STRING) {
    // The text grows with the depths and the file name: no fixed buffer.
    std::string text;
    if (SerializeTaskContext(&text, ctx) < 0) return -1;
    WriteElementCountedString(variable, element, text.data(), static_cast<uint32_t>(text.size()));
  }
  return 0;
}

int32_t CmdScriptFileInfo() {
  if (EvaluateCommandArguments(SLOT_SCRIPT_FILE_INFO) != 0) return -1;
  const ArgumentEntry* destination = GivenArgument(SCRIPT_INFO_DESTINATION);
  const int32_t variable = destination != nullptr ? destination->variable : -1;
  const int32_t element = destination != nullptr ? destination->element : 0;
  const ArgumentEntry* file = GivenArgument(SCRIPT_INFO_FILE);
  const int64_t f = file != nullptr ? file->value : 0;
  const int32_t count = g_scriptFileList.count;
  const bool inList = f >= 1 && f <= count;

  if (GivenArgument(SCRIPT_INFO_COUNT) != nullptr) {
    WriteElementInt(variable, element, count);
  } else if (GivenArgument(SCRIPT_INFO_VALUE) != nullptr) {
    const bool known = inList && g_scriptFileList.values != nullptr;
    WriteElementInt(variable, element, known ? g_scriptFileList.values[f - 1] : 0);
  } else if (GivenArgument(SCRIPT_INFO_NAME) != nullptr) {
    const char* name = inList ? ScriptFileName(static_cast<int32_t>(f - 1)) : nullptr;
    WriteElementString(variable, element, name != nullptr ? name : "");
  } else if (GivenArgument(SCRIPT_INFO_EMOTE) != nullptr) {
    WriteElementInt(variable, element, g_emoteAvailable);
  } else {
    WriteElementInt(variable, element, 0);
  }
  return 0;
}

}  // namespace vt
