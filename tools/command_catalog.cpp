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
  static const char* const kNames[119] = {
      "args0",        "layer",         "image",        "objdel",       "objinfo",      // 0
      "clipcopy",     "clippaste",     "args7",        "textdata",     "nop9",         // 5
      "msgbox",       "elseif",        "emote",        "emoteinfo",    "end",          // 10
      "option",       "args16",        "",             "",             "",             // 15
      "",             "file",          "fileinfo",     "flash",        "flashclose",   // 20
      "flashinfo",    "decimal",       "textstyle",    "textstyleinfo", "fps",         // 25
      "",             "",              "",             "",             "",             // 30
      "",             "",              "",             "",             "",             // 35
      "",             "",              "",             "goto",         "gosub",        // 40
      "if",           "blockskip",     "break",        "repeat",       "blockend",     // 45
      "input",        "int",           "nop52",        "labelexists",  "let",          // 50
      "load",         "loop",          "loopbreak",    "continue",     "loopend",      // 55
      "",             "math",          "geometry",     "menu",         "popup",        // 60
      "menudel",      "menuinfo",      "args67",       "args68",       "args69",       // 65
      "cursor",       "movie",         "moviestop",    "movieinfo",    "args74",       // 70
      "nop75",        "registry",      "return",       "nop78",        "msgend",       // 75
      "nop80",        "nop81",         "nop82",        "",             "save",         // 80
      "clearbuffers", "args86",        "sound",        "sounddel",     "soundinfo",    // 85
      "string",       "run",           "scriptinfo",   "taskstart",    "taskend",      // 90
      "taskinfo",     "message",       "messageinfo",  "tray",         "args99",       // 95
      "var",          "varinfo",       "wait",         "window",       "windowhide",   // 100
      "windowinfo",   "text",          "sheet",        "sheetfree",    "sheetinfo",    // 105
      "value",        "",              "",             "",             "",             // 110
      "",             "",              "",             "",                             // 115
  };
  std::vector<CommandDefinition> catalog(119);
  for (int slot = 0; slot < 119; ++slot) catalog[slot].name = kNames[slot];
  // Arguments by slot, as the handlers read them.
  catalog[15].arguments = OptionFlagArguments();
  return catalog;
}

}  // namespace

const std::vector<CommandDefinition>& CommandCatalog() {
  static const std::vector<CommandDefinition> catalog = MakeCatalog();
  return catalog;
}

}  // namespace vt::tools
