// Layer records: creation and its limits, sharing and deletion, the dirty
// marks, the save block, and the delete and property commands through
// scripts written by our tools. Layers are made from C++ (CreateLayer, or a
// plain node with a record and pixels) after the harness has made the tree
// and before the script runs.
#include "layers/layer_record.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/sjis.h"
#include "common/window_record.h"
#include "layers/dirty_rects.h"
#include "layers/image_sheet.h"
#include "layers/commands/layer_commands.h"
#include "layers/layer_save_block.h"
#include "pixels/memory.h"
#include "platform/core/record.h"
#include "script/object_tree.h"
#include "shell/tree_roots.h"
#include "tests/layers/layer_lookup.h"
#include "tests/support/harness.h"
#include "tools/flow_writer.h"
#include "tools/layer_command_writer.h"

namespace vt {
namespace {

using tools::ExpressionBuilder;
using tools::FlowWriter;
using tools::ObjectInfoCall;

ExpressionBuilder X() { return ExpressionBuilder(); }
ExpressionBuilder I(int64_t v) { return ExpressionBuilder().Int(v); }
ExpressionBuilder T(const std::string& cp932) { return ExpressionBuilder().Text(cp932); }
ExpressionBuilder Ref(uint16_t variable, int64_t index) {
  return ExpressionBuilder().Element(variable, {I(index)}, tools::SIGIL_BYTE_BACKQUOTE);
}

constexpr uint16_t N = 1000;  // integer array, -5 in every element
constexpr uint16_t D = 1001;  // decimal, -5.5
constexpr uint16_t S = 1002;  // text array, "keep" in every element
constexpr uint16_t M = 1003;  // set to 1 when the program reaches its end
constexpr int ELEMENTS = 64;

using test::Layer;
using test::RecordOf;

// A plain layer with a record and a cleared image of w x h at (x, y).
LayerRecord* PlainLayer(const char* path, int64_t order, int32_t w, int32_t h, int64_t x = 0, int64_t y = 0) {
  ObjectNode* node = CreateNode(g_layerRoot, path, order, 0);
  LayerRecord* r = AttachNewLayerRecord(node);
  if (r == nullptr) return nullptr;
  r->width = w;
  r->height = h;
  r->x = x;
  r->y = y;
  const size_t row = static_cast<size_t>(w) * 4;
  r->pixels = static_cast<uint8_t*>(AllocateZeroed(row * static_cast<size_t>(h) + row + 4));
  return r;
}

void SetPixel(LayerRecord* r, int x, int y, uint8_t b, uint8_t g, uint8_t red, uint8_t a) {
  uint8_t* p = r->pixels + (static_cast<size_t>(y) * r->width + x) * 4;
  p[0] = b;
  p[1] = g;
  p[2] = red;
  p[3] = a;
}

// Forgets the marks that making the layers left, so a test sees its own.
void ClearMarks(LayerRecord* r) {
  r->dirtyMarkCount = 0;
  r->dirty = 0;
  r->needsCompose = 0;
  r->dirtyRect = {};
}

// The property command on path with the selectors (argument id and value),
// its answer into target.
ObjectInfoCall InfoCall(const char* path, const std::vector<std::pair<int, int64_t>>& selectors,
                        const ExpressionBuilder& target) {
  ObjectInfoCall call;
  call.path = T(path);
  for (const auto& [id, value] : selectors) call.selectors.emplace_back(id, I(value));
  call.target = target;
  return call;
}

std::vector<std::string> Boxes() {
  std::vector<std::string> out;
  for (const auto& call : plat::RecordedCalls())
    if (call.what == "MessageBox") out.push_back(call.detail);
  return out;
}

class LayerTest : public testing::Test {
 protected:
  void SetUp() override {
    h_ = std::make_unique<test::ScriptHarness>();
    w_.Label("SYSTEM_START");
    w_.DeclareInteger(X().Element(N, {I(ELEMENTS)}), I(-5));
    w_.DeclareDecimal(X().Var(D), X().Double(-5.5));
    w_.DeclareString(X().Element(S, {I(ELEMENTS)}), T("keep"));
    w_.DeclareInteger(X().Var(M));
  }
  void TearDown() override { h_.reset(); }

  // Ends the program, writes the project and starts it: the tree exists
  // from here on.
  void Start() {
    w_.Let(X().Var(M), I(1));
    w_.End();
    tools::ProjectDescription project = tools::MinimalProject();
    project.variableCount = 1100;
    tools::AddScript(project, 0, "script\\main.txt", w_.script());
    ASSERT_EQ(h_->Start(project), 0);
  }
  void Run() { h_->Run(20); }

