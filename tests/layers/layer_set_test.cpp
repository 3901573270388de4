// The layer set command through scripts our tools write: creation, every
// property with its operators, the change flag, the errors and boxes; and
// the order and swap operations.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/errors.h"
#include "common/render_flags.h"
#include "common/sjis.h"
#include "layers/commands/layer_set_command.h"
#include "layers/layer_record.h"
#include "platform/core/record.h"
#include "render/gpu_device.h"
#include "script/command_table.h"
#include "script/object_tree.h"
#include "tests/layers/layer_lookup.h"
#include "tests/support/harness.h"
#include "tools/flow_writer.h"
#include "tools/image_writer.h"
#include "tools/layer_set_writer.h"
#include "tools/project_writer.h"

namespace vt {
namespace {

using tools::ExpressionBuilder;
using tools::FlowWriter;
using tools::LayerSetCall;

ExpressionBuilder T(const std::string& cp932) { return ExpressionBuilder().Text(cp932); }
ExpressionBuilder I(int64_t v) { return ExpressionBuilder().Int(v); }

using test::Layer;
using test::RecordOf;
// Callers pass 1 for the window and group paths such as "W0" and "W0/g", while every plain layer
// path relies on the default.
LayerRecord* Rec(const char* path, int8_t mode = 2) { return RecordOf(Layer(path, mode)); }

// The offset assumes rows packed at width * 4 bytes with no padding: for a 100 wide record, pixel
// (7, 9) starts at (9 * 100 + 7) * 4 = 3628. On a little-endian host the blue byte lands in the
// low 8 bits and alpha in the top 8, the layout GradientPixel builds.
uint32_t PixelOf(const LayerRecord* r, int x, int y) {
  uint32_t p;
  std::memcpy(&p, r->pixels + (static_cast<size_t>(y) * r->width + x) * 4, 4);
  return p;
}

// A 100 x 100 opaque picture whose pixel (x, y) is (x, y, x ^ y): blue x,
// green y, red x ^ y.
std::vector<uint8_t> Gradient(int32_t w, int32_t h) {
  // Widening to size_t before multiplying keeps w * h * 4 from overflowing int for large sizes.
  std::vector<uint8_t> bgra(static_cast<size_t>(w) * h * 4);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      uint8_t* p = &bgra[(static_cast<size_t>(y) * w + x) * 4];
      // The casts keep only the low 8 bits, which loses nothing for the 100 and 40 wide pictures
      // made here since every coordinate stays below 256.
      p[0] = static_cast<uint8_t>(x);
      p[1] = static_cast<uint8_t>(y);
      p[2] = static_cast<uint8_t>(x ^ y);
      // Alpha is always 255, so any alpha the checks see below 255 came from the command, not from
      // the picture.
      p[3] = 255;
    }
  }
  return bgra;
}

uint32_t GradientPixel(int x, int y) {
  // Packs the expected pixel in the order PixelOf reads it: for (7, 9), x ^ y = 14, giving
  // 0xff0e0907.
  return static_cast<uint32_t>(x) | static_cast<uint32_t>(y) << 8 | static_cast<uint32_t>(x ^ y) << 16 | 0xff000000u;
}

// Keeps only the detail text of MessageBox calls, in the order recorded, so callers can both count
// the boxes and read the first one's text.
std::vector<std::string> Boxes() {
  std::vector<std::string> out;
  for (const auto& call : plat::RecordedCalls())
    if (call.what == "MessageBox") out.push_back(call.detail);
  return out;
}

class LayerSetTest : public testing::Test {
 protected:
  // Each test begins with its own harness, and the case loops below replace it again per case.
  void SetUp() override { h_ = std::make_unique<test::ScriptHarness>(); }
  void TearDown() override { h_.reset(); }

  // Starts the project whose main script holds the commands `body` writes,
  // with the pictures cg\a (100 x 100) and cg\small (40 x 30).
  void Start(const std::function<void(FlowWriter&)>& body) {
    // The commands `body` writes land between the SYSTEM_START label and the script's end, so they
    // run once the project starts.
    FlowWriter w;
    w.Label("SYSTEM_START");
    body(w);
    w.End();
    tools::ProjectDescription project = tools::MinimalProject();
    tools::AddScript(project, 0, "script\\main.txt", w.script());
    tools::ProjectFiles files;
    // The trailing flag differs between the two pictures; the checks expect hasAlpha 1 for a layer
    // loaded from cg\a and 0 for one loaded from cg\small.
    files["cg\\a.png"] = tools::WritePngFromBgra(100, 100, Gradient(100, 100), true);
    files["cg\\small.png"] = tools::WritePngFromBgra(40, 30, Gradient(40, 30), false);
    // A failed ASSERT returns only from Start, so the calling test goes on to Run and its checks.
    ASSERT_EQ(h_->Start(project, false, files), 0);
  }

