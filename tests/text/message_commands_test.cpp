// The message commands run by a script of a game written by our tools: the
// codes and attributes the appending commands leave, the limits of the
// buffers, the settings (keys, delay, target) and the queries, and the end
// command's marks.
#include "text/commands/message_commands.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "common/error_codes.h"
#include "layers/layer_record.h"
#include "script/evaluator.h"
#include "script/script_runtime.h"
#include "script/variables.h"
#include "shell/wiring/system_variables.h"
#include "tests/text/message_fixture.h"
#include "text/message_state.h"

namespace vt {
namespace {

using test::I;
using test::Sj;
using test::T;
using test::X;
using tools::FlowWriter;
using tools::MessageSettingsCall;

class MessageCommandsTest : public ::testing::Test {
 protected:
  // Runs the script until its first message end (or its end).
  void Run(FlowWriter& w) {
    // A failed ASSERT here returns only from Run, not from the calling test, so the test goes on
    // and its later checks run against whatever state Start left.
    ASSERT_EQ(h_.Start(test::ProjectOf(w)), 0);
    h_.RunFrame();
  }
  // Both helpers cut by the stored counts rather than by a terminator, so a missing or early '\0'
  // cannot hide or add characters.
  std::string Codes() const { return std::string(g_messageState.codes, g_messageState.codeCount); }
  std::string Text() const { return std::string(g_messageState.text, g_messageState.textLength); }
  test::ScriptHarness h_;
};

// With charDelay 50, the single-byte 'A' and 'B' each get code '1' and half the delay (25). The
// two-byte Sj("あ") gets one code '2' and the full 50. That makes three codes for four text bytes.
TEST_F(MessageCommandsTest, CharactersTakeTheirCodesDelaysAndStyle) {
  FlowWriter w = test::Script();
  tools::WriteMessageSettings(w, test::Settings([&](tools::MessageSettingsCall& s) { s.charDelay = 50; }));
  tools::WriteMessageText(w, "AB" + Sj("あ"));
  Run(w);
  EXPECT_EQ(Codes(), "112");
  EXPECT_EQ(g_messageState.textLength, 4);
  EXPECT_EQ(Text(), "AB" + Sj("あ"));
  const int16_t delays[] = {25, 25, 50};
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(g_messageState.delay[k], delays[k]) << k;
    // Each character code carries its own copy of the style. These are the values the test expects
    // from test::Settings with only charDelay changed.
    EXPECT_EQ(g_messageState.cellWidth[k], 20);
    EXPECT_EQ(g_messageState.lineHeight[k], 20);
    EXPECT_EQ(g_messageState.codeColour[k], 0xFFFFFF);
    EXPECT_EQ(g_messageState.codeColour2[k], -1);
    EXPECT_EQ(g_messageState.codeGradient[k], 1);
  }
  // The code buffer stays terminated just past codeCount.
  EXPECT_EQ(g_messageState.codes[3], '\0');
}

// Mode 0 ends with just "E" whatever the flags are. Other modes append 'C' if waitAtEnd, 'R' if
// lineFeedAtEnd and 'P' if newPageAtEnd, in that order, before 'E'. For example, mode 1 with flags
// 1,0,1 gives "1RPE".
TEST_F(MessageCommandsTest, EndMarksFollowModeAndFlags) {
  const struct {
    int64_t mode;
    int64_t waitAtEnd, lineFeedAtEnd, newPageAtEnd;
    const char* codes;
  } cases[] = {
      {1, 1, 1, 1, "1CRPE"}, {0, 1, 1, 1, "1E"},   {1, 0, 1, 1, "1RPE"},
      {1, 1, 0, 0, "1CE"},   {2, 1, 0, 1, "1CPE"},  // any other mode appends like mode 1
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.codes);
    test::ScriptHarness h;
    FlowWriter w = test::Script();
    tools::WriteMessageSettings(w, test::Settings([&](tools::MessageSettingsCall& s) {
                                  s.mode = c.mode;
                                  s.lineFeedAtEnd = c.lineFeedAtEnd;
                                  s.newPageAtEnd = c.newPageAtEnd;
                                  s.waitAtEnd = c.waitAtEnd;
                                }));
    tools::WriteMessageText(w, "A");
    // These two words are expected back unchanged on the main task's messageWord1 and
    // messageWord2.
    tools::WriteMessageEnd(w, 0x12345678u, 0x9ABCDEF0u);
    // This runs only if the pass went past the end command; V1 staying 0 shows it did not.
    w.Let(X().Var(test::V1), I(1));
    ASSERT_EQ(h.Start(test::ProjectOf(w)), 0);
    // The end command stops the task: the pass ends there.
    ++g_passStamp;
    RunTasks(g_taskRoot);
    EXPECT_EQ(std::string(g_messageState.codes, g_messageState.codeCount), c.codes);
    EXPECT_EQ(h.MainTask()->waitsForMessage, 1);
    EXPECT_EQ(h.MainTask()->messageWord1, 0x12345678u);
    EXPECT_EQ(h.MainTask()->messageWord2, 0x9ABCDEF0u);
    EXPECT_EQ(g_messageState.clearPending, c.mode == 0 ? 1 : 0);
    EXPECT_EQ(h.Int(test::V1), 0);
    // The line feed stores the size and height; the other marks nothing.
    const std::string codes = c.codes;
    // k starts at 1 to skip the 'A' code. For "1CRPE", only index 2 ('R') expects height 20, while
    // indices 1, 3 and 4 expect 0.
    for (size_t k = 1; k < codes.size(); ++k)
      EXPECT_EQ(g_messageState.lineHeight[k], codes[k] == 'R' ? 20 : 0) << codes[k];
  }
}