  std::unique_ptr<test::ScriptHarness> h_;
  FlowWriter w_;
};

// ---- Records and CreateLayer ------------------------------------------------------

TEST_F(LayerTest, NewRecordDefaults) {
  Start();
  EXPECT_EQ(AttachNewLayerRecord(nullptr), nullptr);
  ObjectNode* node = CreateNode(g_layerRoot, "W0/n", 0, 0);
  const LayerRecord* r = AttachNewLayerRecord(node);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(node->payload, r);
  EXPECT_EQ(r->refCount, 1);
  EXPECT_EQ(r->visible, 1);
  EXPECT_EQ(r->opacity, 256);
  EXPECT_EQ(r->progress, 256);
  EXPECT_EQ(r->softness, 0);
  EXPECT_EQ(r->width, 1);
  EXPECT_EQ(r->height, 1);
  EXPECT_EQ(r->scaleX, 10000);
  EXPECT_EQ(r->scaleY, 10000);
  EXPECT_EQ(r->saturation, 128);
  EXPECT_EQ(r->colourTone, 0x808080);
  EXPECT_EQ(r->motionValue1, 1.0f);
  EXPECT_EQ(r->motionValue2, 1.0f);
  EXPECT_EQ(r->motionValue3, 1.0f);
  EXPECT_EQ(r->motionSwitch, 1);
  EXPECT_EQ(r->pixels, nullptr);
  for (const char* text : {r->maskName, r->secondLayerName, r->imageFileName}) {
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "");
  }
}

TEST_F(LayerTest, CreateLayerSizes) {
  struct Case {
    const char* path;
    int32_t width;
    int32_t height;
    bool made;
    std::vector<int32_t> codes;
    const char* box;  // the oversize box's text, or null
  } cases[] = {
      {"W0/widest", 8192, 1, true, {}, nullptr},
      {"W0/tallest", 1, 8192, true, {}, nullptr},
      {"W0/empty", 0, 0, true, {}, nullptr},
      {"W0/wide", 8193, 1, false, {100010}, "ＣＧサイズが大きすぎます。X=8193, Y=1"},
      // A height above the limit is refused like a width: its buffer size
      // would not fit and the clear would run past it.
      {"W0/tall", 1, 70000, false, {100010}, "ＣＧサイズが大きすぎます。X=1, Y=70000"},
      {"W0/negative", -1, 4, false, {104030}, nullptr},
  };
  Start();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    ResetErrorReporter();
    plat::ClearRecorded();
    testing::internal::CaptureStderr();
    LayerRecord* r = CreateLayer(c.path, c.width, c.height, 3);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(r != nullptr, c.made);
    EXPECT_EQ(test::ReportedCodes(), c.codes);
    const std::vector<std::string> boxes = Boxes();
    if (c.box != nullptr) {
      ASSERT_EQ(boxes.size(), 1u);
      EXPECT_NE(boxes[0].find(std::string("caption= text=") + c.box), std::string::npos) << boxes[0];
    } else {
      EXPECT_TRUE(boxes.empty());
    }
    // The node stays either way: a group with its order key; a refused one
    // keeps the size it was asked for, without pixels.
    ObjectNode* node = Layer(c.path, 1);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->priority, 3);
    EXPECT_EQ(node->isGroup, 1);
    EXPECT_EQ(node->key, NodeKey(node->name, node->nameLength, true));
    const LayerRecord* record = RecordOf(node);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->width, c.width);
    EXPECT_EQ(record->height, c.height);
    EXPECT_EQ(record->pixels != nullptr, c.made);
  }

  ResetErrorReporter();
  EXPECT_EQ(CreateLayer(nullptr, 1, 1, 0), nullptr);
  EXPECT_EQ(CreateLayer("W0/none/x", 1, 1, 0), nullptr);
  EXPECT_EQ(test::ReportedCodes(), (std::vector<int32_t>{900020, 100230}));
}

