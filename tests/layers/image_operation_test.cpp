// The image operation command end to end: scripts written by our tools load
// pictures the test writes into layers, run one command, and the result is
// compared with the operation called directly on twin layers holding equal
// pictures (loaded into untouched copies by the same script).
#include "layers/commands/image_operation.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/errors.h"
#include "common/render_flags.h"
#include "common/sjis.h"
#include "layers/image_effects.h"
#include "layers/layer_image.h"
#include "layers/layer_operations.h"
#include "layers/layer_record.h"
#include "layers/resample.h"
#include "pixels/blend.h"
#include "pixels/effect_kernels.h"
#include "pixels/pixel_ops.h"
#include "pixels/pixel_tables.h"
#include "platform/core/record.h"
#include "script/object_tree.h"
#include "tests/layers/layer_lookup.h"
#include "tests/support/harness.h"
#include "text/glyphs.h"
#include "text/text_style.h"
#include "tools/flow_writer.h"
#include "tools/image_operation_writer.h"
#include "tools/image_writer.h"
#include "tools/layer_set_writer.h"
#include "tools/project_writer.h"

namespace vt {
namespace {

using Bytes = std::vector<uint8_t>;
using tools::ExpressionBuilder;
using tools::FlowWriter;
using tools::ImageOperationCall;
using tools::LayerSetCall;

ExpressionBuilder T(const std::string& cp932) { return ExpressionBuilder().Text(cp932); }
ExpressionBuilder I(int64_t v) { return ExpressionBuilder().Int(v); }

// Variable number of the finish marker. It lies below the 1100 variables Run declares, and it
// keeps 0 when an error stops the script before Run's final Let.
constexpr uint16_t M = 1000;  // 1 when the program reaches its end

// Copies width * height * 4 bytes, four per pixel. For example, a 24x16 picture gives 1536 bytes.
// A null record or a record without pixels gives an empty vector, so two layers that both lack a
// picture compare equal.
Bytes PixelsOf(const LayerRecord* r) {
  if (r == nullptr || r->pixels == nullptr) return {};
  return Bytes(r->pixels, r->pixels + static_cast<size_t>(r->width) * r->height * 4);
}

// The script's layers: each picture twice, once to work on and once ("0"
// after the name) to make twins from.
struct Picture {
  const char* layer;
  // Project path without extension. Run stores the PNG under this path plus ".png", and the script
  // loads it by this path.
  const char* file;
  int32_t w, h;
  // Passed to TestPatternBgra, so each picture gets its own pattern and operations mixing two
  // pictures change visible bytes.
  uint32_t seed;
};
// Run gives these layers orders 1 to 10 in pairs: a=1, a0=2, b=3, and so on up to s0=10. "o" is
// the largest picture, so operations draw into it, and "s" is the smallest.
constexpr Picture PICTURES[] = {
    {"a", "cg\\a", 24, 16, 1},   {"b", "cg\\b", 24, 16, 2},    {"r", "cg\\rule", 24, 16, 3},
    {"o", "cg\\out", 64, 40, 4}, {"s", "cg\\small", 10, 6, 5},
};

// Every layer the script makes lives under "W0/", so tests name layers by the short path alone.
LayerRecord* Rec(const char* path) { return test::RecordOf(test::Layer((std::string("W0/") + path).c_str())); }
LayerRecord* RecordOf(const ObjectNode* node) { return test::RecordOf(node); }
// Compares size, bytes and alpha flag of a script layer with a twin. The ASSERT returns only from
// this helper, so a missing layer still lets the calling case go on.
void ExpectSame(const char* layer, ObjectNode* twin, const std::string& what) {
  const LayerRecord* r = Rec(layer);
  ASSERT_NE(r, nullptr) << what;
  EXPECT_EQ(r->width, RecordOf(twin)->width) << what;
  EXPECT_EQ(r->height, RecordOf(twin)->height) << what;
  EXPECT_EQ(PixelsOf(r), PixelsOf(RecordOf(twin))) << what;
  EXPECT_EQ(r->hasAlpha, RecordOf(twin)->hasAlpha) << what;
}

class ImageOperationTest : public testing::Test {
 public:
  // A fresh harness per call. The test bodies call SetUp again for each case, replacing the
  // harness gtest's own SetUp made, so no case sees another's script state.
  void SetUp() override { h_ = std::make_unique<test::ScriptHarness>(); }
  // Each record is released before its node is deleted. The twin list is then cleared and the
  // harness reset, so gtest's own TearDown after a loop's last manual call finds nothing left to
  // free.
  void TearDown() override {
    for (ObjectNode* node : twins_) {
      ReleaseLayerRecord(RecordOf(node));
      delete node;
    }
    twins_.clear();
    h_.reset();
  }