// Integers print in full: 13 digits plus the sign give 14 codes. Decimals print with six places.
// In text, tab and 0x7F become spaces, and the two-byte Sj("漢") takes one code '2', which gives
// "11112".
TEST_F(MessageCommandsTest, ValuesAreWrittenAndUnprintableBytesBecomeSpaces) {
  const struct {
    tools::ExpressionBuilder value;
    uint8_t kind;
    std::string text;
    std::string codes;
  } cases[] = {
      {I(-1234567890123), KIND_INTEGER, "-1234567890123", "11111111111111"},
      {X().Double(2.5), KIND_DECIMAL, "2.500000", "11111111"},
      {T("a\tb\x7F" + Sj("漢")), KIND_TEXT, "a b " + Sj("漢"), "11112"},
      // A lead byte cut from its trail byte is appended as a space (the
      // text variable holds "x" and a lead byte).
      {X().Var(test::TEXT_VAR), KIND_TEXT, "x ", "11"},
      {I(5), 4, "", ""},  // a kind without a value appends nothing
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    test::ScriptHarness h;
    FlowWriter w = test::Script();
    w.WaitFrames(I(1));
    tools::WriteMessageValue(w, c.value, c.kind);
    ASSERT_EQ(h.Start(test::ProjectOf(w)), 0);
    h.RunFrame();
    WriteElementString(test::TEXT_VAR, 0, "x\x82");
    h.RunFrame();
    h.RunFrame();
    EXPECT_EQ(std::string(g_messageState.text, g_messageState.textLength), c.text);
    EXPECT_EQ(std::string(g_messageState.codes, g_messageState.codeCount), c.codes);
    // No case raises an error, not even the unknown kind 4.
    EXPECT_TRUE(h.ErrorCodes().empty());
  }
}

// Unlike the value command, the text command keeps the tab byte as it is. Only the lone trailing
// lead byte turns into a space, so the codes are a, tab, b, い (code 2) and the space.
TEST_F(MessageCommandsTest, TextCommandKeepsBytesAndSpacesATrailingLeadByte) {
  FlowWriter w = test::Script();
  tools::WriteMessageText(w, std::string("a\tb") + Sj("い") + "\x88");
  Run(w);
  EXPECT_EQ(Text(), std::string("a\tb") + Sj("い") + " ");
  EXPECT_EQ(Codes(), "11121");
}

