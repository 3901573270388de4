// The bridge's texts against a plug-in inside the process that records its
// calls: the variable text split Shift-JIS-aware and bounded, the listing
// held to whole pairs within its buffer, timeline names held to their
// buffers, the transforms the device hands the plug-in.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "layers/layer_record.h"
#include "media/emote_bridge.h"
#include "shell/engine_reset.h"
#include "tools/emote_recording_plugin.h"

namespace vt {
namespace {

const std::string POUND = "\x81\x92";

class EmoteVariablesTest : public testing::Test {
 protected:
  void SetUp() override {
    ResetEngine();
    tools::InstallRecordingEmotePlugin();
    layer_.motionPlayer = static_cast<EmotePlayer*>(tools::RecordingPlayer());
    layer_.motionValue1 = layer_.motionValue2 = layer_.motionValue3 = 1.0f;
    layer_.motionSwitch = 1;
  }
  void TearDown() override {
    std::free(layer_.motionMainTimeline);
    std::free(layer_.motionSubTimeline);
    std::free(layer_.motionVariables);
    ResetEngine();
  }
  static std::vector<std::string>& Calls() { return tools::RecordingPlugin().calls; }

  LayerRecord layer_ = {};
};

TEST_F(EmoteVariablesTest, ApplySplitsOnlyAtTheSeparatorCharacter) {
  const std::string name511(511, 'n');
  const std::string name512(512, 'm');
  const struct {
    const char* what;
    std::string text;
    std::vector<std::string> calls;
  } cases[] = {
      {"pairs", "a" + POUND + "1000" + POUND + "b" + POUND + "-500" + POUND, {"233 a 1 0 0", "233 b -0.5 0 0"}},
      {"a name whose trail byte is 0x81", "\x88\x81" + POUND + "250" + POUND, {"233 \x88\x81 0.25 0 0"}},
      {"a name whose trail byte is 0x92", "\x83\x92" + POUND + "2000" + POUND, {"233 \x83\x92 2 0 0"}},
      {"0x81 0x92 across two characters",
       std::string("\x88\x81\x92\x40") + POUND + "1" + POUND,
       {"233 \x88\x81\x92\x40 0.001 0 0"}},
      {"text after the last separator", "a" + POUND + "5" + POUND + "b" + POUND + "7", {"233 a 0.005 0 0"}},
      {"a name without its value", "a" + POUND + "5" + POUND + "b" + POUND, {"233 a 0.005 0 0"}},
      {"a lead byte ending the text", "a" + POUND + "5" + POUND + "\x83", {"233 a 0.005 0 0"}},
      {"a value that is no number", "x" + POUND + "abc" + POUND, {"233 x 0 0 0"}},
      {"a value beyond 64 bits", "x" + POUND + "99999999999999999999" + POUND, {"233 x 9.22337e+15 0 0"}},
      {"the longest name", name511 + POUND + "1000" + POUND, {"233 " + name511 + " 1 0 0"}},
      {"a longer name is refused, the next pair taken",
       name512 + POUND + "1" + POUND + "c" + POUND + "3000" + POUND,
       {"233 c 3 0 0"}},
      {"empty", "", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Calls().clear();
    ApplyEmoteVariables(&layer_, c.text.c_str());
    EXPECT_EQ(Calls(), c.calls);
  }
}

TEST_F(EmoteVariablesTest, ListingKeepsWholePairsWithinItsBuffer) {
  auto& variables = tools::RecordingPlugin().variables;
  variables.push_back({std::string(600, 'x'), 1.0f});  // could never be set again: left out
  for (int i = 0; i < 400; ++i) variables.push_back({"variable" + std::to_string(i), -1.5f});
  variables.push_back({"huge", 1e12f});  // held to the 32-bit range of the text
  char text[EMOTE_TEXT_SIZE + 16];
  std::fill(std::begin(text), std::end(text), '#');
  ListEmoteVariables(&layer_, text);
  const std::string listed = text;
  EXPECT_LT(listed.size(), EMOTE_TEXT_SIZE);
  EXPECT_EQ(text[EMOTE_TEXT_SIZE], '#');  // nothing written beyond the buffer
  // Whole pairs "variableN￡-1500￡" only, from the first one on.
  const std::string first = "variable0" + POUND + "-1500" + POUND;
  EXPECT_EQ(listed.compare(0, first.size(), first), 0);
  size_t pairs = 0;
  size_t expectedSize = 0;
  for (int i = 0; i < 400; ++i) {
    const size_t pair = ("variable" + std::to_string(i)).size() + 2 + 5 + 2;
    if (expectedSize + pair >= EMOTE_TEXT_SIZE) break;
    expectedSize += pair;
    ++pairs;
  }
  EXPECT_EQ(listed.size(), expectedSize);
  EXPECT_EQ(listed.substr(listed.size() - 2), POUND);

  variables.assign({{"huge", 1e12f}, {"tiny", -1e12f}, {"cut", 1.2345f}});
  ListEmoteVariables(&layer_, text);
  EXPECT_EQ(std::string(text), "huge" + POUND + "2147483647" + POUND + "tiny" + POUND + "-2147483648" + POUND + "cut" +
                                   POUND + "1234" + POUND);
}

TEST_F(EmoteVariablesTest, TimelineNamesAreHeldToTheirBuffers) {
  const std::string longest(511, 't');
  const std::string tooLong(512, 't');
  PlayEmoteMainTimeline(&layer_, tooLong.c_str());
  PlayEmoteSubTimeline(&layer_, tooLong.c_str(), 0.0f, 1.0f);
  EXPECT_TRUE(Calls().empty());
  PlayEmoteMainTimeline(&layer_, longest.c_str());
  ASSERT_NE(layer_.motionMainTimeline, nullptr);
  EXPECT_EQ(std::string(layer_.motionMainTimeline), longest);
  EXPECT_EQ(Calls(), std::vector<std::string>{"245 " + longest + " 1"});
  // A second main timeline stops the first; names pass as UTF-8.
  Calls().clear();
  PlayEmoteMainTimeline(&layer_, "\x95\x5C");
  const std::vector<std::string> calls = {"247 " + longest, "245 表 1"};
  EXPECT_EQ(Calls(), calls);
}

TEST_F(EmoteVariablesTest, TransformsLookDownOnTheLayer) {
  SetEmoteTransforms(-312.0f, -223.0f, 90.0f, 640.0f, 480.0f);
  const EmoteTransforms& t = CurrentEmoteTransforms();
  // World: a quarter turn back about z.
  const float world[16] = {0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  // View: x mirrored, y down, z toward the viewer, the eye at
  // (-0.5 - s, 0.5 - b, h / 2).
  const float view[16] = {-1, 0, 0, 0, 0, -1, 0, 0, 0, 0, -1, 0, -311.5f, 223.5f, 240, 1};
  const float projection[16] = {0.75f, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0};
  for (int i = 0; i < 16; ++i) {
    EXPECT_NEAR(t.world[i], world[i], 1e-6) << i;
    EXPECT_NEAR(t.view[i], view[i], 1e-4) << i;
    EXPECT_FLOAT_EQ(t.projection[i], projection[i]) << i;
  }
  // A height of 0 takes both sides as 1.
  SetEmoteTransforms(0, 0, 0, 0, 0);
  EXPECT_FLOAT_EQ(t.projection[0], 1.0f);
  EXPECT_FLOAT_EQ(t.view[14], 0.5f);
}

}  // namespace
}  // namespace vt