  // Loads the pictures, then runs the commands body writes; M := 1 at the end.
  void Run(const std::function<void(FlowWriter&)>& body) {
    FlowWriter w;
    w.Label("SYSTEM_START");
    // M must be declared before any command, so it reads 0 until the final Let.
    w.DeclareInteger(ExpressionBuilder().Var(M));
    tools::ProjectFiles files;
    // Counts across both layers of each picture, so every layer gets its own order.
    int64_t order = 1;
    for (const Picture& p : PICTURES) {
      // The third argument (true) asks for a pattern with alpha, and the last argument (true)
      // writes the alpha channel into the PNG.
      files[std::string(p.file) + ".png"] =
          tools::WritePngFromBgra(p.w, p.h, tools::TestPatternBgra(p.w, p.h, true, p.seed), true);
      // Each picture is loaded twice: once into the layer the commands work on and once into the
      // untouched "0" layer twins are copied from.
      for (const std::string& name : {std::string(p.layer), std::string(p.layer) + "0"})
        tools::WriteLayerSet(w, LayerSetCall(T(name)).Set(LAYER_ARG_ORDER, order++).Text(LAYER_ARG_IMAGE, T(p.file)));
    }
    // The body comes after the loads, so its commands find all ten layers holding pictures.
    body(w);
    // Reached only if nothing stopped the script, which is what the cases' finishes field checks.
    w.Let(ExpressionBuilder().Var(M), I(1));
    w.End();
    tools::ProjectDescription project = tools::MinimalProject();
    project.variableCount = 1100;
    // The range error's text joins its fields with '|'. The tests then search for strings such as
    // "image|value|-1|0|256".
    project.errorTexts = {{ERROR_ARGUMENT_RANGE, "%s|%s|%I64d|%d|%d"}};
    tools::AddScript(project, 0, "script\\main.txt", w.script());
    ASSERT_EQ(h_->Start(project, false, files), 0);
    // The tables and kernels the engine's start-up makes.
    InstallPixelOps();
    BuildBlendTables();
    h_->Run(20);
  }

