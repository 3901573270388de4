// The system-variable readers, read the way scripts read them: each case is
// an assignment of the system variable's element (real bytecode through the
// evaluator and the element services) into an element of a user variable.
#include "shell/wiring/system_variables.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/frame_state.h"
#include "common/input_state.h"
#include "common/program_paths.h"
#include "common/render_flags.h"
#include "common/settings.h"
#include "common/window_record.h"
#include "data/project_config.h"
#include "desktop/window_notices.h"
#include "platform/core/backend.h"
#include "platform/core/clock.h"
#include "platform/system/memory_status.h"
#include "script/compiled_project.h"
#include "shell/startup_state.h"
#include "shell/system_probes.h"
#include "tests/runtime/let_script.h"
#include "text/message_state.h"

namespace vt::test {
namespace {

using tools::ExpressionBuilder;
using tools::SIGIL_BYTE_BACKQUOTE;

// Destination arrays for the readers test. Each case gets one element of integers, decimals or
// texts, and these numbers lie above every system variable number the cases read.
constexpr uint16_t INT_RESULTS = 2000;
constexpr uint16_t DEC_RESULTS = 2001;
constexpr uint16_t STR_RESULTS = 2002;
// User variables that Reference points into. The indirect readers 50, 51, 52 and 70 read the
// element or the type of the variable named there.
constexpr uint16_t INT_VAR = 1500;
constexpr uint16_t DEC_VAR = 1501;
constexpr uint16_t STR_VAR = 1502;
// Element count of each system variable that DefineSystem declares, so indexes such as 1234 on 49
// and 1024 on 144 stay inside the declared array.
constexpr uint32_t SYSTEM_ELEMENTS = 2048;

// Returns a copy of text in memory from malloc. The command-line slots and the frame and task text
// parameters below are given these heap copies rather than pointers into string literals.
char* HeapText(const char* text) {
  char* copy = static_cast<char*>(std::malloc(std::strlen(text) + 1));
  std::strcpy(copy, text);
  return copy;
}

// At reads one element of a variable by value. Reference writes the same element with the
// backquote sigil, and the readers 50, 51, 52 and 70 take that as their argument instead of a
// plain index.
ExpressionBuilder At(uint16_t number, int64_t element) { return X().Element(number, {X().Int(element)}); }
ExpressionBuilder Reference(uint16_t number, int64_t element) {
  return X().Element(number, {X().Int(element)}, SIGIL_BYTE_BACKQUOTE);
}

// Engine state that the cases below expect: every subsystem's globals set to
// values that differ from their start values.
void SetEngineState(TaskContext* ctx) {
  // These times feed reader 0. The cases expect 2024, 2, 29, 4 and 123 from elements 0, 1, 2, 3
  // and 7, and the start time's 1999 and 999 from elements 8 and 15.
  plat::SetVirtualLocalTime({2024, 2, 4, 29, 13, 14, 15, 123});
  g_startTime = {1999, 12, 5, 31, 23, 59, 58, 999};
  // The virtual time sits 16 below the 32-bit limit, and reader 1 element 0 expects it back
  // unsigned as 0xFFFFFFF0.
  plat::SetVirtualTime(0xFFFFFFF0u);
  // Clock 0 expects 0xF0, which is the virtual time 0xFFFFFFF0 minus its first field 0xFFFFFF00.
  // Clock 1 expects 250, which is 350 minus 100.
  g_pausableClocks[0] = {0xFFFFFF00u, 1, 0};
  g_pausableClocks[1] = {100, 0, 350};
  // A total of 8 << 30 bytes does not fit 32 bits, so reader 5 expects 0xFFFFFFFF. The load of 37
  // and the 3 << 30 available come back unchanged through readers 6 and 7.
  plat::SetMemoryStatus({37, uint64_t{8} << 30, uint64_t{3} << 30});
  g_osCode = 200;
  g_directXVersion = 9;
  // A sound setting of 2 is expected to read as 1 through reader 4.
  g_projectConfig.soundEnabled = 2;
  g_projectConfig.developmentMode = 1;
  g_readOnlyFolder = 1;
  g_argumentCount = 2;
  // Two arguments fill slots 0 and 1 of reader 12. Slots 2 and 9 are expected to read as empty
  // texts.
  g_commandLine[0] = HeapText("c:\\game\\game.exe");
  g_commandLine[1] = HeapText("-w");
  const char* names[] = {"a.txt", "b.txt"};
  ReplaceDroppedFiles(names, 2);
  g_frameCounter = 77;
  g_passStamp = 41;  // the pass below is 42
  g_saveLocation = 3;
  g_gpuCompose = 1;
  g_desktopDepth = 16;
  g_desktopWidth = 1366;
  g_desktopHeight = 768;
  // Reader 117 expects this 200 as -56, that is 200 minus 256. In the same way, the index value
  // 0xFFFFFFFE below reads as -2 through reader 124.
  g_maximizeNotice = 200;
  g_minimizeNotice = 2;
  g_closeNotice = 1;
  g_captionDoubleClickNotice = 4;
  g_userOption = 1;
  g_scriptIndexValue = 0xFFFFFFFEu;
  g_lastMenuCommand = 30001;
  // Window w gets cursor 10 + w and -20 - w, so each expected cursor value names its window: 12 is
  // window 2 and -23 is window 3.
  for (int w = 0; w < WINDOW_COUNT; ++w) {
    g_windows[w].cursorX = 10 + w;
    g_windows[w].cursorY = -20 - w;
  }
  KeyStateTable& keys = g_keyStateTable;
  // Counters are 1000 + k and presses are 5000 + k, so each expected key value is that base plus
  // the table index. For example, reader 144 element 5 reads 1005.
  for (int k = 0; k < KEY_STATE_COUNT; ++k) {
    keys.counter[k] = 1000 + k;
    keys.presses[k] = 5000 + k;
  }
  g_lastKeyDown = 65;
  g_lastMouseButton = 2;
  // The folder texts are copied with strcpy into engine buffers, and readers 103 to 107 and 128 to
  // 131 are expected to return them exactly as written.
  std::strcpy(g_programFolder, "c:\\game\\");
  std::strcpy(g_workingFolder, "c:\\work\\");
  std::strcpy(g_saveFolder, "c:\\docs\\My Games\\save\\");
  std::strcpy(g_appDataFolder, "c:\\appdata");
  std::strcpy(g_documentsFolder, "c:\\docs");
  std::strcpy(g_messageState.text, "text");
  std::strcpy(g_messageState.codes, "1111");
  std::strcpy(g_layerFolder, "W0/a/");
  std::strcpy(g_soundFolder, "S0/b/");
  std::strcpy(g_taskFolder, "t/");
  std::strcpy(g_menuFolder, "M0/c/");

  // The running task: one open loop in its third repetition; a call of two
  // parameters of which only the first was given; one return value; task
  // parameters.
  ctx->loopFrames[0]->counter = 3;
  // With one open loop, reader 48 is expected to read the counter 3 of loop frame 0.
  ctx->loopDepth = 1;
  CallFrame* f = ctx->callFrames[0];
  // paramGiven[0] marks parameter 1 as given, so reader 56 reads 1 for element 1 and 0 for element
  // 2. intParams counts from 1, so parameter 2 reads -44, and parameter 3 reads 0 despite the 99
  // because it is past paramCount.
  f->paramCount = 2;
  f->paramGiven[0] = 1;
  f->intParams[1] = 11;
  f->intParams[2] = -44;
  f->intParams[3] = 99;  // beyond the count
  f->decimalParams[1] = 1.5;
  f->stringParams[1] = HeapText("p1");
  f->returnCount = 1;
  f->returnGiven[0] = 1;
  f->intReturns[1] = 6;
  f->decimalReturns[1] = 0.5;
  f->stringReturns[1] = HeapText("r1");
  // Task parameters are kept in the context, not in the call frame. Readers 67, 68 and 69 read
  // elements 16, 2 and 3 back, and element 17 reads 0.
  ctx->intParams[16] = -9;
  ctx->decimalParams[2] = 2.25;
  ctx->stringParams[3] = HeapText("tp3");
}

// Each case pairs a label for failure messages with the expression a script assigns into a result
// element and the value expected there.
struct IntegerCase {
  const char* name;
  ExpressionBuilder read;
  int64_t expected;
};

struct DecimalCase {
  const char* name;
  ExpressionBuilder read;
  double expected;
};

struct TextCase {
  const char* name;
  ExpressionBuilder read;
  std::string expected;
};

class SystemVariablesTest : public LetScriptTest {
 protected:
  void SetUp() override {
    LetScriptTest::SetUp();
    // Reverses the key map so that entry k names key 255 - k. Reader 147 for entry 0 therefore
    // reads counter 255, which is 1255, and reader 415 for entry 0 reads 255.
    for (int k = 0; k < 256; ++k) project_.keyCodeMap[k] = static_cast<uint8_t>(255 - k);
  }
  // Adds one project variable per number, each with SYSTEM_ELEMENTS elements: type 1 is integer, 2
  // decimal and 3 text, and any other type adds nothing.
  void DefineSystem(std::initializer_list<uint16_t> numbers, uint8_t type) {
    for (uint16_t n : numbers) {
      if (type == 1) project_.variables.push_back(IntegerDefinition(n, {SYSTEM_ELEMENTS}));
      if (type == 2) project_.variables.push_back(DecimalDefinition(n, {SYSTEM_ELEMENTS}));
      if (type == 3) project_.variables.push_back(StringDefinition(n, {SYSTEM_ELEMENTS}));
    }
  }
};

TEST_F(SystemVariablesTest, ReadersThroughScripts) {
  // Elements past what a reader covers are expected as 0, for example 0 element 16, 1 element 5
  // and joystick 16. The numbers that cases label only by number, such as 8, 143, 409, 548 and
  // 999, also expect 0.
  const IntegerCase ints[] = {
      {"49 any element", At(49, 1234), 999},
      {"108 any element", At(108, 7), 494},
      {"0 year", At(0, 0), 2024},
      {"0 month", At(0, 1), 2},
      {"0 day", At(0, 2), 29},
      {"0 day of week", At(0, 3), 4},
      {"0 milliseconds", At(0, 7), 123},
      {"0 start year", At(0, 8), 1999},
      {"0 start milliseconds", At(0, 15), 999},
      {"0 element 16", At(0, 16), 0},
      {"1 time, unsigned", At(1, 0), 0xFFFFFFF0},
      {"1 running clock 0", At(1, 1), 0xF0},
      {"1 stopped clock 1", At(1, 2), 250},
      {"1 element 5", At(1, 5), 0},
      {"111 clock 0", At(111, 0), 0xF0},
      {"2 os code, unsigned", At(2, 0), 200},
      {"3 directx", At(3, 0), 9},
      {"4 sound on", At(4, 0), 1},
      {"5 total memory limited to 32 bits", At(5, 0), 0xFFFFFFFF},
      {"6 memory load", At(6, 0), 37},
      {"7 available memory", At(7, 0), int64_t{3} << 30},
      {"8", At(8, 0), 0},
      {"9 read-only folder", At(9, 0), 1},
      {"11 development mode", At(11, 0), 1},
      {"13 argument count", At(13, 0), 2},
      {"15 dropped count", At(15, 0), 2},
      {"48 loop counter", At(48, 0), 3},
      {"53 slot 0", At(53, 0), 0},
      {"53 parameter 2", At(53, 2), -44},
      {"53 beyond the count", At(53, 3), 0},
      {"56 count", At(56, 0), 2},
      {"56 given 1", At(56, 1), 1},
      {"56 given 2", At(56, 2), 0},
      {"56 given 17", At(56, 17), 0},
      {"60 return 1", At(60, 1), 6},
      {"60 beyond the count", At(60, 2), 0},
      {"63 count", At(63, 0), 1},
      {"63 given 1", At(63, 1), 1},
      {"67 task parameter 16", At(67, 16), -9},
      {"67 task parameter 17", At(67, 17), 0},
      {"109 frame counter", At(109, 0), 77},
      {"110 pass stamp", At(110, 0), 42},
      {"112 save location", At(112, 0), 3},
      {"113 gpu compose", At(113, 0), 1},
      {"114 desktop depth", At(114, 0), 16},
      {"115 desktop width", At(115, 0), 1366},
      {"116 desktop height", At(116, 0), 768},
      {"117 notice, sign-extended", At(117, 0), -56},
      {"118 notice", At(118, 0), 2},
      {"119 notice", At(119, 0), 1},
      {"120 notice", At(120, 0), 4},
      {"121 user option", At(121, 0), 1},
      {"124 index value, sign-extended", At(124, 0), -2},
      {"126 children of the task root", At(126, 0), 2},
      {"132 menu command", At(132, 0), 30001},
      {"133 cursor x", At(133, 0), 10},
      {"136 cursor x of window 2", At(136, 0), 12},
      {"138 cursor y", At(138, 0), -20},
      {"142 cursor y of window 3", At(142, 0), -23},
      {"143", At(143, 0), 0},
      {"144 key 0", At(144, 0), 0},
      {"144 key 5", At(144, 5), 1005},
      {"144 key 1023", At(144, 1023), 2023},
      {"144 past the table", At(144, 1024), 0},
      {"145 last key", At(145, 0), 65},
      {"146 last button", At(146, 0), 2},
      {"147 counter of map entry 0", At(147, 0), 1255},
      {"275 counter of map entry 128", At(275, 0), 1127},
      {"276 joystick 1 up", At(276, 1), 1000 + 384 + 36},
      {"279 joystick 15 right", At(279, 15), 1000 + 384 + 36 * 15 + 3},
      {"276 joystick 16", At(276, 16), 0},
      {"280 button 33", At(280, 33), 1000 + 388 + 36 + 1},
      {"280 button of joystick 16", At(280, 512), 0},
      {"281 presses of map entry 0", At(281, 0), 5255},
      {"408 presses of map entry 127", At(408, 0), 5128},
      {"409", At(409, 0), 0},
      {"411 joystick 2 down presses", At(411, 2), 5000 + 384 + 72 + 1},
      {"414 button presses", At(414, 33), 5000 + 388 + 36 + 1},
      {"415 map entry 0", At(415, 0), 255},
      {"542 map entry 127", At(542, 0), 128},
      {"543 joystick 2 up index", At(543, 2), 384 + 72},
      {"546 joystick 0 right index", At(546, 0), 387},
      {"547 button 33 index", At(547, 33), 388 + 36 + 1},
      {"548", At(548, 0), 0},
      {"999", At(999, 0), 0},
      {"50 integer element", X().Element(50, {Reference(INT_VAR, 2)}), 30},
      {"50 decimal truncated", X().Element(50, {Reference(DEC_VAR, 0)}), -2},
      {"50 string", X().Element(50, {Reference(STR_VAR, 0)}), 0},
      {"50 past the referred array", X().Element(50, {Reference(INT_VAR, 2).Int(1).Op('+')}), 0},
      {"70 integer", X().Element(70, {Reference(INT_VAR, 0)}), 1},
      {"70 string", X().Element(70, {Reference(STR_VAR, 0)}), 3},
      {"70 system variable reference", X().Element(70, {Reference(10, 0)}), 0},
      {"70 missing variable", X().Element(70, {X().Int(int64_t{60000} << 32)}), 0},
      {"50 missing variable", X().Element(50, {X().Int(int64_t{60000} << 32)}), 0},
  };
  const DecimalCase decimals[] = {
      {"10 pi", At(10, 0), 3.141592653589793},
      {"51 integer converted", X().Element(51, {Reference(INT_VAR, 1)}), 20.0},
      {"51 decimal", X().Element(51, {Reference(DEC_VAR, 0)}), -2.5},
      {"54 parameter 1", At(54, 1), 1.5},
      {"54 beyond the count", At(54, 3), 0.0},
      {"61 return 1", At(61, 1), 0.5},
      {"68 task parameter 2", At(68, 2), 2.25},
  };
  const TextCase texts[] = {
      {"12 slot 0", At(12, 0), "c:\\game\\game.exe"},
      {"12 slot 1", At(12, 1), "-w"},
      {"12 slot 2 (empty)", At(12, 2), ""},
      {"12 slot 9 (none)", At(12, 9), ""},
      {"14 name 1", At(14, 1), "b.txt"},
      {"52 string element", X().Element(52, {Reference(STR_VAR, 1)}), "second"},
      {"52 integer variable", X().Element(52, {Reference(INT_VAR, 1)}), ""},
      {"55 parameter 1", At(55, 1), "p1"},
      {"55 parameter 2 never set", At(55, 2), ""},
      {"62 return 1", At(62, 1), "r1"},
      {"69 task parameter 3", At(69, 3), "tp3"},
      {"103 program folder", At(103, 0), "c:\\game\\"},
      {"104 working folder", At(104, 0), "c:\\work\\"},
      {"105 save folder", At(105, 0), "c:\\docs\\My Games\\save\\"},
      {"106 app data", At(106, 0), "c:\\appdata"},
      {"107 documents", At(107, 0), "c:\\docs"},
      {"122 message text", At(122, 0), "text"},
      {"123 message codes", At(123, 0), "1111"},
      {"125 task name", At(125, 0), "SYSTEM"},
      {"127 byte 65", At(127, 65), "A"},
      {"127 byte 0", At(127, 0), ""},
      {"128 layer folder", At(128, 0), "W0/a/"},
      {"129 sound folder", At(129, 0), "S0/b/"},
      {"130 task folder", At(130, 0), "t/"},
      {"131 menu folder", At(131, 0), "M0/c/"},
  };
  // The case counts size the result arrays and bound every loop below.
  const uint32_t ni = sizeof ints / sizeof ints[0];
  const uint32_t nd = sizeof decimals / sizeof decimals[0];
  const uint32_t nt = sizeof texts / sizeof texts[0];

  // Every number any case reads is declared here with the value type of its reader: integers
  // first, then decimals, then texts.
  DefineSystem(
      {0,   1,   2,   3,   4,   5,   6,   7,   8,   9,   11,  13,  15,  48,  49,  50,  53,  56,  60,  63,  67,  70,
       108, 109, 110, 111, 112, 113, 114, 115, 116, 117, 118, 119, 120, 121, 124, 126, 132, 133, 136, 138, 142, 143,
       144, 145, 146, 147, 275, 276, 279, 280, 281, 408, 409, 411, 414, 415, 542, 543, 546, 547, 548, 999},
      1);
  DefineSystem({10, 51, 54, 61, 68}, 2);
  DefineSystem({12, 14, 52, 55, 62, 69, 103, 104, 105, 106, 107, 122, 123, 125, 127, 128, 129, 130, 131}, 3);
  // INT_VAR has 3 elements starting at 10, and Run sets elements 1 and 2 to 20 and 30. DEC_VAR is
  // a scalar -2.5, which reader 50 truncates to -2 and reader 51 returns as it is. Reader 70
  // reports 1 for INT_VAR and 3 for STR_VAR, the same codes DefineSystem uses.
  project_.variables.push_back(IntegerDefinition(INT_VAR, {3}, 10));
  project_.variables.push_back(DecimalDefinition(DEC_VAR, {}, -2.5));
  project_.variables.push_back(StringDefinition(STR_VAR, {2}, "second"));
  // Results start at -777, -777.0 and unset, so an element the script never writes fails its case
  // instead of matching by chance.
  project_.variables.push_back(IntegerDefinition(INT_RESULTS, {ni}, -777));
  project_.variables.push_back(DecimalDefinition(DEC_RESULTS, {nd}, -777.0));
  project_.variables.push_back(StringDefinition(STR_RESULTS, {nt}, "unset"));
  // One assignment is made per case, in the order of the case arrays. Decimal and text cases pass
  // 0 and then 2 or 3, the same codes DefineSystem uses for those kinds.
  for (uint32_t i = 0; i < ni; ++i) Let(At(INT_RESULTS, i), ints[i].read);
  for (uint32_t i = 0; i < nd; ++i) Let(At(DEC_RESULTS, i), decimals[i].read, 0, 2);
  for (uint32_t i = 0; i < nt; ++i) Let(At(STR_RESULTS, i), texts[i].read, 0, 3);
  // The setup gets the running task's context, so the frame and task fields are written where the
  // script's readers look. INT_VAR's elements 1 and 2 become 20 and 30 for readers 50 and 51.
  Run([](TaskContext* ctx) {
    SetEngineState(ctx);
    WriteElementInt(INT_VAR, 1, 20);
    WriteElementInt(INT_VAR, 2, 30);
  });

  // No case may report an error, so every out-of-range element above must read 0 or the empty text
  // without a report.
  EXPECT_EQ(ReportedCodes(), std::vector<int32_t>{});
  for (uint32_t i = 0; i < ni; ++i) EXPECT_EQ(ReadElementInt(INT_RESULTS, i), ints[i].expected) << ints[i].name;
  for (uint32_t i = 0; i < nd; ++i)
    EXPECT_DOUBLE_EQ(ReadElementDouble(DEC_RESULTS, i), decimals[i].expected) << decimals[i].name;
  for (uint32_t i = 0; i < nt; ++i)
    EXPECT_STREQ(ReadElementString(STR_RESULTS, i), texts[i].expected.c_str()) << texts[i].name;
}

TEST_F(SystemVariablesTest, DroppedNameBeyondTheCountReportsWithTheQuitFlag) {
  DefineSystem({14}, 3);
  DefineSystem({15}, 1);
  project_.variables.push_back(StringDefinition(STR_VAR, {2}, "unset"));
  Let(At(STR_VAR, 0), At(14, 0), 0, 3);
  Let(X().Var(15), X().Int(0));
  Let(At(STR_VAR, 1), At(14, 0), 0, 3);
  Run([](TaskContext*) {
    const char* names[] = {"a.txt"};
    ReplaceDroppedFiles(names, 1);
  });
  ASSERT_EQ(ReportedCodes(), std::vector<int32_t>{107010});
  EXPECT_EQ(ErrorReports()[0].line, 3);
  EXPECT_EQ(g_quitRequested.load(), 1);
  EXPECT_STREQ(ReadElementString(STR_VAR, 0), "a.txt");
  EXPECT_STREQ(ReadElementString(STR_VAR, 1), "");
}

// A long message text reaches a script cut to the 4,095 bytes of a text,
// at a character.
TEST_F(SystemVariablesTest, LongTextsAreCutAtACharacter) {
  // The text is 4,094 single-byte letters followed by four further bytes. The result keeps only
  // the 4,094 letters, so the cut falls before those bytes and not among them.
  std::string text(4094, 'a');
  text += "\x82\xa0\x82\xa0";
  std::strcpy(g_messageState.text, text.c_str());
  char buffer[SYSTEM_TEXT_SIZE];
  // The reader is called directly with element 0 and a buffer of SYSTEM_TEXT_SIZE bytes, without a
  // script.
  ReadSystemString(122, buffer, 0);
  EXPECT_EQ(std::string(buffer), std::string(4094, 'a'));
}

// Outside a task the readers of task state read nothing.
TEST_F(SystemVariablesTest, TaskStateWithoutATask) {
  // Both the task and its node are cleared, so the readers of loop, parameter, return and
  // task-name state find no context.
  g_currentTask = nullptr;
  g_currentTaskNode = nullptr;
  char buffer[SYSTEM_TEXT_SIZE];
  for (int32_t n : {48, 53, 56, 60, 63, 67}) EXPECT_EQ(ReadSystemInteger(n, 1), 0) << n;
  for (int32_t n : {54, 61, 68}) EXPECT_EQ(ReadSystemDouble(n, 1), 0.0) << n;
  for (int32_t n : {55, 62, 69, 125}) {
    ReadSystemString(n, buffer, 1);
    EXPECT_STREQ(buffer, "") << n;
  }
  // The indirect readers without a variable table.
  EXPECT_EQ(ReadSystemInteger(50, int64_t{1500} << 32), 0);
  EXPECT_EQ(ReadSystemInteger(70, int64_t{1500} << 32), 0);
  // Text reader 52 also gives the empty text for this argument, which places INT_VAR's number 1500
  // above the low 32 bits.
  ReadSystemString(52, buffer, int64_t{1500} << 32);
  EXPECT_STREQ(buffer, "");
}

struct KeyStoreCase {
  uint8_t state;
  int64_t value;
  int64_t expected;
};

// Counter 10 is reset to 77 before each case so that any store is visible. Under KEY_IDLE only
// values of 0 or below are kept, and 5 becomes 0. Under KEY_HELD only values of 0 or above are
// kept, and -5 becomes 0. The call returns its index argument.
TEST_F(SystemVariablesTest, StoreSystemIntegerFollowsTheKeyState) {
  const KeyStoreCase cases[] = {
      {KEY_IDLE, 5, 0}, {KEY_IDLE, -5, -5}, {KEY_IDLE, 0, 0}, {KEY_HELD, 5, 5}, {KEY_HELD, -5, 0}, {KEY_HELD, 0, 0},
  };
  for (const KeyStoreCase& c : cases) {
    g_keyStateTable.state[10] = c.state;
    g_keyStateTable.counter[10] = 77;
    EXPECT_EQ(StoreSystemInteger(10, c.value), 10);
    EXPECT_EQ(g_keyStateTable.counter[10], c.expected) << int{c.state} << " " << c.value;
  }
  // Key indexes outside the table are left alone.
  EXPECT_EQ(StoreSystemInteger(1024, -1), 1024);
  EXPECT_EQ(StoreSystemInteger(-1, -1), -1);
}

TEST_F(SystemVariablesTest, LocalTimeOfTheRealClockIsACalendarTime) {
  // The real back end is selected only for the two reads, and the headless one is restored before
  // the expectations run, so later tests keep the virtual clock and memory status.
  plat::SelectBackend(plat::Backend::REAL);
  if (plat::IsHeadless()) GTEST_SKIP() << "built without the real back end";
  const plat::LocalTime t = plat::GetLocalTime();
  const plat::MemoryStatus m = plat::GetMemoryStatus();
  plat::SelectBackend(plat::Backend::HEADLESS);
  // Only ranges can be checked, because the real clock's value is not known in advance: a year
  // from 2020, months 1 to 12, days of week up to 6, and available memory no more than the total.
  EXPECT_GE(t.year, 2020);
  EXPECT_TRUE(t.month >= 1 && t.month <= 12);
  EXPECT_TRUE(t.day >= 1 && t.day <= 31);
  EXPECT_LE(t.dayOfWeek, 6);
  EXPECT_LE(t.hour, 23);
  EXPECT_LE(t.minute, 59);
  EXPECT_LE(t.second, 59);
  EXPECT_LE(t.milliseconds, 999);
  EXPECT_LE(m.availablePhysical, m.totalPhysical);
  EXPECT_LE(m.loadPercent, 100u);
}

}  // namespace
}  // namespace vt::test
