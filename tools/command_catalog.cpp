/*
 * Builds the table of 119 command slots in which the tools look up commands. Each slot has a name,
 * empty for an unused slot, and an ordered argument list whose positions are the argument ids.
 * Most lists come from NamedArguments, which makes every name a number argument and then marks
 * chosen ids as texts. The helpers after it change single ids to raw or unevaluated operands or
 * give them a check class. Slots that MakeCatalog never assigns keep an empty list, and
 * CommandCatalog builds the table on its first call and returns the same vector from then on.
 */
#include "tools/command_catalog.h"

#include <cstdio>
#include <initializer_list>
#include <string>

namespace vt::tools {

namespace {

// Option flags: ids 2..99 each set one flag byte; ids 0 and 1 are not used.
std::vector<ArgumentDefinition> OptionFlagArguments() {
  // The two placeholders fill ids 0 and 1, so that flagN lands at index N; the loop adds 98 more,
  // for 100 entries in all.
  std::vector<ArgumentDefinition> args{{"unused0", EVAL_UNEVALUATED, 0}, {"unused1", EVAL_UNEVALUATED, 0}};
  for (int id = 2; id <= 99; ++id) {
    char name[16];
    // Sixteen bytes hold the longest name, "flag99", with room to spare.
    std::snprintf(name, sizeof name, "flag%d", id);
    args.push_back({name, EVAL_NUMBER, 0});
  }
  return args;
}

// Values 1..16 of a call or return: integers, decimals (raw operands, which
// the command evaluates as decimals itself) and texts, in that order from
// the first id.
void AddCallValues(std::vector<ArgumentDefinition>& args, const char* prefix) {
  // The order of kinds fixes the ids. For gosub, label is id 0, int1..int16 are ids 1..16,
  // dec1..dec16 are 17..32 and str1..str16 are 33..48. For return, with prefix "ret" and nothing
  // before them, retint1 is id 0, retdec1 is 16 and retstr1 is 32.
  const struct {
    const char* kind;
    uint8_t type;
  } kinds[] = {{"int", EVAL_NUMBER}, {"dec", EVAL_RAW}, {"str", EVAL_STRING}};
  for (const auto& k : kinds)
    for (int i = 1; i <= 16; ++i) args.push_back({std::string(prefix) + k.kind + std::to_string(i), k.type, 0});
}

std::vector<ArgumentDefinition> GosubArguments() {
  std::vector<ArgumentDefinition> args{{"label", EVAL_STRING, 0}};
  AddCallValues(args, "");
  return args;
}

std::vector<ArgumentDefinition> ReturnArguments() {
  std::vector<ArgumentDefinition> args;
  AddCallValues(args, "ret");
  return args;
}

// Declarations read their two operands themselves, by position.
std::vector<ArgumentDefinition> DeclarationArguments() { return {{"name", EVAL_RAW, 0}, {"value", EVAL_RAW, 0}}; }

// Named arguments: ids 0.. in order, numbers unless listed as strings.
std::vector<ArgumentDefinition> NamedArguments(std::initializer_list<const char*> names,
                                               std::initializer_list<int> stringIds = {}) {
  std::vector<ArgumentDefinition> args;
  for (const char* name : names) args.push_back({name, EVAL_NUMBER, 0});
  // The ids index the list just built, so each must be below the number of names; naming an id
  // twice changes nothing.
  for (int id : stringIds) args[static_cast<size_t>(id)].evaluationType = EVAL_STRING;
  return args;
}

std::vector<ArgumentDefinition> VariableOperationArguments() {
  // 29 arguments, ids 0..28: the switches run from src at 0 to reset at 16, then int1 is 17, dec1
  // is 21 and str1 is 25, all evaluated as numbers.
  return NamedArguments({"src",    "dst",  "delete", "mid",    "start",  "count",  "conv",  "upper", "upperw", "lower",
                         "lowerw", "full", "half",   "resize", "insert", "remove", "reset", "int1",  "int2",   "int3",
                         "int4",   "dec1", "dec2",   "dec3",   "dec4",   "str1",   "str2",  "str3",  "str4"});
}

std::vector<ArgumentDefinition> VariableInfoArguments() {
  // Id 17 is svalue, the only text; dim1..dim8 take ids 5..12, and from is last at 18.
  return NamedArguments({"src", "dst", "type", "lead", "dims", "dim1", "dim2", "dim3", "dim4", "dim5", "dim6", "dim7",
                         "dim8", "length", "search", "ivalue", "dvalue", "svalue", "from"},
                        {17});
}

// The message box: ids 2..8 and 12 are not used.
std::vector<ArgumentDefinition> MessageBoxArguments() {
  // The texts are caption (0), text (1), init (9) and input (10); the unused placeholders stay
  // number arguments here.
  return NamedArguments(
      {"caption", "text",   "unused2",  "unused3",  "unused4", "unused5",     "unused6", "unused7", "unused8", "init",
       "input",   "result", "unused12", "okcancel", "yesno",   "yesnocancel", "dialog",  "limit",   "default", "icon"},
      {0, 1, 9, 10});
}

// Names of ids first..first + count - 1: prefix1, prefix2, ...
void AddNumbered(std::vector<ArgumentDefinition>& args, const char* prefix, int count, uint8_t type) {
  for (int i = 1; i <= count; ++i) args.push_back({std::string(prefix) + std::to_string(i), type, 0});
}

// Appends unevaluated placeholders, each named by its own id, until the list holds untilId
// entries, and adds nothing if it already does. Going from 24 entries up to 34 adds
// unused24..unused33.
void AddUnused(std::vector<ArgumentDefinition>& args, size_t untilId) {
  while (args.size() < untilId) args.push_back({"unused" + std::to_string(args.size()), EVAL_UNEVALUATED, 0});
}

std::vector<ArgumentDefinition> TaskStartArguments() {
  // name is id 0 and the only text among the first four; int1..int10 become ids 4..13 and
  // dec1..dec10 become ids 14..23, all evaluated as numbers.
  std::vector<ArgumentDefinition> args = NamedArguments({"name", "run1", "run2", "order"}, {0});
  AddNumbered(args, "int", 10, EVAL_NUMBER);
  AddNumbered(args, "dec", 10, EVAL_NUMBER);
  // Fills ids 24..33 so that label is id 34 and context is 35; the second fill adds only unused36,
  // which puts rerun at 37.
  AddUnused(args, 34);
  args.push_back({"label", EVAL_STRING, 0});
  args.push_back({"context", EVAL_STRING, 0});
  AddUnused(args, 37);
  args.push_back({"rerun", EVAL_NUMBER, 0});
  return args;
}

std::vector<ArgumentDefinition> TaskInfoArguments() {
  std::vector<ArgumentDefinition> args =
      NamedArguments({"name",   "dst",       "exists",          "run1",      "run2",  "order", "file",     "filenumber",
                      "line",   "outerfile", "outerfilenumber", "outerline", "word1", "word2", "unused14", "unused15",
                      "blocks", "calls",     "loops",           "context"},
                     {0});
  // Ids 14 and 15 are placeholders that NamedArguments made numbers; they are set to unevaluated
  // here.
  args[14].evaluationType = EVAL_UNEVALUATED;
  args[15].evaluationType = EVAL_UNEVALUATED;
  return args;
}

// The math command reads its two operands itself, by their expression kinds.
std::vector<ArgumentDefinition> MathArguments() {
  std::vector<ArgumentDefinition> args =
      NamedArguments({"dst",  "a",     "b",    "text", "sin", "asin", "sinh", "cos",   "acos", "cosh",   "tan",
                      "atan", "atan2", "tanh", "sqrt", "abs", "exp",  "log",  "log10", "pow",  "random", "crc"},
                     {3});
  // a and b become raw operands at ids 1 and 2; dst stays a number at id 0, and text at id 3 is a
  // text.
  args[1].evaluationType = EVAL_RAW;
  args[2].evaluationType = EVAL_RAW;
  return args;
}

// The layer property command: the layer, its selectors by argument id,
// the target and a point.
std::vector<ArgumentDefinition> ObjectInfoArguments() {
  // 33 ids: name is the only text, and the target and point come last, as dst (30), px (31) and py
  // (32).
  return NamedArguments(
      {"name",     "num",     "exists",   "visible", "opacity", "x",         "y",        "order",    "unused8",
       "progress", "mask",    "softness", "blend",   "width",   "height",    "x100",     "y100",     "scalex",
       "scaley",   "playerx", "playery",  "user3",   "gpukind", "wincolour", "winalpha", "winpixel", "colour",
       "bounds",   "user1",   "user2",    "dst",     "px",      "py"},
      {0});
}

// The layer set command: texts at the path, the second layer, the image,
// the shared record, the alpha source and the mask; ids 9, 10, 36 and 42
// are not used.
std::vector<ArgumentDefinition> LayerSetArguments() {
  // 45 ids, 0..44. The text ids are name, second, file, share, alpha and mask, so masknum (39)
  // stays a number.
  std::vector<ArgumentDefinition> args = NamedArguments(
      {"name",       "num",     "visible",  "opacity",    "x",        "y",        "order",   "width",
       "height",     "unused9", "unused10", "texmode",    "texture",  "capture",  "present", "x100",
       "y100",       "scalex",  "scaley",   "anglex",     "angley",   "anglez",   "centrex", "centrey",
       "playerx",    "playery", "user3",    "saturation", "tone",     "userbyte", "second",  "secondfactor",
       "keepbuffer", "file",    "share",    "alpha",      "unused36", "progress", "mask",    "masknum",
       "softness",   "blend",   "unused42", "user1",      "user2"},
      {0, 30, 33, 34, 35, 38});
  // NamedArguments made the four placeholders numbers; they are switched to unevaluated here.
  for (int id : {9, 10, 36, 42}) args[static_cast<size_t>(id)].evaluationType = EVAL_UNEVALUATED;
  return args;
}

// The save command: name, memory slot, buffer number, variable, layer and
// its number, then the twelve group selectors (type by type, scopes 1..4).
std::vector<ArgumentDefinition> SaveArguments() {
  // name and layer (ids 0 and 4) are texts. The selectors follow as int1..int4 at ids 6..9,
  // dec1..dec4 at 10..13 and str1..str4 at 14..17.
  std::vector<ArgumentDefinition> args = NamedArguments({"name", "slot", "dno", "var", "layer", "layerno"}, {0, 4});
  for (const char* type : {"int", "dec", "str"})
    for (int scope = 1; scope <= 4; ++scope) args.push_back({type + std::to_string(scope), EVAL_NUMBER, 0});
  return args;
}

// The sound commands: the path and the file are texts; the status command
// writes into the element named by id 23.
std::vector<ArgumentDefinition> SoundControlArguments() {
  return NamedArguments({"path", "enabled", "file", "play", "pause", "fade", "start", "loopstart", "loopend", "loops",
                         "volume", "pan", "frequency"},
                        {0, 2});
}

std::vector<ArgumentDefinition> SoundStatusArguments() {
  // dst is the 24th name, id 23, and path at id 0 is the only text.
  return NamedArguments(
      {"path",     "hasfile",  "enabled", "playing",   "paused",    "volume",     "pan",    "frequency",
       "filename", "type",     "start",   "loopstart", "loopend",   "loops",      "passes", "position",
       "length",   "channels", "bits",    "rate",      "levelleft", "levelright", "format", "dst"},
      {0});
}

// The text style commands: the face name and the text to measure are
// texts; the query writes into the element named by id 18.
std::vector<ArgumentDefinition> TextStyleSetArguments() {
  // face (id 2) is the only text; the style and font ids stay numbers.
  return NamedArguments({"style", "font", "face", "antialias", "colour", "colour2", "gradient", "turn", "transparent",
                         "size", "height", "bold"},
                        {2});
}

std::vector<ArgumentDefinition> TextStyleInfoArguments() {
  // text is id 17 and dst is id 18, with unused16 just before them as an ordinary number argument.
  return NamedArguments(
      {"font", "name", "antialias", "colour", "colour2", "gradient", "turn", "transparent", "size", "height", "bold",
       "count", "zero", "script", "width", "glyphheight", "unused16", "text", "dst"},
      {17});
}

// The image operation: four layer names and their numbers, two values the
// command evaluates itself, the text, the rectangle and size in pixels and
// in 1/100 pixel, then the operation flags; ids 8 and 30 are not read.
std::vector<ArgumentDefinition> ImageOperationArguments() {
  // 70 ids, 0..69. The four layer names are ids 0..3 and text is id 11. The rectangle runs from x1
  // to height at 12..17, with the 1/100 pixel copies at 18..23, so the operation flags start with
  // resize at 24.
  std::vector<ArgumentDefinition> args = NamedArguments({"name",        "second",     "third",
                                                         "fourth",      "num",        "num2",
                                                         "num3",        "num4",       "unused8",
                                                         "value",       "value2",     "text",
                                                         "x1",          "y1",         "x2",
                                                         "y2",          "width",      "height",
                                                         "x1h",         "y1h",        "x2h",
                                                         "y2h",         "widthh",     "heighth",
                                                         "resize",      "bilinear",   "bicubic",
                                                         "supersample", "lanczos",    "rotate",
                                                         "unused30",    "saturation", "colourbalance",
                                                         "sepia",       "drawover",   "drawoverscaled",
                                                         "crossfade",   "rule",       "differ",
                                                         "match",       "trim",       "margins",
                                                         "brightness",  "threshold",  "flip",
                                                         "mirror",      "mosaic",     "blur",
                                                         "blur3",       "blur4",      "blur5",
                                                         "shadow",      "shadow7",    "scatter",
                                                         "wave",        "wave22",     "wave23",
                                                         "negative",    "fill",       "fill2",
                                                         "fill3",       "swirl",      "style",
                                                         "drawtext",    "copywith",   "copy",
                                                         "swap",        "swapall",    "gpupaste",
                                                         "gpucapture"},
                                                        {0, 1, 2, 3, 11});
  args[8].evaluationType = EVAL_UNEVALUATED;
  args[30].evaluationType = EVAL_UNEVALUATED;
  // value and value2 (ids 9 and 10) are raw, so the command evaluates them itself.
  args[9].evaluationType = EVAL_RAW;
  args[10].evaluationType = EVAL_RAW;
  return args;
}

// The window command: the window number (0..3), its texts (title, shown
// layer, menu folder, shape and drag layers) and numbers; sizes 1..8192.
std::vector<ArgumentDefinition> WindowArguments() {
  std::vector<ArgumentDefinition> args =
      NamedArguments({"window",   "title",    "alpha",       "visible",      "x",          "y",      "order",
                      "width",    "height",   "aspectwidth", "aspectheight", "foreground", "maxbox", "fullscreen",
                      "minimize", "maximize", "allowmax",    "allowmin",     "close",      "flash",  "flashms",
                      "layer",    "menu",     "shape",       "drag",         "resizable"},
                     {1, 21, 22, 23, 24});
  // Id 0 gets check class 28, the same class as the single argument of slot 104. The four size ids
  // (width, height and the two aspect sizes) get class 21; the texts are title (1) and layer,
  // menu, shape and drag (21..24).
  args[0].checkClass = 28;
  for (int id : {7, 8, 9, 10}) args[static_cast<size_t>(id)].checkClass = 21;
  return args;
}

// The window information: the window, the variable, then the queries.
std::vector<ArgumentDefinition> WindowInfoArguments() {
  std::vector<ArgumentDefinition> args =
      NamedArguments({"window", "dst", "exists", "alpha", "visible", "active", "title", "x", "y", "unused9", "width",
                      "height", "clientwidth", "clientheight", "monitor", "fullscreen", "maximized", "iconic"});
  args[0].checkClass = 28;
  // Id 9 is a placeholder made unevaluated, so width and height sit at ids 10 and 11.
  args[9].evaluationType = EVAL_UNEVALUATED;
  return args;
}

// NAMES must hold exactly 119 entries to match the vector and the loop, because a missing
// initialiser would be a null pointer copied into a string.
std::vector<CommandDefinition> MakeCatalog() {
  // Names by slot; "" marks a slot that no command uses.
  // clang-format off
  static const char* const NAMES[119] = {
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
  // Every slot gets its name, including "" for the unused ones, before any arguments are assigned.
  for (int slot = 0; slot < 119; ++slot) catalog[slot].name = NAMES[slot];
  // Arguments by slot, as the handlers read them.
  catalog[11].arguments = {{"condition", EVAL_NUMBER, 0}, {"next", EVAL_UNEVALUATED, 0}};
  catalog[15].arguments = OptionFlagArguments();
  catalog[43].arguments = {{"label", EVAL_STRING, 0}};
  catalog[44].arguments = GosubArguments();
  // if carries two unevaluated records after its condition, else and end, just as loop (slot 56)
  // carries end after its count.
  catalog[45].arguments = {{"condition", EVAL_NUMBER, 0}, {"else", EVAL_UNEVALUATED, 0}, {"end", EVAL_UNEVALUATED, 0}};
  // The assignments need not follow slot order, since each writes its own slot; assigning a slot
  // twice would keep the later list.
  catalog[47].arguments = NamedArguments({"count"});
  catalog[50].arguments = NamedArguments({"keyboard", "joystick", "mouse"});
  catalog[48].arguments = NamedArguments({"count"});
  // labelexists takes the label text at id 0, then result and request as numbers.
  catalog[53].arguments = {{"label", EVAL_STRING, 0}, {"result", EVAL_NUMBER, 0}, {"request", EVAL_NUMBER, 0}};
  catalog[56].arguments = {{"count", EVAL_NUMBER, 0}, {"end", EVAL_UNEVALUATED, 0}};
  catalog[57].arguments = NamedArguments({"count"});
  catalog[58].arguments = NamedArguments({"count"});
  catalog[77].arguments = ReturnArguments();
  // run takes eight number arguments, with screensaver first.
  catalog[91].arguments =
      NamedArguments({"screensaver", "inactive", "width", "height", "clock1", "clock2", "clock3", "clock4"});
  catalog[102].arguments = NamedArguments({"frames", "ms"});
  catalog[103].arguments = WindowArguments();
  // windowhide takes only the window number, with the same check class 28 that WindowArguments
  // gives id 0.
  catalog[104].arguments = {{"window", EVAL_NUMBER, 28}};
  catalog[105].arguments = WindowInfoArguments();
  // decimal (26), int (51) and string (90) share the same raw name and value pair.
  catalog[26].arguments = DeclarationArguments();
  catalog[51].arguments = DeclarationArguments();
  catalog[90].arguments = DeclarationArguments();
  catalog[100].arguments = VariableOperationArguments();
  catalog[101].arguments = VariableInfoArguments();
  catalog[1].arguments = LayerSetArguments();
  catalog[2].arguments = ImageOperationArguments();
  catalog[3].arguments = NamedArguments({"name", "num"}, {0});
  catalog[4].arguments = ObjectInfoArguments();
  catalog[5].arguments = NamedArguments({"mode", "text"}, {1});
  catalog[6].arguments = NamedArguments({"mode", "dst"}, {1});
  catalog[10].arguments = MessageBoxArguments();
  catalog[14].arguments = NamedArguments({"restart"});
  // emote has 24 ids; name (0), timeline (15) and vars (23) are its texts.
  catalog[12].arguments =
      NamedArguments({"name",   "num",    "switch", "unused3", "flag",   "value1", "value2", "value3",
                      "params", "param1", "param2", "param3",  "param4", "param5", "action", "timeline",
                      "play",   "stop",   "ms",     "weight",  "names",  "values", "count",  "vars"},
                     {0, 15, 23});
  // emoteinfo has texts at name (0) and timeline (2); dst is id 3.
  catalog[13].arguments =
      NamedArguments({"name", "num", "timeline", "dst", "byte", "playing", "exists", "vars"}, {0, 2});
  catalog[27].arguments = TextStyleSetArguments();
  catalog[28].arguments = TextStyleInfoArguments();
  // The fps rate carries check class 16; skip carries none.
  catalog[29].arguments = {{"fps", EVAL_NUMBER, 16}, {"skip", EVAL_NUMBER, 0}};
  // registry has key and name as texts, and dst as a number.
  catalog[76].arguments = NamedArguments({"key", "name", "dst"}, {0, 1});
  catalog[87].arguments = SoundControlArguments();
  catalog[88].arguments = NamedArguments({"path"}, {0});
  catalog[89].arguments = SoundStatusArguments();
  // The Flash and movie commands: the file names are texts; the status
  // commands write into the element named by id 9 (Flash) and 7 (movie).
  catalog[23].arguments = NamedArguments({"file", "open", "x", "y", "width", "height", "user"}, {0});
  // flashinfo has no text ids; dst is last, at id 9.
  catalog[25].arguments =
      NamedArguments({"playing", "variable", "x", "y", "width", "height", "frame", "user", "frames", "dst"});
  catalog[71].arguments = NamedArguments({"file", "play", "x", "y", "width", "height", "volume"}, {0});
  // In movieinfo, probe (id 6) is the only text, and dst is id 7.
  catalog[73].arguments = NamedArguments({"playing", "x", "y", "width", "height", "volume", "probe", "dst"}, {6});
  // The assignment reads its two records itself: the target and the value.
  catalog[54].arguments = {{"target", EVAL_UNEVALUATED, 0}, {"value", EVAL_UNEVALUATED, 0}};
  // load takes the same first six arguments as save, with the same texts at ids 0 and 4, but none
  // of the twelve group selectors.
  catalog[55].arguments = NamedArguments({"name", "slot", "dno", "var", "layer", "layerno"}, {0, 4});
  catalog[84].arguments = SaveArguments();
  catalog[8].arguments = NamedArguments({"name", "count", "array", "dst"}, {0});
  // In file, a, b, folder, params and layer (ids 0, 1, 2, 8 and 10) are texts; layerno and the
  // format switches after it are numbers.
  catalog[21].arguments =
      NamedArguments({"a", "b", "folder", "mkdir", "copy", "delete", "open", "openwait", "params", "quality", "layer",
                      "layerno", "bmp", "png", "jpg", "cacheimage", "cachesound"},
                     {0, 1, 2, 8, 10});
  // In fileinfo, the four path ids 0..3 are texts, and dst is last at 7.
  catalog[22].arguments =
      NamedArguments({"folder", "data", "image", "sound", "exists", "size", "program", "dst"}, {0, 1, 2, 3});
  catalog[61].arguments = MathArguments();
  catalog[62].arguments = NamedArguments({"ints", "decimals"});
  catalog[92].arguments = NamedArguments({"name", "count", "value", "emote", "file", "dst"});
  catalog[93].arguments = TaskStartArguments();
  catalog[94].arguments = NamedArguments({"name"}, {0});
  catalog[95].arguments = TaskInfoArguments();
  catalog[107].arguments = NamedArguments({"name", "num", "file", "frame"}, {0, 2});
  catalog[108].arguments = NamedArguments({"name", "num"}, {0});
  catalog[109].arguments = NamedArguments({"name", "num", "dst", "count", "info1", "info2", "info3"}, {0});
  // menu has path and caption as texts; the item id is id 6.
  catalog[63].arguments = NamedArguments({"path", "caption", "order", "visible", "enabled", "checked", "id"}, {0, 1});
  catalog[64].arguments = NamedArguments({"path", "show"}, {0});
  catalog[65].arguments = NamedArguments({"path"}, {0});
  catalog[66].arguments =
      NamedArguments({"dst", "path", "caption", "exists", "order", "visible", "enabled", "checked", "id"}, {1});
  // In cursor, layer (id 10) is the only text.
  catalog[70].arguments = NamedArguments(
      {"mode", "delay", "showmove", "showbutton", "showwheel", "x", "y", "shape", "hotx", "hoty", "layer"}, {10});
  // In tray, tip, layer and menu are texts, and on is a number.
  catalog[98].arguments = NamedArguments({"on", "tip", "layer", "menu"}, {1, 2, 3});
  // The message end evaluates nothing: its first record carries two words.
  catalog[79].arguments = {{"words", EVAL_UNEVALUATED, 0}};
  // In message, layer (id 0) is the only text; the four advance values take ids 2..5 and the four
  // skip values take ids 6..9.
  catalog[96].arguments =
      NamedArguments({"layer",    "mode",  "advance1", "advance2",   "advance3",   "advance4", "skip1",
                      "skip2",    "skip3", "skip4",    "delay",      "newline",    "newpage",  "newline2",
                      "newpage2", "wait",  "clear",    "endnewline", "endnewpage", "endwait"},
                     {0});
  catalog[97].arguments =
      NamedArguments({"unused0", "mode", "penx", "peny", "waiting", "endnewline", "endnewpage", "endwait", "dst"});
  // The id 0 placeholder, which NamedArguments made a number, is set to unevaluated here; dst is
  // last at 8.
  catalog[97].arguments[0].evaluationType = EVAL_UNEVALUATED;
  // Both appending commands read their first operand themselves.
  catalog[106].arguments = {{"text", EVAL_RAW, 0}};
  // text (slot 106) and value (slot 110) each have a single raw argument at id 0.
  catalog[110].arguments = {{"value", EVAL_RAW, 0}};
  return catalog;
}

}  // namespace

// The local static is built on the first call, and concurrent first calls wait for that single
// initialisation. Every caller then gets a reference to the same vector for the rest of the run.
const std::vector<CommandDefinition>& CommandCatalog() {
  static const std::vector<CommandDefinition> catalog = MakeCatalog();
  return catalog;
}

}  // namespace vt::tools