  // A node outside the tree holding a copy of the layer's picture and
  // display fields.
  ObjectNode* Twin(const char* path) {
    const LayerRecord* r = Rec(path);
    // The node is outside the tree and is recorded in twins_ so TearDown frees it. Operations
    // called on it never touch the script's layers.
    auto* node = new ObjectNode{};
    twins_.push_back(node);
    LayerRecord* t = AttachNewLayerRecord(node);
    // A layer without a picture gives a twin without an image, which matches the empty bytes
    // PixelsOf returns for the layer.
    if (r != nullptr && r->pixels != nullptr) {
      // A buffer of the twin's own, so the direct call cannot change the layer's pixels through
      // shared memory.
      uint8_t* buffer = AllocImageBuffer(nullptr, r->width, r->height, "t");
      std::memcpy(buffer, r->pixels, static_cast<size_t>(r->width) * r->height * 4);
      SetLayerImage(t, buffer, r->width, r->height, r->hasAlpha);
    }
    // Opacity is copied because drawing and blending read it. A missing layer gives 256.
    t->opacity = r != nullptr ? r->opacity : 256;
    return node;
  }
  std::unique_ptr<test::ScriptHarness> h_;
  std::vector<ObjectNode*> twins_;
};

// ---- Each row reaches its operation ------------------------------------------------

struct RowCase {
  const char* name;
  // Written into the script as one image operation command: target, further layers, numbered
  // arguments, then values.
  ImageOperationCall call;
  // The same operation on twins; compares the layers it changes.
  std::function<void(ImageOperationTest&, const std::string&)> expect;
};

using Numbers = std::vector<std::pair<int, int64_t>>;

// An effect row: ApplyImageEffect with the expected arguments on a twin
// (holds with any kernels).
RowCase Effect(const char* name, int flag, int32_t effect, int64_t v, int32_t fill = 0) {
  // Rectangle x1=2, y1=3, x2=40 with y2 unset. On the 24x16 picture, x2 is clamped to 23 and the
  // missing y2 becomes 15, which is why the twin gets 2, 3, 23, 15.
  ImageOperationCall call{"a", {}, {{flag, 1}, {IMAGE_ARG_X1, 2}, {IMAGE_ARG_Y1, 3}, {IMAGE_ARG_X2, 40}}, I(v), I(7)};
  // Mosaic and scatter refuse a rectangle (see the edge cases), so only the flag is given and the
  // twin starts at 0, 0.
  if (flag == IMAGE_FLAG_MOSAIC || flag == IMAGE_FLAG_SCATTER) call.numbers = {{flag, 1}};
  return {name, call, [=](ImageOperationTest& t, const std::string& what) {
            ObjectNode* a = t.Twin("a0");
            ResetImageEffects();  // the scatter's generator as the script found it
            const bool whole = flag == IMAGE_FLAG_MOSAIC || flag == IMAGE_FLAG_SCATTER;
            // Arguments: effect number, twin, no second layer, rectangle, the two values, and the
            // fill variant for the three fill rows.
            ASSERT_EQ(ApplyImageEffect(effect, a, nullptr, whole ? 0 : 2, whole ? 0 : 3, 23, 15,
                                       static_cast<int32_t>(v), 7, 0, fill),
                      0);
            ExpectSame("a", a, what);
          }};
}

TEST_F(ImageOperationTest, EachRowReachesItsOperation) {
  // Rectangle x1=1, x2=20 with width 13 and height 9, into b. The direct call takes these in
  // hundredths: 1 becomes 100, 20 becomes 2000, the unset y2 becomes 15 (height 16 minus 1) and
  // then 1500, 13 becomes 1300 and 9 becomes 900.
  auto resize = [](const char* name, int flag, int64_t value, int32_t mode) {
    return RowCase{
        name,
        {"a",
         {"b"},
         {{flag, value}, {IMAGE_ARG_X1, 1}, {IMAGE_ARG_X2, 20}, {IMAGE_ARG_WIDTH, 13}, {IMAGE_ARG_HEIGHT, 9}}},
        [=](ImageOperationTest& t, const std::string& what) {
          ObjectNode* a = t.Twin("a0");
          ObjectNode* b = t.Twin("b0");
          ASSERT_EQ(ResizeLayerRegion(a, b, 100, 0, 2000, 1500, 1300, 900, 1, mode), 0);
          ExpectSame("b", b, what);
        }};
  };
  // Each row names the flag the script sets and the direct call that flag must reach.
  const RowCase cases[] = {
      resize("resize", IMAGE_FLAG_RESIZE, 5, RESIZE_NEAREST),
      resize("bilinear", IMAGE_FLAG_RESIZE_2X, 1, RESIZE_BILINEAR),
      resize("bicubic", IMAGE_FLAG_RESIZE_3X, 1, RESIZE_BICUBIC),
      resize("supersample", IMAGE_FLAG_RESIZE_4X, 1, RESIZE_SUPERSAMPLE),
      resize("lanczos", IMAGE_FLAG_RESIZE_5X, 1, RESIZE_LANCZOS),
      {"rotate",
       {"a", {}, {{IMAGE_FLAG_ROTATE, 1}}, I(-30)},
       [](ImageOperationTest& t, const std::string& what) {
         ObjectNode* a = t.Twin("a0");
         // No rectangle, so all four corners are 0, and the value -30 reaches the rotation as the
         // angle.
         ASSERT_EQ(RotateLayer(a, nullptr, 0, 0, 0, 0, -30, 0, ROTATE_FILL_UNCOVERED), 0);
         ExpectSame("a", a, what);
       }},
      Effect("saturation", IMAGE_FLAG_SATURATION, 29, 200),
      Effect("colour balance", IMAGE_FLAG_COLOUR_BALANCE, 12, 0x123456),
      Effect("sepia", IMAGE_FLAG_SEPIA, 38, 0xFFFFFF),
      Effect("brightness", IMAGE_FLAG_BRIGHTNESS, 1, 256),
      Effect("threshold", IMAGE_FLAG_THRESHOLD, 19, 128),
      Effect("flip", IMAGE_FLAG_FLIP, 37, 1),
      Effect("mirror", IMAGE_FLAG_MIRROR, 11, 0),
      Effect("mosaic", IMAGE_FLAG_MOSAIC, 20, 4),
      Effect("blur", IMAGE_FLAG_BLUR, 2, 3),
      Effect("blur 3", IMAGE_FLAG_BLUR_3, 3, 3),
      Effect("blur 4", IMAGE_FLAG_BLUR_4, 4, 3),
      Effect("shadow", IMAGE_FLAG_SHADOW, 6, 3),
      Effect("shadow 7", IMAGE_FLAG_SHADOW_7, 7, 3),
      Effect("blur 5", IMAGE_FLAG_BLUR_5, 5, 256),
      Effect("scatter", IMAGE_FLAG_SCATTER, 10, 5),
      Effect("wave", IMAGE_FLAG_WAVE, 21, 1000),
      Effect("wave 22", IMAGE_FLAG_WAVE_22, 22, -4),
      Effect("wave 23", IMAGE_FLAG_WAVE_23, 23, 9),
      Effect("swirl", IMAGE_FLAG_SWIRL, 39, 90),
      Effect("negative", IMAGE_FLAG_NEGATIVE, 27, 1),
      Effect("fill", IMAGE_FLAG_FILL, 24, 0x3300FF, 1),
      Effect("fill 2", IMAGE_FLAG_FILL_2, 24, 0x3300FF, 2),
      Effect("fill 3", IMAGE_FLAG_FILL_3, 24, 0x3300FF, 3),
      {"draw over",
       {"s", {"o"}, {{IMAGE_FLAG_DRAW_OVER, 1}, {IMAGE_ARG_X1, -5}, {IMAGE_ARG_Y1, 17}}},
       [](ImageOperationTest& t, const std::string& what) {
         ObjectNode* s = t.Twin("s0");
         ObjectNode* o = t.Twin("o0");
         // s (10x6) is drawn onto o (64x40) at x=-5, so its left half falls outside o.
         ASSERT_EQ(DrawLayerOver(s, o, -5, 17, 0, 0, 1), 0);
         ExpectSame("o", o, what);
       }},
      {"draw over scaled",
       {"s", {"o"}, {{IMAGE_FLAG_DRAW_OVER_SCALED, 1}, {IMAGE_ARG_X1, 25}, {IMAGE_ARG_Y1, -2}}},
       [](ImageOperationTest& t, const std::string& what) {
         ObjectNode* s = t.Twin("s0");
         ObjectNode* o = t.Twin("o0");
         // The scaled variant at y=-2 crosses o's top edge.
         ASSERT_EQ(DrawLayerOverScaled(s, o, 25, -2, 0, 0, 1), 0);
         ExpectSame("o", o, what);
       }},
      {"crossfade",
       {"a", {"s", "o"}, {{IMAGE_FLAG_CROSSFADE, 1}, {IMAGE_ARG_X1, 3}, {IMAGE_ARG_Y1, 2}}, I(100)},
       [](ImageOperationTest& t, const std::string& what) {
         ObjectNode* a = t.Twin("a0");
         ObjectNode* s = t.Twin("s0");
         ObjectNode* o = t.Twin("o0");
         // a and s are mixed into o at (3, 2) with the value 100.
         ASSERT_EQ(CrossfadeLayers(a, s, o, 3, 2, 0, 0, 100, 2), 0);
         ExpectSame("o", o, what);
       }},
      {"rule",
       {"a", {"b", "r", "o"}, {{IMAGE_FLAG_RULE, 1}, {IMAGE_ARG_X1, 8}}, I(90), I(40)},
       [](ImageOperationTest& t, const std::string& what) {
         ObjectNode* a = t.Twin("a0");
         ObjectNode* b = t.Twin("b0");
         ObjectNode* r = t.Twin("r0");
         ObjectNode* o = t.Twin("o0");
         // a and b are mixed through the rule picture r into o from x=8, with the values 90 and
         // 40.
         ASSERT_EQ(RuleTransitionLayers(a, b, r, o, 8, 0, 0, 0, 90, 40, 3), 0);
         ExpectSame("o", o, what);
       }},
      {"keep differing",
       {"a", {"o"}, {{IMAGE_FLAG_KEEP_DIFFERING, 1}, {IMAGE_ARG_X1, 10}, {IMAGE_ARG_Y1, 9}}},
       [](ImageOperationTest& t, const std::string& what) {
         ObjectNode* a = t.Twin("a0");
         ObjectNode* o = t.Twin("o0");
         ASSERT_EQ(KeepDifferingPixels(a, o, 10, 9, 0, 0, 1), 0);
         ExpectSame("o", o, what);
       }},
      {"keep matching",
       {"a", {"a0"}, {{IMAGE_FLAG_KEEP_MATCHING, 1}, {IMAGE_ARG_X1, 1}}},
       [](ImageOperationTest& t, const std::string& what) {
         // The second layer is a0 itself. The expected result is built by applying the call to a
         // copy of "a", which matches a0's picture, and then compared with a0.
         ObjectNode* a = t.Twin("a");
         ObjectNode* twin = t.Twin("a");
         ASSERT_EQ(KeepMatchingPixels(a, twin, 1, 0, 0, 0, 1), 0);
         ExpectSame("a0", twin, what);
       }},
      {"trim",
       {"a", {"b"}, {{IMAGE_FLAG_TRIM, 1}}, I(15)},
       [](ImageOperationTest& t, const std::string& what) {
         ObjectNode* a = t.Twin("a0");
         ObjectNode* b = t.Twin("b0");
         // 15 is the largest accepted value; 16 fails in the edge cases.
         ASSERT_EQ(TrimToContent(a, b, 1, 15), 0);
         ExpectSame("b", b, what);
       }},
      {"margins",
       {"a",
        {},
        {{IMAGE_FLAG_MARGINS, 1}, {IMAGE_ARG_X1, 3}, {IMAGE_ARG_X2, -2}, {IMAGE_ARG_Y1, 40}, {IMAGE_ARG_Y2, 1}}},
       [](ImageOperationTest& t, const std::string& what) {
         ObjectNode* a = t.Twin("a0");
         // The four margins reach the call in the order x1, x2, y1, y2: 3, -2, 40, 1.
         ASSERT_EQ(AddCanvasMargins(a, nullptr, 0, 3, -2, 40, 1), 0);
         ExpectSame("a", a, what);
       }},
      {"copy with properties",
       {"a", {"b"}, {{IMAGE_FLAG_COPY_WITH_PROPERTIES, 1}, {IMAGE_ARG_X1, 2}}},
       [](ImageOperationTest& t, const std::string& what) {
         ObjectNode* a = t.Twin("a0");
         ObjectNode* b = t.Twin("b0");
         // Only x1=2 is given, so the rectangle runs to the picture's far corner (23, 15).
         ASSERT_EQ(ApplyImageEffect(8, a, b, 2, 0, 23, 15, 0, 0, 1, 0), 0);
         ExpectSame("b", b, what);
       }},
      {"copy",
       {"a", {"b"}, {{IMAGE_FLAG_COPY, 1}, {IMAGE_ARG_Y2, 4}}},
       [](ImageOperationTest& t, const std::string& what) {
         ObjectNode* a = t.Twin("a0");
         ObjectNode* b = t.Twin("b0");
         // Only y2=4 is given, so the copy covers rows 0 to 4 across the full width.
         ASSERT_EQ(ApplyImageEffect(9, a, b, 0, 0, 23, 4, 0, 0, 1, 0), 0);
         ExpectSame("b", b, what);
       }},
      {"swap",
       {"a", {"b"}, {{IMAGE_FLAG_SWAP, 1}}},
       [](ImageOperationTest&, const std::string& what) {
         // Each node takes the other's name: "a" now shows b's picture.
         EXPECT_EQ(PixelsOf(Rec("a")), PixelsOf(Rec("b0"))) << what;
         // Checked through b0 and a0, because after the swap the twins' sources still hold the
         // original pictures.
         EXPECT_EQ(PixelsOf(Rec("b")), PixelsOf(Rec("a0"))) << what;
       }},
      {"swap all",
       {"a", {"b"}, {{IMAGE_FLAG_SWAP_ALL, 1}}},
       [](ImageOperationTest&, const std::string& what) {
         // Only the target is checked for the whole swap.
         EXPECT_EQ(PixelsOf(Rec("a")), PixelsOf(Rec("b0"))) << what;
       }},
      // Without a device the GPU rows change no picture (tests/render draws
      // them on the device); the paste still asks for a new scene.
      {"gpu paste",
       {"a", {"b"}, {{IMAGE_FLAG_GPU_PASTE, 1}}},
       [](ImageOperationTest&, const std::string& what) {
         EXPECT_EQ(PixelsOf(Rec("b")), PixelsOf(Rec("b0"))) << what;
         // The paste sets the scene flag even though no pixels change.
         EXPECT_EQ(g_sceneChanged, 1) << what;
       }},
      {"gpu capture",
       {"a", {"b"}, {{IMAGE_FLAG_GPU_CAPTURE, 1}}},
       [](ImageOperationTest&, const std::string& what) {
         EXPECT_EQ(PixelsOf(Rec("b")), PixelsOf(Rec("b0"))) << what;
       }},
  };
  // One harness per row, so a row's layers, errors and variables never reach the next.
  for (const RowCase& c : cases) {
    SetUp();
    Run([&](FlowWriter& w) { tools::WriteImageOperation(w, c.call); });
    ASSERT_EQ(h_->Int(M), 1) << c.name;
    // gtest evaluates the streamed message only on failure, so front() is reached only when
    // Errors() holds an entry.
    EXPECT_TRUE(h_->Errors().empty()) << c.name << ": " << h_->Errors().front().message;
    // Runs after the script has finished, and builds its twins from the "0" layers the command
    // left untouched.
    c.expect(*this, c.name);
    TearDown();
  }
}

}  // namespace
}  // namespace vt