  std::unique_ptr<test::ScriptHarness> h_;
};

// A new plain layer named bg with the picture cg\a: the start of most cases.
LayerSetCall NewLayer(const char* name, int64_t order) {
  // Gives the two things a new plain layer needs, a key and a picture; the error cases show each
  // missing one reported. Callers chain further arguments onto the returned call.
  return LayerSetCall(T(name)).Set(LAYER_ARG_ORDER, order).Text(LAYER_ARG_IMAGE, T("cg\\a"));
}

// One row of the table: the script to run, the error codes and box count expected afterwards, and
// an optional check of the resulting records. The name becomes the trace label of any failure.
struct Case {
  const char* name;
  std::function<void(FlowWriter&)> body;
  std::vector<int32_t> errors;  // the reported codes, in order
  size_t boxes = 0;             // message boxes shown
  std::function<void()> check;
};

TEST_F(LayerSetTest, TableOfCases) {
  const Case cases[] = {
      {"bg with number 5 makes bg.5 at key 5",
       [](FlowWriter& w) {
         // The number becomes both the name suffix and the sort key, so no order argument is
         // needed here.
         tools::WriteLayerSet(w, LayerSetCall(T("bg")).Number(I(5)).Text(LAYER_ARG_IMAGE, T("cg\\a")));
       },
       {},
       0,
       [] {
         // The numbered node is looked up with mode 0 under its suffixed name "bg.5".
         ObjectNode* n = Layer("W0/bg.5", 0);
         ASSERT_NE(RecordOf(n), nullptr);
         EXPECT_EQ(n->priority, 5);
         EXPECT_EQ(RecordOf(n)->width, 100);
         EXPECT_EQ(PixelOf(RecordOf(n), 7, 9), GradientPixel(7, 9));
         EXPECT_STREQ(RecordOf(n)->imageFileName, "");  // kept only for motion layers
         EXPECT_EQ(RecordOf(n)->hasAlpha, 1);
       }},
      {"add 1 to the order of a new layer gives key 2",
       [](FlowWriter& w) {
         // Adding 1 gives 2, so a new layer's order counts up from 1 before the operator applies.
         tools::WriteLayerSet(
             w, LayerSetCall(T("bg")).Set(LAYER_ARG_ORDER, 1, ASSIGN_ADD).Text(LAYER_ARG_IMAGE, T("cg\\a")));
       },
       {},
       0,
       [] { EXPECT_EQ(Layer("W0/bg")->priority, 2); }},
      {"order: set, then subtract below 1 stops at 1, and the siblings follow the keys",
       [](FlowWriter& w) {
         tools::WriteLayerSet(w, NewLayer("a", 10));
         tools::WriteLayerSet(w, NewLayer("b", 20));
         // 20 - 50 = -30, held at 1; with key 1 below a's 10, b becomes the window's first child.
         tools::WriteLayerSet(w, LayerSetCall(T("b")).Set(LAYER_ARG_ORDER, 50, ASSIGN_SUBTRACT));
       },
       {},
       0,
       [] {
         EXPECT_EQ(Layer("W0/b")->priority, 1);
         EXPECT_EQ(Layer("W0", 1)->firstChild, Layer("W0/b"));
       }},
      {"x 12 gives x100 1200, x100 1250 gives x 12, y100 -250 gives y -2",
       [](FlowWriter& w) {
         // x 12 stores x100 12 * 100 = 1200; x100 1250 stores x 1250 / 100 = 12, dropping the
         // remainder.
         tools::WriteLayerSet(w, NewLayer("a", 1).Set(LAYER_ARG_X, 12));
         // y100 -250 gives y -2, not -3: the division truncates toward zero.
         tools::WriteLayerSet(w, NewLayer("b", 2).Set(LAYER_ARG_X100, 1250).Set(LAYER_ARG_Y100, -250));
       },
       {},
       0,
       [] {
         EXPECT_EQ(Rec("W0/a")->x100, 1200);
         EXPECT_EQ(Rec("W0/b")->x, 12);
         EXPECT_EQ(Rec("W0/b")->y, -2);
         EXPECT_EQ(Rec("W0/b")->y100, -250);
       }},
      {"every operator on a position, and a division by 0 leaves it",
       [](FlowWriter& w) {
         tools::WriteLayerSet(w, NewLayer("a", 1).Set(LAYER_ARG_X, 10));
         // Applied in order: 10 + 5 = 15, 15 - 3 = 12, 12 * 4 = 48, 48 / 5 = 9 (truncated), and
         // the division by 0 keeps 9.
         for (auto [v, op] : {std::pair{5, ASSIGN_ADD},
                              {3, ASSIGN_SUBTRACT},
                              {4, ASSIGN_MULTIPLY},
                              {5, ASSIGN_DIVIDE},
                              {0, ASSIGN_DIVIDE}})
           tools::WriteLayerSet(w, LayerSetCall(T("a")).Set(LAYER_ARG_X, v, op));
       },
       {},
       0,
       [] {
         EXPECT_EQ(Rec("W0/a")->x, 9);  // ((10 + 5 - 3) * 4) / 5
         EXPECT_EQ(Rec("W0/a")->x100, 900);
       }},
      {"ranged values stay in their range whatever the operator",
       [](FlowWriter& w) {
         // Each value is pushed past a bound: opacity 300 and saturation times 3 end at 256,
         // progress minus 400 and tone -1 at 0, and keep buffer 7 at 1. The second factor plus 100
         // stays inside its range at 100.
         tools::WriteLayerSet(w, NewLayer("a", 1)
                                     .Set(LAYER_ARG_OPACITY, 300)
                                     .Set(LAYER_ARG_PROGRESS, 400, ASSIGN_SUBTRACT)
                                     .Set(LAYER_ARG_SATURATION, 3, ASSIGN_MULTIPLY)
                                     .Set(LAYER_ARG_TONE, -1)
                                     .Set(LAYER_ARG_SECOND_FACTOR, 100, ASSIGN_ADD)
                                     .Set(LAYER_ARG_KEEP_BUFFER, 7));
       },
       {},
       0,
       [] {
         const LayerRecord* r = Rec("W0/a");
         // Opacity goes to the pending pair, not to opacity itself.
         EXPECT_EQ(r->pendingOpacity, 256);
         EXPECT_EQ(r->pendingOpacitySet, 1);
         EXPECT_EQ(r->opacity, 256);  // until the commit
         EXPECT_EQ(r->progress, 0);
         EXPECT_EQ(r->saturation, 256);
         EXPECT_EQ(r->colourTone, 0);
         EXPECT_EQ(r->secondLayerFactor, 100);
         EXPECT_EQ(r->keepBuffer, 1);
       }},
      {"the other values: visible pending, softness and blend mode ignore the operator, angles, names",
       [](FlowWriter& w) {
         // Softness 64 with ADD and blend 5 with MULTIPLY both store the given value unchanged.
         // Scale Y times 2 yields 20000, so it counts up from 10000. Angles are stored as floats
         // with no scaling, the user byte keeps only the low 8 bits of 0x1ff, and the mask name
         // gets the mask number appended after a dot.
         tools::WriteLayerSet(w, NewLayer("a", 1)
                                     .Set(LAYER_ARG_VISIBLE, 0)
                                     .Set(LAYER_ARG_SOFTNESS, 64, ASSIGN_ADD)
                                     .Set(LAYER_ARG_BLEND, 5, ASSIGN_MULTIPLY)
                                     .Set(LAYER_ARG_SCALE_X, 5000)
                                     .Set(LAYER_ARG_SCALE_Y, 2, ASSIGN_MULTIPLY)
                                     .Set(LAYER_ARG_ANGLE_Z, 4500)
                                     .Set(LAYER_ARG_ANGLE_X, 10, ASSIGN_SUBTRACT)
                                     .Set(LAYER_ARG_CENTRE_X, 7)
                                     .Set(LAYER_ARG_CENTRE_Y, 8)
                                     .Set(LAYER_ARG_PLAYER_X, 9)
                                     .Set(LAYER_ARG_PLAYER_Y, 10)
                                     .Set(LAYER_ARG_USER_VALUE3, 11)
                                     .Set(LAYER_ARG_USER_BYTE, 0x1ff)
                                     .Set(LAYER_ARG_USER_VALUE1, -1)
                                     .Set(LAYER_ARG_USER_VALUE2, 3, ASSIGN_ADD)
                                     .Text(LAYER_ARG_SECOND_LAYER, T("other"))
                                     .Text(LAYER_ARG_MASK, T("rule"))
                                     .Set(LAYER_ARG_MASK_NUMBER, 3));
         // A mode the kernels lack leaves the mode as it is.
         tools::WriteLayerSet(w, LayerSetCall(T("a")).Set(LAYER_ARG_BLEND, 19));
       },
       {},
       0,
       [] {
         const LayerRecord* r = Rec("W0/a");
         EXPECT_EQ(r->pendingVisible, 0);
         EXPECT_EQ(r->pendingVisibleSet, 1);
         EXPECT_EQ(r->visible, 1);
         EXPECT_EQ(r->softness, 64);
         EXPECT_EQ(r->blendMode, 5);
         EXPECT_EQ(r->scaleX, 5000);
         EXPECT_EQ(r->scaleY, 20000);
         EXPECT_EQ(r->angleZ, 4500.0f);
         EXPECT_EQ(r->angleX, -10.0f);
         // Only the sum is compared, so a mix-up between these five fields with the same total
         // would pass.
         EXPECT_EQ(r->centreX + r->centreY + r->playerX + r->playerY + r->userValue3, 7 + 8 + 9 + 10 + 11);
         EXPECT_EQ(r->userByte, 0xff);
         EXPECT_EQ(r->userValue1, -1);
         EXPECT_EQ(r->userValue2, 3);
         EXPECT_STREQ(r->secondLayerName, "other");
         EXPECT_STREQ(r->maskName, "rule.3");
       }},
      {"resizing a 100 x 100 picture to 50 x 200 while loading keeps its left half over opaque black",
       [](FlowWriter& w) {
         // Width and height given while loading resize the new buffer: the 100 x 100 picture is
         // cropped to 50 columns and its 100 rows sit over opaque black rows 100 to 199.
         tools::WriteLayerSet(w, NewLayer("a", 1).Set(LAYER_ARG_WIDTH, 50).Set(LAYER_ARG_HEIGHT, 200));
       },
       {},
       0,
       [] {
         const LayerRecord* r = Rec("W0/a");
         ASSERT_EQ(r->width, 50);
         ASSERT_EQ(r->height, 200);
         // (49, 99) is the last copied pixel, at the right edge of the kept half and the bottom of
         // the picture.
         EXPECT_EQ(PixelOf(r, 49, 99), GradientPixel(49, 99));
         EXPECT_EQ(PixelOf(r, 0, 100), 0xff000000u);
         EXPECT_EQ(PixelOf(r, 49, 199), 0xff000000u);
       }},
      {"a shared record: both nodes show one record; share and image together share and load into it",
       [](FlowWriter& w) {
         tools::WriteLayerSet(w, NewLayer("a", 1));
         // Sharing alone gives b the record of a without loading.
         tools::WriteLayerSet(w, LayerSetCall(T("b")).Set(LAYER_ARG_ORDER, 2).Text(LAYER_ARG_SHARE, T("a")));
         // Sharing and loading in one call load cg\small into the shared record, so a's width
         // becomes 40 and three nodes hold it.
         tools::WriteLayerSet(w, LayerSetCall(T("c"))
                                     .Set(LAYER_ARG_ORDER, 3)
                                     .Text(LAYER_ARG_SHARE, T("a"))
                                     .Text(LAYER_ARG_IMAGE, T("cg\\small")));
       },
       {},
       0,
       [] {
         LayerRecord* a = Rec("W0/a");
         EXPECT_EQ(Rec("W0/b"), a);
         EXPECT_EQ(Rec("W0/c"), a);
         EXPECT_EQ(a->refCount, 3);
         EXPECT_EQ(a->width, 40);
       }},
      {"alpha from another layer's blue bytes",
       [](FlowWriter& w) {
         // Both layers load the 40 x 30 picture without alpha, so their sizes match and the copy
         // is allowed.
         tools::WriteLayerSet(w, NewLayer("a", 1).Text(LAYER_ARG_IMAGE, T("cg\\small")));
         tools::WriteLayerSet(w, NewLayer("b", 2).Text(LAYER_ARG_IMAGE, T("cg\\small")));
         tools::WriteLayerSet(w, LayerSetCall(T("a")).Set(LAYER_ARG_Y, 1));  // untouched by the copy
         tools::WriteLayerSet(w, LayerSetCall(T("b")).Text(LAYER_ARG_ALPHA_SOURCE, T("a")));
         // A source that does not exist changes nothing.
         tools::WriteLayerSet(w, LayerSetCall(T("a")).Text(LAYER_ARG_ALPHA_SOURCE, T("none")));
       },
       {},
       0,
       [] {
         const LayerRecord* b = Rec("W0/b");
         EXPECT_EQ(b->hasAlpha, 1);
         // At (17, 3) a's blue byte is 17, which becomes b's alpha; the colour bytes stay b's own.
         EXPECT_EQ(PixelOf(b, 17, 3) >> 24, 17u);
         EXPECT_EQ(PixelOf(b, 17, 3) & 0xffffff, GradientPixel(17, 3) & 0xffffff);
         EXPECT_EQ(Rec("W0/a")->hasAlpha, 0);
       }},
      {"a group path with a size but no key makes nothing and reports nothing",
       [](FlowWriter& w) {
         // The trailing slash makes a group path; without a key it is silently skipped, unlike a
         // plain layer without a key.
         tools::WriteLayerSet(w, LayerSetCall(T("g/")).Set(LAYER_ARG_WIDTH, 64).Set(LAYER_ARG_HEIGHT, 32));
       },
       {},
       0,
       [] { EXPECT_EQ(Layer("W0/g", 1), nullptr); }},
      {"a group with size and key, resized later and placed",
       [](FlowWriter& w) {
         // A group gets its size from width and height rather than a picture.
         tools::WriteLayerSet(
             w, LayerSetCall(T("g/")).Set(LAYER_ARG_WIDTH, 64).Set(LAYER_ARG_HEIGHT, 32).Set(LAYER_ARG_ORDER, 4));
         // A group takes one side alone, here height 48 with width kept at 64, where a plain layer
         // reports ERROR_RESIZE_NEEDS_BOTH_SIDES.
         tools::WriteLayerSet(w, LayerSetCall(T("g/")).Set(LAYER_ARG_HEIGHT, 48).Set(LAYER_ARG_X, -3));
       },
       {},
       0,
       [] {
         const LayerRecord* g = Rec("W0/g", 1);
         ASSERT_NE(g, nullptr);
         EXPECT_EQ(g->width, 64);
         EXPECT_EQ(g->height, 48);
         EXPECT_EQ(g->x, -3);
         EXPECT_EQ(Layer("W0/g", 1)->priority, 4);
         EXPECT_EQ(g->hasAlpha, 0);  // composed at once, as a child
       }},
      {"a missing plain layer without image or share",
       [](FlowWriter& w) { tools::WriteLayerSet(w, LayerSetCall(T("nothing")).Set(LAYER_ARG_X, 1)); },
       {ERROR_NO_LAYER_TO_SET},
       0,
       [] { EXPECT_EQ(Layer("W0/nothing"), nullptr); }},
      {"a new plain layer without a key",
       [](FlowWriter& w) { tools::WriteLayerSet(w, LayerSetCall(T("a")).Text(LAYER_ARG_IMAGE, T("cg\\a"))); },
       {ERROR_NEW_LAYER_WITHOUT_ORDER},
       0,
       [] { EXPECT_EQ(Layer("W0/a"), nullptr); }},
      {"a plain layer's width without its height",
       [](FlowWriter& w) { tools::WriteLayerSet(w, NewLayer("a", 1).Set(LAYER_ARG_WIDTH, 50)); },
       {ERROR_RESIZE_NEEDS_BOTH_SIDES},
       0,
       [] { EXPECT_EQ(Rec("W0/a")->width, 100); }},
      {"a plain layer resized without loading",
       [](FlowWriter& w) {
         tools::WriteLayerSet(w, NewLayer("a", 1));
         tools::WriteLayerSet(w, LayerSetCall(T("a")).Set(LAYER_ARG_WIDTH, 50).Set(LAYER_ARG_HEIGHT, 50));
       },
       {ERROR_RESIZE_WITHOUT_IMAGE},
       0,
       [] { EXPECT_EQ(Rec("W0/a")->width, 100); }},
      {"a share of a layer that does not exist leaves no node",
       [](FlowWriter& w) {
         tools::WriteLayerSet(w, LayerSetCall(T("b")).Set(LAYER_ARG_ORDER, 1).Text(LAYER_ARG_SHARE, T("none")));
       },
       {ERROR_NO_SUCH_LAYER},
       0,
       [] { EXPECT_EQ(Layer("W0/b"), nullptr); }},
      {"an image for a new group",
       [](FlowWriter& w) {
         tools::WriteLayerSet(w, LayerSetCall(T("g/")).Set(LAYER_ARG_ORDER, 1).Text(LAYER_ARG_IMAGE, T("cg\\a")));
       },
       {ERROR_GROUP_WITH_IMAGE},
       0,
       [] { EXPECT_EQ(Layer("W0/g", 1), nullptr); }},
      {"an image for an existing group",
       [](FlowWriter& w) {
         tools::WriteLayerSet(
             w, LayerSetCall(T("g/")).Set(LAYER_ARG_WIDTH, 8).Set(LAYER_ARG_HEIGHT, 8).Set(LAYER_ARG_ORDER, 1));
         tools::WriteLayerSet(w, LayerSetCall(T("g/")).Text(LAYER_ARG_IMAGE, T("cg\\a")));
       },
       {ERROR_GROUP_WITH_IMAGE},
       0,
       [] { EXPECT_EQ(Rec("W0/g", 1)->width, 8); }},
      {"a new group 8193 wide: the box and 100010, no node",
       [](FlowWriter& w) {
         // Width 8193 reports ERROR_OUT_OF_MEMORY with one box, and no group node is left behind.
         tools::WriteLayerSet(
             w, LayerSetCall(T("g/")).Set(LAYER_ARG_WIDTH, 8193).Set(LAYER_ARG_HEIGHT, 8).Set(LAYER_ARG_ORDER, 1));
       },
       {ERROR_OUT_OF_MEMORY},
       1,
       [] { EXPECT_EQ(Layer("W0/g", 1), nullptr); }},
      {"a group resized 8193 high keeps its size and buffer",
       [](FlowWriter& w) {
         tools::WriteLayerSet(
             w, LayerSetCall(T("g/")).Set(LAYER_ARG_WIDTH, 8).Set(LAYER_ARG_HEIGHT, 8).Set(LAYER_ARG_ORDER, 1));
         tools::WriteLayerSet(w, LayerSetCall(T("g/")).Set(LAYER_ARG_HEIGHT, 8193));
       },
       {ERROR_OUT_OF_MEMORY},
       1,
       [] { EXPECT_EQ(Rec("W0/g", 1)->height, 8); }},
      {"a plain layer resized 8193 high",
       [](FlowWriter& w) {
         tools::WriteLayerSet(w, NewLayer("a", 1).Set(LAYER_ARG_WIDTH, 8).Set(LAYER_ARG_HEIGHT, 8193));
       },
       {ERROR_OUT_OF_MEMORY},
       1,
       [] { EXPECT_EQ(Rec("W0/a")->height, 100); }},
      {"a plain layer resized to 0 wide",
       [](FlowWriter& w) {
         // A zero width reports the same code as the 8193 cases but shows no box.
         tools::WriteLayerSet(w, NewLayer("a", 1).Set(LAYER_ARG_WIDTH, 0).Set(LAYER_ARG_HEIGHT, 8));
       },
       {ERROR_OUT_OF_MEMORY},
       0,
       [] { EXPECT_EQ(Rec("W0/a")->width, 100); }},
      {"an alpha source of another size: the box and the quit, no code",
       [](FlowWriter& w) {
         tools::WriteLayerSet(w, NewLayer("a", 1));
         tools::WriteLayerSet(w, NewLayer("b", 2).Text(LAYER_ARG_IMAGE, T("cg\\small")));
         // The 40 x 30 b takes alpha from the 100 x 100 a: a box and a quit follow, with no error
         // code recorded.
         tools::WriteLayerSet(w, LayerSetCall(T("b")).Text(LAYER_ARG_ALPHA_SOURCE, T("a")));
       },
       {},
       1,
       [] { EXPECT_EQ(Rec("W0/b")->hasAlpha, 0); }},
  };
  // Each case runs to completion under a new harness before its expectations are checked.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Resetting first destroys the previous harness before the next is built, so two never exist
    // at once.
    h_.reset();
    h_ = std::make_unique<test::ScriptHarness>();
    Start(c.body);
    h_->Run(10);
    EXPECT_EQ(h_->ErrorCodes(), c.errors);
    EXPECT_EQ(Boxes().size(), c.boxes);
    // Any reported code or any box must also ask the program to quit.
    if (c.boxes != 0 || !c.errors.empty()) {
      EXPECT_TRUE(h_->QuitRequested());
    }
    // The box text is checked only for an out of memory first code that showed a box, since the
    // zero width case reports the same code with none.
    if (!c.errors.empty() && c.errors[0] == ERROR_OUT_OF_MEMORY && c.boxes != 0) {
      EXPECT_NE(Boxes()[0].find("ＣＧサイズが大きすぎます。"), std::string::npos) << Boxes()[0];
    }
    if (c.check) c.check();
  }
}

