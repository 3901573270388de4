#include "tools/command_catalog.h"

#include <cstdio>

namespace vt::tools {

namespace {

// Option flags: ids 2..99 each set one flag byte; ids 0 and 1 are not used.
std::vector<ArgumentDefinition> OptionFlagArguments() {
  std::vector<ArgumentDefinition> args{{"unused0", ARG_UNEVALUATED, 0}, {"unused1", ARG_UNEVALUATED, 0}};
  for (int id = 2; id <= 99; ++id) {
    char name[16];
    std::snprintf(name, sizeof name, "flag%d", id);
    args.push_back({name, ARG_NUMBER, 0});
  }
  return args;
}

std::vector<CommandDefinition> MakeCatalog() {
  // Names by slot; "" marks a slot that no command uses.
  // clang-format off
  static const char* const kNames[119] = {
      /*   0 */ "args0", "layer", "image", "objdel", "objinfo",
      /*   5 */ "clipcopy", "clippaste", "args7", "textdata", "nop9",
      /*  10 */ "msgbox", "elseif", "emote", "emoteinfo", "end",
      /*  15 */ "option", "args16", "", "", "",
      /*  20 */ "", "file", "fileinfo", "flash", "flashclose",
      /*  25 */ "flashinfo", "decimal", "textstyle", "textstyleinfo", "fps",
      /*  30 */ "", "", "", "", "",
      /*  35 */ "", "", "", "", "",
      /*  40 */ "", "", "", "goto", "gosub",
      /*  45 */ "if", "blockskip", "break", "repeat", "blockend",
      /*  50 */ "input", "int", "nop52", "labelexists", "let",
      /*  55 */ "load", "loop", "loopbreak", "continue", "loopend",
      /*  60 */ "", "math", "geometry", "menu", "popup",
      /*  65 */ "menudel", "menuinfo", "args67", "args68", "args69",
      /*  70 */ "cursor", "movie", "moviestop", "movieinfo", "args74",
      /*  75 */ "nop75", "registry", "return", "nop78", "msgend",
      /*  80 */ "nop80", "nop81", "nop82", "", "save",
      /*  85 */ "clearbuffers", "args86", "sound", "sounddel", "soundinfo",
      /*  90 */ "string", "run", "scriptinfo", "taskstart", "taskend",
      /*  95 */ "taskinfo", "message", "messageinfo", "tray", "args99",
      /* 100 */ "var", "varinfo", "wait", "window", "windowhide",
      /* 105 */ "windowinfo", "text", "sheet", "sheetfree", "sheetinfo",
      /* 110 */ "value", "", "", "", "",
      /* 115 */ "", "", "", "",
  };
  // clang-format on
  std::vector<CommandDefinition> catalog(119);
  for (int slot = 0; slot < 119; ++slot) catalog[slot].name = kNames[slot];
  // Arguments by slot, as the handlers read them.
  catalog[15].arguments = OptionFlagArguments();
  // The assignment reads its two records itself: the target and the value.
  catalog[54].arguments = {{"target", ARG_UNEVALUATED, 0}, {"value", ARG_UNEVALUATED, 0}};
  return catalog;
}

}  // namespace

const std::vector<CommandDefinition>& CommandCatalog() {
  static const std::vector<CommandDefinition> catalog = MakeCatalog();
  return catalog;
}

}  // namespace vt::tools