// The limits: the text command takes text up to 8190 bytes, the value
// command one byte less (so nothing at all, not even an empty value, once
// the text holds 8190), a value piece at most 1024 bytes; codes stay below
// 8192, marks included. A refused append changes nothing.
TEST_F(MessageCommandsTest, BufferLimitsRefuseWholeAppends) {
  // Worked limits: 8000 + 190 = 8190 is accepted, but 8000 + 191 is refused and the length stays
  // 8000. For values, 8000 + 189 = 8189 passes and 190 fails. At 8190 even an empty value is
  // refused. Pieces over 1024 fail with their own error, whatever room is left.
  const struct {
    const char* name;
    std::string filler;                // appended by the text command first (in pieces of 1000)
    std::string text;                  // then by the text command
    std::optional<std::string> value;  // then by the value command
    int32_t error;
    size_t length;  // of the text afterwards
  } cases[] = {
      {"text to 8190", std::string(8000, 'a'), std::string(190, 'b'), {}, 0, 8190},
      {"text to 8191", std::string(8000, 'a'), std::string(191, 'b'), {}, ERROR_MESSAGE_TEXT_FULL, 8000},
      {"value to 8189", std::string(8000, 'a'), "", std::string(189, 'b'), 0, 8189},
      {"value to 8190", std::string(8000, 'a'), "", std::string(190, 'b'), ERROR_MESSAGE_TEXT_FULL, 8000},
      {"empty value at 8189", std::string(8000, 'a'), std::string(189, 'b'), "", 0, 8189},
      {"empty value at 8190", std::string(8000, 'a'), std::string(190, 'b'), "", ERROR_MESSAGE_TEXT_FULL, 8190},
      {"value at 8190", std::string(8000, 'a'), std::string(190, 'b'), "c", ERROR_MESSAGE_TEXT_FULL, 8190},
      {"value of 1024", "", "", std::string(1024, 'b'), 0, 1024},
      {"value of 1025", "", "", std::string(1025, 'b'), ERROR_MESSAGE_VALUE_TOO_LONG, 0},
      // The longest text an expression gives still fits the scratch.
      {"value of 4095", "", "", std::string(4095, 'b'), ERROR_MESSAGE_VALUE_TOO_LONG, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::ScriptHarness h;
    FlowWriter w = test::Script();
    // The filler goes in as separate 1000-byte text commands, eight of them for 8000 bytes.
    for (size_t at = 0; at < c.filler.size(); at += 1000) tools::WriteMessageText(w, c.filler.substr(at, 1000));
    if (!c.text.empty()) tools::WriteMessageText(w, c.text);
    if (c.value.has_value()) tools::WriteMessageValue(w, T(*c.value), KIND_TEXT);
    ASSERT_EQ(h.Start(test::ProjectOf(w)), 0);
    h.RunFrame();
    // Every byte here is single-byte, so the code count equals the text length. strlen confirms
    // the terminator sits right at that length after a refusal.
    EXPECT_EQ(g_messageState.textLength, static_cast<int32_t>(c.length));
    EXPECT_EQ(g_messageState.codeCount, static_cast<int32_t>(c.length));
    EXPECT_EQ(std::strlen(g_messageState.text), c.length);
    // A refused append reports exactly one error, and the runtime asks to quit.
    EXPECT_EQ(h.ErrorCodes(), c.error == 0 ? std::vector<int32_t>{} : std::vector<int32_t>{c.error});
    if (c.error != 0) {
      EXPECT_TRUE(h.QuitRequested());
    }
  }
}

TEST_F(MessageCommandsTest, MarksStopBelowTheCodeBufferEnd) {
  // Two-byte characters leave room in the text; marks fill the codes.
  FlowWriter w = test::Script();
  std::string kana;
  for (int k = 0; k < 500; ++k) kana += Sj("か");
  // 8 × 500 two-byte kana give 4000 codes but only 8000 text bytes. That is under the 8190 text
  // limit, so it is the code limit that refuses later.
  for (int k = 0; k < 8; ++k) tools::WriteMessageText(w, kana);  // 4000 codes
  // Each newLine settings call adds one code: 4000 + 4191 = 8191 codes, which the test expects to
  // equal MESSAGE_CODE_LIMIT.
  w.Loop(I(4191));
  tools::WriteMessageSettings(w, test::Settings([&](tools::MessageSettingsCall& s) { s.newLine = true; }));
  w.EndLoop();
  tools::WriteMessageSettings(
      w, test::Settings([&](tools::MessageSettingsCall& s) { s.newLine = true; }));  // code 8192: refused
  Run(w);
  EXPECT_EQ(g_messageState.codeCount, MESSAGE_CODE_LIMIT);
  EXPECT_EQ(g_messageState.codes[MESSAGE_CODE_LIMIT], '\0');
  EXPECT_EQ(h_.ErrorCodes(), std::vector<int32_t>{ERROR_MESSAGE_TEXT_FULL});
}

// Keys keep only 1..1023; 0, negatives and 1024 upward give KEY_NONE. The delay is clamped to
// 0..32767. The value 2^32|13 counts as large, not as 13, so its upper bits are not dropped.
TEST_F(MessageCommandsTest, SettingsStoreKeysAndDelayInRange) {
  const struct {
    int64_t given;
    int32_t key;
    int32_t delay;
  } cases[] = {
      {0, KEY_NONE, 0},
      {1, 1, 1},
      {65, 65, 65},
      {1022, 1022, 1022},
      {1023, 1023, 1023},
      {1024, KEY_NONE, 1024},
      {-5, KEY_NONE, 0},
      {40000, KEY_NONE, 32767},
      {int64_t{1} << 32 | 13, KEY_NONE, 32767},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.given);
    test::ScriptHarness h;
    FlowWriter w = test::Script();
    // A bare MessageSettingsCall sets only the three slots below. The slots left alone keep the
    // values 13 and 17 checked after the frame.
    MessageSettingsCall call;
    call.advanceKeys[0] = c.given;
    call.skipKeys[3] = c.given;
    call.charDelay = c.given;
    tools::WriteMessageSettings(w, call);
    ASSERT_EQ(h.Start(test::ProjectOf(w)), 0);
    h.RunFrame();
    EXPECT_EQ(g_advanceKeys[0], c.key);
    EXPECT_EQ(g_advanceKeys[1], 13);
    EXPECT_EQ(g_skipKeys[3], c.key);
    EXPECT_EQ(g_skipKeys[0], 17);
    EXPECT_EQ(g_messageState.charDelay, c.delay);
  }
}