// A new layer's image is cleared, spare row and bytes included, and the
// layer and its ancestors are marked wholly dirty.
TEST_F(LayerTest, CreateLayerClearsAndMarks) {
  Start();
  ObjectNode* w0 = Layer("W0", 1);
  ClearMarks(RecordOf(w0));
  LayerRecord* r = CreateLayer("W0/g", 5, 3, 0);
  ASSERT_NE(r, nullptr);
  const size_t bytes = 5 * 4 * 3 + 5 * 4 + 4;
  EXPECT_EQ(std::vector<uint8_t>(r->pixels, r->pixels + bytes), std::vector<uint8_t>(bytes, 0));
  EXPECT_EQ(r->wholeDirty, 1);
  EXPECT_EQ(r->dirty, 1);
  EXPECT_EQ(r->needsCompose, 1);
  EXPECT_EQ(r->dirtyRect.x2, 4);
  EXPECT_EQ(r->dirtyRect.y2, 2);
  const LayerRecord* parent = RecordOf(w0);
  EXPECT_EQ(parent->needsCompose, 1);
  EXPECT_EQ(parent->dirtyRect.x1, 0);
  EXPECT_EQ(parent->dirtyRect.x2, 639);
  EXPECT_EQ(parent->dirtyRect.y2, 479);
}

// ---- Dirty marks --------------------------------------------------------------------

TEST_F(LayerTest, MarkLayerDirtyUnitesChildRectanglesUpTheTree) {
  Start();
  LayerRecord* w0 = RecordOf(Layer("W0", 1));
  LayerRecord* g = CreateLayer("W0/g", 100, 100, 0);
  ASSERT_NE(g, nullptr);
  g->x = 10;
  g->y = 20;
  LayerRecord* a = PlainLayer("W0/g/a", 0, 10, 10, -5, -5);
  PlainLayer("W0/g/b", 0, 200, 200, 60, 70);
  LayerRecord* outside = PlainLayer("W0/g/out", 0, 10, 10, 100, 0);
  ASSERT_NE(outside, nullptr);
  ClearMarks(w0);
  ClearMarks(g);
  ClearMarks(a);

  EXPECT_EQ(MarkLayerDirty(Layer("W0/g/a")), 0);
  EXPECT_EQ(g->dirtyRect.x1, -5);
  EXPECT_EQ(g->dirtyRect.y2, 4);
  EXPECT_EQ(g->dirtyMarkCount, 1);
  EXPECT_EQ(a->needsCompose, 0);  // the layer itself is not marked
  // The parent's own rectangle in the grandparent.
  EXPECT_EQ(w0->needsCompose, 1);
  EXPECT_EQ(w0->dirtyRect.x1, 10);
  EXPECT_EQ(w0->dirtyRect.y1, 20);
  EXPECT_EQ(w0->dirtyRect.x2, 109);
  EXPECT_EQ(w0->dirtyRect.y2, 119);

  MarkLayerDirty(Layer("W0/g/b"));
  EXPECT_EQ(g->dirtyRect.x1, -5);
  EXPECT_EQ(g->dirtyRect.y1, -5);
  EXPECT_EQ(g->dirtyRect.x2, 259);
  EXPECT_EQ(g->dirtyRect.y2, 269);
  EXPECT_EQ(g->dirtyMarkCount, 1);

  // A layer wholly outside its parent marks nothing there.
  ClearMarks(g);
  MarkLayerDirty(Layer("W0/g/out"));
  EXPECT_EQ(g->dirty, 0);
  EXPECT_EQ(g->needsCompose, 0);

  // The walk stops at a node without a record.
  ObjectNode* bare = CreateNode(g_layerRoot, "W0/g/bare", 0, 1);
  PlainLayer("W0/g/bare/c", 0, 4, 4);
  ClearMarks(g);
  MarkLayerDirty(Layer("W0/g/bare/c"));
  EXPECT_EQ(bare->payload, nullptr);
  EXPECT_EQ(g->needsCompose, 0);
}

// Each layer is marked in its own pixels, whatever its position: a layer
// at a negative position is marked whole.
TEST_F(LayerTest, MarkLayerRectDirtyCoversTheWholeLayer) {
  Start();
  LayerRecord* w0 = RecordOf(Layer("W0", 1));
  LayerRecord* g = CreateLayer("W0/g", 20, 30, 0);
  ASSERT_NE(g, nullptr);
  g->x = -10;
  g->y = -10;
  ClearMarks(g);
  ClearMarks(w0);
  MarkLayerRectDirty(Layer("W0/g", 1));
  EXPECT_EQ(g->dirtyRect.x1, 0);
  EXPECT_EQ(g->dirtyRect.y1, 0);
  EXPECT_EQ(g->dirtyRect.x2, 19);
  EXPECT_EQ(g->dirtyRect.y2, 29);
  EXPECT_EQ(g->dirtyMarkCount, 1);
  EXPECT_EQ(w0->dirtyRect.x2, 639);
  // A second mark widens and counts.
  g->dirtyRect = {5, 5, 6, 6};
  MarkLayerRectDirty(Layer("W0/g", 1));
  EXPECT_EQ(g->dirtyRect.x1, 0);
  EXPECT_EQ(g->dirtyRect.x2, 19);
  EXPECT_EQ(g->dirtyMarkCount, 2);
  // The root's zero-filled record takes marks too.
  EXPECT_EQ(RecordOf(g_layerRoot)->needsCompose, 1);
}