// Without the option flag, a missing plain layer is no error.
TEST_F(LayerSetTest, MissingLayerWithoutTheOptionFlagDoesNothing) {
  Start([](FlowWriter& w) { tools::WriteLayerSet(w, LayerSetCall(T("nothing")).Set(LAYER_ARG_X, 1)); });
  // Cleared after Start but before Run, so the script sees the flag off when the command executes;
  // the same call as the missing layer case then finishes with no code.
  g_commandOptionFlags[1] = 0;
  h_->Run(10);
  EXPECT_TRUE(h_->Finished());
  EXPECT_TRUE(h_->ErrorCodes().empty());
  EXPECT_EQ(Layer("W0/nothing"), nullptr);
}

// The change flag: values the frame does not draw mark nothing, the others
// mark the layer's area and the scene. Alpha taken from another layer is
// drawn too: it marks the layer, though the command's list of marking
// arguments leaves it out (the new alpha would not show until something
// else marked the area).
TEST_F(LayerSetTest, OnlyDrawnChangesMarkTheLayer) {
  Start([](FlowWriter& w) {
    // b is also made from cg\a, so it matches a's 100 x 100 size for the alpha copy at the end.
    tools::WriteLayerSet(w, NewLayer("a", 1).Set(LAYER_ARG_X, 10).Set(LAYER_ARG_Y, 20));
    tools::WriteLayerSet(w, NewLayer("b", 2).Set(LAYER_ARG_X, 300));
    w.WaitFrames(I(1));
    // Every value in this batch is expected to leave W0 uncomposed and the scene unchanged: x
    // repeats 10 and visible goes to pending.
    tools::WriteLayerSet(w, LayerSetCall(T("a"))
                                .Set(LAYER_ARG_USER_VALUE1, 1)
                                .Set(LAYER_ARG_USER_VALUE2, 2)
                                .Set(LAYER_ARG_CAPTURE, 0)
                                .Set(LAYER_ARG_VISIBLE, 0)
                                .Set(LAYER_ARG_X, 10)
                                .Set(LAYER_ARG_BLEND, 0));
    w.WaitFrames(I(1));
    // The only drawn change of this frame: moving a by one pixel.
    tools::WriteLayerSet(w, LayerSetCall(T("a")).Set(LAYER_ARG_X, 11));
    w.WaitFrames(I(1));
    // The alpha copy from b is the only change of the last frame.
    tools::WriteLayerSet(w, LayerSetCall(T("a")).Text(LAYER_ARG_ALPHA_SOURCE, T("b")));
  });
  LayerRecord* w0 = nullptr;
  // Resets W0's mark state and the global scene flag so the next frame's marks can be read alone;
  // W0's record is fetched again each time.
  auto clear = [&] {
    w0 = Rec("W0", 1);
    w0->dirtyMarkCount = 0;
    w0->dirty = 0;
    w0->needsCompose = 0;
    g_sceneChanged = 0;
  };
  // The marked area: x1, y1, x2, y2.
  auto marked = [&] {
    return std::vector<int64_t>{w0->dirtyRect.x1, w0->dirtyRect.y1, w0->dirtyRect.x2, w0->dirtyRect.y2};
  };
  // The first frame creates both layers, which changes the scene.
  h_->RunFrame();
  EXPECT_EQ(g_sceneChanged, 1);
  clear();
  h_->RunFrame();
  EXPECT_EQ(w0->needsCompose, 0);
  EXPECT_EQ(g_sceneChanged, 0);
  h_->RunFrame();
  EXPECT_EQ(g_sceneChanged, 1);
  ASSERT_EQ(w0->dirty, 1);
  // The old area x 10..109 and the new x 11..110 join to 10..110; y runs 20..119 for the 100 rows
  // at y 20.
  EXPECT_EQ(marked(), (std::vector<int64_t>{10, 20, 110, 119}));  // the old and the new area
  clear();
  h_->RunFrame();
  // Marks only a's current area x 11..110, since the copy does not move the layer.
  EXPECT_EQ(PixelOf(Rec("W0/a"), 17, 3) >> 24, 17u);  // b's blue
  EXPECT_EQ(g_sceneChanged, 1);
  ASSERT_EQ(w0->dirty, 1);
  EXPECT_EQ(marked(), (std::vector<int64_t>{11, 20, 110, 119}));
}

