// The platform commands through real script instructions: each case is a
// short program written with our tools, started by the harness and run
// frame by frame against the headless platform (scripted clipboard, box
// answers, input texts and registry file).
#include "desktop/commands/platform_commands.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/globals.h"
#include "common/sjis.h"
#include "platform/desktop/clipboard.h"
#include "platform/desktop/dialogs.h"
#include "platform/core/record.h"
#include "platform/files/registry.h"
#include "shell/main_loop.h"
#include "shell/shutdown.h"
#include "tests/support/harness.h"
#include "tests/support/project_folder.h"
#include "tools/flow_writer.h"
#include "tools/platform_command_writer.h"

namespace vt {
namespace {

using tools::BoxButtons;
using tools::ExpressionBuilder;
using tools::FlowWriter;
using tools::MessageBoxCall;

// Helpers that start an expression: an empty one, an integer literal, or a text literal. Unlike a
// UTF-8 helper, T passes its bytes as they stand, so callers give CP932 bytes.
ExpressionBuilder X() { return ExpressionBuilder(); }
ExpressionBuilder I(int64_t v) { return ExpressionBuilder().Int(v); }
ExpressionBuilder T(const std::string& cp932) { return ExpressionBuilder().Text(cp932); }
// A destination by reference.
ExpressionBuilder Ref(uint16_t variable) { return ExpressionBuilder().Var(variable, tools::SIGIL_BYTE_BACKQUOTE); }

// Fresh gives these known starting values (-5, -5.5 and "keep"), so a test can tell whether a
// command wrote its destination or left it.
constexpr uint16_t N = 1000;  // integer
constexpr uint16_t D = 1001;  // decimal
constexpr uint16_t S = 1002;  // text
// Start sets M to 1 right after the tested commands, so M still reading 0 shows that the task
// stopped before reaching that point in the frame.
constexpr uint16_t M = 1003;  // integer marker: set after the command under test

// Each test writes its commands into w_ after the declarations from Fresh. Start then closes the
// script and hands the project to the harness, which runs it frame by frame.
class PlatformCommandsTest : public testing::Test {
 protected:
  void SetUp() override { Fresh(); }
  // A new program and harness (the old harness leaves its folder first).
  void Fresh() {
    // The old harness is destroyed before the new one is built, so the two never exist at once.
    h_.reset();
    h_ = std::make_unique<test::ScriptHarness>();  // from ResetEngine
    w_ = FlowWriter();
    // The script's entry label; the declarations below run first in every test.
    w_.Label("SYSTEM_START");
    w_.DeclareInteger(X().Var(N), I(-5));
    w_.DeclareDecimal(X().Var(D), X().Double(-5.5));
    w_.DeclareString(X().Var(S), T("keep"));
    // Declared without a value; the tests expect it to read 0 until the marker is set.
    w_.DeclareInteger(X().Var(M));
  }
  void TearDown() override { h_.reset(); }  // ends with ResetEngine

  // Ends the program text, writes the project and starts it.
  void Start() {
    // The marker is the last instruction before End, so reaching it means every tested command
    // finished.
    w_.Let(X().Var(M), I(1));
    w_.End();
    tools::ProjectDescription project = tools::MinimalProject();
    // This covers every variable number used here, the highest being 1011.
    project.variableCount = 1100;
    tools::AddScript(project, 0, "script\\main.txt", w_.script());
    ASSERT_EQ(h_->Start(project), 0);
  }
  // Runs at most 20 frames. The run counts as done when the script finished or asked to quit,
  // since the end command tests stop through a quit.
  void Run() {
    Start();
    h_->Run(20);
    EXPECT_TRUE(h_->Finished() || h_->QuitRequested());
  }

  // The details of the recorded calls of one kind.
  static std::vector<std::string> Recorded(const std::string& what) {
    std::vector<std::string> out;
    for (const auto& call : plat::RecordedCalls())
      if (call.what == what) out.push_back(call.detail);
    return out;
  }

