// The file commands through scripts: a layer written as BMP, PNG and JPEG
// and read back by stb_image and by our own loader; the writers' settings,
// names and failures; folders, copies, deletions, opens and preloads; and
// the questions of the file query.
#include "data/commands/file_commands.h"

#include <gtest/gtest.h>
#include <stb_image.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "data/resources.h"
#include "images/image_loader.h"
#include "images/image_writers.h"
#include "layers/layer_image.h"
#include "layers/layer_record.h"
#include "platform/core/record.h"
#include "platform/files/files.h"
#include "platform/system/programs.h"
#include "script/object_tree.h"
#include "tests/support/harness.h"
#include "tools/file_command_writer.h"
#include "tools/flow_writer.h"
#include "tools/image_writer.h"

namespace vt {
namespace {

namespace fs = std::filesystem;
using tools::ExpressionBuilder;
using tools::FileOperationCall;
using tools::FileQuestion;
using tools::FileSubject;
using tools::FlowWriter;
using tools::ImageFileFormat;

// Runs the file commands as generated scripts and checks what they leave on disk, in layers, in
// the memory cache and in the recorded platform calls. Begin declares the result variables and
// ProjectOf wraps the script into a project for test::ScriptHarness. Each test puts its layers,
// files and scripted faults in place after h.Start and before h.Run, because the script only runs
// in h.Run. Written images are read back two ways: stb_image through DecodeWithStb, and the
// program's own loader through DecodeWithOurLoader. The two results are compared with the source
// picture, with AsLoaded and Opaque adjusting that picture to what each path should return.
ExpressionBuilder X() { return ExpressionBuilder(); }
ExpressionBuilder I(int64_t v) { return ExpressionBuilder().Int(v); }
ExpressionBuilder T(const std::string& text) { return ExpressionBuilder().Text(text); }

// The ids 1000 to 1002 lie below the variable count of 1100 that ProjectOf sets.
constexpr uint16_t R = 1000;  // integer results, 32
constexpr uint16_t D = 1001;  // a decimal
constexpr uint16_t S = 1002;  // texts, 4

using Bytes = std::vector<uint8_t>;

// Starts from tools::MinimalProject and puts the given script in as script 0.
tools::ProjectDescription ProjectOf(const FlowWriter& w) {
  tools::ProjectDescription project = tools::MinimalProject();
  // Raised so that the variables R, D and S have room.
  project.variableCount = 1100;
  tools::AddScript(project, 0, "script\\main.txt", w.script());
  return project;
}

// Every script starts at the SYSTEM_START label and declares R, D and S first. R and D start at
// -1, so a later 0 shows that a command wrote its answer.
FlowWriter Begin() {
  FlowWriter w;
  w.Label("SYSTEM_START");
  w.DeclareInteger(X().Element(R, {I(32)}), I(-1));
  w.DeclareDecimal(X().Var(D), I(-1));
  w.DeclareString(X().Element(S, {I(4)}));
  return w;
}

// A missing or unreadable file gives an empty vector rather than an error.
Bytes ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Creates any parent folders first, so "save/1.sd" also makes "save". An existing file is
// overwritten.
void WriteFile(const std::string& path, const std::string& bytes) {
  if (fs::path(path).has_parent_path()) fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

// The names in the working folder, folders with a '/' behind.
std::set<std::string> FolderContents(const std::string& folder = ".") {
  // A set, so order does not matter; comparing two of them catches any extra file or temporary a
  // command left behind.
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(folder))
    names.insert(e.path().filename().string() + (e.is_directory() ? "/" : ""));
  return names;
}

// A plain layer "W0/<name>" holding a copy of the picture.
LayerRecord* MakeLayer(const std::string& name, int32_t width, int32_t height, const Bytes& bgra, bool hasAlpha) {
  // Created under g_layerRoot and filled before the script runs, so the command finds it by the
  // name given in the script.
  ObjectNode* node = CreateNode(g_layerRoot, ("W0/" + name).c_str(), 1, 0);
  LayerRecord* record = AttachNewLayerRecord(node);
  uint8_t* pixels = AllocImageBuffer(nullptr, width, height, "");
  // bgra holds 4 bytes per pixel, blue, green, red, alpha, row by row.
  std::copy(bgra.begin(), bgra.end(), pixels);
  SetLayerImage(record, pixels, width, height, hasAlpha ? 1 : 0);
  return record;
}

// A picture without edges, so that JPEG keeps it closely.
Bytes SmoothPicture(int32_t width, int32_t height) {
  // Blue is 40+2x, green 60+2y and red 128+x-y. At 48 by 40, red runs from 89 to 175, so no
  // channel wraps past 255.
  Bytes out;
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      out.push_back(static_cast<uint8_t>(40 + x * 2));
      out.push_back(static_cast<uint8_t>(60 + y * 2));
      out.push_back(static_cast<uint8_t>(128 + x - y));
      out.push_back(255);
    }
  }
  return out;
}

