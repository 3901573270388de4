// The typewriter in a game written by our tools, run headless frame by
// frame on the virtual clock with the key counters the frames would set:
// the character delays and their catching up, the advance and skip keys and
// when the script goes on, the line breaks on a 200-pixel layer at size 20,
// the page-full skip, and the codes that show nothing or stop it.
#include "text/typewriter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/error_codes.h"
#include "common/frame_state.h"
#include "platform/core/clock.h"
#include "script/script_runtime.h"
#include "tests/text/message_fixture.h"
#include "text/message_state.h"

namespace vt {
namespace {

using test::I;
using test::Sj;
using test::T;
using test::X;
using tools::FlowWriter;

constexpr int CLICK = 1;
constexpr int ENTER = 13;
constexpr int CTRL = 17;

struct Drawn {
  std::string character;  // CP932
  int32_t x;
  int32_t y;
  uint32_t time;
};
std::vector<Drawn> g_drawn;

void Record(const char* character, int32_t byteCount, int32_t x, int32_t y, int32_t) {
  g_drawn.push_back({std::string(character, static_cast<size_t>(byteCount)), x, y, plat::TimeGetTime()});
}

std::string Repeat(const std::string& utf8, int n) {
  std::string out;
  for (int k = 0; k < n; ++k) out += Sj(utf8);
  return out;
}

// A script that points the window at "W0/msg" with the delay.
FlowWriter Begin(int64_t delay) {
  FlowWriter w = test::Script();
  tools::WriteMessageSettings(w, test::Settings([&](tools::MessageSettingsCall& s) {
                                s.target = T("msg");
                                s.charDelay = delay;
                              }));
  return w;
}

class TypewriterTest : public ::testing::Test {
 protected:
  // Starts the game with the target layer "W0/msg" and records what is
  // drawn.
  void Start(FlowWriter& w, int32_t width = 200, int32_t height = 100, bool withPixels = true) {
    ASSERT_EQ(h_.Start(test::ProjectOf(w)), 0);
    layer_ = test::MakeTextLayer("msg", width, height, withPixels);
    g_drawn.clear();
    g_messageDrawObserver = Record;
  }
  // One frame `ms` after the last.
  void Frame(uint32_t ms = 1) {
    plat::AdvanceVirtualTime(ms);
    ++g_frameCounter;
    test::RunFramePasses();
  }
  // One scheduler pass inside the current frame.
  static void Pass() {
    ++g_passStamp;
    RunTasks(g_taskRoot);
  }
  // Frames of 1 ms until the typewriter waits for a key (at most `limit`).
  void UntilWaiting(int limit = 2000) {
    for (int k = 0; k < limit && g_messageState.waitingForKey == 0; ++k) Frame();
  }
  std::string DrawnText() const {
    std::string s;
    for (const Drawn& d : g_drawn) s += d.character;
    return s;
  }

