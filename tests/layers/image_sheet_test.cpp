// Image sheets end to end: sheets written by our writer, loaded and shown
// by scripts written by our tools. Colour pixels equal libjpeg-turbo's own
// decode of the same stream; alpha bytes are the alpha stream's bytes.
#include "layers/image_sheet.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "images/image_buffer.h"
#include "images/jpeg_decoder.h"
#include "layers/layer_record.h"
#include "pixels/memory.h"
#include "platform/core/record.h"
#include "script/object_tree.h"
#include "tests/support/harness.h"
#include "tools/flow_writer.h"
#include "tools/image_sheet_command_writer.h"
#include "tools/image_sheet_writer.h"
#include "tools/image_writer.h"

namespace vt {
namespace {

using Bytes = std::vector<uint8_t>;
using tools::ExpressionBuilder;
using tools::FlowWriter;
using tools::SheetDamage;

// Shorthands for expressions the flow writer emits: an integer literal, a text literal, and one
// element of an array variable written with the backquote sigil, at index 0 unless another is
// given.
ExpressionBuilder I(int64_t v) { return ExpressionBuilder().Int(v); }
ExpressionBuilder T(const std::string& cp932) { return ExpressionBuilder().Text(cp932); }
ExpressionBuilder Ref(uint16_t variable, int64_t index = 0) {
  return ExpressionBuilder().Element(variable, {I(index)}, tools::SIGIL_BYTE_BACKQUOTE);
}

// Script variable numbers; SetUp declares them and the checks read them back through the harness
// after Run, so the project's variable count must exceed 1003.
constexpr uint16_t N = 1000;  // integer array, -5 in every element
constexpr uint16_t D = 1001;  // decimal, -5.5
constexpr uint16_t S = 1002;  // text
constexpr uint16_t M = 1003;  // 1 when the program reaches its end

// libjpeg's own decode of a stream, to BGRA or to grey.
Bytes Libjpeg(const Bytes& stream, bool grey) {
  // The error manager from jpeg_std_error exits the process on a fatal error instead of returning,
  // so this helper only suits streams the sheet writer produced.
  jpeg_decompress_struct cinfo;
  jpeg_error_mgr error;
  cinfo.err = jpeg_std_error(&error);
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, stream.data(), stream.size());
  jpeg_read_header(&cinfo, TRUE);
  // The output colour space must be set between jpeg_read_header and jpeg_start_decompress;
  // JCS_EXT_BGRA writes 255 into every alpha byte, which is what a frame without an alpha stream
  // is expected to show.
  cinfo.out_color_space = grey ? JCS_GRAYSCALE : JCS_EXT_BGRA;
  jpeg_start_decompress(&cinfo);
  // Bytes per output row: a frame 10 pixels wide takes 40 bytes in BGRA and 10 in grey.
  const size_t rowBytes = static_cast<size_t>(cinfo.output_width) * (grey ? 1 : 4);
  Bytes out(rowBytes * cinfo.output_height);
  // One scanline per call, each written at its own offset, until output_scanline reaches the
  // height.
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW row = out.data() + cinfo.output_scanline * rowBytes;
    jpeg_read_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return out;
}

// Ten frames; frame k is 8 + k wide and 6 tall, frame 9 taller.
tools::SheetDescription TenFrames(int32_t alphaFlag, uint32_t seed = 1) {
  tools::SheetDescription d;
  d.alphaFlag = alphaFlag;
  // Distinct values, one of them negative, so each info selector can be told apart when read back
  // into N.
  d.info1 = 11;
  d.info2 = -22;
  d.info3 = 33;
  // Frame k is 8 + k by 6, so frame 0 is 8 x 6 and frame 9 is 17 x 9. Each frame gets its own
  // pattern seed, and the last field is true only for frame 3, the frame the "grey" layer shows.
  for (int k = 0; k < 10; ++k) {
    const int32_t w = 8 + k;
    const int32_t h = k == 9 ? 9 : 6;
    d.frames.push_back({w, h, tools::TestPatternBgra(w, h, true, seed + static_cast<uint32_t>(k)), k == 3});
  }
  return d;
}

// What frame k shows: the colour decode, its alpha bytes from the alpha
// stream (255 without one, as the colour decode leaves them).
Bytes ExpectedFrame(const tools::SheetDescription& d, size_t k) {
  // The grey decode holds one byte per pixel, so alpha[i] replaces byte 3 of pixel i: the 48 bytes
  // of the 8 x 6 frame 0 land at offsets 3, 7 and so on up to 191. Any non-zero alpha flag applies
  // the alpha stream here.
  Bytes bgra = Libjpeg(tools::SheetColourStream(d.frames[k], d.quality), false);
  if (d.alphaFlag != 0) {
    const Bytes alpha = Libjpeg(tools::SheetAlphaStream(d.frames[k], d.quality), true);
    for (size_t i = 0; i < alpha.size(); ++i) bgra[4 * i + 3] = alpha[i];
  }
  return bgra;
}

class ImageSheetTest : public testing::Test {
 protected:
  void SetUp() override {
    // A fresh harness and a script that begins at SYSTEM_START with N, D, S and M declared; tests
    // that rerun the fixture reset h_, replace w_ and then call SetUp again.
    h_ = std::make_unique<test::ScriptHarness>();
    w_.Label("SYSTEM_START");
    w_.DeclareInteger(ExpressionBuilder().Element(N, {I(16)}), I(-5));
    w_.DeclareDecimal(ExpressionBuilder().Var(D), ExpressionBuilder().Double(-5.5));
    w_.DeclareString(ExpressionBuilder().Var(S), T("keep"));
    w_.DeclareInteger(ExpressionBuilder().Var(M));
  }
  void TearDown() override { h_.reset(); }