TEST_F(MessageCommandsTest, TargetMovesOnlyToALayerThatExists) {
  FlowWriter w = test::Script();
  tools::WriteMessageSettings(w, test::Settings([&](tools::MessageSettingsCall& s) { s.target = T("first"); }));
  w.Let(X().Var(test::V1), I(1));
  tools::WriteMessageSettings(w, test::Settings([&](tools::MessageSettingsCall& s) {
                                s.target = T("missing");
                                s.mode = 0;
                              }));
  w.Let(X().Var(test::V1), I(2));
  ASSERT_EQ(h_.Start(test::ProjectOf(w)), 0);
  // The layer is made after Start, so the name is looked up when the command runs.
  ObjectNode* first = test::MakeTextLayer("first", 40, 40);
  h_.RunFrame();
  // V1 reaches 1 but never 2: the failed lookup stops the script before the second assignment.
  EXPECT_EQ(h_.Int(test::V1), 1);
  EXPECT_EQ(h_.ErrorCodes(), std::vector<int32_t>{ERROR_NO_SUCH_LAYER});
  // Neither the target nor its mark changed; the arguments after it were
  // not applied.
  EXPECT_EQ(g_messageState.target, first);
  EXPECT_EQ(static_cast<LayerRecord*>(first->payload)->messageTarget, 1);
  // The failing call also gave mode 0. Mode staying 1 shows the arguments after target were
  // skipped.
  EXPECT_EQ(g_messageState.mode, 1);
}

TEST_F(MessageCommandsTest, TargetChangeMovesTheMarkAndDeletionForgetsIt) {
  FlowWriter w = test::Script();
  tools::WriteMessageSettings(w, test::Settings([&](tools::MessageSettingsCall& s) { s.target = T("first"); }));
  tools::WriteMessageSettings(w, test::Settings([&](tools::MessageSettingsCall& s) { s.target = T("second"); }));
  ASSERT_EQ(h_.Start(test::ProjectOf(w)), 0);
  ObjectNode* first = test::MakeTextLayer("first", 40, 40);
  ObjectNode* second = test::MakeTextLayer("second", 40, 40);
  h_.RunFrame();
  EXPECT_EQ(g_messageState.target, second);
  // Moving the target clears the old layer's messageTarget and sets the new one's.
  EXPECT_EQ(static_cast<LayerRecord*>(first->payload)->messageTarget, 0);
  EXPECT_EQ(static_cast<LayerRecord*>(second->payload)->messageTarget, 1);
  DestroyNode(second);
  // Destroying the current target layer resets the message target to null.
  EXPECT_EQ(g_messageState.target, nullptr);
}