  std::unique_ptr<test::ScriptHarness> h_;
  FlowWriter w_;
};

// ---- Clipboard ------------------------------------------------------------------

TEST_F(PlatformCommandsTest, CopiedTextPastesBack) {
  const std::string a = "\x82\xa0";  // a two-byte character
  // The text starts with a two-byte character, so the round trip must keep multi-byte text whole.
  w_.Let(X().Var(S), T(a + "bc"), tools::LET_SET, KIND_TEXT);
  tools::WriteCopyToClipboard(w_, X().Var(S).Text("d").Op('+'));
  // S is cleared before the paste, so its final value can only come from the clipboard.
  w_.Let(X().Var(S), T(""), tools::LET_SET, KIND_TEXT);
  tools::WritePasteFromClipboard(w_, X().Var(S));
  // Standard error is captured and dropped so the run's output stays out of the test log.
  testing::internal::CaptureStderr();
  Run();
  testing::internal::GetCapturedStderr();
  EXPECT_TRUE(h_->Errors().empty());
  EXPECT_EQ(h_->Text(S), a + "bcd");
  EXPECT_EQ(Recorded("SetClipboardText"), std::vector<std::string>{"あbcd"});
}

// Only argument 1 is given, so the command writes nothing and the scripted clipboard text
// survives.
TEST_F(PlatformCommandsTest, CopyNeedsBothArguments) {
  plat::ScriptClipboardText("before");
  w_.Add(SLOT_COPY_TEXT_TO_CLIPBOARD, {tools::Argument(1, T("x"), KIND_TEXT)});
  Run();
  EXPECT_EQ(plat::CountRecorded("SetClipboardText"), 0u);
  EXPECT_EQ(plat::GetClipboardText(), std::optional<std::string>("before"));
}

// No clipboard text is scripted, so the paste has nothing to read. S stays "keep" and the marker
// waits one more frame.
TEST_F(PlatformCommandsTest, PasteWithoutTextStopsTheTaskForTheFrameAndLeavesTheVariable) {
  tools::WritePasteFromClipboard(w_, X().Var(S));
  Start();
  h_->RunFrame();
  EXPECT_EQ(h_->Text(S), "keep");
  EXPECT_EQ(h_->Int(M), 0);  // the instruction after the paste waits for the next frame
  h_->RunFrame();
  EXPECT_EQ(h_->Int(M), 1);
  EXPECT_TRUE(h_->Errors().empty());
}

// Calls PastedText directly. Control bytes below 32 are dropped, but a trail byte is kept because
// it belongs to a two-byte character. The 1024-byte cut never splits a character: 1023 'a'
// followed by a lead byte keeps that byte's pair, giving 1025 bytes.
TEST(PastedText, DropsControlBytesAndKeepsCharactersWhole) {
  const std::string a1023(1023, 'a');
  struct Case {
    const char* what;
    std::string clipboard;
    std::string pasted;
  };
  const Case cases[] = {
      {"line break", "a\r\nb", "ab"},
      {"tab and other control bytes", "\tx\x01y\x1f", "xy"},
      {"two-byte characters", "\x82\xa0\x81\x40z", "\x82\xa0\x81\x40z"},
      {"trail byte below 32 is kept", "\x82\x0a!", "\x82\x0a!"},
      {"longer text: the first 1024 bytes", std::string(2000, 'q'), std::string(1024, 'q')},
      {"lead byte as the 1024th byte: the character whole", a1023 + "\x82\xa0zz", a1023 + "\x82\xa0"},
      {"a lone lead byte at the end", "ab\x82", "ab"},
      {"ends at a zero byte", std::string("ab\0cd", 5), "ab"},
  };
  for (const Case& c : cases) EXPECT_EQ(PastedText(c.clipboard), c.pasted) << c.what;
}

// The cut comes before the control bytes go: "a\r\nb" is 4 bytes, plus 1020 'c' reaches 1024
// bytes. Dropping \r\n then leaves "ab" and 1020 'c', which is 1022 bytes.
TEST_F(PlatformCommandsTest, PastedTextGoesThroughTheScript) {
  plat::ScriptClipboardText(std::string("a\r\nb") + std::string(2000, 'c'));
  tools::WritePasteFromClipboard(w_, X().Var(S));
  Run();
  EXPECT_EQ(h_->Text(S), "ab" + std::string(1020, 'c'));
}

// ---- Message box --------------------------------------------------------------

struct BoxCase {
  BoxButtons buttons;
  int answer;  // 0: the default button
  int64_t defaultButton;
  int64_t number;
  uint32_t flags;
};

// The number is the button's place: OK or Yes is 1, Cancel or No is 2 in two-button boxes, and
// Cancel is 3 with Yes/No/Cancel. The last case gives default button 9 and gets no default-button
// flag, so an out-of-range default adds nothing.
TEST_F(PlatformCommandsTest, BoxAnswersBecomeNumbersInIntegerAndDecimalVariables) {
  const BoxCase cases[] = {
      {BoxButtons::OK, 0, 0, 1, plat::MB_OK},
      {BoxButtons::OK_CANCEL, plat::IDCANCEL, 0, 2, plat::MB_OKCANCEL},
      {BoxButtons::OK_CANCEL, 0, 2, 2, plat::MB_OKCANCEL | plat::MB_DEFBUTTON2},
      {BoxButtons::YES_NO, plat::IDNO, 0, 2, plat::MB_YESNO},
      {BoxButtons::YES_NO, 0, 0, 1, plat::MB_YESNO},
      {BoxButtons::YES_NO_CANCEL, plat::IDCANCEL, 0, 3, plat::MB_YESNOCANCEL},
      {BoxButtons::YES_NO_CANCEL, 0, 3, 3, plat::MB_YESNOCANCEL | plat::MB_DEFBUTTON3},
      {BoxButtons::YES_NO_CANCEL, plat::IDYES, 9, 1, plat::MB_YESNOCANCEL},
  };
  // Each case runs twice, once into the integer and once into the decimal.
  for (const bool decimal : {false, true}) {
    for (const BoxCase& c : cases) {
      SCOPED_TRACE(testing::Message() << "buttons " << static_cast<int>(c.buttons) << " answer " << c.answer
                                      << (decimal ? " decimal" : " integer"));
      // A new harness per case, so the recorded calls hold just this case's single box.
      Fresh();
      if (c.answer != 0) plat::ScriptMessageBoxAnswer(c.answer);
      MessageBoxCall call;
      call.caption = T("c");
      call.text = T("t");
      call.buttons = c.buttons;
      // The result is passed by reference, so the command writes into N or D.
      call.result = Ref(decimal ? D : N);
      if (c.defaultButton != 0) call.defaultButton = c.defaultButton;
      tools::WriteMessageBox(w_, call);
      testing::internal::CaptureStderr();
      Run();
      testing::internal::GetCapturedStderr();
      EXPECT_TRUE(h_->Errors().empty());
      if (decimal) {
        EXPECT_DOUBLE_EQ(h_->Decimal(D), static_cast<double>(c.number));
      } else {
        EXPECT_EQ(h_->Int(N), c.number);
      }
      const std::vector<std::string> boxes = Recorded("MessageBox");
      ASSERT_EQ(boxes.size(), 1u);
      // The spaces around the flags value stop, for example, flags=1 from matching flags=17.
      EXPECT_NE(boxes[0].find(" flags=" + std::to_string(c.flags) + " "), std::string::npos) << boxes[0];
    }
  }
}

// Five boxes with no caption. Icons 1 to 4 map to the four icon flags, and 5 adds no icon flag.
// The text is computed at run time from N.
TEST_F(PlatformCommandsTest, BoxShowsComputedTextWithIconAndWithoutCaption) {
  const struct {
    int64_t icon;
    uint32_t flag;
  } icons[] = {{1, plat::MB_ICONINFORMATION},
               {2, plat::MB_ICONQUESTION},
               {3, plat::MB_ICONWARNING},
               {4, plat::MB_ICONERROR},
               {5, 0}};
  for (const auto& icon : icons) {
    MessageBoxCall call;
    call.text = X().Text(SysText("値は")).Var(N).Op('s').Op('+');
    call.icon = icon.icon;
    tools::WriteMessageBox(w_, call);
  }
  testing::internal::CaptureStderr();
  Run();
  const std::string err = testing::internal::GetCapturedStderr();
  const std::vector<std::string> boxes = Recorded("MessageBox");
  ASSERT_EQ(boxes.size(), 5u);
  for (size_t k = 0; k < 5; ++k) {
    EXPECT_NE(boxes[k].find("flags=" + std::to_string(icons[k].flag) + " caption= text=値は-5 "), std::string::npos)
        << boxes[k];
  }
  // The headless box prints its caption line, here empty, then its text.
  EXPECT_NE(err.find("[message box] \n値は-5\n"), std::string::npos) << err;
}

// ---- Input dialog ---------------------------------------------------------------

TEST_F(PlatformCommandsTest, InputDialogWritesTheTextAndOne) {
  // The limit counts bytes and never splits a character. With limit 3, "ab" plus two two-byte
  // characters keeps only "ab", since byte 3 would start a character. Limit 4 keeps the first
  // character. Without a limit, 5000 typed bytes shrink to 4095 and the box records limit=0.
  struct Case {
    const char* what;
    std::optional<std::string> typed;  // nothing: the initial text is taken as it stands
    int64_t limit;
    std::string expected;
  };
  const Case cases[] = {
      {"typed text", std::string("hello"), 0, "hello"},
      {"empty input", std::string(""), 0, ""},
      {"initial text kept", std::nullopt, 0, "init"},
      {"limit in bytes, characters whole", std::string("ab\x82\xa0\x82\xa2"), 3, "ab"},
      {"limit fits a character", std::string("ab\x82\xa0\x82\xa2"), 4, "ab\x82\xa0"},
      {"no limit: the text buffer", std::string(5000, 'x'), 0, std::string(4095, 'x')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fresh();
    if (c.typed) plat::ScriptInputBoxAnswer(*c.typed);
    MessageBoxCall call;
    call.caption = T("cap");
    call.text = T("label");
    call.buttons = BoxButtons::INPUT_DIALOG;
    call.initialText = T("init");
    call.inputVariable = X().Var(S);
    // The result reads 1.0 in every case, including empty input and the kept initial text.
    call.result = Ref(D);
    if (c.limit != 0) call.limit = c.limit;
    tools::WriteMessageBox(w_, call);
    testing::internal::CaptureStderr();
    Run();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(h_->Errors().empty());
    EXPECT_EQ(h_->Text(S), c.expected);
    EXPECT_DOUBLE_EQ(h_->Decimal(D), 1.0);
    EXPECT_NE(err.find("[input box] cap\nlabel\n"), std::string::npos) << err;
    const std::vector<std::string> boxes = Recorded("InputBox");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("limit=" + std::to_string(c.limit)), std::string::npos) << boxes[0];
  }
}

// When the input box cannot be shown, S and N keep their starting values and the marker is not
// reached in the first frame.
TEST_F(PlatformCommandsTest, InputDialogThatCannotBeShownWritesNothing) {
  plat::ScriptInputBoxFailure();
  MessageBoxCall call;
  call.buttons = BoxButtons::INPUT_DIALOG;
  call.inputVariable = X().Var(S);
  call.result = Ref(N);
  tools::WriteMessageBox(w_, call);
  testing::internal::CaptureStderr();
  Start();
  h_->RunFrame();
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(h_->Text(S), "keep");
  EXPECT_EQ(h_->Int(N), -5);
  EXPECT_EQ(h_->Int(M), 0);  // -1: the task stops for the frame
}

// ---- End command and frame rate -------------------------------------------------

TEST_F(PlatformCommandsTest, EndCommandRequestsTheQuitAndTheRelaunch) {
  // A restart of 1 or 257 sets the relaunch flag, while 0 or no argument leaves it 0. The quit is
  // requested in every case.
  const struct {
    std::optional<int64_t> restart;
    uint8_t flag;
  } cases[] = {{std::nullopt, 0}, {1, 1}, {0, 0}, {257, 1}};
  for (const auto& c : cases) {
    Fresh();
    tools::WriteEndProgram(w_, c.restart);
    Run();
    EXPECT_TRUE(h_->QuitRequested());
    EXPECT_EQ(g_restartOnExit, c.flag);
    EXPECT_EQ(h_->Int(M), 0);  // the frame ends with the quit
  }
}

// The second argument sets frame skipping, here to 0.
TEST_F(PlatformCommandsTest, FrameRateAndSkipping) {
  tools::WriteSetFrameRate(w_, I(30), I(0));
  Run();
  EXPECT_TRUE(h_->Errors().empty());
  EXPECT_EQ(g_framePacer.framesPerSecond, 30);
  EXPECT_EQ(g_framePacer.frameSkipping, 0);
}

// 1024 is held to MAX_FRAME_RATE. Given only the rate, frame skipping reads 1.
TEST_F(PlatformCommandsTest, FrameRateAboveTheLimitIsHeldToIt) {
  tools::WriteSetFrameRate(w_, I(1024));
  Run();
  EXPECT_TRUE(h_->Errors().empty());
  EXPECT_EQ(g_framePacer.framesPerSecond, MAX_FRAME_RATE);
  EXPECT_EQ(g_framePacer.frameSkipping, 1);
}

// A rate of 0 raises error 101000, which ends with a quit request and leaves the pacer at
// DEFAULT_FRAME_RATE.
TEST_F(PlatformCommandsTest, FrameRateBelowOneIsARangeError) {
  tools::WriteSetFrameRate(w_, I(0));
  testing::internal::CaptureStderr();
  Run();
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(h_->ErrorCodes(), std::vector<int32_t>{101000});
  EXPECT_TRUE(h_->QuitRequested());
  EXPECT_EQ(g_framePacer.framesPerSecond, DEFAULT_FRAME_RATE);
}

// ---- Registry -------------------------------------------------------------------

TEST_F(PlatformCommandsTest, RegistryValuesThroughTheScript) {
  // A .reg file holding a default value, an escaped text and a dword. After unescaping, InstallDir
  // reads C:\Games\"x".
  test::ProjectFolder registryFolder;
  registryFolder.WriteHostFile("registry.reg",
                               "Windows Registry Editor Version 5.00\r\n\r\n"
                               "[HKEY_CURRENT_USER\\Software\\Maker\\Game]\r\n"
                               "@=\"default text\"\r\n"
                               "\"InstallDir\"=\"C:\\\\Games\\\\\\\"x\\\"\"\r\n"
                               "\"Count\"=dword:00000010\r\n");
  plat::ScriptRegistryFile(registryFolder.path() + "/registry.reg");
  // Every element starts as "old", so a read that never reaches the registry keeps "old" while a
  // failed lookup writes "".
  constexpr uint16_t R = 1010;  // results: texts
  w_.DeclareString(X().Element(R, {I(6)}), T("old"));
  // A reference to element k, as a read's destination.
  const auto at = [](int64_t k) { return X().Element(R, {I(k)}, tools::SIGIL_BYTE_BACKQUOTE); };
  const std::string key = "HKEY_CURRENT_USER\\Software\\Maker\\Game";
  // Value names match in any case, "/" works as a key separator, and no name reads the default
  // value. A missing name or key gives an empty text.
  tools::WriteReadRegistry(w_, T(key), T("installdir"), at(0));
  tools::WriteReadRegistry(w_, T("HKEY_CURRENT_USER/Software/Maker/Game"), T("InstallDir"), at(1));
  tools::WriteReadRegistry(w_, T(key), std::nullopt, at(2));
  tools::WriteReadRegistry(w_, T("hkey_current_user\\Software\\Maker\\Game"), T("InstallDir"), at(3));
  tools::WriteReadRegistry(w_, T(key), T("Missing"), at(4));
  tools::WriteReadRegistry(w_, T(key + "\\Nowhere"), T("InstallDir"), at(5));
  tools::WriteReadRegistry(w_, T(key), T("InstallDir"), std::nullopt);
  // Numbers: a missing value gives 0 and 0.0; a found one leaves them.
  tools::WriteReadRegistry(w_, T(key), T("Missing"), Ref(N));
  tools::WriteReadRegistry(w_, T(key), T("Missing"), Ref(D));
  constexpr uint16_t K = 1011;
  w_.DeclareInteger(X().Var(K), I(7));
  tools::WriteReadRegistry(w_, T(key), T("Count"), Ref(K));
  Run();
  EXPECT_TRUE(h_->Errors().empty());
  EXPECT_EQ(h_->Text(R, 0), "C:\\Games\\\"x\"");
  EXPECT_EQ(h_->Text(R, 1), "C:\\Games\\\"x\"");
  EXPECT_EQ(h_->Text(R, 2), "default text");
  EXPECT_EQ(h_->Text(R, 3), "old");  // a root name in lower case does nothing
  EXPECT_EQ(h_->Text(R, 4), "");
  EXPECT_EQ(h_->Text(R, 5), "");
  EXPECT_EQ(h_->Int(N), 0);
  EXPECT_DOUBLE_EQ(h_->Decimal(D), 0.0);
  EXPECT_EQ(h_->Int(K), 7);
  // Only the paths with a known root reach the registry.
  EXPECT_EQ(plat::CountRecorded("QueryRegistryValue"), 8u);
}

// No registry file is scripted, so the lookup finds nothing and the read replaces "keep" with an
// empty text.
TEST_F(PlatformCommandsTest, RegistryWithoutAFileFindsNothing) {
  tools::WriteReadRegistry(w_, T("HKEY_LOCAL_MACHINE\\Software"), T("x"), Ref(S));
  Run();
  EXPECT_EQ(h_->Text(S), "");
}

}  // namespace
}  // namespace vt