namespace vt {
namespace {

// ---- Errors, precedence and the edge cases ---------------------------------------------

struct EdgeCase {
  const char* name;
  std::vector<ImageOperationCall> calls;
  // Error codes in report order; an empty list means no error was reported.
  std::vector<int32_t> codes;  // reported, in order
  bool finishes;               // the program reaches its end
  // When null, the case checks only its finish flag and error codes.
  std::function<void(ImageOperationTest&, const std::string&)> expect = nullptr;
};

TEST_F(ImageOperationTest, ErrorsPrecedenceAndEdgeCases) {
  // A single x1 is enough to count as a rectangle for the operations that refuse one.
  const Numbers rect = {{IMAGE_ARG_X1, 1}};
  // Appends b to a copy of a, so rect can be added to any flag list.
  auto with = [](Numbers a, const Numbers& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  const EdgeCase cases[] = {
      {"no target: nothing", {{"nobody", {}, {{IMAGE_FLAG_BRIGHTNESS, 1}}, I(10)}}, {}, true},
      {"missing further layers are made empty",
       {{"a", {"fresh", "fresh2"}, {{IMAGE_FLAG_KEEP_DIFFERING, 1}}}},
       {},
       true,
       [](ImageOperationTest&, const std::string& what) {
         // Further layers that do not exist are created with no picture rather than reported.
         for (const char* path : {"fresh", "fresh2"}) {
           ASSERT_NE(Rec(path), nullptr) << what << " " << path;
           EXPECT_EQ(Rec(path)->pixels, nullptr) << what;
         }
       }},
      {"a group as further layer", {{"a", {"g/"}, {{IMAGE_FLAG_DRAW_OVER, 1}}}}, {ERROR_FURTHER_LAYER_IS_GROUP}, false},
      {"brightness -1",
       {{"a", {}, {{IMAGE_FLAG_BRIGHTNESS, 1}}, I(-1)}},
       {ERROR_ARGUMENT_RANGE},
       false,
       [](ImageOperationTest& t, const std::string& what) {
         ASSERT_FALSE(t.h_->Errors().empty());
         // The fields are target, argument, value, minimum and maximum, so brightness accepts 0 to
         // 256.
         EXPECT_NE(t.h_->Errors()[0].message.find("image|value|-1|0|256"), std::string::npos) << what;
       }},
      {"brightness 257", {{"a", {}, {{IMAGE_FLAG_BRIGHTNESS, 1}}, I(257)}}, {ERROR_ARGUMENT_RANGE}, false},
      {"flip 2", {{"a", {}, {{IMAGE_FLAG_FLIP, 1}}, I(2)}}, {ERROR_ARGUMENT_RANGE}, false},
      {"sepia above 0xFFFFFF", {{"a", {}, {{IMAGE_FLAG_SEPIA, 1}}, I(0x1000000)}}, {ERROR_ARGUMENT_RANGE}, false},
      {"trim 16", {{"a", {}, {{IMAGE_FLAG_TRIM, 1}}, I(16)}}, {ERROR_ARGUMENT_RANGE}, false},
      {"style 8", {{"a", {}, {{IMAGE_FLAG_TEXT_STYLE, 8}}}}, {ERROR_ARGUMENT_RANGE}, false},
      {"half a pixel wide",
       {{"a", {}, {{IMAGE_FLAG_RESIZE, 1}, {IMAGE_ARG_WIDTH_100, 50}, {IMAGE_ARG_HEIGHT, 4}}}},
       {ERROR_ARGUMENT_RANGE},
       false,
       [](ImageOperationTest& t, const std::string& what) {
         ASSERT_FALSE(t.h_->Errors().empty());
         EXPECT_NE(t.h_->Errors()[0].message.find("image|width|0|1|8192"), std::string::npos) << what;
         EXPECT_EQ(PixelsOf(Rec("a")), PixelsOf(Rec("a0"))) << what;
       }},
      {"height 8193",
       {{"a", {}, {{IMAGE_FLAG_RESIZE, 1}, {IMAGE_ARG_WIDTH, 4}, {IMAGE_ARG_HEIGHT, 8193}}}},
       {ERROR_ARGUMENT_RANGE},
       false},
      {"8192 pixels wide",
       {{"a", {"b"}, {{IMAGE_FLAG_RESIZE, 1}, {IMAGE_ARG_WIDTH_100, 819200}, {IMAGE_ARG_HEIGHT, 2}}}},
       {},
       true,
       [](ImageOperationTest&, const std::string& what) { EXPECT_EQ(Rec("b")->width, 8192) << what; }},
      {"rotate with a rectangle",
       {{"a", {}, with({{IMAGE_FLAG_ROTATE, 1}}, rect)}},
       {ERROR_ROTATE_WITH_RECTANGLE},
       false},
      {"mosaic with a rectangle",
       {{"a", {}, {{IMAGE_FLAG_MOSAIC, 1}, {IMAGE_ARG_Y2, 3}}}},
       {ERROR_MOSAIC_WITH_RECTANGLE},
       false},
      {"scatter with a rectangle",
       {{"a", {}, {{IMAGE_FLAG_SCATTER, 1}, {IMAGE_ARG_X2, 3}}}},
       {ERROR_SCATTER_WITH_RECTANGLE},
       false},
      {"swap with a rectangle", {{"a", {"b"}, with({{IMAGE_FLAG_SWAP, 1}}, rect)}}, {ERROR_SWAP_WITH_RECTANGLE}, false},
      {"swap alone", {{"a", {}, {{IMAGE_FLAG_SWAP_ALL, 1}}}}, {ERROR_SWAP_WITHOUT_SECOND}, false},
      {"copy alone", {{"a", {}, {{IMAGE_FLAG_COPY, 1}}}}, {ERROR_COPY_WITHOUT_SECOND}, false},
      {"draw over alone", {{"a", {}, {{IMAGE_FLAG_DRAW_OVER, 1}}}}, {ERROR_OPERATION_WITHOUT_LAYER}, false},
      {"crossfade without its third layer",
       {{"a", {"b"}, {{IMAGE_FLAG_CROSSFADE, 1}}}},
       {ERROR_OPERATION_WITHOUT_LAYER},
       false},
      {"rule without its fourth layer",
       {{"a", {"b", "r"}, {{IMAGE_FLAG_RULE, 1}}}},
       {ERROR_OPERATION_WITHOUT_LAYER},
       false},
      {"text without a text: fails without a report",
       {{"a", {"b"}, {{IMAGE_FLAG_DRAW_TEXT, 1}, {IMAGE_FLAG_DRAW_OVER, 1}}}},
       {},
       true,
       [](ImageOperationTest&, const std::string& what) {
         EXPECT_EQ(PixelsOf(Rec("b")), PixelsOf(Rec("b0"))) << what;
       }},
      {"inverted rectangle: nothing",
       {{"a", {}, {{IMAGE_FLAG_BRIGHTNESS, 1}, {IMAGE_ARG_X1, 10}, {IMAGE_ARG_X2, 5}}, I(3)}},
       {},
       true},
      {"rotation before drawing over",
       {{"a", {"o"}, {{IMAGE_FLAG_DRAW_OVER, 1}, {IMAGE_FLAG_ROTATE, 2}}, I(45)}},
       {},
       true,
       [](ImageOperationTest& t, const std::string& what) {
         ObjectNode* a = t.Twin("a0");
         ASSERT_EQ(RotateLayer(a, t.Twin("o0"), 0, 0, 0, 0, 45, 1, ROTATE_COVERED_ONLY), 0);
         // The target keeps its picture while o changes: the rotation went into the second layer.
         EXPECT_EQ(PixelsOf(Rec("a")), PixelsOf(Rec("a0"))) << what;
         EXPECT_NE(PixelsOf(Rec("o")), PixelsOf(Rec("o0"))) << what;
       }},
      {"a group's picture is composed first",
       {{"g/", {"o"}, {{IMAGE_FLAG_DRAW_OVER, 1}, {IMAGE_ARG_X1, 2}}}},
       {},
       true,
       [](ImageOperationTest& t, const std::string& what) {
         // The group holds its child's composition, and that is what was
         // drawn over the second layer.
         const LayerRecord* g = test::RecordOf(test::Layer("W0/g", 1));
         ASSERT_NE(g, nullptr);
         EXPECT_NE(Bytes(g->pixels, g->pixels + 64), Bytes(64, 0)) << what;
         // Twin reaches layers through Rec, so the group's copy is built by hand from the record
         // found above.
         auto* group = new ObjectNode{};
         t.twins_.push_back(group);
         LayerRecord* copy = AttachNewLayerRecord(group);
         uint8_t* buffer = AllocImageBuffer(nullptr, 4, 4, "t");
         std::memcpy(buffer, g->pixels, 64);
         SetLayerImage(copy, buffer, 4, 4, g->hasAlpha);
         copy->opacity = g->opacity;
         ObjectNode* o = t.Twin("o0");
         ASSERT_EQ(DrawLayerOver(group, o, 2, 0, 0, 0, 1), 0);
         ExpectSame("o", o, what);
       }},
      {"a style for drawing over stays",
       {{"s", {"o"}, {{IMAGE_FLAG_TEXT_STYLE, 3}, {IMAGE_FLAG_DRAW_OVER, 1}}}},
       {},
       true,
       [](ImageOperationTest&, const std::string& what) { EXPECT_EQ(g_currentTextStyle, 3) << what; }},
      {"a style without an operation goes back to 0",
       {{"s", {"o"}, {{IMAGE_FLAG_TEXT_STYLE, 3}, {IMAGE_FLAG_DRAW_OVER, 1}}}, {"s", {}, {{IMAGE_FLAG_TEXT_STYLE, 5}}}},
       {},
       true,
       [](ImageOperationTest&, const std::string& what) { EXPECT_EQ(g_currentTextStyle, 0) << what; }},
      {"no flag resets the style",
       {{"s", {"o"}, {{IMAGE_FLAG_TEXT_STYLE, 3}, {IMAGE_FLAG_DRAW_OVER, 1}}}, {"s", {}, {}}},
       {},
       true,
       [](ImageOperationTest&, const std::string& what) { EXPECT_EQ(g_currentTextStyle, 0) << what; }},
  };
  // Every case also gets group g (4x4, order 50) holding child c with the small picture. The group
  // cases and the group-as-further-layer error need it.
  for (const EdgeCase& c : cases) {
    SetUp();
    Run([&](FlowWriter& w) {
      tools::WriteLayerSet(
          w, LayerSetCall(T("g/")).Set(LAYER_ARG_ORDER, 50).Set(LAYER_ARG_WIDTH, 4).Set(LAYER_ARG_HEIGHT, 4));
      tools::WriteLayerSet(w, LayerSetCall(T("g/c")).Set(LAYER_ARG_ORDER, 1).Text(LAYER_ARG_IMAGE, T("cg\\small")));
      for (const ImageOperationCall& call : c.calls) tools::WriteImageOperation(w, call);
    });
    EXPECT_EQ(h_->Int(M), c.finishes ? 1 : 0) << c.name;
    // Compares the whole list, so an extra or reordered report fails the case.
    EXPECT_EQ(h_->ErrorCodes(), c.codes) << c.name;
    if (c.expect) c.expect(*this, c.name);
    TearDown();
  }
}

// The text of argument 64: the glyphs DrawGlyph draws at the advancing pen,
// from x1 clamped; the operation that follows takes x1 as given.
TEST_F(ImageOperationTest, TextIsDrawnGlyphByGlyph) {
  const std::string text =
      "Ab\x8A\xBF"
      "c";  // two bytes for the kanji
  // Replays the text with style 0, drawing one character per call and moving the pen by each
  // call's return value. The result is what the command should leave in the layer.
  auto drawn = [&](ObjectNode* node, int32_t x, int32_t y, int32_t decoration) {
    const TextStyle& s = g_textStyles[0];
    for (size_t i = 0; i < text.size();) {
      // A two-byte character is passed whole, so the lead byte is never drawn alone.
      const size_t n = IsLeadByte(text[i]) ? 2 : 1;
      const std::string one = text.substr(i, n);
      x += DrawGlyph(one.c_str(), s.colour, s.colour2, s.gradient, s.orientation, s.size, s.height, s.bold, s.antialias,
                     decoration, x, y, s.transparentCell, node);
      i += n;
    }
  };
  // Alone: x1 = -3 is clamped to 0 (the first glyph stays inside).
  Run([&](FlowWriter& w) {
    ImageOperationCall call{"o", {}, {{IMAGE_FLAG_DRAW_TEXT, 1}, {IMAGE_ARG_X1, -3}, {IMAGE_ARG_Y1, 1}}, I(0)};
    call.text = text;
    tools::WriteImageOperation(w, call);
  });
  ASSERT_EQ(h_->Int(M), 1);
  // The twin comes from o0, which still holds the picture o had before the text.
  ObjectNode* o = Twin("o0");
  drawn(o, 0, 1, 0);
  ExpectSame("o", o, "text alone");
  // Guards against a vacuous pass in which neither layer was drawn on.
  EXPECT_NE(PixelsOf(Rec("o")), PixelsOf(Rec("o0")));
  TearDown();

  // Before drawing over: the pen starts at x1 as given (the drawing over
  // takes the rectangle unclamped), and the drawing over at x1.
  SetUp();
  Run([&](FlowWriter& w) {
    ImageOperationCall call{
        "o",
        {"a"},
        {{IMAGE_FLAG_DRAW_TEXT, 1}, {IMAGE_FLAG_DRAW_OVER, 1}, {IMAGE_ARG_X1, -3}, {IMAGE_ARG_Y1, 2}},
        I(1)};
    call.text = text;
    tools::WriteImageOperation(w, call);
  });
  ASSERT_EQ(h_->Int(M), 1);
  ObjectNode* source = Twin("o0");
  ObjectNode* into = Twin("a0");
  // The command's value 1 reaches DrawGlyph as the decoration, and the pen starts at -3 unclamped.
  drawn(source, -3, 2, 1);
  ExpectSame("o", source, "text then draw over: the target");
  // The drawing over then takes the same unclamped corner (-3, 2) from the text layer into a.
  ASSERT_EQ(DrawLayerOver(source, into, -3, 2, 0, 0, 1), 0);
  ExpectSame("a", into, "text then draw over: the second layer");
}

}  // namespace
}  // namespace vt