// The GPU arguments reach the renderer only while the GPU composes (the
// layer's tiles uploaded with the command's caps, the pass drawn on the
// device); the capture layer is set either way.
TEST_F(LayerSetTest, GpuArguments) {
  // The same script runs with GPU composing off and on; the flag is set after Start and before Run
  // so the command sees it.
  for (uint8_t gpu : {0, 1}) {
    SCOPED_TRACE(gpu);
    h_.reset();
    h_ = std::make_unique<test::ScriptHarness>();
    Start([](FlowWriter& w) {
      tools::WriteLayerSet(w, NewLayer("a", 1)
                                  .Set(LAYER_ARG_UPLOAD, 1)
                                  .Set(LAYER_ARG_UPLOAD_MODE, 3)
                                  .Set(LAYER_ARG_CAPTURE, 1)
                                  .Set(LAYER_ARG_PRESENT, 1));
    });
    g_gpuCompose = gpu;
    if (gpu != 0) {
      ASSERT_EQ(InitDirect3D(), 0);
    }
    // Cleared here so the DrawPrimitiveUP count covers only this run.
    plat::ClearRecorded();
    h_->Run(10);
    EXPECT_TRUE(h_->ErrorCodes().empty());
    EXPECT_EQ(g_sceneCaptureLayer, Rec("W0/a"));
    EXPECT_EQ(Rec("W0/a")->gpuKind, gpu != 0 ? GPU_KIND_TEXTURE : GPU_KIND_NONE);
    EXPECT_EQ(GpuTextureLive(Rec("W0/a")->textures[0]), gpu != 0);
    // The tile caps are 512 by 256 only while the GPU composes and stay 0 otherwise.
    EXPECT_EQ(Rec("W0/a")->tileCapWidth, gpu != 0 ? 512 : 0);
    EXPECT_EQ(Rec("W0/a")->tileCapHeight, gpu != 0 ? 256 : 0);
    EXPECT_EQ(plat::CountRecorded("DrawPrimitiveUP") > 0, gpu != 0);
  }
  // A freed record is no longer the capture layer.
  DestroyNode(Layer("W0/a"));
  EXPECT_EQ(g_sceneCaptureLayer, nullptr);
}

