// Which handler sits in which slot of the command table. A slot that is not
// listed holds CmdUnknown. A handler joins the table by a line in
// command_slots.cpp (and the include of its header) when its command is
// built.
#pragma once

namespace vt {

// Hands the list to the command table (SetCommandHandlers,
// script/command_table.h), which fills its slots from it whenever the
// command definitions are read. Called by WireEngine.
void RegisterCommandHandlers();

}  // namespace vt
