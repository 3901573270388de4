// Our command definitions: the name of every command slot 0..118 and, per
// argument id, the argument's name, evaluation type and check class. The
// project writer writes them into "vtbin\vtc.vbn"; the handlers read their
// arguments by these ids. A command's arguments are added here when its
// handler is built.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "script/command_table.h"  // EVAL_*, the evaluation types

namespace vt::tools {

struct ArgumentDefinition {
  std::string name;
  uint8_t evaluationType = EVAL_NUMBER;
  uint8_t checkClass = 0;  // 0 none, 1..28 the range checks of argument evaluation
};

struct CommandDefinition {
  std::string name;
  std::vector<ArgumentDefinition> arguments;  // by argument id
};

// The 119 definitions, by slot.
const std::vector<CommandDefinition>& CommandCatalog();

}  // namespace vt::tools