// ---- The save block -----------------------------------------------------------------

TEST_F(LayerTest, SaveBlockOffsets) {
  LayerRecord r{};
  r.windowShown = 0x11;
  r.messageTarget = 0x12;
  r.dirtyMarkCount = 0x13141516;
  r.updateRect = {-1, 2, 3, 0x0102030405060708};
  r.dirtyRect = {5, 6, 7, -8};
  r.dirty = 0x21;
  r.wholeDirty = 0x22;
  r.needsCompose = 0x23;
  char mask[LAYER_TEXT_SIZE] = "m";
  r.maskName = mask;
  r.refCount = 0x31;
  r.userValue1 = -0x32;
  r.userValue2 = 0x33;
  r.x = -0x34;
  r.y = 0x35;
  r.width = 0x36373839;
  r.height = -2;
  r.opacity = 99;  // not in the block
  r.visible = 1;
  uint8_t block[LAYER_SAVE_BLOCK_SIZE];
  std::memset(block, 0xEE, sizeof block);
  WriteLayerSaveBlock(r, block);

  std::vector<uint8_t> expected(LAYER_SAVE_BLOCK_SIZE, 0);
  auto put = [&](size_t at, uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) expected[at + i] = static_cast<uint8_t>(v >> (8 * i));
  };
  put(0, 0x11, 1);
  put(1, 0x12, 1);
  put(4, 0x13141516, 4);
  put(8, static_cast<uint64_t>(-1), 8);
  put(16, 2, 8);
  put(24, 3, 8);
  put(32, 0x0102030405060708, 8);
  put(40, 5, 8);
  put(48, 6, 8);
  put(56, 7, 8);
  put(64, static_cast<uint64_t>(-8), 8);
  put(72, 0x21, 1);
  put(73, 0x22, 1);
  put(74, 0x23, 1);
  // 76: the mask name's pointer stays 0.
  put(80, 0x31, 8);
  put(88, static_cast<uint64_t>(-0x32), 8);
  put(96, 0x33, 8);
  put(104, static_cast<uint64_t>(-0x34), 8);
  put(112, 0x35, 8);
  put(120, 0x36373839, 4);
  put(124, 0xFFFFFFFE, 4);
  EXPECT_EQ(std::vector<uint8_t>(block, block + LAYER_SAVE_BLOCK_SIZE), expected);

  const LayerBlockSize size = ReadLayerSaveBlockSize(block);
  EXPECT_EQ(size.width, 0x36373839);
  EXPECT_EQ(size.height, -2);
}

// ---- Deleting layers ----------------------------------------------------------------

TEST_F(LayerTest, SharedRecordLivesUntilItsLastNodeIsDeleted) {
  tools::WriteObjectDelete(w_, T("a"));
  w_.WaitFrames(I(1));
  tools::WriteObjectDelete(w_, T("b"));
  Start();
  LayerRecord* shared = PlainLayer("W0/a", 0, 2, 2);
  ASSERT_NE(shared, nullptr);
  SetPixel(shared, 1, 1, 1, 2, 3, 4);
  ObjectNode* b = CreateNode(g_layerRoot, "W0/b", 1, 0);
  EXPECT_EQ(AttachSharedRecord(b, shared), shared);
  EXPECT_EQ(shared->refCount, 2);

  h_->RunFrame();
  EXPECT_EQ(Layer("W0/a"), nullptr);
  ASSERT_EQ(Layer("W0/b"), b);
  EXPECT_EQ(b->payload, shared);
  EXPECT_EQ(shared->refCount, 1);
  EXPECT_EQ(shared->pixels[(1 * 2 + 1) * 4 + 3], 4);

  Run();  // the second deletion frees the record (the leak checker sees it)
  EXPECT_EQ(h_->Int(M), 1);
  EXPECT_EQ(Layer("W0/b"), nullptr);
  EXPECT_EQ(Layer("W0", 1)->childCount, 0);
  EXPECT_TRUE(h_->Errors().empty());
}