// The file decoded by stb_image, as BGRA.
Bytes DecodeWithStb(const Bytes& file, int32_t* width, int32_t* height) {
  int w = 0;
  int h = 0;
  int channels = 0;
  // Asking for 4 channels gives RGBA whatever the file holds; the loop below swaps bytes 0 and 2
  // into BGRA. A file stb cannot decode gives an empty vector and leaves width and height alone.
  stbi_uc* rgba = stbi_load_from_memory(file.data(), static_cast<int>(file.size()), &w, &h, &channels, 4);
  if (rgba == nullptr) return {};
  Bytes bgra(rgba, rgba + static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
  stbi_image_free(rgba);
  for (size_t k = 0; k < bgra.size(); k += 4) std::swap(bgra[k], bgra[k + 2]);
  *width = w;
  *height = h;
  return bgra;
}

// The file loaded by our image loader into a layer of its own, as BGRA.
Bytes DecodeWithOurLoader(const std::string& name, int32_t* width, int32_t* height, uint8_t* hasAlpha) {
  // The node lives on the stack and the record is released before returning, so the loaded picture
  // never enters the layer tree.
  ObjectNode node{};
  LayerRecord* record = AttachNewLayerRecord(&node);
  Bytes out;
  // A nonzero result or no pixels gives an empty vector, and width, height and hasAlpha stay as
  // the caller set them.
  if (LoadImageFile(record, name.c_str()) == 0 && record->pixels != nullptr) {
    out.assign(record->pixels, record->pixels + static_cast<size_t>(record->width) * record->height * 4);
    *width = record->width;
    *height = record->height;
    *hasAlpha = record->hasAlpha;
  }
  ReleaseLayerRecord(record);
  return out;
}

// The largest difference of one channel between two pictures of one size.
int LargestDifference(const Bytes& a, const Bytes& b, bool withAlpha) {
  // Pictures of different sizes start at 999, far above any tolerance the tests allow.
  int largest = a.size() == b.size() ? 0 : 999;
  for (size_t k = 0; k < std::min(a.size(), b.size()); ++k)
    if (withAlpha || k % 4 != 3) largest = std::max(largest, std::abs(int{a[k]} - int{b[k]}));
  return largest;
}

// The picture as our loader gives it: fully transparent pixels recoloured.
Bytes AsLoaded(Bytes bgra) {
  // A pixel with alpha 0 gets blue, green and red of 0x80; alpha stays 0.
  for (size_t k = 0; k < bgra.size(); k += 4)
    if (bgra[k + 3] == 0) bgra[k] = bgra[k + 1] = bgra[k + 2] = 0x80;
  return bgra;
}

// What a layer without alpha should read back as: every alpha byte 255.
Bytes Opaque(Bytes bgra) {
  for (size_t k = 3; k < bgra.size(); k += 4) bgra[k] = 255;
  return bgra;
}

// With no quality the argument is left out, so the writer's default applies; SettingsAndNames
// shows that JPEG then matches 90 and PNG matches 5.
void WriteImage(FlowWriter& w, const std::string& path, const std::string& layer, ImageFileFormat format,
                std::optional<int64_t> quality = std::nullopt) {
  FileOperationCall call{.pathA = T(path), .layer = T(layer), .format = format};
  if (quality) call.quality = I(*quality);
  tools::WriteFileOperation(w, call);
}

TEST(ImageWriters, ThreeByTwoBmpEqualsTheHandBuiltFile) {
  FlowWriter w = Begin();
  WriteImage(w, "small", "small", ImageFileFormat::BMP);
  w.End();
  test::ScriptHarness h;
  ASSERT_EQ(h.Start(ProjectOf(w)), 0);
  // Row 0: (1,2,3) (4,5,6) (7,8,9); row 1: (10,11,12) ... as blue, green,
  // red, with alpha bytes that the file leaves out.
  Bytes picture;
  // Values 1..18 with 0x77 after every third one: six pixels of four bytes each.
  for (uint8_t v = 1; v <= 18; ++v) {
    picture.push_back(v);
    if (v % 3 == 0) picture.push_back(0x77);
  }
  MakeLayer("small", 3, 2, picture, false);
  // Runs the script, then requires it to have reached its end with no error codes.
  h.Run(5);
  ASSERT_TRUE(h.Finished());
  EXPECT_TRUE(h.ErrorCodes().empty());
  // 78 bytes in all: a 14-byte file header, a 40-byte info header and two rows of 12. Each row is
  // 3 pixels of 3 bytes, padded from 9 to 12. The positive height 2 puts the bottom row first, and
  // the 0x77 bytes do not appear.
  const Bytes expected = {
      'B', 'M', 78, 0,  0,  0,  0,  0,  0,  0, 54, 0, 0, 0,  // file header
      40,  0,   0,  0,  3,  0,  0,  0,  2,  0, 0,  0, 1, 0, 24, 0, 0, 0, 0, 0,
      0,   0,   0,  0,  0,  0,  0,  0,  0,  0, 0,  0, 0, 0, 0,  0, 0, 0, 0, 0,  // info header
      10,  11,  12, 13, 14, 15, 16, 17, 18, 0, 0,  0,  // the bottom row first, padded to 12 bytes
      1,   2,   3,  4,  5,  6,  7,  8,  9,  0, 0,  0,
  };
  EXPECT_EQ(ReadFile("small.bmp"), expected);
}

TEST(ImageWriters, PngAndJpegReadBackInStbAndOurLoader) {
  constexpr int32_t W = 48;
  constexpr int32_t H = 40;
  const Bytes pattern = tools::TestPatternBgra(W, H, true, 7);
  const Bytes smooth = SmoothPicture(W, H);
  FlowWriter w = Begin();
  // PNG levels 0, 5 and 9 from the layer with alpha.
  for (int level : {0, 5, 9}) WriteImage(w, "level" + std::to_string(level), "pattern", ImageFileFormat::PNG, level);
  // The same pattern from a layer marked without alpha.
  WriteImage(w, "opaque", "opaquepattern", ImageFileFormat::PNG);
  // JPEG uses the smooth picture, since the pattern would not survive closely.
  for (int quality : {1, 90, 100})
    WriteImage(w, "quality" + std::to_string(quality), "smooth", ImageFileFormat::JPEG, quality);
  w.End();
  test::ScriptHarness h;
  ASSERT_EQ(h.Start(ProjectOf(w)), 0);
  MakeLayer("pattern", W, H, pattern, true);
  const LayerRecord* opaque = MakeLayer("opaquepattern", W, H, pattern, false);
  MakeLayer("smooth", W, H, smooth, false);
  h.Run(5);
  ASSERT_TRUE(h.Finished());
  EXPECT_TRUE(h.ErrorCodes().empty());

  for (const char* name : {"level0.png", "level5.png", "level9.png", "opaque.png"}) {
    SCOPED_TRACE(name);
    // Only opaque.png should lose the pattern's alpha and read back with every alpha at 255.
    const bool withAlpha = std::string(name) != "opaque.png";
    const Bytes expected = withAlpha ? pattern : Opaque(pattern);
    int32_t width = 0;
    int32_t height = 0;
    // PNG is lossless, so stb must give the bytes exactly.
    EXPECT_EQ(DecodeWithStb(ReadFile(name), &width, &height), expected);
    EXPECT_EQ(width, W);
    EXPECT_EQ(height, H);
    uint8_t hasAlpha = 0;
    // The loader recolours fully transparent pixels, so it is compared with AsLoaded.
    EXPECT_EQ(DecodeWithOurLoader(name, &width, &height, &hasAlpha), AsLoaded(expected));
    EXPECT_EQ(width, W);
  }
  // The opaque layer's own alpha is as it was.
  EXPECT_TRUE(std::equal(pattern.begin(), pattern.end(), opaque->pixels));

  for (int quality : {1, 90, 100}) {
    const std::string name = "quality" + std::to_string(quality) + ".jpg";
    SCOPED_TRACE(name);
    int32_t width = 0;
    int32_t height = 0;
    const Bytes stb = DecodeWithStb(ReadFile(name), &width, &height);
    EXPECT_EQ(width, W);
    EXPECT_EQ(height, H);
    // Starts at 1 so that the 0 expected below shows the loader wrote it.
    uint8_t hasAlpha = 1;
    const Bytes ours = DecodeWithOurLoader(name, &width, &height, &hasAlpha);
    EXPECT_EQ(hasAlpha, 0);
    // Only quality 100 is held to 3 per channel, alpha included. The others are checked only for a
    // full-size picture.
    if (quality == 100) {
      EXPECT_LE(LargestDifference(stb, smooth, true), 3);
      EXPECT_LE(LargestDifference(ours, smooth, true), 3);
    } else {
      EXPECT_EQ(ours.size(), smooth.size());
    }
  }
}

// Out-of-range settings are held to the range; names get the format's
// extension unless they end with it, in any letter case.
TEST(ImageWriters, SettingsAndNames) {
  constexpr int32_t W = 20;
  constexpr int32_t H = 12;
  FlowWriter w = Begin();
  // An unset quality uses the writer's default.
  const struct {
    const char* path;
    ImageFileFormat format;
    std::optional<int64_t> quality;
  } writes[] = {
      {"j1", ImageFileFormat::JPEG, 1},      {"j0", ImageFileFormat::JPEG, 0},
      {"j100", ImageFileFormat::JPEG, 100},  {"j500", ImageFileFormat::JPEG, 500},
      {"j90", ImageFileFormat::JPEG, 90},    {"jdefault", ImageFileFormat::JPEG, std::nullopt},
      {"p0", ImageFileFormat::PNG, 0},       {"pminus3", ImageFileFormat::PNG, -3},
      {"p9", ImageFileFormat::PNG, 9},       {"p12", ImageFileFormat::PNG, 12},
      {"p5", ImageFileFormat::PNG, 5},       {"pdefault", ImageFileFormat::PNG, std::nullopt},
      {"x.jpeg", ImageFileFormat::JPEG, {}}, {"Shot.PNG", ImageFileFormat::PNG, {}},
      {"pic.BMP", ImageFileFormat::BMP, {}},
  };
  // Every write uses the layer "pic", made below.
  for (const auto& write : writes) WriteImage(w, write.path, "pic", write.format, write.quality);
  // Without a format, PNG; of several, the last of BMP, PNG, JPEG.
  tools::WriteFileOperation(w, {.pathA = T("shot"), .layer = T("pic")});
  // Built from raw arguments so that two format flags can be set at once. The result is both.jpg
  // and no both.bmp.
  w.Add(SLOT_FILE_OPERATION,
        {tools::Argument(FILE_OP_PATH_A, T("both"), KIND_TEXT), tools::Argument(FILE_OP_LAYER, T("pic"), KIND_TEXT),
         tools::Argument(FILE_OP_JPEG, I(1)), tools::Argument(FILE_OP_BMP, I(1))});
  w.End();
  test::ScriptHarness h;
  ASSERT_EQ(h.Start(ProjectOf(w)), 0);
  MakeLayer("pic", W, H, tools::TestPatternBgra(W, H, false, 3), false);
  h.Run(5);
  ASSERT_TRUE(h.Finished());
  EXPECT_TRUE(h.ErrorCodes().empty());
  // Each pair shows a clamped or default setting matching its limit: JPEG 0 becomes 1 and 500
  // becomes 100; PNG -3 becomes 0 and 12 becomes 9.
  const std::pair<const char*, const char*> same[] = {
      {"j0.jpg", "j1.jpg"},      {"j500.jpg", "j100.jpg"}, {"jdefault.jpg", "j90.jpg"},
      {"pminus3.png", "p0.png"}, {"p12.png", "p9.png"},    {"pdefault.png", "p5.png"},
  };
  for (const auto& [a, b] : same) {
    // Without this check, two missing files would compare equal.
    EXPECT_FALSE(ReadFile(a).empty()) << a;
    EXPECT_EQ(ReadFile(a), ReadFile(b)) << a << " " << b;
  }
  // The settings really change the output.
  EXPECT_NE(ReadFile("j1.jpg"), ReadFile("j100.jpg"));
  EXPECT_NE(ReadFile("p0.png"), ReadFile("p9.png"));
  const std::set<std::string> files = FolderContents();
  // "x.jpeg" is not taken as a JPEG extension and gets ".jpg". "Shot.PNG" keeps its extension, and
  // the names are stored in lower case.
  for (const char* name : {"x.jpeg.jpg", "shot.png", "pic.bmp", "both.jpg"}) EXPECT_TRUE(files.count(name)) << name;
  for (const char* name : {"Shot.PNG", "shot.png.png", "both.bmp"}) EXPECT_FALSE(files.count(name)) << name;
}

TEST(ImageWriters, FailuresLeaveNoFile) {
  FlowWriter w = Begin();
  // A layer that does not exist: 101250, and the command fails.
  WriteImage(w, "none", "missing", ImageFileFormat::PNG);
  w.End();
  {
    test::ScriptHarness h;
    ASSERT_EQ(h.Start(ProjectOf(w)), 0);
    h.Run(5);
    // The error is reported and no file is made.
    EXPECT_EQ(h.ErrorCodes(), std::vector<int32_t>{ERROR_NO_SUCH_LAYER});
    EXPECT_FALSE(fs::exists("none.png"));
  }

  // A drive that is not here, a folder that does not exist, and a write
  // that fails part way over an old file: the message box, the old file
  // kept, nothing else left behind.
  FlowWriter v = Begin();
  WriteImage(v, "keep", "pic", ImageFileFormat::JPEG);  // the scripted fault
  WriteImage(v, "C:\\shot", "pic", ImageFileFormat::PNG);
  WriteImage(v, "nofolder\\shot", "pic", ImageFileFormat::BMP);
  // A layer without a picture fails quietly.
  WriteImage(v, "empty", "bare", ImageFileFormat::PNG);
  v.End();
  test::ScriptHarness h;
  ASSERT_EQ(h.Start(ProjectOf(v)), 0);
  MakeLayer("pic", 4, 4, tools::TestPatternBgra(4, 4, false, 1), false);
  // A layer record with no picture set.
  AttachNewLayerRecord(CreateNode(g_layerRoot, "W0/bare", 1, 0));
  WriteFile("keep.jpg", "old");
  // Taken after keep.jpg is written, so comparing afterwards shows both that keep.jpg survived and
  // that no temporary stayed.
  const std::set<std::string> before = FolderContents();
  // Clears the record so that only this run's calls are counted.
  plat::ClearRecorded();
  plat::ScriptReplaceFault({plat::ReplaceFaultPoint::WRITE, 0, 100});
  h.Run(20);
  EXPECT_TRUE(h.Finished());
  EXPECT_TRUE(h.ErrorCodes().empty());
  // One box each for keep, the missing drive and the missing folder; "bare" adds none.
  EXPECT_EQ(plat::CountRecorded("MessageBox"), 3u);
  for (const auto& call : plat::RecordedCalls()) {
    if (call.what == "MessageBox") {
      EXPECT_NE(call.detail.find("text=File Create Error."), std::string::npos);
    }
  }
  EXPECT_EQ(FolderContents(), before);
  // The failed write did not touch the old content.
  EXPECT_EQ(ReadFile("keep.jpg"), Bytes({'o', 'l', 'd'}));
}

// ---- The file operation --------------------------------------------------------

TEST(FileOperation, FoldersCopiesAndDeletions) {
  FlowWriter w = Begin();
  // Made in lower case as "a/b/c".
  tools::WriteFileOperation(w, {.folder = T("A/b/C"), .makeFolders = true});
  // A trail byte 0x5C is no separator: two folders, not three.
  tools::WriteFileOperation(w, {.folder = T("\x95\x5C\\x\\"), .makeFolders = true});
  // Names match whatever their letter case: Dst.TXT replaces the content of dst.txt.
  tools::WriteFileOperation(w, {.pathA = T("SRC.txt"), .pathB = T("Dst.TXT"), .copy = true});
  // "save1" has no extension, yet save1.sd is removed.
  tools::WriteFileOperation(w, {.pathA = T("save1"), .remove = true});
  tools::WriteFileOperation(w, {.pathA = T("Save2.SD"), .remove = true});
  // keep.txt stays in the expected set: this delete leaves it alone.
  tools::WriteFileOperation(w, {.pathA = T("keep.txt"), .remove = true});
  // The empty folder goes, while "full" below keeps its file and stays.
  tools::WriteFileOperation(w, {.folder = T("empty"), .remove = true});
  tools::WriteFileOperation(w, {.folder = T("full\\"), .remove = true});
  // Places that are not here: nothing happens, nothing is reported.
  tools::WriteFileOperation(w, {.folder = T("E:\\made\\"), .makeFolders = true});
  tools::WriteFileOperation(w, {.pathA = T("src.txt"), .pathB = T("D:\\copy.txt"), .copy = true});
  tools::WriteFileOperation(w, {.pathA = T("C:\\x"), .remove = true});
  w.End();
  test::ScriptHarness h;
  ASSERT_EQ(h.Start(ProjectOf(w)), 0);
  WriteFile("src.txt", "new");
  WriteFile("dst.txt", "old");
  WriteFile("save1.sd", "1");
  WriteFile("save2.sd", "2");
  WriteFile("keep.txt", "k");
  fs::create_directory("empty");
  WriteFile("full/f", "f");
  // Taken after setup and then adjusted to the changes the script should make.
  std::set<std::string> expected = FolderContents();
  h.Run(5);
  ASSERT_TRUE(h.Finished());
  EXPECT_TRUE(h.ErrorCodes().empty());
  EXPECT_TRUE(fs::is_directory("a/b/c"));
  EXPECT_EQ(ReadFile("dst.txt"), Bytes({'n', 'e', 'w'}));
  for (const char* gone : {"save1.sd", "save2.sd", "empty/"}) expected.erase(gone);
  // "a/" comes from "A/b/C". The other entry is the first folder of the two-byte name, which holds
  // only "x".
  expected.insert({"a/", "表/"});
  EXPECT_EQ(FolderContents(), expected);
  EXPECT_EQ(FolderContents("表"), std::set<std::string>{"x/"});
}

TEST(FileOperation, CopyThatFailsKeepsTheTarget) {
  FlowWriter w = Begin();
  tools::WriteFileOperation(w, {.pathA = T("src.txt"), .pathB = T("dst.txt"), .copy = true});
  w.End();
  test::ScriptHarness h;
  ASSERT_EQ(h.Start(ProjectOf(w)), 0);
  WriteFile("src.txt", "a longer new text");
  WriteFile("dst.txt", "old");
  const std::set<std::string> before = FolderContents();
  // The copy's write fails, yet no error code is raised.
  plat::ScriptReplaceFault({plat::ReplaceFaultPoint::WRITE, 0, 4});
  h.Run(5);
  EXPECT_TRUE(h.ErrorCodes().empty());
  // The target keeps "old", and no temporary stays in the folder.
  EXPECT_EQ(ReadFile("dst.txt"), Bytes({'o', 'l', 'd'}));
  EXPECT_EQ(FolderContents(), before);
}

TEST(FileOperation, OpensAreRecordedHeadless) {
  FlowWriter w = Begin();
  tools::WriteFileOperation(w, {.pathA = T("doc.txt"), .open = true, .parameters = T("-x \"a b\"")});
  tools::WriteFileOperation(w, {.pathA = T("Tool.sh"), .openAndWait = true});
  // Without path A neither open runs.
  tools::WriteFileOperation(w, {.open = true, .openAndWait = true});
  w.End();
  test::ScriptHarness h;
  ASSERT_EQ(h.Start(ProjectOf(w)), 0);
  // Cleared so that only the script's opens are counted.
  plat::ClearRecorded();
  h.Run(5);
  ASSERT_TRUE(h.Finished());
  std::vector<std::string> opens;
  for (const auto& call : plat::RecordedCalls())
    if (call.what == "OpenWithShell") opens.push_back(call.detail);
  // Two entries: open gives wait=0 and open-and-wait gives wait=1, with the parameters passed as
  // written.
  EXPECT_EQ(opens,
            (std::vector<std::string>{"path=doc.txt parameters=-x \"a b\" wait=0", "path=Tool.sh parameters= wait=1"}));
}

TEST(FileOperation, PreloadsFillTheMemoryCache) {
  FlowWriter w = Begin();
  tools::WriteFileOperation(w, {.pathA = T("CG/BG"), .preloadImage = I(1)});
  tools::WriteFileOperation(w, {.pathA = T("se/click"), .preloadSound = I(4)});
  // Missing file: nothing enters list 2.
  tools::WriteFileOperation(w, {.pathA = T("cg/none"), .preloadImage = I(2)});
  // A list outside 1..4 refuses the command: nothing of it happens.
  tools::WriteFileOperation(w, {.pathA = T("cg/bg"), .folder = T("made"), .makeFolders = true, .preloadImage = I(5)});
  // List 0 adds nothing; list 1 still holds one entry afterwards.
  tools::WriteFileOperation(w, {.pathA = T("cg/bg"), .preloadImage = I(0)});
  w.End();
  test::ScriptHarness h;
  ASSERT_EQ(h.Start(ProjectOf(w)), 0);
  WriteFile("cg/bg.png", "png bytes");
  WriteFile("se/click.ogg", "ogg");
  h.Run(5);
  ASSERT_TRUE(h.Finished());
  EXPECT_TRUE(h.ErrorCodes().empty());
  // List n of the command is lists[n - 1].
  const MemoryCacheList* lists = g_memoryFileCache.lists;
  ASSERT_EQ(lists[0].count, 1);
  // The name is lower case, with '\' and the extension found on disk.
  EXPECT_STREQ(lists[0].entries[0].name, "cg\\bg.png");
  // "png bytes" is 9 bytes.
  EXPECT_EQ(lists[0].entries[0].size, 9u);
  EXPECT_EQ(lists[1].count, 0);
  EXPECT_EQ(lists[2].count, 0);
  ASSERT_EQ(lists[3].count, 1);
  EXPECT_STREQ(lists[3].entries[0].name, "se\\click.ogg");
  // The refused command with list 5 made no folder either.
  EXPECT_FALSE(fs::exists("made"));
}

TEST(FileOperation, OverLongPathsAreRefused) {
  // One character over the locator limit.
  const std::string longName(LOCATOR_NAME_SIZE, 'n');
  FlowWriter w = Begin();
  tools::WriteFileOperation(w, {.pathA = T("src.txt"), .pathB = T(longName), .copy = true});
  tools::WriteFileOperation(w, {.folder = T(longName), .makeFolders = true});
  // Fits, but not with the '\' appended.
  tools::WriteFileOperation(w, {.folder = T(longName.substr(0, LOCATOR_NAME_SIZE - 1)), .makeFolders = true});
  // No format means PNG, so ".png" makes the name LOCATOR_NAME_SIZE + 1 characters.
  tools::WriteFileOperation(w, {.pathA = T(longName.substr(0, LOCATOR_NAME_SIZE - 3)), .layer = T("pic")});
  w.End();
  test::ScriptHarness h;
  ASSERT_EQ(h.Start(ProjectOf(w)), 0);
  MakeLayer("pic", 2, 2, Bytes(16, 9), false);
  WriteFile("src.txt", "x");
  const std::set<std::string> before = FolderContents();
  h.Run(20);
  ASSERT_TRUE(h.Finished());
  EXPECT_TRUE(h.ErrorCodes().empty());
  // No command made a file or folder, and none raised an error code.
  EXPECT_EQ(FolderContents(), before);
}

// ---- The file query ------------------------------------------------------------

struct QueryCase {
  // Printed when the case fails.
  const char* what;
  FileSubject subject;
  std::string name;
  FileQuestion question;
  // The value expected in R at the case's index.
  int64_t expected;
};

TEST(FileQuery, ExistenceAndSizes) {
  // 18 cases, one for each of the first 18 of R's 32 elements.
  const std::vector<QueryCase> cases = {
      {"an image probed with its extensions", FileSubject::IMAGE, "bg", FileQuestion::EXISTS, 1},
      {"an image in other letter case", FileSubject::IMAGE, "BG.JPG", FileQuestion::EXISTS, 1},
      {"an image that is nowhere", FileSubject::IMAGE, "none", FileQuestion::EXISTS, 0},
      {"a sound probed with its extensions", FileSubject::SOUND, "se/a", FileQuestion::EXISTS, 1},
      {"a sound is not probed as an image", FileSubject::SOUND, "bg", FileQuestion::EXISTS, 0},
      {"a data file in the pack only", FileSubject::DATA, "vtbin\\vtc.vbn", FileQuestion::EXISTS, 1},
      {"a data file needs its whole name", FileSubject::DATA, "bg", FileQuestion::EXISTS, 0},
      {"a folder", FileSubject::FOLDER, "Save", FileQuestion::EXISTS, 1},
      {"a folder with a separator behind", FileSubject::FOLDER, "save\\", FileQuestion::EXISTS, 1},
      {"a file is no folder", FileSubject::FOLDER, "bg.jpg", FileQuestion::EXISTS, 0},
      {"a folder by a wildcard", FileSubject::FOLDER, "sa?e*", FileQuestion::EXISTS, 1},
      {"the first match is a file", FileSubject::FOLDER, "*", FileQuestion::EXISTS, 0},
      {"a size", FileSubject::DATA, "five.txt", FileQuestion::SIZE, 5},
      {"a size by a wildcard", FileSubject::DATA, "save\\*.*", FileQuestion::SIZE, 3},
      {"a size above 4 GiB is whole", FileSubject::DATA, "big.bin", FileQuestion::SIZE, 5LL << 30},
      {"a pack file has no size", FileSubject::DATA, "vtbin\\vtc.vbn", FileQuestion::SIZE, 0},
      {"a folder has no size", FileSubject::DATA, "save", FileQuestion::SIZE, 0},
      {"only data files have sizes", FileSubject::IMAGE, "bg.jpg", FileQuestion::SIZE, 0},
  };
  FlowWriter w = Begin();
  for (size_t k = 0; k < cases.size(); ++k)
    tools::WriteFileQuery(w, cases[k].subject, T(cases[k].name), cases[k].question,
                          X().Element(R, {I(static_cast<int64_t>(k))}));
  // Into a decimal.
  tools::WriteFileQuery(w, FileSubject::IMAGE, T("bg"), FileQuestion::EXISTS, X().Var(D));
  w.End();
  test::ScriptHarness h;
  // vtbin\vtc.vbn is never written to disk here, yet one case expects it to exist.
  ASSERT_EQ(h.Start(ProjectOf(w), true), 0);
  WriteFile("bg.jpg", "jpeg");
  WriteFile("se/a.wav", "wav");
  WriteFile("five.txt", "12345");
  WriteFile("save/1.sd", "abc");
  // 5 << 30 bytes is 5368709120, above 32 bits; the expected 5LL << 30 shows the size is not cut
  // to 32 bits.
  std::ofstream("big.bin").close();
  fs::resize_file("big.bin", 5ULL << 30);
  h.Run(5);
  ASSERT_TRUE(h.Finished());
  EXPECT_TRUE(h.ErrorCodes().empty());
  for (size_t k = 0; k < cases.size(); ++k)
    EXPECT_EQ(h.Int(R, static_cast<int64_t>(k)), cases[k].expected) << cases[k].what;
  // An EXISTS answer of 1 also goes into a decimal.
  EXPECT_EQ(h.Decimal(D), 1.0);
}

TEST(FileQuery, ProgramsAndStringResults) {
  FlowWriter w = Begin();
  tools::WriteFileQuery(w, FileSubject::DATA, T("doc.txt"), FileQuestion::PROGRAM, X().Element(S, {I(0)}));
  tools::WriteFileQuery(w, FileSubject::FOLDER, T("save"), FileQuestion::PROGRAM, X().Element(S, {I(1)}));
  tools::WriteFileQuery(w, FileSubject::DATA, T("doc.txt"), FileQuestion::PROGRAM, X().Element(R, {I(0)}));
  tools::WriteFileQuery(w, FileSubject::DATA, T("doc.txt"), FileQuestion::PROGRAM, X().Var(D));
  // An answer 1 or 0 cannot go into a text.
  tools::WriteFileQuery(w, FileSubject::DATA, T("doc.txt"), FileQuestion::EXISTS, X().Element(S, {I(2)}));
  w.End();
  test::ScriptHarness h;
  ASSERT_EQ(h.Start(ProjectOf(w)), 0);
  // Set after Start, so that the PROGRAM query answers with it.
  plat::ScriptAssociatedProgram("/usr/bin/viewer");
  h.Run(5);
  EXPECT_EQ(h.Text(S, 0), "/usr/bin/viewer");
  // A folder gives an empty program.
  EXPECT_EQ(h.Text(S, 1), "");
  // 0 replaces the starting -1: a program query into an integer writes 0.
  EXPECT_EQ(h.Int(R, 0), 0);
  EXPECT_EQ(h.Decimal(D), 0.0);
  // Only the EXISTS answer into a text raises an error; the other four queries are accepted.
  EXPECT_EQ(h.ErrorCodes(), std::vector<int32_t>{ERROR_ELEMENT_TYPE});
}

}  // namespace
}  // namespace vt