  // Ends the program, writes the project with the files and starts it; then
  // makes the layers named (each 2 x 2 of 0x5A bytes).
  void Start(const tools::ProjectFiles& files, const std::vector<const char*>& layers) {
    // M becomes 1 only in the script's last command, so reading 1 shows that every earlier command
    // ran without stopping the task.
    w_.Let(ExpressionBuilder().Var(M), I(1));
    w_.End();
    tools::ProjectDescription project = tools::MinimalProject();
    // Room for the variable numbers 1000 to 1003.
    project.variableCount = 1100;
    tools::AddScript(project, 0, "script\\main.txt", w_.script());
    // A failed ASSERT here only leaves Start; the test body goes on.
    ASSERT_EQ(h_->Start(project, false, files), 0);
    for (const char* path : layers) {
      // Layers are made after the project starts and before Run, each with a 2 x 2 buffer (16
      // bytes) of 0x5A that Unchanged recognises.
      ObjectNode* node = CreateNode(g_layerRoot, path, 0, 0);
      LayerRecord* r = AttachNewLayerRecord(node);
      ASSERT_NE(r, nullptr);
      uint8_t* pixels = AllocImageBuffer(nullptr, 2, 2, "known");
      std::memset(pixels, 0x5A, 16);
      SetLayerImage(r, pixels, 2, 2, 0);
    }
  }
  void Run() { h_->Run(20); }

  static LayerRecord* Record(const char* path) {
    const ObjectNode* node = FindNodeByPath(g_layerRoot, path, 2);
    // Null when the path names no node; otherwise the node's payload is read as its layer record.
    return node != nullptr ? static_cast<LayerRecord*>(node->payload) : nullptr;
  }
  static Bytes Pixels(const char* path) {
    const LayerRecord* r = Record(path);
    // Copies width x height x 4 bytes, the whole BGRA picture.
    return Bytes(r->pixels, r->pixels + static_cast<size_t>(r->width) * static_cast<size_t>(r->height) * 4);
  }
  static bool Unchanged(const char* path) {
    const LayerRecord* r = Record(path);
    // True only for the 2 x 2 picture of sixteen 0x5A bytes that Start gives each layer.
    return r->width == 2 && r->height == 2 && Pixels(path) == Bytes(16, 0x5A);
  }