// A window that shows a deleted layer shows nothing afterwards; a window
// that shows another node of the same record keeps it.
TEST_F(LayerTest, DeletingAShownLayerClearsTheWindow) {
  tools::WriteObjectDelete(w_, T("s"));
  Start();
  LayerRecord* r = PlainLayer("W0/s", 0, 1, 1);
  ObjectNode* other = CreateNode(g_layerRoot, "W0/t", 0, 0);
  AttachSharedRecord(other, r);
  g_windows[1].shownLayer = Layer("W0/s");
  g_windows[2].shownLayer = other;
  r->windowShown = 1;
  Run();
  EXPECT_EQ(g_windows[1].shownLayer, nullptr);
  EXPECT_EQ(g_windows[2].shownLayer, other);
  EXPECT_EQ(r->windowShown, 1);
  EXPECT_EQ(MainWindow().shownLayer, Layer("W0", 1));

  DestroyNode(other);
  EXPECT_EQ(g_windows[2].shownLayer, nullptr);
}

TEST_F(LayerTest, DeleteCommandNamesAndGroups) {
  tools::WriteObjectDelete(w_, T("n"), I(0));  // n.0, not n
  tools::WriteObjectDelete(w_, T("g"));        // a plain name never finds a group
  tools::WriteObjectDelete(w_, T("h/"));       // the group and all under it
  tools::WriteObjectDelete(w_, T("missing"));  // nothing, no error
  tools::WriteObjectDelete(w_, T("bare"));     // a node without a record stays
  Start();
  PlainLayer("W0/n", 0, 1, 1);
  PlainLayer("W0/n.0", 0, 1, 1);
  ASSERT_NE(CreateLayer("W0/g", 1, 1, 0), nullptr);
  ASSERT_NE(CreateLayer("W0/h", 1, 1, 0), nullptr);
  PlainLayer("W0/h/a", 0, 1, 1);
  ASSERT_NE(CreateLayer("W0/h/i", 1, 1, 0), nullptr);
  PlainLayer("W0/h/i/c", 0, 1, 1);
  g_windows[3].shownLayer = Layer("W0/h/i/c");
  CreateNode(g_layerRoot, "W0/bare", 0, 0);
  Run();
  EXPECT_EQ(h_->Int(M), 1);
  EXPECT_TRUE(h_->Errors().empty());
  EXPECT_NE(Layer("W0/n", 0), nullptr);
  EXPECT_EQ(Layer("W0/n.0"), nullptr);
  EXPECT_NE(Layer("W0/g", 1), nullptr);
  EXPECT_EQ(Layer("W0/h"), nullptr);
  EXPECT_EQ(g_windows[3].shownLayer, nullptr);
  EXPECT_NE(Layer("W0/bare"), nullptr);
  EXPECT_EQ(Layer("W0", 1)->childCount, 3);  // n, g and bare
}

// DestroyNode takes a group's children with it, also when they are not
// released first, and the windows forget them.
TEST_F(LayerTest, DestroyingAGroupReleasesItsChildren) {
  Start();
  ASSERT_NE(CreateLayer("W0/g", 4, 4, 0), nullptr);
  PlainLayer("W0/g/a", 0, 2, 2);
  ASSERT_NE(CreateLayer("W0/g/h", 2, 2, 0), nullptr);
  PlainLayer("W0/g/h/c", 0, 2, 2);
  g_windows[2].shownLayer = Layer("W0/g/h/c");
  const int32_t before = Layer("W0", 1)->childCount;
  DestroyNode(Layer("W0/g", 1));
  EXPECT_EQ(Layer("W0/g"), nullptr);
  EXPECT_EQ(Layer("W0", 1)->childCount, before - 1);
  EXPECT_EQ(g_windows[2].shownLayer, nullptr);
}

// Deleting marks the area the layer covered in its parent.
TEST_F(LayerTest, DeletingMarksTheCoveredArea) {
  tools::WriteObjectDelete(w_, T("m"));
  Start();
  PlainLayer("W0/m", 0, 30, 40, 10, 20);
  LayerRecord* w0 = RecordOf(Layer("W0", 1));
  ClearMarks(w0);
  Run();
  EXPECT_EQ(w0->needsCompose, 1);
  EXPECT_EQ(w0->dirtyRect.x1, 10);
  EXPECT_EQ(w0->dirtyRect.y1, 20);
  EXPECT_EQ(w0->dirtyRect.x2, 39);
  EXPECT_EQ(w0->dirtyRect.y2, 59);
}