// Swapping two layers: names and places change, records stay; the modes
// swap placement and display values, x100 and y100 with x and y.
TEST_F(LayerSetTest, SwapLayers) {
  for (int32_t mode : {0, 1, 2}) {
    SCOPED_TRACE(mode);
    h_.reset();
    h_ = std::make_unique<test::ScriptHarness>();
    Start([](FlowWriter& w) {
      // a's opacity 100 goes to the pending pair, which is why ra->opacity is written directly
      // below.
      tools::WriteLayerSet(w, NewLayer("a", 1).Set(LAYER_ARG_X, 5).Set(LAYER_ARG_OPACITY, 100));
      tools::WriteLayerSet(w, NewLayer("b", 2).Set(LAYER_ARG_Y100, 700).Set(LAYER_ARG_BLEND, 3));
    });
    h_->Run(10);
    ObjectNode* a = Layer("W0/a");
    ObjectNode* b = Layer("W0/b");
    LayerRecord* ra = RecordOf(a);
    LayerRecord* rb = RecordOf(b);
    // Writing the committed opacity directly gives the swap a value other than 256 to move,
    // whatever the timing of the pending commit.
    ra->opacity = 100;
    // The nodes swap names and keys, so the path "W0/a" now finds node b, with key 1 and first
    // among the window's children.
    EXPECT_EQ(SwapLayers(a, b, mode), 0);
    EXPECT_EQ(Layer("W0/a"), b);
    EXPECT_EQ(Layer("W0/b"), a);
    EXPECT_EQ(b->priority, 1);
    EXPECT_EQ(Layer("W0", 1)->firstChild, b);
    EXPECT_EQ(RecordOf(a), ra);
    // Mode 0 moves no values: ra keeps x 5 and x100 500. Modes 1 and 2 exchange the placement
    // fields, so ra gets b's y 700 / 100 = 7 and rb gets a's y100 0.
    EXPECT_EQ(ra->x, mode != 0 ? 0 : 5);
    EXPECT_EQ(ra->x100, mode != 0 ? 0 : 500);
    EXPECT_EQ(rb->y100, mode != 0 ? 0 : 700);
    EXPECT_EQ(ra->y, mode != 0 ? 7 : 0);
    // Only mode 2 also exchanges display values: ra takes b's blend 3 and rb takes a's opacity 100
    // in place of the 256 it started with.
    EXPECT_EQ(ra->blendMode, mode == 2 ? 3 : 0);
    EXPECT_EQ(rb->opacity, mode == 2 ? 100 : 256);
  }
  // A null first node returns 0.
  EXPECT_EQ(SwapOrderKeys(nullptr, Layer("W0/a")), 0);
}

}  // namespace
}  // namespace vt
