#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/error_dialog.h"
#include "common/errors.h"
#include "common/globals.h"
#include "common/program_paths.h"
#include "common/sjis.h"
#include "data/project_config.h"
#include "platform/core/backend.h"
#include "platform/core/record.h"
#include "platform/desktop/error_dialog.h"
#include "platform/system/programs.h"
#include "script/script_list.h"
#include "script/script_runtime.h"
#include "shell/engine_reset.h"

namespace vt {
namespace {

std::string Cp(const char* utf8) { return SysText(utf8); }

bool EndsInsideCharacter(const std::string& s) {
  size_t i = 0;
  while (i < s.size()) i += IsLeadByte(s[i]) ? 2 : 1;
  return i != s.size();
}

// The recorded detail of the first call named what, or "".
std::string Recorded(const char* what) {
  for (const auto& call : plat::RecordedCalls())
    if (call.what == what) return call.detail;
  return {};
}

class ErrorReporterTest : public testing::Test {
 protected:
  void SetUp() override { ResetAll(); }
  void TearDown() override { ResetAll(); }

  static void ResetAll() {
    g_scriptFileList = {};  // the test's own names, never freed
    ResetEngine();
  }

  // Compiled error texts (the strings must outlive the test).
  void SetCompiledTexts(std::vector<std::pair<int32_t, std::string>> texts) {
    compiled_ = std::move(texts);
    g_errorTextCount = static_cast<int32_t>(compiled_.size());
    for (size_t k = 0; k < compiled_.size(); ++k)
      g_errorTextTable[k] = {compiled_[k].first, compiled_[k].second.data()};
  }

  // A task running instruction `index` of script file 0 named `name`.
  void RunInScript(const char* name, int32_t index) {
    name_ = name;
    names_[0] = name_.data();
    g_scriptFileList = {1, names_, nullptr};
    task_ = TaskContext{};
    task_.scriptFile = 0;
    task_.lineTable = lines_;
    task_.instructionCount = 2;
    g_currentTask = &task_;
    g_currentInstruction = index;
  }