TEST_F(LayerTest, DeleteWithAPathThatDoesNotResolveStopsTheTask) {
  tools::WriteObjectDelete(w_, T("./a b"));
  Start();
  Run();
  EXPECT_EQ(h_->ErrorCodes(), std::vector<int32_t>{100242});
  EXPECT_EQ(h_->Int(M), 0);
}

// FreeLayerExtraData releases the image sheet; the GIF frame table goes
// with the record.
TEST_F(LayerTest, ExtraDataIsReleased) {
  Start();
  FreeLayerExtraData(nullptr);
  LayerRecord* r = PlainLayer("W0/x", 0, 1, 1);
  FreeLayerExtraData(r);
  r->imageSheet = static_cast<ImageSheet*>(std::calloc(1, sizeof(ImageSheet)));
  r->imageSheet->data = static_cast<uint8_t*>(std::malloc(16));
  FreeLayerExtraData(r);
  EXPECT_EQ(r->imageSheet, nullptr);
  r->gifFrames = static_cast<GifFrame**>(std::calloc(GIF_FRAME_TABLE_SIZE, sizeof(GifFrame*)));
  r->gifFrames[0] = static_cast<GifFrame*>(std::malloc(1040));
  DestroyNode(Layer("W0/x"));
}

// ---- The property command -------------------------------------------------------------