// In mode 1 the wait appends 'C' and stops the pass. The later newPage and waitAtEnd = 0 are never
// applied, and V1 stays 0. In mode 0 the pass goes on, so 'P' follows, waitAtEnd becomes 0 and V1
// is set.
TEST_F(MessageCommandsTest, WaitMarkStopsThePassAndSkipsTheLaterArguments) {
  for (int64_t mode : {1, 0}) {
    SCOPED_TRACE(mode);
    test::ScriptHarness h;
    FlowWriter w = test::Script();
    tools::WriteMessageSettings(w, test::Settings([&](tools::MessageSettingsCall& s) { s.mode = mode; }));
    tools::WriteMessageSettings(w, test::Settings([&](tools::MessageSettingsCall& s) {
                                  s.wait = true;
                                  s.newPage = true;
                                  s.waitAtEnd = 0;
                                }));
    w.Let(X().Var(test::V1), I(1));
    ASSERT_EQ(h.Start(test::ProjectOf(w)), 0);
    ++g_passStamp;
    RunTasks(g_taskRoot);
    EXPECT_EQ(std::string(g_messageState.codes, g_messageState.codeCount), mode == 1 ? "C" : "CP");
    EXPECT_EQ(g_messageState.waitAtEnd, mode == 1 ? 1 : 0);
    EXPECT_EQ(h.Int(test::V1), mode == 1 ? 0 : 1);
  }
}

TEST_F(MessageCommandsTest, ClearEmptiesTheMessageButKeepsThePen) {
  FlowWriter w = test::Script();
  tools::WriteMessageText(w, "abc");
  tools::WriteMessageSettings(w, test::Settings([&](tools::MessageSettingsCall& s) {
                                s.newPageAlt = true;
                                s.clear = true;
                              }));
  Run(w);
  // After "abc" and the newPageAlt mark in the same call, no code or text byte remains.
  EXPECT_EQ(g_messageState.codeCount, 0);
  EXPECT_EQ(g_messageState.textLength, 0);
  EXPECT_EQ(g_messageState.text[0], '\0');
  EXPECT_EQ(g_messageState.clearPending, 0);
  // The clear leaves no clear pending but asks for the timer to restart.
  EXPECT_EQ(g_messageState.restartTimer, 1);
}

// Each query writes the current setting into its destination variable: mode 0, and newPageAtEnd 6.
TEST_F(MessageCommandsTest, InfoWritesTheFirstQueryGiven) {
  FlowWriter w = test::Script();
  tools::WriteMessageSettings(w, test::Settings([&](tools::MessageSettingsCall& s) {
                                s.mode = 0;
                                s.lineFeedAtEnd = 5;
                                s.newPageAtEnd = 6;
                                s.waitAtEnd = 7;
                              }));
  tools::WriteMessageInfo(w, tools::MessageQuery::MODE, X().Var(test::V1));
  tools::WriteMessageInfo(w, tools::MessageQuery::NEW_PAGE_AT_END, X().Var(test::V2));
  // Two queries: the one first in the command's order decides.
  w.Add(SLOT_MESSAGE_INFO,
        {tools::Argument(MESSAGE_INFO_WAIT_AT_END, I(1)), tools::Argument(MESSAGE_INFO_LINE_FEED_AT_END, I(1)),
         tools::Argument(MESSAGE_INFO_DESTINATION, X().Var(test::V3))});
  Run(w);
  EXPECT_EQ(h_.Int(test::V1), 0);
  EXPECT_EQ(h_.Int(test::V2), 6);
  // The result 5 is lineFeedAtEnd. So LINE_FEED_AT_END wins over WAIT_AT_END even though it is
  // listed second among the arguments.
  EXPECT_EQ(h_.Int(test::V3), 5);
}

}  // namespace
}  // namespace vt