  test::ScriptHarness h_;
  ObjectNode* layer_ = nullptr;
};

TEST_F(TypewriterTest, CharactersFollowTheirDelaysFirstAtOnce) {
  FlowWriter w = Begin(40);
  tools::WriteMessageText(w, Sj("あい") + "AB" + Sj("う"));
  tools::WriteMessageEnd(w);
  Start(w);
  Frame();  // the script reaches the message end
  EXPECT_TRUE(g_drawn.empty());
  UntilWaiting();
  ASSERT_EQ(g_drawn.size(), 5u);
  const uint32_t t0 = g_drawn[0].time;
  const uint32_t after[] = {0, 40, 60, 80, 120};
  for (size_t k = 0; k < 5; ++k) EXPECT_EQ(g_drawn[k].time - t0, after[k]) << k;
  // The first character came in the first frame after the end command.
  EXPECT_EQ(g_drawn[0].x, 0);
}

TEST_F(TypewriterTest, ALateFrameCatchesUp) {
  FlowWriter w = Begin(40);
  tools::WriteMessageText(w, Sj("あい") + "AB" + Sj("うえ"));
  tools::WriteMessageEnd(w);
  Start(w);
  Frame();
  Frame();
  ASSERT_EQ(g_drawn.size(), 1u);
  Frame(100);  // い at 40, A at 60 and B at 80 are due
  EXPECT_EQ(DrawnText(), Sj("あい") + "AB");
  Frame(19);  // う is due at 120: the clock moved by the delays, not to now
  EXPECT_EQ(g_drawn.size(), 4u);
  Frame(1);
  EXPECT_EQ(g_drawn.size(), 5u);
  Frame(39);
  EXPECT_EQ(g_drawn.size(), 5u);
  Frame(1);
  EXPECT_EQ(g_drawn.size(), 6u);
}

// Two pages, each ending in a wait; the script sets V1 after the first and
// V2 after the second.
FlowWriter TwoPages(int64_t delay) {
  FlowWriter w = Begin(delay);
  tools::WriteMessageText(w, Sj("あい"));
  tools::WriteMessageEnd(w);
  w.Let(X().Var(test::V1), I(1));
  tools::WriteMessageText(w, Sj("うえ"));
  tools::WriteMessageEnd(w);
  w.Let(X().Var(test::V2), I(1));
  return w;
}

TEST_F(TypewriterTest, AClickPassesAWaitOnItsFirstFrameOnly) {
  FlowWriter w = TwoPages(40);
  Start(w);
  Frame();
  UntilWaiting();
  EXPECT_EQ(DrawnText(), Sj("あい"));
  // Waiting: the script does not go on however long.
  for (int k = 0; k < 50; ++k) Frame(16);
  EXPECT_EQ(h_.Int(test::V1), 0);
  test::HoldKey(CLICK, 1);
  Frame();
  EXPECT_EQ(g_messageState.waitingForKey, 0);
  // The next frame runs the end marks, the script the second page.
  test::HoldKey(CLICK, 2);
  Frame();
  EXPECT_EQ(h_.Int(test::V1), 1);
  EXPECT_EQ(g_drawn.size(), 2u);
  for (int k = 3; k < 200; ++k) {
    test::HoldKey(CLICK, k);  // still held: passes nothing
    Frame();
  }
  EXPECT_EQ(DrawnText(), Sj("あいうえ"));
  EXPECT_EQ(g_messageState.waitingForKey, 1);
  EXPECT_EQ(h_.Int(test::V2), 0);
  test::ReleaseKey(CLICK);
  Frame();
  test::HoldKey(ENTER, 1);  // the second advance key
  Frame();
  test::ReleaseKey(ENTER);
  Frame();
  EXPECT_EQ(h_.Int(test::V2), 1);
  EXPECT_TRUE(h_.Finished());
  // The page clear sent the pen home.
  EXPECT_EQ(g_messageState.penX, 0);
  EXPECT_EQ(g_messageState.penY, 0);
}

TEST_F(TypewriterTest, AClickWhileTypingShowsThePageAtOnce) {
  FlowWriter w = TwoPages(1000);
  Start(w);
  Frame();
  Frame();
  ASSERT_EQ(g_drawn.size(), 1u);
  test::HoldKey(CLICK, 1);
  Frame();
  EXPECT_EQ(g_messageShowAll, 1);
  test::HoldKey(CLICK, 2);
  Frame();
  EXPECT_EQ(DrawnText(), Sj("あい"));
  EXPECT_EQ(g_messageState.waitingForKey, 1);
  EXPECT_EQ(g_messageShowAll, 0);
}

// One press acts once: in later passes of its frame it neither passes the
// next wait nor shows the next page at once.
TEST_F(TypewriterTest, OnePressActsOncePerFrame) {
  FlowWriter w = TwoPages(40);
  Start(w);
  Frame();
  UntilWaiting();
  test::HoldKey(CLICK, 1);
  ++g_frameCounter;
  Pass();  // passes the wait
  EXPECT_EQ(g_messageState.waitingForKey, 0);
  Pass();  // the end marks run; the script writes the second page
  EXPECT_EQ(h_.Int(test::V1), 1);
  Pass();  // the second page starts typing
  Pass();
  EXPECT_EQ(g_messageShowAll, 0);
  EXPECT_EQ(DrawnText(), Sj("あいう"));
}

TEST_F(TypewriterTest, HoldingASkipKeyShowsPagesAndPassesWaits) {
  FlowWriter w = TwoPages(1000);
  Start(w);
  int frames = 0;
  for (; frames < 20 && !h_.Finished(); ++frames) {
    test::HoldKey(CTRL, frames + 1);
    Frame();
  }
  EXPECT_TRUE(h_.Finished());
  EXPECT_LE(frames, 6);
  EXPECT_EQ(DrawnText(), Sj("あいうえ"));
  EXPECT_EQ(h_.Int(test::V2), 1);
}

struct Place {
  std::string character;  // UTF-8
  int32_t x;
  int32_t y;
};

// Size 20: one-byte and two-byte characters alike take cells 20 wide; the
// two-byte ones advance 20, the one-byte ones 10.
TEST_F(TypewriterTest, LineBreaksOnATwoHundredPixelLayer) {
  const struct {
    const char* name;
    std::string text;  // UTF-8
    int32_t layerHeight;
    std::vector<Place> places;  // of the characters after the first `skip`
    size_t skip;
  } cases[] = {
      {"a character stays while x + 42 < 200", Repeat("あ", 9), 100, {{"あ", 140, 0}, {"あ", 0, 20}}, 7},
      {"one-byte characters too", Repeat("あ", 7) + "AAA", 100, {{"A", 140, 0}, {"A", 150, 0}, {"A", 0, 20}}, 7},
      {"a hanging mark stays while x + 22 < 200",
       Repeat("あ", 8) + Sj("。。"),
       100,
       {{"。", 160, 0}, {"。", 0, 20}},
       8},
      {"small kana hang too", Repeat("あ", 8) + Sj("ッあ"), 100, {{"ッ", 160, 0}, {"あ", 0, 20}}, 8},
      {"a bracket stays while x + 82 < 200", Repeat("あ", 5) + Sj("「"), 100, {{"「", 100, 0}}, 5},
      {"a bracket moves on at x + 82 >= 200", Repeat("あ", 6) + Sj("『"), 100, {{"『", 0, 20}}, 6},
      {"！？ stays on the line as a pair",
       Repeat("あ", 7) + Sj("！？あ"),
       100,
       {{"！", 140, 0}, {"？", 160, 0}, {"あ", 0, 20}},
       7},
      {"？ alone moves on", Repeat("あ", 8) + Sj("？"), 100, {{"？", 0, 20}}, 8},
      {"！ before another character is drawn", Repeat("あ", 7) + Sj("！あ"), 100, {{"！", 140, 0}, {"あ", 0, 20}}, 7},
      // The last character's page test reads the height of the wait after
      // it, which stores none.
      {"the last line is tested by the next code's height", Repeat("あ", 9), 23, {{"あ", 0, 20}}, 8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::ScriptHarness h;
    FlowWriter w = Begin(0);
    tools::WriteMessageText(w, c.text);
    tools::WriteMessageEnd(w);
    ASSERT_EQ(h.Start(test::ProjectOf(w)), 0);
    test::MakeTextLayer("msg", 200, c.layerHeight);
    g_drawn.clear();
    g_messageDrawObserver = Record;
    Frame();
    UntilWaiting(20);
    ASSERT_EQ(g_drawn.size(), c.skip + c.places.size());
    for (size_t k = 0; k < c.places.size(); ++k) {
      const Drawn& d = g_drawn[c.skip + k];
      EXPECT_EQ(d.character, Sj(c.places[k].character)) << k;
      EXPECT_EQ(d.x, c.places[k].x) << k;
      EXPECT_EQ(d.y, c.places[k].y) << k;
    }
  }
}

TEST_F(TypewriterTest, AFullPageSkipsTheRestAndLaterCharactersShowNothing) {
  FlowWriter w = Begin(0);
  tools::WriteMessageText(w, Repeat("あ", 20));
  tools::WriteMessageSettings(w, test::Settings([&](tools::MessageSettingsCall& s) { s.newPageAlt = true; }));
  tools::WriteMessageText(w, Sj("いう"));
  tools::WriteMessageEnd(w);
  Start(w, 200, 50);
  Frame();
  UntilWaiting(20);
  // Two lines of eight; the third would end past the layer.
  ASSERT_EQ(g_drawn.size(), 16u);
  EXPECT_EQ(g_drawn.back().x, 140);
  EXPECT_EQ(g_drawn.back().y, 20);
  // After the page clear the text is used up: いう show nothing.
  EXPECT_EQ(g_messageState.textPos, g_messageState.textLength);
  EXPECT_EQ(g_messageState.penX, 0);
  EXPECT_EQ(g_messageState.penY, 0);
  EXPECT_EQ(g_messageState.codes[g_messageState.codePos], 'C');
}

TEST_F(TypewriterTest, ModeZeroReleasesAtOnceAndNoTargetWaits) {
  {
    FlowWriter w = test::Script();
    tools::WriteMessageSettings(w, test::Settings([&](tools::MessageSettingsCall& s) { s.mode = 0; }));
    tools::WriteMessageText(w, "abc");
    tools::WriteMessageEnd(w);
    w.Let(X().Var(test::V1), I(1));
    Start(w);
    Frame();
    Frame();
    EXPECT_EQ(h_.Int(test::V1), 1);
    EXPECT_EQ(g_messageState.codeCount, 0);
    EXPECT_TRUE(g_drawn.empty());
  }
  test::ScriptHarness h;
  FlowWriter w = test::Script();
  tools::WriteMessageText(w, "abc");
  tools::WriteMessageEnd(w);
  w.Let(X().Var(test::V1), I(1));
  ASSERT_EQ(h.Start(test::ProjectOf(w)), 0);
  for (int k = 0; k < 10; ++k) {
    test::HoldKey(CTRL, k + 1);
    Frame(16);
  }
  EXPECT_EQ(h.Int(test::V1), 0);
  EXPECT_EQ(h.MainTask()->waitsForMessage, 1);
}

TEST_F(TypewriterTest, AnUnknownCodeStopsWithAnError) {
  FlowWriter w = Begin(0);
  tools::WriteMessageText(w, "ab");
  tools::WriteMessageEnd(w);
  Start(w);
  Frame();
  g_messageState.codes[1] = 'Z';
  Frame();
  EXPECT_EQ(h_.ErrorCodes(), std::vector<int32_t>{ERROR_BAD_MESSAGE_CODE});
  EXPECT_TRUE(h_.QuitRequested());
  EXPECT_EQ(g_messageState.codePos, 1);
  EXPECT_EQ(DrawnText(), "a");
}

TEST_F(TypewriterTest, APageClearOnALayerWithoutPixelsOnlyMovesThePen) {
  FlowWriter w = Begin(0);
  tools::WriteMessageText(w, Sj("あい"));
  tools::WriteMessageEnd(w);
  w.Let(X().Var(test::V1), I(1));
  Start(w, 200, 100, false);
  Frame();
  UntilWaiting(20);
  test::HoldKey(CLICK, 1);
  Frame();
  test::HoldKey(CLICK, 2);
  Frame();
  EXPECT_EQ(h_.Int(test::V1), 1);
  EXPECT_EQ(g_messageState.penX, 0);
  EXPECT_TRUE(h_.ErrorCodes().empty());
}

}  // namespace
}  // namespace vt