// One program asks for every property; each answer goes into its own
// element. The image layer p lies at (3, 2) in the group g at (5, 7), in W0
// moved to (1, 2): window point (9, 11) is its pixel (0, 0).
TEST_F(LayerTest, PropertyCommandAnswers) {
  struct Case {
    const char* what;
    const char* path;
    std::vector<std::pair<int, int64_t>> selectors;
    std::optional<int64_t> x;
    std::optional<int64_t> y;
    int64_t expected;
  };
  const Case cases[] = {
      {"exists", "g/p", {{INFO_ARG_EXISTS, 0}}, {}, {}, 1},
      {"no selector", "g/p", {}, {}, {}, 0},
      {"visible", "g/p", {{INFO_ARG_VISIBLE, 1}}, {}, {}, 0},
      {"opacity", "g/p", {{INFO_ARG_OPACITY, 1}}, {}, {}, 200},
      {"progress", "g/p", {{INFO_ARG_PROGRESS, 1}}, {}, {}, 100},
      {"softness", "g/p", {{INFO_ARG_SOFTNESS, 1}}, {}, {}, 50},
      {"x", "g/p", {{INFO_ARG_X_POSITION, 1}}, {}, {}, 3},
      {"y", "g/p", {{INFO_ARG_Y_POSITION, 1}}, {}, {}, 2},
      {"order key", "g/p", {{INFO_ARG_ORDER, 1}}, {}, {}, 9},
      {"blend mode", "g/p", {{INFO_ARG_BLEND_MODE, 1}}, {}, {}, 3},
      {"width", "g/p", {{INFO_ARG_WIDTH, 1}}, {}, {}, 4},
      {"height", "g/p", {{INFO_ARG_HEIGHT, 1}}, {}, {}, 3},
      {"x100", "g/p", {{INFO_ARG_X100, 1}}, {}, {}, 300},
      {"y100", "g/p", {{INFO_ARG_Y100, 1}}, {}, {}, 200},
      {"scale x", "g/p", {{INFO_ARG_SCALE_X, 1}}, {}, {}, 5000},
      {"scale y", "g/p", {{INFO_ARG_SCALE_Y, 1}}, {}, {}, 6000},
      {"player x", "g/p", {{INFO_ARG_PLAYER_X, 1}}, {}, {}, 11},
      {"player y", "g/p", {{INFO_ARG_PLAYER_Y, 1}}, {}, {}, 12},
      {"user value 3", "g/p", {{INFO_ARG_USER_VALUE3, 1}}, {}, {}, 13},
      {"gpu kind", "g/p", {{INFO_ARG_GPU_KIND, 1}}, {}, {}, 1},
      {"user value 1", "g/p", {{INFO_ARG_USER_VALUE1, 1}}, {}, {}, 21},
      {"user value 2", "g/p", {{INFO_ARG_USER_VALUE2, 1}}, {}, {}, -22},
      {"a group by its path", "g/", {{INFO_ARG_WIDTH, 1}}, {}, {}, 100},
      {"number suffix", "g/q", {{INFO_ARG_USER_VALUE1, 1}}, {}, {}, 77},
      // Only the first selector of the command's order counts.
      {"visible before height", "g/p", {{INFO_ARG_HEIGHT, 1}, {INFO_ARG_VISIBLE, 1}}, {}, {}, 0},
      {"progress before x", "g/p", {{INFO_ARG_X_POSITION, 1}, {INFO_ARG_PROGRESS, 1}}, {}, {}, 100},
      {"softness before order", "g/p", {{INFO_ARG_ORDER, 1}, {INFO_ARG_SOFTNESS, 1}}, {}, {}, 50},
      {"exists before all", "g/p", {{INFO_ARG_USER_VALUE2, 1}, {INFO_ARG_EXISTS, 1}}, {}, {}, 1},
      // Window points: through every named ancestor, inside the logical size.
      {"window colour", "g/p", {{INFO_ARG_WINDOW_COLOUR, 0}}, 10, 11, 0x332211},
      {"window alpha", "g/p", {{INFO_ARG_WINDOW_ALPHA, 0}}, 10, 11, 0x44},
      {"window pixel", "g/p", {{INFO_ARG_WINDOW_PIXEL, 0}}, 10, 11, 0x44332211},
      {"opaque white is -1", "g/p", {{INFO_ARG_WINDOW_PIXEL, 0}}, 9, 11, -1},
      {"white's colour", "g/p", {{INFO_ARG_WINDOW_COLOUR, 0}}, 9, 11, 0xFFFFFF},
      {"alpha 0x80 is negative", "g/p", {{INFO_ARG_WINDOW_PIXEL, 0}}, 11, 12, -2147286527},
      {"left of the image", "g/p", {{INFO_ARG_WINDOW_COLOUR, 0}}, 8, 11, -1},
      {"below the image", "g/p", {{INFO_ARG_WINDOW_ALPHA, 0}}, 10, 14, -1},
      {"the cursor", "g/p", {{INFO_ARG_WINDOW_COLOUR, 0}}, {}, {}, 0x332211},
      {"window held to 0", "g/p", {{INFO_ARG_WINDOW_COLOUR, -4}}, {}, {}, 0x332211},
      {"window held to 3", "g/p", {{INFO_ARG_WINDOW_COLOUR, 9}}, {}, {}, -1},
      {"last logical column", "wide", {{INFO_ARG_WINDOW_COLOUR, 0}}, 639, 0, 0x000001},
      {"outside the logical size", "wide", {{INFO_ARG_WINDOW_COLOUR, 0}}, 640, 0, -1},
      {"negative point", "wide", {{INFO_ARG_WINDOW_COLOUR, 0}}, -1, 0, -1},
      // Image points.
      {"image colour", "g/p", {{INFO_ARG_IMAGE_COLOUR, 1}}, 1, 0, 0x332211},
      {"image colour outside", "g/p", {{INFO_ARG_IMAGE_COLOUR, 1}}, 4, 0, -1},
      {"top row", "g/p", {{INFO_ARG_BOUNDS, 1}}, 1, {}, 0},
      {"bottom row", "g/p", {{INFO_ARG_BOUNDS, 1}}, 2, {}, 1},
      {"left column", "g/p", {{INFO_ARG_BOUNDS, 1}}, 3, {}, 0},
      {"right column", "g/p", {{INFO_ARG_BOUNDS, 1}}, 4, {}, 2},
      {"another side", "g/p", {{INFO_ARG_BOUNDS, 1}}, 5, {}, 0},
      {"transparent top", "clear", {{INFO_ARG_BOUNDS, 1}}, 1, {}, -1},
      {"transparent bottom", "clear", {{INFO_ARG_BOUNDS, 1}}, 2, {}, -1},
      {"transparent left", "clear", {{INFO_ARG_BOUNDS, 1}}, 3, {}, -1},
      {"transparent right", "clear", {{INFO_ARG_BOUNDS, 1}}, 4, {}, -1},
      // A record without pixels answers every pixel question with -1.
      {"no pixels: window", "bare", {{INFO_ARG_WINDOW_PIXEL, 0}}, 1, 2, -1},
      {"no pixels: image", "bare", {{INFO_ARG_IMAGE_COLOUR, 1}}, 0, 0, -1},
      {"no pixels: bounds", "bare", {{INFO_ARG_BOUNDS, 1}}, 1, {}, -1},
      {"no pixels: width", "bare", {{INFO_ARG_WIDTH, 1}}, {}, {}, 4},
      {"missing layer", "nothing", {{INFO_ARG_WIDTH, 1}}, {}, {}, 0},
  };
  int index = 0;
  for (const Case& c : cases) {
    ObjectInfoCall call = InfoCall(c.path, c.selectors, Ref(N, index++));
    if (std::string(c.path) == "g/q") call.number = I(2);
    if (c.x) call.x = I(*c.x);
    if (c.y) call.y = I(*c.y);
    tools::WriteObjectInfo(w_, call);
  }
  ASSERT_LE(index, ELEMENTS);
  // Texts and the empty answers of a missing layer by the target's type.
  tools::WriteObjectInfo(w_, InfoCall("g/p", {{INFO_ARG_MASK_NAME, 1}}, Ref(S, 0)));
  tools::WriteObjectInfo(w_, InfoCall("nothing", {{INFO_ARG_MASK_NAME, 1}}, Ref(S, 1)));
  tools::WriteObjectInfo(w_, InfoCall("nothing", {{INFO_ARG_WIDTH, 1}}, X().Var(D, tools::SIGIL_BYTE_BACKQUOTE)));
  Start();

  LayerRecord* w0 = RecordOf(Layer("W0", 1));
  w0->x = 1;
  w0->y = 2;
  LayerRecord* g = CreateLayer("W0/g", 100, 100, 0);
  ASSERT_NE(g, nullptr);
  g->x = 5;
  g->y = 7;
  LayerRecord* p = PlainLayer("W0/g/p", 9, 4, 3, 3, 2);
  ASSERT_NE(p, nullptr);
  SetPixel(p, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF);
  SetPixel(p, 1, 0, 0x11, 0x22, 0x33, 0x44);
  SetPixel(p, 2, 1, 0x01, 0x02, 0x03, 0x80);
  p->visible = 0;
  p->opacity = 200;
  p->progress = 100;
  p->softness = 50;
  p->blendMode = 3;
  p->x100 = 300;
  p->y100 = 200;
  p->scaleX = 5000;
  p->scaleY = 6000;
  p->playerX = 11;
  p->playerY = 12;
  p->userValue3 = 13;
  p->gpuKind = GPU_KIND_TEXTURE;
  p->userValue1 = 21;
  p->userValue2 = -22;
  std::strcpy(p->maskName, "mask");
  PlainLayer("W0/g/q.2", 0, 1, 1)->userValue1 = 77;
  LayerRecord* wide = PlainLayer("W0/wide", 0, 700, 1, -1, -2);
  for (int x = 0; x < 700; ++x) SetPixel(wide, x, 0, 1, 0, 0, 0xFF);
  PlainLayer("W0/clear", 0, 3, 3);
  LayerRecord* bare = AttachNewLayerRecord(CreateNode(g_layerRoot, "W0/bare", 0, 0));
  bare->width = 4;
  bare->height = 4;
  MainWindow().cursorX = 10;
  MainWindow().cursorY = 11;
  g_windows[3].cursorX = 10;
  g_windows[3].cursorY = 11;  // window 3 has no logical size

  Run();
  EXPECT_EQ(h_->Int(M), 1);
  EXPECT_EQ(h_->ErrorCodes(), std::vector<int32_t>{});
  index = 0;
  for (const Case& c : cases) EXPECT_EQ(h_->Int(N, index++), c.expected) << c.what;
  EXPECT_EQ(h_->Text(S, 0), "mask");
  EXPECT_EQ(h_->Text(S, 1), "");
  EXPECT_EQ(h_->Decimal(D), 0.0);
}

TEST_F(LayerTest, ImagePointWithoutBothCoordinatesStopsTheTask) {
  ObjectInfoCall call = InfoCall("p", {{INFO_ARG_IMAGE_COLOUR, 1}}, Ref(N, 0));
  call.x = I(0);
  tools::WriteObjectInfo(w_, call);
  Start();
  PlainLayer("W0/p", 0, 1, 1);
  Run();
  EXPECT_EQ(h_->ErrorCodes(), std::vector<int32_t>{101295});
  EXPECT_EQ(h_->Int(N, 0), -5);
  EXPECT_EQ(h_->Int(M), 0);
}

}  // namespace
}  // namespace vt