  std::vector<std::pair<int32_t, std::string>> compiled_;
  std::string name_;
  char* names_[1] = {};
  int32_t lines_[2] = {5, 12};
  TaskContext task_{};
};

TEST_F(ErrorReporterTest, LookupPrefersBuiltInThenFirstCompiledThenDefault) {
  SetCompiledTexts({{104060, "compiled 104060"}, {101010, "first"}, {101010, "second"}});
  EXPECT_EQ(std::string(LookupErrorText(104060)), Cp("[%s]ファイルが\n存在しません。"));
  EXPECT_STREQ(LookupErrorText(101010), "first");
  EXPECT_EQ(std::string(LookupErrorText(555555)),
            Cp("[内部エラー]\n\nエラー文字列の指定ミスです。\nシステム開発者までお問い合わせください。"));
  // The CP932 bytes of a built-in text.
  EXPECT_EQ(std::string(LookupErrorText(100010)), "\x83\x81\x83\x82\x83\x8A\x95\x73\x91\xAB\x82\xC5\x82\xB7\x81\x42");
  // The licence notice fits the message buffer and names its libraries.
  const std::string notice = LookupErrorText(100000);
  EXPECT_LT(notice.size(), ERROR_BUFFER_SIZE);
  for (const char* name : {"Ogg Vorbis", "libpng", "zlib"}) EXPECT_NE(notice.find(name), std::string::npos) << name;
}

TEST_F(ErrorReporterTest, OnlyTheFirstReportShowsTheDialogButEveryReportStoresItsQuitFlag) {
  testing::internal::CaptureStderr();
  ReportError(100010, 1);
  const std::string printed = testing::internal::GetCapturedStderr();
  EXPECT_EQ(printed, "[error dialog] VANTIR Debug Info.\nメモリ不足です。\n");
  EXPECT_EQ(g_quitRequested.load(), 1);

  ReportErrorFormat(104060, 0, "a.txt");
  EXPECT_EQ(g_quitRequested.load(), 0);  // a report with flag 0 clears a pending quit request
  ReportError(104110, 1);
  EXPECT_EQ(g_quitRequested.load(), 1);

  EXPECT_EQ(plat::CountRecorded("ErrorDialog"), 1u);
  ASSERT_EQ(ErrorReports().size(), 3u);
  EXPECT_EQ(ErrorReports()[1].message, Cp("[a.txt]ファイルが\n存在しません。"));
  EXPECT_EQ(ErrorReports()[1].quitFlag, 0);
  EXPECT_EQ(std::string(g_errorMessage), Cp("フォルダの数が多すぎます。"));
}

TEST_F(ErrorReporterTest, ScriptErrorsCarryTheLocationPrefix) {
  RunInScript("script\\a.txt", 1);
  ReportScriptError(100010, 1);
  const std::string message = g_errorMessage;
  EXPECT_EQ(message, Cp("[対象ファイル]\nscript\\a.txt\n\n[場所]\n12 行目\n\n[内容]\n\nメモリ不足です。"));
  EXPECT_EQ(message.substr(0, 7), "\x5B\x91\xCE\x8F\xDB\x83\x74");
  EXPECT_STREQ(g_errorFile, "script\\a.txt");
  EXPECT_EQ(g_errorLine, 12);
  EXPECT_EQ(ErrorReports()[0].file, "script\\a.txt");

  // The plain reporters have no location even while a task runs.
  ReportError(100010, 1);
  EXPECT_EQ(std::string(g_errorMessage), Cp("メモリ不足です。"));
  EXPECT_EQ(g_errorFile, nullptr);
  EXPECT_EQ(g_errorLine, 1);

  // No task: no prefix.
  g_currentTask = nullptr;
  ReportScriptError(100010, 1);
  EXPECT_EQ(std::string(g_errorMessage), Cp("メモリ不足です。"));
}

TEST_F(ErrorReporterTest, LocationIsSafeWithStrangeNamesAndIndexes) {
  // A '%' in the file name is text, not a conversion.
  SetCompiledTexts({{101010, "value %d"}});
  RunInScript("100%s.txt", 0);
  ReportScriptErrorFormat(101010, 1, 7);
  EXPECT_EQ(std::string(g_errorMessage), Cp("[対象ファイル]\n100%s.txt\n\n[場所]\n5 行目\n\n[内容]\n\nvalue 7"));

  // An instruction index outside the task's current file reads no line.
  for (int32_t index : {2, -1, 1000000}) {
    g_currentInstruction = index;
    ReportScriptError(101010, 1);
    EXPECT_EQ(g_errorLine, 0) << index;
  }
}

TEST_F(ErrorReporterTest, MessagesAreCutAtAWholeCharacter) {
  SetCompiledTexts({{101010, "%s"}, {101020, "x%s"}});
  std::string wide;
  for (int k = 0; k < 600; ++k) wide += "\x82\xA0";  // 1200 bytes
  ReportErrorFormat(101010, 1, wide);
  EXPECT_EQ(ErrorReports()[0].message, wide.substr(0, 1022));
  ReportErrorFormat(101020, 1, wide.c_str());  // odd start: the last whole character ends at byte 1023
  EXPECT_EQ(ErrorReports()[1].message, "x" + wide.substr(0, 1022));
  ReportErrorFormat(101010, 1, std::string(5000, 'a'));
  EXPECT_EQ(ErrorReports()[2].message, std::string(1023, 'a'));

  // The location prefix with a long file name is cut the same way (the
  // prefix's first line is 15 bytes, so "x" puts the characters on odd
  // offsets and byte 1023 would split one).
  RunInScript(("x" + wide).c_str(), 0);
  ReportScriptError(100010, 1);
  EXPECT_EQ(std::strlen(g_errorText), 1022u);
  EXPECT_FALSE(EndsInsideCharacter(g_errorText));
  EXPECT_FALSE(EndsInsideCharacter(g_errorMessage));
}

TEST_F(ErrorReporterTest, ReportersWithoutArgumentsReadNone) {
  SetCompiledTexts({{101010, "%s|%d|%n|%*d|100%%"}});
  ReportError(101010, 1);
  EXPECT_STREQ(g_errorMessage, "%s|%d|%n|%*d|100%");
  ReportScriptError(101010, 1);
  EXPECT_STREQ(g_errorMessage, "%s|%d|%n|%*d|100%");
  // A built-in text that expects an argument, reported without one.
  ReportError(104060, 1);
  EXPECT_EQ(std::string(g_errorMessage), Cp("[%s]ファイルが\n存在しません。"));
}

TEST_F(ErrorReporterTest, EditButtonDependsOnDevelopmentModeAndLocation) {
  struct Case {
    uint8_t developmentMode;
    bool withTask;
    const char* edit;
  } cases[] = {
      {0, true, "edit=absent"},
      {0, false, "edit=absent"},
      {1, true, "edit=enabled"},
      {1, false, "edit=disabled"},
  };
  for (const auto& c : cases) {
    ResetAll();
    g_projectConfig.developmentMode = c.developmentMode;
    if (c.withTask) RunInScript("script\\a.txt", 1);
    plat::ScriptAssociatedProgram("sakura.exe");
    plat::ScriptErrorDialogPress(plat::ErrorDialogButton::EDIT);  // ignored unless the button can be pressed
    ReportScriptError(100010, 1);
    EXPECT_NE(Recorded("ErrorDialog").find(c.edit), std::string::npos) << Recorded("ErrorDialog");
    EXPECT_EQ(plat::CountRecorded("StartProgram"), std::string(c.edit) == "edit=enabled" ? 1u : 0u) << c.edit;
  }
}

TEST_F(ErrorReporterTest, EditButtonStartsTheAssociatedEditorAtTheLine) {
  g_projectConfig.developmentMode = 1;
  std::strcpy(g_programFolder, "z:\\game\\");
  RunInScript("script\\a.txt", 1);
  plat::ScriptAssociatedProgram("C:\\Program Files\\sakura\\sakura.exe");
  plat::ScriptErrorDialogPress(plat::ErrorDialogButton::EDIT);
  plat::ScriptErrorDialogPress(plat::ErrorDialogButton::EDIT);  // the dialog stays open after an edit
  plat::ScriptErrorDialogPress(plat::ErrorDialogButton::CLOSE);
  ReportScriptError(100010, 1);
  EXPECT_EQ(Recorded("FindExecutable"), "path=z:\\game\\script\\a.txt program=C:\\Program Files\\sakura\\sakura.exe");
  EXPECT_EQ(Recorded("StartProgram"),
            "owner=0 program=C:\\Program Files\\sakura\\sakura.exe parameters= \"z:\\game\\script\\a.txt\" -Y=12");
  EXPECT_EQ(plat::CountRecorded("StartProgram"), 2u);

  // No associated program: nothing is started.
  ResetAll();
  g_projectConfig.developmentMode = 1;
  RunInScript("script\\a.txt", 1);
  plat::ScriptErrorDialogPress(plat::ErrorDialogButton::EDIT);
  ReportScriptError(100010, 1);
  EXPECT_EQ(plat::CountRecorded("FindExecutable"), 1u);
  EXPECT_EQ(plat::CountRecorded("StartProgram"), 0u);
}

TEST(EditorArguments, EachEditorGetsItsLineForm) {
  struct Case {
    const char* program;
    const char* expected;
  } cases[] = {
      {"apsaly.exe", " /j12 p.txt"},
      {"EmEditor.exe", " \"p.txt\" /l 12"},
      {"Ginnie.exe", " \"p.txt\" /r12"},
      {"GinnieFE.exe", " \"p.txt\" /r12"},
      {"Jcref.exe", " \"p.txt\" /r12"},
      {"JmEdit2.exe", " \"p.txt\"/12"},
      {"K2Editor.exe", " p.txt /j12"},
      {"MIW.exe", " \"p.txt+12\""},
      {"oseditor2.exe", " /j12 p.txt"},
      {"otbedit.exe", " p.txt /r12"},
      {"QXW32.exe", " -J12 \"p.txt\""},
      {"tepa.exe", " /j12 \"p.txt\""},
      {"TeraPad.exe", " /jl=12 p.txt"},
      {"whinny.exe", " \"p.txt/12\""},
      {"WZEDITOR.exe", " p.txt /j12"},
      {"sakura.exe", " \"p.txt\" -Y=12"},
      {"SAKURA.EXE", " \"p.txt\" -Y=12"},
      {"hidemaru.exe", " /j12 \"p.txt\""},
      {"gedit", " p.txt"},
      {"sakura.exe.bak", " p.txt"},
      {"", " p.txt"},
  };
  for (const auto& c : cases) {
    char out[128];
    FormatEditorArguments(out, sizeof out, c.program, "p.txt", 12);
    EXPECT_STREQ(out, c.expected) << c.program;
  }
}

TEST(FileNameFromPath, TakesThePartAfterTheLastSeparator) {
  struct Case {
    const char* path;
    int32_t result;
    const char* name;
  } cases[] = {
      {"a\\b.txt", 1, "b.txt"},
      {"a/b", 1, "b"},
      {"/usr/bin/gedit", 1, "gedit"},
      {"plain.exe", 1, "plain.exe"},
      {"dir\\", 0, ""},
      {"", 0, ""},
      {"\x95\x5C\x8E\xA6.txt", 1, "\x95\x5C\x8E\xA6.txt"},  // a trail byte 0x5C is no separator
      {"d\\\x83\x5C\\x", 1, "x"},
      {"d\\\x83\x5C", 1, "\x83\x5C"},
  };
  for (const auto& c : cases) {
    char out[64] = "garbage";
    EXPECT_EQ(FileNameFromPath(out, sizeof out, c.path), c.result) << c.path;
    EXPECT_STREQ(out, c.name) << c.path;
  }
  char out[8] = "x";
  EXPECT_EQ(FileNameFromPath(out, sizeof out, nullptr), 0);
  EXPECT_STREQ(out, "");
  // A name longer than the output is cut at a whole character.
  char small[4];
  EXPECT_EQ(FileNameFromPath(small, sizeof small, "x\\a\x82\xA0\x82\xA2"), 1);
  EXPECT_STREQ(small, "a\x82\xA0");
  EXPECT_EQ(FileNameFromPath(small, sizeof small, "x\\ab\x82\xA0"), 1);
  EXPECT_STREQ(small, "ab");
}

TEST(DialogText, LineFeedsBecomeCrLfWithinTheBuffer) {
  char out[16];
  EXPECT_EQ(SetDialogTextCrlf(out, sizeof out, "a\nb\n"), 6u);
  EXPECT_STREQ(out, "a\r\nb\r\n");
  // Never a lone carriage return or half a character at the cut.
  EXPECT_STREQ((SetDialogTextCrlf(out, 4, "ab\nc"), out), "ab");
  EXPECT_STREQ((SetDialogTextCrlf(out, 4, "a\x82\xA0\x82\xA2"), out), "a\x82\xA0");
  EXPECT_STREQ((SetDialogTextCrlf(out, 4, "ab\x82\xA0"), out), "ab");
}

}  // namespace
}  // namespace vt