  void Load(const char* layer, const char* file, std::optional<int64_t> frame = std::nullopt) {
    // The second field stays unset in every call here; without a frame the call only loads the
    // sheet.
    tools::ImageSheetCall call{T(layer), std::nullopt, T(file), std::nullopt};
    if (frame) call.frame = I(*frame);
    tools::WriteImageSheetCommand(w_, call);
  }
  void Select(const char* layer, int64_t frame) {
    // A call with no file selects a frame of the sheet the layer already holds.
    tools::WriteImageSheetCommand(w_, {T(layer), std::nullopt, std::nullopt, I(frame)});
  }
  void Info(const char* layer, const ExpressionBuilder& target, int selector) {
    // The selector picks which sheet value goes into the target; 0 picks none.
    tools::WriteImageSheetInfo(w_, {T(layer), std::nullopt, target, selector});
  }

  std::unique_ptr<test::ScriptHarness> h_;
  FlowWriter w_;
};

TEST_F(ImageSheetTest, FramesShowAsTheLibraryDecodesThem) {
  // Each alpha flag, 0, 1 and 2, gets its own run of the same script.
  for (int32_t flag : {0, 1, 2}) {
    if (flag != 0) {
      // A fresh program for each flag.
      h_.reset();
      // The writer ended its script in Start, so a new writer is needed.
      w_ = FlowWriter();
      SetUp();
    }
    // Seeds 0, 10 and 20 give each flag different pictures.
    const tools::SheetDescription d = TenFrames(flag, 10 * static_cast<uint32_t>(flag));
    // The name is lower-cased and its '/' turned into '\'.
    Load("first", "Anim/Sheet.VSH", -3);
    Load("last", "anim\\sheet.vsh", 99);
    Load("grey", "anim/sheet.vsh", 3);
    Load("idle", "anim/sheet.vsh");
    Info("last", Ref(N, 0), SHEET_ARG_COUNT);
    Info("last", Ref(N, 1), SHEET_ARG_INFO1);
    Info("last", Ref(N, 2), SHEET_ARG_INFO2);
    Info("last", Ref(N, 3), SHEET_ARG_INFO3);
    Info("last", Ref(N, 4), 0);  // no selector: nothing written
    // The project holds one sheet file, and every spelling used above must find it.
    Start({{"anim\\sheet.vsh", tools::WriteImageSheet(d)}}, {"W0/first", "W0/last", "W0/grey", "W0/idle"});
    Run();
    const std::string what = "alpha flag " + std::to_string(flag);
    // If M is not 1 the script stopped early, and the remaining checks would mean nothing.
    ASSERT_EQ(h_->Int(M), 1) << what;
    EXPECT_TRUE(h_->Errors().empty()) << what;
    const struct {
      const char* layer;
      size_t frame;
    } shown[] = {{"W0/first", 0}, {"W0/last", 9}, {"W0/grey", 3}};
    for (const auto& s : shown) {
      EXPECT_EQ(Record(s.layer)->width, d.frames[s.frame].width) << what << " " << s.layer;
      EXPECT_EQ(Record(s.layer)->height, d.frames[s.frame].height) << what << " " << s.layer;
      EXPECT_EQ(Pixels(s.layer), ExpectedFrame(d, s.frame)) << what << " " << s.layer;
      // Flag 2 still puts the alpha stream's bytes into the picture, as ExpectedFrame does for any
      // non-zero flag, yet only flag 1 marks the layer as having alpha.
      EXPECT_EQ(Record(s.layer)->hasAlpha, flag == 1 ? 1 : 0) << what << " " << s.layer;
    }
    // Loading alone leaves the picture.
    EXPECT_TRUE(Unchanged("W0/idle")) << what;
    // The idle layer holds the sheet even though it shows no frame.
    ASSERT_NE(Record("W0/idle")->imageSheet, nullptr);
    // The count of 10 and the three info values from TenFrames; N[4] keeps its declared -5.
    EXPECT_EQ(h_->Int(N, 0), 10) << what;
    EXPECT_EQ(h_->Int(N, 1), 11) << what;
    EXPECT_EQ(h_->Int(N, 2), -22) << what;
    EXPECT_EQ(h_->Int(N, 3), 33) << what;
    EXPECT_EQ(h_->Int(N, 4), -5) << what;
  }
}

TEST_F(ImageSheetTest, SameSizeFramesReuseThePictureAndSecondLoadsReplace) {
  // Sheet a has ten frames with alpha; sheet b has four frames without alpha, and its info1 is 7.
  tools::SheetDescription a = TenFrames(1, 3);
  tools::SheetDescription b = TenFrames(0, 4);
  b.frames.resize(4);
  b.info1 = 7;
  Load("s", "a.vsh", 1);
  Select("s", 1);
  // The second load replaces the sheet, so count and info1 read 4 and 7 from b.
  Load("s", "b.vsh");
  Info("s", Ref(N, 0), SHEET_ARG_COUNT);
  Info("s", Ref(N, 1), SHEET_ARG_INFO1);
  Select("s", 2);
  // After the free, the count selector reads 0, and the Select that follows leaves frame 2 of b on
  // the layer, with b's alpha flag of 0.
  tools::WriteImageSheetFree(w_, T("s"));
  Info("s", Ref(N, 2), SHEET_ARG_COUNT);
  Select("s", 0);  // no sheet: nothing
  Start({{"a.vsh", tools::WriteImageSheet(a)}, {"b.vsh", tools::WriteImageSheet(b)}}, {"W0/s"});
  Run();
  ASSERT_EQ(h_->Int(M), 1);
  EXPECT_TRUE(h_->Errors().empty());
  EXPECT_EQ(h_->Int(N, 0), 4);
  EXPECT_EQ(h_->Int(N, 1), 7);
  EXPECT_EQ(h_->Int(N, 2), 0);
  EXPECT_EQ(Record("W0/s")->imageSheet, nullptr);
  EXPECT_EQ(Pixels("W0/s"), ExpectedFrame(b, 2));
  EXPECT_EQ(Record("W0/s")->hasAlpha, 0);
}

TEST_F(ImageSheetTest, InfoWithoutASheet) {
  // With no sheet, the integer and decimal targets are set to 0, while the text target keeps
  // "keep" and raises the only error, ERROR_ELEMENT_TYPE.
  Info("plain", Ref(N, 0), SHEET_ARG_INFO2);
  Info("plain", ExpressionBuilder().Var(D), SHEET_ARG_COUNT);
  Info("plain", ExpressionBuilder().Var(S), SHEET_ARG_COUNT);
  Start({}, {"W0/plain"});
  Run();
  EXPECT_EQ(h_->Int(N, 0), 0);
  EXPECT_EQ(h_->Decimal(D), 0.0);
  EXPECT_EQ(h_->Text(S), "keep");
  EXPECT_EQ(h_->ErrorCodes(), std::vector<int32_t>{ERROR_ELEMENT_TYPE});
}

TEST_F(ImageSheetTest, MissingLayerStopsTheTask) {
  // Without a layer expression the command does nothing and reports nothing; only the Select on a
  // layer that was never made stops the task, which leaves M at 0.
  tools::WriteImageSheetCommand(w_, {std::nullopt, std::nullopt, T("x.vsh"), I(3)});  // no layer: nothing
  Select("nobody", 0);
  Start({}, {});
  Run();
  EXPECT_EQ(h_->Int(M), 0);
  EXPECT_EQ(h_->ErrorCodes(), std::vector<int32_t>{ERROR_NO_SUCH_LAYER});
}

TEST_F(ImageSheetTest, SheetsThatDoNotLoad) {
  // Each load reports (and its quit request ends the program); the layer
  // keeps its picture and gets no sheet.
  tools::SheetDescription countPastEnd = TenFrames(0, 5);
  countPastEnd.damage = SheetDamage::COUNT_PAST_END;
  // A missing file reports two codes and the other cases report one; "header cut" is a file of 31
  // zero bytes.
  const struct {
    std::string what;
    tools::ProjectFiles files;
    std::vector<int32_t> codes;
  } cases[] = {
      {"missing", {}, {ERROR_FILE_NOT_FOUND, ERROR_FILE_UNREADABLE}},
      {"tables past the end", {{"s.vsh", tools::WriteImageSheet(countPastEnd)}}, {ERROR_FILE_UNREADABLE}},
      {"header cut", {{"s.vsh", Bytes(31, 0)}}, {ERROR_FILE_UNREADABLE}},
  };
  // A fresh harness, script and layer for each case, so error codes do not carry over between
  // cases.
  for (const auto& c : cases) {
    h_.reset();
    w_ = FlowWriter();
    SetUp();
    Load("s", "s.vsh", 0);
    Start(c.files, {"W0/s"});
    Run();
    EXPECT_EQ(h_->ErrorCodes(), c.codes) << c.what;
    EXPECT_EQ(Record("W0/s")->imageSheet, nullptr) << c.what;
    EXPECT_TRUE(Unchanged("W0/s")) << c.what;
  }
}

TEST_F(ImageSheetTest, FramesThatDoNotShow) {
  // Each damaged sheet keeps three frames of the seed-5 pictures and carries one kind of damage.
  const auto damaged = [](SheetDamage damage, int32_t flag) {
    tools::SheetDescription d = TenFrames(flag, 5);
    d.frames.resize(3);
    d.damage = damage;
    return tools::WriteImageSheet(d);
  };
  Load("offset", "offset.vsh", 2);
  Load("size", "size.vsh", 2);
  Load("alphasize", "alphasize.vsh", 0);
  Load("alphacolour", "alphacolour.vsh", 0);
  Load("cut", "cut.vsh", 0);
  // The two alpha cases use flag 1, so their sheets have alpha streams to damage.
  Start({{"offset.vsh", damaged(SheetDamage::OFFSET_PAST_END, 0)},
         {"size.vsh", damaged(SheetDamage::SIZE_PAST_END, 0)},
         {"alphasize.vsh", damaged(SheetDamage::ALPHA_OTHER_SIZE, 1)},
         {"alphacolour.vsh", damaged(SheetDamage::ALPHA_IN_COLOUR, 1)},
         {"cut.vsh", damaged(SheetDamage::DAMAGED_COLOUR, 0)}},
        {"W0/offset", "W0/size", "W0/alphasize", "W0/alphacolour", "W0/cut"});
  Run();
  EXPECT_EQ(h_->Int(M), 1);
  // None of these kinds of damage reports an error or stops the script.
  EXPECT_TRUE(h_->Errors().empty());
  // A frame whose streams pass the end of the file is not decoded.
  EXPECT_TRUE(Unchanged("W0/offset"));
  EXPECT_TRUE(Unchanged("W0/size"));
  // An alpha stream of another size, or of colour, is ignored.
  tools::SheetDescription noAlpha = TenFrames(0, 5);
  for (const char* layer : {"W0/alphasize", "W0/alphacolour"}) {
    EXPECT_EQ(Pixels(layer), ExpectedFrame(noAlpha, 0)) << layer;
    // The layer still counts as having alpha, although the alpha stream was not applied.
    EXPECT_EQ(Record(layer)->hasAlpha, 1) << layer;
  }
  // A cut stream of another size than the picture gives no picture.
  EXPECT_TRUE(Unchanged("W0/cut"));
}

TEST_F(ImageSheetTest, FramesTallerThanTheLimitAreRefused) {
  tools::SheetDescription tall;
  // One frame that is a pixel wide and one past IMAGE_MAX_SIDE tall, every byte 200; the wide
  // sheet swaps the two sides.
  tall.frames.push_back({1, IMAGE_MAX_SIDE + 1, Bytes(size_t{4} * (IMAGE_MAX_SIDE + 1), 200), false});
  tools::SheetDescription wide;
  wide.frames.push_back({IMAGE_MAX_SIDE + 1, 1, Bytes(size_t{4} * (IMAGE_MAX_SIDE + 1), 200), false});
  for (const auto* d : {&tall, &wide}) {
    h_.reset();
    w_ = FlowWriter();
    SetUp();
    Load("s", "s.vsh", 0);
    Start({{"s.vsh", tools::WriteImageSheet(*d)}}, {"W0/s"});
    Run();
    // Each refusal reports ERROR_OUT_OF_MEMORY once, with exactly one message box, and the layer
    // keeps its picture.
    EXPECT_EQ(h_->ErrorCodes(), std::vector<int32_t>{ERROR_OUT_OF_MEMORY});
    EXPECT_EQ(plat::CountRecorded("MessageBox"), 1u);
    EXPECT_TRUE(Unchanged("W0/s"));
  }
}

}  // namespace
}  // namespace vt
