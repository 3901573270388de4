// The input layer: the scan-code tables of both keyboards, the axis
// mapping and the joystick slots, and the parser of the input script.
#include "platform/input/input.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "platform/core/backend.h"
#include "platform/desktop/dialogs.h"
#include "platform/input/input_script.h"
#include "platform/input/key_table.h"
#include "platform/text/cp932.h"

namespace plat {
namespace {

// Each test starts and ends with ResetHeadless(), so any scripted joysticks begin from the state
// ResetHeadless leaves. The KeyTableTest, JoystickAxisTest and InputScriptTest cases use plain
// TEST because they touch no backend state.
class InputTest : public testing::Test {
 protected:
  void SetUp() override { ResetHeadless(); }
  void TearDown() override { ResetHeadless(); }
};

// Scan codes (USB usages) with their virtual keys on a US and a JIS board.
TEST(KeyTableTest, ScancodesOfBothKeyboards) {
  // Each row gives a scan code with its expected virtual key on a US and on a JIS board. Rows
  // whose two keys differ are the keys that move between the boards: 0x2E, for example, gives 0xBB
  // on US and 0xDE on JIS. The last three rows expect 0 for no key and for codes outside the
  // table.
  const struct {
    int scancode;
    uint8_t us;
    uint8_t jis;
    const char* what;
  } cases[] = {
      {0x04, 'A', 'A', "A"},
      {0x1D, 'Z', 'Z', "Z"},
      {0x1E, '1', '1', "1"},
      {0x27, '0', '0', "0"},
      {0x28, 0x0D, 0x0D, "Return"},
      {0x29, 0x1B, 0x1B, "Escape"},
      {0x2C, 0x20, 0x20, "Space"},
      {0x2D, 0xBD, 0xBD, "- on both"},
      {0x2E, 0xBB, 0xDE, "= / ^"},
      {0x2F, 0xDB, 0xC0, "[ / @"},
      {0x30, 0xDD, 0xDB, "] / ["},
      {0x32, 0xDC, 0xDD, "ISO # / ]"},
      {0x33, 0xBA, 0xBB, "; / ;+"},
      {0x34, 0xDE, 0xBA, "' / :"},
      {0x35, 0xC0, 0xF3, "` / Hankaku"},
      {0x36, 0xBC, 0xBC, ","},
      {0x38, 0xBF, 0xBF, "/"},
      {0x39, VK_CAPITAL, VK_CAPITAL, "Caps Lock"},
      {0x3A, 0x70, 0x70, "F1"},
      {0x45, 0x7B, 0x7B, "F12"},
      {0x4F, 0x27, 0x27, "Right"},
      {0x52, 0x26, 0x26, "Up"},
      {0x53, VK_NUMLOCK, VK_NUMLOCK, "Num Lock"},
      {0x58, 0x0D, 0x0D, "pad Enter"},
      {0x62, 0x60, 0x60, "pad 0"},
      {0x87, 0xE2, 0xE2, "ro"},
      {0x89, 0xDC, 0xDC, "yen"},
      {0x8A, 0x1C, 0x1C, "Henkan"},
      {0x8B, 0x1D, 0x1D, "Muhenkan"},
      {0xE1, VK_LSHIFT, VK_LSHIFT, "left Shift"},
      {0xE6, VK_RMENU, VK_RMENU, "right Alt"},
      {0x00, 0, 0, "no key"},
      {-1, 0, 0, "below the table"},
      {256, 0, 0, "beyond the table"},
  };
  // Every row is checked against both layouts, and the `what` label names the row that failed.
  for (const auto& c : cases) {
    EXPECT_EQ(VirtualKeyOfScancode(c.scancode, KeyboardLayout::US), c.us) << c.what;
    EXPECT_EQ(VirtualKeyOfScancode(c.scancode, KeyboardLayout::JIS), c.jis) << c.what;
  }
}

TEST(KeyTableTest, EveryPunctuationKeyTheFramesPollIsOnBothKeyboards) {
  for (KeyboardLayout layout : {KeyboardLayout::US, KeyboardLayout::JIS}) {
    std::set<int> keys;
    // Collects every virtual key that some scan code from 0 to SCANCODE_COUNT-1 reaches on this
    // layout. Each listed punctuation key (0xBA..0xC0, 0xDB..0xDE, 0xE2) must then be reachable,
    // even where its scan code differs between the boards.
    for (int s = 0; s < SCANCODE_COUNT; ++s) keys.insert(VirtualKeyOfScancode(s, layout));
    for (int vk : {186, 187, 188, 189, 190, 191, 192, 219, 220, 221, 222, 226})
      EXPECT_TRUE(keys.count(vk)) << "key " << vk << (layout == KeyboardLayout::JIS ? " on JIS" : " on US");
  }
  // A sided modifier maps to its sideless key (0x11 for Control, 0x12 for Alt), and a non-modifier
  // maps to 0.
  EXPECT_EQ(SidelessModifier(VK_RCONTROL), 0x11);
  EXPECT_EQ(SidelessModifier(VK_LMENU), 0x12);
  EXPECT_EQ(SidelessModifier('A'), 0);
}

TEST(JoystickAxisTest, CentreIsExactlyTheMiddleValueAndTheMappingRises) {
  // These points pin the mapping: -32768 gives 0, 0 gives exactly 0x7FFF, 1 gives 0x8000 and 32767
  // gives 0xFFFF. So the centre never lands between two values.
  EXPECT_EQ(AxisToJoystickValue(-32768), 0u);
  EXPECT_EQ(AxisToJoystickValue(-1), 0x7FFEu);
  EXPECT_EQ(AxisToJoystickValue(0), 0x7FFFu);
  EXPECT_EQ(AxisToJoystickValue(1), 0x8000u);
  EXPECT_EQ(AxisToJoystickValue(32767), 0xFFFFu);
  uint32_t last = AxisToJoystickValue(-32768);
  // The loop starts at -32767 because `last` already holds the value for -32768. It uses int32_t
  // so the increment past 32767 ends the loop instead of overflowing a 16-bit type. Each step must
  // stay within 16 bits and never fall.
  for (int32_t v = -32767; v <= 32767; ++v) {
    const uint32_t now = AxisToJoystickValue(v);
    ASSERT_GE(now, last) << v;
    ASSERT_LE(now, 0xFFFFu);
    last = now;
  }
}

TEST_F(InputTest, PadsKeepTheirSlotsAndAnEmptySlotReadsCentred) {
  EXPECT_EQ(JoystickSlots(), JOYSTICK_SLOTS);
  // Slot 3 is connected with x at -32768 and y at 32767, which read back as 0 and 0xFFFF by the
  // axis mapping above; its buttons are 0x5.
  ScriptJoystick(3, true, -32768, 32767, 0x5);
  JoystickPosition p;
  // A scripted pad is not visible until UpdateJoysticks() polls it, so the script-then-update
  // order is required.
  EXPECT_FALSE(GetJoystickPosition(3, &p));  // not read yet
  UpdateJoysticks();
  ASSERT_TRUE(GetJoystickPosition(3, &p));
  EXPECT_EQ(p.x, 0u);
  EXPECT_EQ(p.y, 0xFFFFu);
  EXPECT_EQ(p.buttons, 0x5u);
  ScriptJoystick(3, false, 0, 0, 0);
  UpdateJoysticks();
  // A disconnected slot returns false but still fills p, with the centre value and no buttons.
  EXPECT_FALSE(GetJoystickPosition(3, &p));
  EXPECT_EQ(p.x, JOYSTICK_CENTRE);
  EXPECT_EQ(p.buttons, 0u);
  EXPECT_FALSE(GetJoystickPosition(16, &p));
  // An out-of-range slot returns false, and so does slot -1 with a null output pointer.
  EXPECT_FALSE(GetJoystickPosition(-1, nullptr));
  ScriptNoJoysticks(true);
  EXPECT_EQ(JoystickSlots(), 0);
}

// ---- The input script --------------------------------------------------------

std::vector<ScriptedInput> Parsed(const std::string& text) {
  // On failure the expectation prints the line number and problem, and the events are still
  // returned so the test can go on.
  std::vector<ScriptedInput> events;
  InputScriptError error;
  EXPECT_TRUE(ParseInputScript(text, &events, &error)) << "line " << error.line << ": " << error.problem;
  return events;
}

TEST(InputScriptTest, EveryEventOfTheScript) {
  const std::vector<ScriptedInput> e = Parsed(
      "# a comment, then a blank line\n"
      "\n"
      "30 key 13 down\n"
      "31 key 13 up\r\n"
      "40 mouse 320 240\n"
      "41 click left\n"
      "45 wheel -1\n"
      "50 drop Z:\\a\\b.png\n"
      "60 joy 0 x 0 y 32767 buttons 1\n"
      "61 joy 2 off\n"
      "90 close 0\n"
      "90 answer no\n"
      "91 menu 30002\n"
      "92 popup 0x7531\n"
      "93 tray right\n"
      "93 tray double\n");
  // Fourteen event lines give 15 events because the click expands into two. The comment and blank
  // lines give none, and the "\r\n" ending is accepted.
  ASSERT_EQ(e.size(), 15u);
  EXPECT_EQ(e[0].kind, ScriptedInputKind::KEY);
  EXPECT_EQ(e[0].frame, 30u);
  EXPECT_EQ(e[0].line, 3);
  EXPECT_EQ(e[0].key, 13);
  EXPECT_TRUE(e[0].down);
  EXPECT_FALSE(e[1].down);
  EXPECT_EQ(e[2].kind, ScriptedInputKind::MOUSE);
  EXPECT_EQ(e[2].x, 320);
  EXPECT_EQ(e[2].y, 240);
  // The click goes down on its frame and up the next.
  EXPECT_EQ(e[3].kind, ScriptedInputKind::BUTTON);
  EXPECT_EQ(e[3].frame, 41u);
  EXPECT_TRUE(e[3].down);
  EXPECT_EQ(e[4].frame, 42u);
  EXPECT_FALSE(e[4].down);
  EXPECT_EQ(e[5].notches, -1);
  ASSERT_EQ(e[6].names.size(), 1u);
  EXPECT_EQ(e[6].names[0], "Z:\\a\\b.png");
  EXPECT_EQ(e[7].slot, 0);
  EXPECT_EQ(e[7].y, 32767);
  EXPECT_EQ(e[7].buttons, 1u);
  EXPECT_TRUE(e[7].connected);
  EXPECT_FALSE(e[8].connected);
  EXPECT_EQ(e[9].kind, ScriptedInputKind::CLOSE);
  EXPECT_EQ(e[10].answer, IDNO);
  EXPECT_EQ(e[11].kind, ScriptedInputKind::MENU);
  EXPECT_EQ(e[11].menuId, 30002u);
  EXPECT_EQ(e[12].kind, ScriptedInputKind::POPUP);
  // The popup id is accepted in hex: 0x7531 is 30001.
  EXPECT_EQ(e[12].menuId, 30001u);
  EXPECT_EQ(e[13].kind, ScriptedInputKind::TRAY);
  EXPECT_EQ(e[13].trayMessage, WM_RBUTTONUP);
  EXPECT_EQ(e[14].trayMessage, WM_LBUTTONDBLCLK);
}

TEST(InputScriptTest, FramesInOrderDropsOfAFrameTogetherNamesInCp932) {
  const std::vector<ScriptedInput> e = Parsed(
      "20 drop Z:\\絵\\一.png  \n"
      "10 key 32 down\n"
      "20 drop Z:\\two words\\\n"
      "15 click right\n");
  // Events come out sorted by frame: the key at 10, the click down at 15 and up at 16, then one
  // drop at 20. The two drop lines of frame 20 are merged into that one drop, with the names in
  // script order.
  ASSERT_EQ(e.size(), 4u);
  EXPECT_EQ(e[0].frame, 10u);
  EXPECT_EQ(e[1].frame, 15u);
  EXPECT_EQ(e[2].frame, 16u);
  EXPECT_EQ(e[2].button, ScriptedButton::RIGHT);
  ASSERT_EQ(e[3].names.size(), 2u);
  // The first name loses its trailing spaces and is converted from UTF-8 to CP932. The second
  // keeps its inner space and trailing backslash.
  EXPECT_EQ(e[3].names[0], Utf8ToCp932("Z:\\絵\\一.png"));
  EXPECT_EQ(e[3].names[1], "Z:\\two words\\");
}

TEST(InputScriptTest, BadLinesAreNamedByTheirNumber) {
  const struct {
    const char* line;
    const char* problemPart;
  } cases[] = {
      {"key 13 down", "frame"},
      {"-1 key 13 down", "frame"},
      {"99999999999999999999999 key 13 down", "frame"},
      // Numbers at and past 2^64 do not wrap around to small ones.
      {"18446744073709551615 close 0", "frame"},
      {"18446744073709551616 close 0", "frame"},
      {"18446744073709551617 close 0", "frame"},
      {"281474976710657 close 0", "frame"},  // 2^48 + 1
      {"30 mouse 18446744073709551617 0", "-32767..32767"},
      {"30 menu 18446744073709551617", "0..4294967295"},
      {"30 joy 0 buttons 0x10000000000000001", "0..4294967295"},
      {"30", "no event"},
      {"30 press 13", "unknown event"},
      {"30 key 256 down", "0..255"},
      {"30 key 13 pressed", "\"down\" or \"up\""},
      {"30 key 13", "expected"},
      {"30 mouse 1", "expected"},
      {"30 mouse 40000 1", "-32767..32767"},
      {"30 click both", "left, right or middle"},
      {"30 wheel 0", "other than 0"},
      {"30 wheel 274", "-273..273"},
      {"30 drop", "expected"},
      {"30 joy 16", "0..15"},
      {"30 joy 0 x", "needs its value"},
      {"30 joy 0 z 1", "x, y and buttons"},
      {"30 joy 0 x 1 x 2", "twice"},
      {"30 joy 0 x 32768", "-32768..32767"},
      {"30 joy 0 buttons 4294967296", "0..4294967295"},
      {"30 close 4", "0..3"},
      {"30 answer maybe", "yes, no, ok or cancel"},
      {"30 menu", "expected"},
      {"30 popup -1", "0..4294967295"},
      {"30 menu 4294967296", "0..4294967295"},
      {"30 tray middle", "left, right or double"},
  };
  for (const auto& c : cases) {
    // Each bad line is wrapped between valid lines, so the reported line must be 3. The problem
    // only has to contain problemPart.
    const std::string text = std::string("# header\n10 key 13 down\n") + c.line + "\n20 key 13 up\n";
    std::vector<ScriptedInput> events;
    InputScriptError error;
    EXPECT_FALSE(ParseInputScript(text, &events, &error)) << c.line;
    EXPECT_EQ(error.line, 3) << c.line;
    EXPECT_NE(error.problem.find(c.problemPart), std::string::npos) << c.line << ": " << error.problem;
  }
  std::vector<ScriptedInput> events;
  // An empty script succeeds with no events, and a null error pointer is accepted.
  EXPECT_TRUE(ParseInputScript("", &events, nullptr));
  EXPECT_TRUE(events.empty());
  // 0xFFFFFFFF is the largest buttons value. The at(0) checks here and after the next parse show
  // that each parse replaces the vector's contents.
  EXPECT_TRUE(ParseInputScript("1 joy 0 buttons 0xFFFFFFFF", &events, nullptr));
  EXPECT_EQ(events.at(0).buttons, 0xFFFFFFFFu);
  // The last frame there is: 2^48.
  EXPECT_TRUE(ParseInputScript("281474976710656 close 0", &events, nullptr));
  // 2^48 = 281474976710656 is accepted, while 2^48 + 1 above is rejected. The inputs just past
  // 2^64 would wrap to 0 or 1 if the parse overflowed, and they are rejected too.
  EXPECT_EQ(events.at(0).frame, uint64_t{1} << 48);
}

}  // namespace
}  // namespace plat
