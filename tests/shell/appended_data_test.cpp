// One program file that carries its game: files stamped by our tools
// (program bytes, the recorded size, the appended block), read back by the
// start of the engine; the screensaver's switches and its preview against
// the headless platform; and the demo stamped into one program that runs
// without --game.
#include "shell/appended_data.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/byte_order.h"
#include "common/program_paths.h"
#include "data/appended_block.h"
#include "data/packs.h"
#include "platform/core/backend.h"
#include "platform/core/record.h"
#include "platform/core/recorded_size.h"
#include "platform/desktop/dialogs.h"
#include "platform/desktop/windows.h"
#include "shell/command_line.h"
#include "tests/shell/shell_fixture.h"
#include "tools/bmp_writer.h"
#include "tools/pack_writer.h"
#include "tools/program_stamp.h"

namespace vt {
namespace {

namespace fs = std::filesystem;

// Collects, in recording order, the detail text of every recorded platform call whose name equals
// `what`; the tests count these to see which boxes, windows and paints a step produced.
std::vector<std::string> Recorded(const std::string& what) {
  std::vector<std::string> out;
  for (const auto& call : plat::RecordedCalls())
    if (call.what == what) out.push_back(call.detail);
  return out;
}

// A 3 x 2 picture (rows padded to 12 bytes), bottom row stored first.
std::vector<uint8_t> SmallPreview(bool topDown = false) {
  // Each pixel is given as four bytes (i, i+10, i+20, 255); the decoder keeps only the first
  // three, which is why the decode test expects i | (i+10)<<8 | (i+20)<<16 with no fourth byte.
  tools::BmpDescription bmp;
  bmp.width = 3;
  bmp.height = 2;
  bmp.topDown = topDown;
  for (uint8_t i = 0; i < 6; ++i) bmp.pixels.insert(bmp.pixels.end(), {i, uint8_t(i + 10), uint8_t(i + 20), 255});
  return tools::WriteBmp(bmp);
}

class AppendedDataTest : public test::ShellTest {
 protected:
  // Writes the program file and makes it the program the engine reads.
  void UseProgram(const std::vector<uint8_t>& bytes) {
    // The file is written through its host path, but the engine is given the drive form of the
    // same folder, so DetectAppendedData and ReadPreviewBitmap open it the way they open any
    // program path.
    const std::string path = folder_.path() + "/game";
    ASSERT_TRUE(tools::WriteFileBytes(path, bytes));
    g_programFile = test::DriveFolder(folder_.path()) + "game";
  }
  test::ProjectFolder folder_;
};

// A program of `size` filler bytes with no block; with a recorded size equal to `size`, nothing
// follows the recorded end.
std::vector<uint8_t> Program(size_t size) { return std::vector<uint8_t>(size, 0x5A); }

TEST_F(AppendedDataTest, RecordedSizeAndBlockChooseTheMode) {
  const std::vector<uint8_t> plain = Program(1000);
  std::vector<uint8_t> embedded = plain;
  // Every block built here starts with a 16-byte header; the pack follows the header and the
  // preview, if there is one.
  const std::vector<uint8_t> block = tools::BuildAppendedBlock({'p', 'a', 'c', 'k'}, {});
  embedded.insert(embedded.end(), block.begin(), block.end());
  std::vector<uint8_t> saver = plain;
  const std::vector<uint8_t> saverBlock = tools::BuildAppendedBlock({'p'}, SmallPreview());
  saver.insert(saver.end(), saverBlock.begin(), saverBlock.end());
  // The marker cut after two bytes: the bytes past the end are never read.
  std::vector<uint8_t> cut = plain;
  // The first two bytes of the block's four-byte marker, so a read of the whole marker at offset
  // 1000 would run past the file's end.
  cut.insert(cut.end(), {'V', 'T'});

  // `result` is what DetectAppendedData returns: 1 when a block is found, 0 when there is none, -1
  // when no size was recorded. `packOffset` counts from the block's start, not from the file's
  // start.
  struct Case {
    const char* what;
    const std::vector<uint8_t>* file;
    uint32_t recorded;
    int32_t result;
    uint8_t embedded;
    uint8_t screensaver;
    int64_t packOffset;
  };
  const Case cases[] = {
      {"recorded size = file size", &plain, 1000, 0, 0, 0, 0},
      {"never stamped, a block after", &embedded, 4, 0, 0, 0, 0},
      {"block without preview", &embedded, 1000, 1, 1, 0, 16},
      {"block with preview", &saver, 1000, 1, 1, 1, 16 + static_cast<int64_t>(SmallPreview().size())},
      {"recorded size past the end", &plain, 5000, 0, 0, 0, 0},
      {"marker cut by the end", &cut, 1000, 0, 0, 0, 0},
      {"no marker at the recorded size", &embedded, 999, 0, 0, 0, 0},
      {"no recorded size", &embedded, 0, -1, 0, 0, 0},
  };
  // Each case sets its own recorded size, so DetectAppendedData reads the marker at that offset: 4
  // is the value an unstamped build holds, and it is refused even when a real block follows; 999
  // points one byte before the marker; 5000 is past the 1000-byte file.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The engine's flags are cleared first so that one case's detected block cannot leave
    // g_embeddedData or g_screensaverMode set for the next.
    ResetEngine();
    UseProgram(*c.file);
    plat::ScriptRecordedProgramSize(c.recorded);
    EXPECT_EQ(DetectAppendedData(), c.result);
    EXPECT_EQ(g_embeddedData, c.embedded);
    EXPECT_EQ(g_projectPacked, c.embedded);
    EXPECT_EQ(g_screensaverMode, c.screensaver);
    EXPECT_EQ(g_appendedPackOffset, c.packOffset);
    // The file size is taken in every case, including those that return 0 or -1.
    EXPECT_EQ(g_programFileSize, static_cast<int32_t>(c.file->size()));
    // Only the case with no recorded size reports with a message box; every other failure ends
    // quietly with 0.
    EXPECT_EQ(Recorded("MessageBox").size(), c.recorded == 0 ? 1u : 0u);
  }
}

// A program file that cannot be opened gives 0 with a size of 0, not the -1 of a missing recorded
// size.
TEST_F(AppendedDataTest, AMissingProgramFileCountsAsNoBlock) {
  g_programFile = test::DriveFolder(folder_.path()) + "absent";
  plat::ScriptRecordedProgramSize(1000);
  EXPECT_EQ(DetectAppendedData(), 0);
  EXPECT_EQ(g_programFileSize, 0);
  EXPECT_EQ(g_embeddedData, 0);
}

TEST_F(AppendedDataTest, AnUnstampedProgramRecordsFour) {
  ResetEngine();
  EXPECT_EQ(plat::RecordedProgramSize(), plat::RECORDED_SIZE_UNSTAMPED);
}

TEST_F(AppendedDataTest, StampingWritesTheSizeIntoTheSectionAndAppendsTheBlock) {
  std::vector<uint8_t> program;
  ASSERT_TRUE(tools::ReadFileBytes(test::VantirPath(), &program));
  uint64_t at = 0;
  uint64_t size = 0;
  std::string error;
  // The recorded size lives in its own 4-byte ELF section of the built program; the stamp
  // overwrites it with the program's length, the offset where the block begins.
  ASSERT_TRUE(tools::FindElfSection(program, plat::RECORDED_SIZE_SECTION, &at, &size, &error)) << error;
  EXPECT_EQ(size, 4u);
  EXPECT_EQ(ReadLe32(&program[at]), 4u);  // as built

  const std::vector<uint8_t> pack{'V', 'P', 'F', 0};
  const std::vector<uint8_t> preview = SmallPreview();
  std::vector<uint8_t> stamped;
  ASSERT_TRUE(tools::StampProgram(program, pack, preview, &stamped, &error)) << error;
  // The stamped file is the program, then the 16-byte header, then the preview, then the pack,
  // with no gaps.
  ASSERT_EQ(stamped.size(), program.size() + 16 + preview.size() + pack.size());
  EXPECT_EQ(ReadLe32(&stamped[at]), program.size());
  const uint8_t* block = &stamped[program.size()];
  EXPECT_EQ(std::string(block, block + 4), "VTER");
  // The header holds the marker, the offset of the pack from the block's start (16 plus the
  // preview's size), the preview's size, and a zero word.
  EXPECT_EQ(ReadLe32(block + 4), 16 + preview.size());
  EXPECT_EQ(ReadLe32(block + 8), preview.size());
  EXPECT_EQ(ReadLe32(block + 12), 0u);
  EXPECT_EQ(std::vector<uint8_t>(block + 16 + preview.size(), block + stamped.size() - program.size()), pack);

  // Files that are not such programs are refused with a reason.
  const std::vector<uint8_t> cutHeaders(program.begin(), program.begin() + 4096);
  for (const std::vector<uint8_t>* bad : {&pack, &cutHeaders}) {
    error.clear();
    EXPECT_FALSE(tools::StampProgram(*bad, pack, {}, &stamped, &error));
    EXPECT_FALSE(error.empty());
  }
}

TEST_F(AppendedDataTest, TheScreensaverSwitches) {
  std::vector<uint8_t> saver = Program(1000);
  const std::vector<uint8_t> block = tools::BuildAppendedBlock({'p'}, SmallPreview());
  saver.insert(saver.end(), block.begin(), block.end());

  struct Case {
    std::vector<std::string> args;
    int32_t result;
    bool box;
    bool preview;
  };
  // Switches are matched without regard to case and with either / or -. A result of -1 ends the
  // program after the switch has been handled; 0 goes on to run the game. A /p without a window
  // number, a /c with an extra argument, or a switch with no sign is not taken as a switch.
  const Case cases[] = {
      {{}, -1, true, false},           {{"/c"}, -1, true, false},
      {{"-C"}, -1, true, false},       {{"/p", "1234"}, -1, false, true},
      {{"/a", "x"}, -1, false, false}, {{"/s"}, 0, false, false},
      {{"/p"}, 0, false, false},       {{"/c", "1"}, 0, false, false},
      {{"c"}, 0, false, false},        {{"/"}, 0, false, false},
  };
  for (const Case& c : cases) {
    std::string name;
    for (const std::string& a : c.args) name += a + " ";
    SCOPED_TRACE(name);
    ResetEngine();
    UseProgram(saver);
    plat::ScriptRecordedProgramSize(1000);
    ASSERT_EQ(DetectAppendedData(), 1);
    ASSERT_EQ(g_screensaverMode, 1);
    // Argument 0 is the program's own path; the switches start at argument 1.
    g_processArguments = {"z:\\game"};
    g_processArguments.insert(g_processArguments.end(), c.args.begin(), c.args.end());
    EXPECT_EQ(HandleScreenSaverArguments(), c.result);
    const std::vector<std::string> boxes = Recorded("MessageBox");
    EXPECT_EQ(boxes.size(), c.box ? 1u : 0u);
    if (c.box && !boxes.empty()) {
      EXPECT_NE(boxes[0].find("Version 1.00"), std::string::npos) << boxes[0];
    }
    const std::vector<std::string> previews = Recorded("CreateForeignChildWindow");
    ASSERT_EQ(previews.size(), c.preview ? 1u : 0u);
    if (c.preview) {
      // The window number after /p becomes the parent of the preview window, and it is kept in
      // g_previewParent.
      EXPECT_EQ(previews[0], "parent=1234 class=VANTIRScreenSaver");
      EXPECT_EQ(g_previewParent, 1234u);
      // The picture was read and painted, and the loop ended with the window.
      EXPECT_EQ(g_previewPicture.width, 3);
      EXPECT_EQ(plat::CountRecorded("StretchDIBits"), 1u);
      // g_previewWindow is back to 0 after the preview, showing that the loop ended with the
      // window rather than before it was closed.
      EXPECT_EQ(g_previewWindow, 0u);
    }
  }
}

TEST_F(AppendedDataTest, APreviewThatCannotBeMadeEndsAtOnce) {
  std::vector<uint8_t> saver = Program(1000);
  const std::vector<uint8_t> block = tools::BuildAppendedBlock({'p'}, SmallPreview());
  saver.insert(saver.end(), block.begin(), block.end());
  UseProgram(saver);
  plat::ScriptRecordedProgramSize(1000);
  ASSERT_EQ(DetectAppendedData(), 1);
  g_processArguments = {"z:\\game", "/p", "77"};
  plat::ScriptWindowCreationFailure(true);
  // Standard error is captured before the call because the only report of the failed window is a
  // line written there, with no box.
  testing::internal::CaptureStderr();
  EXPECT_EQ(HandleScreenSaverArguments(), -1);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("preview cannot be shown"), std::string::npos);
  EXPECT_EQ(plat::CountRecorded("StretchDIBits"), 0u);
}

TEST_F(AppendedDataTest, PreviewBitmapsAreCheckedAndReadWithTheirPadding) {
  // Both row orders give the same top-down picture.
  for (bool topDown : {false, true}) {
    const std::vector<uint8_t> image = SmallPreview(topDown);
    PreviewPicture p;
    ASSERT_TRUE(DecodePreviewBitmap(image.data(), image.size(), &p));
    ASSERT_EQ(p.width, 3);
    ASSERT_EQ(p.height, 2);
    // Both row orders decode to the same top-down order: pixel i is row-major from the top, with
    // its first byte in the low byte.
    for (uint32_t i = 0; i < 6; ++i) EXPECT_EQ(p.pixels[i], i | (i + 10) << 8 | (i + 20) << 16) << i;
  }
  struct Bad {
    const char* what;
    size_t at;
    uint32_t value;
  };
  // The offsets are the standard BMP header fields: 10 the offset of the pixel data, 18 the width,
  // 22 the height, 28 the bits per pixel, 30 the compression. 0xFFFFFFFF read as a signed width is
  // -1.
  const Bad bad[] = {
      {"a width larger than the image", 18, 5000},
      {"a height larger than the image", 22, 3000},
      {"a negative width", 18, 0xFFFFFFFF},
      {"no rows", 22, 0},
      {"pixels past the end", 10, 60},
      {"pixels inside the header", 10, 20},
      {"32 bits per pixel", 28, 32},
      {"compressed", 30, 1},
  };
  for (const Bad& b : bad) {
    SCOPED_TRACE(b.what);
    std::vector<uint8_t> image = SmallPreview();
    // Bits per pixel is a two-byte field, so only its low byte is written; a four-byte write at 28
    // would also change the compression field at 30.
    if (b.at == 28)
      image[28] = static_cast<uint8_t>(b.value);
    else
      WriteLe32(&image[b.at], b.value);
    PreviewPicture p;
    EXPECT_FALSE(DecodePreviewBitmap(image.data(), image.size(), &p));
    // A refused image leaves the picture's pixels empty, so a failed decode never leaves a partial
    // picture behind.
    EXPECT_TRUE(p.pixels.empty());
  }
  const std::vector<uint8_t> image = SmallPreview();
  PreviewPicture p;
  // Cutting the last 5 bytes leaves the second row short, which must fail even though the header
  // is untouched.
  EXPECT_FALSE(DecodePreviewBitmap(image.data(), image.size() - 5, &p));  // the last row cut
}

TEST_F(AppendedDataTest, APreviewLengthPastTheEndIsNotRead) {
  std::vector<uint8_t> saver = Program(1000);
  std::vector<uint8_t> block = tools::BuildAppendedBlock({}, SmallPreview());
  saver.insert(saver.end(), block.begin(), block.end());
  // The length sits at byte 1008 of the file, the preview-size word of a block stamped at 1000.
  // The values tried are one byte too many, the largest positive 32-bit value, and a value that
  // would wrap past 2^32 when the block's offsets are added to it in 32-bit arithmetic.
  for (uint32_t length : {static_cast<uint32_t>(SmallPreview().size()) + 1, 0x7FFFFFFFu, 0xFFFFFFF0u}) {
    SCOPED_TRACE(length);
    WriteLe32(&saver[1008], length);
    UseProgram(saver);
    // The recorded size is set directly, without DetectAppendedData, so ReadPreviewBitmap looks
    // for the block at offset 1000 whatever the header now says.
    g_recordedSize = 1000;
    std::vector<uint8_t> image;
    EXPECT_EQ(ReadPreviewBitmap(&image), -1);
    EXPECT_TRUE(image.empty());
  }
  // With the true length back in place, the read returns exactly the preview's bytes, so the
  // refusals above came from the length alone.
  WriteLe32(&saver[1008], static_cast<uint32_t>(SmallPreview().size()));
  UseProgram(saver);
  std::vector<uint8_t> image;
  ASSERT_EQ(ReadPreviewBitmap(&image), 0);
  EXPECT_EQ(image, SmallPreview());
}

// The demo and the vantir of this build, or empty when the demo is not built.
std::string DemoFolder() {
  const char* build = std::getenv("VANTIR_BUILD_DIR");
  // The build folder comes from VANTIR_BUILD_DIR, or from the current folder when that is not set;
  // the demo counts as built only if its data.vpf exists.
  const std::string demo = fs::absolute(std::string(build != nullptr ? build : ".") + "/demo").string();
  return fs::exists(demo + "/data.vpf") ? demo : std::string();
}

// Stamps vantir with the demo's pack (and a preview) by the vtstamp program.
std::string StampDemo(const std::string& folder, const std::string& demo, const std::string& preview = {}) {
  const char* build = std::getenv("VANTIR_BUILD_DIR");
  const std::string vtstamp = std::string(build != nullptr ? build : ".") + "/tools/vtstamp";
  const std::string game = folder + "/OneFileDemo";
  // vtstamp takes the program to stamp, the pack and the output file, then an optional --preview
  // with a picture file.
  std::vector<std::string> args{test::VantirPath(), demo + "/data.vpf", game};
  if (!preview.empty()) args.insert(args.end(), {"--preview", preview});
  const test::ProgramRun stamp = test::RunProgram(vtstamp, args);
  // The exit status is only checked, so the output path is returned even when stamping failed and
  // the run after it fails instead.
  EXPECT_EQ(stamp.exitCode, 0) << stamp.err;
  return game;
}

TEST(AppendedProgramTest, TheDemoStampedIntoOneProgramRunsWithoutAGameFolder) {
  const std::string demo = DemoFolder();
  if (demo.empty()) GTEST_SKIP() << "the demo is not built";
  test::UseOwnLockScope();
  test::ProjectFolder folder;
  // The stamped program is run with no arguments, and so without --game: its pack comes only from
  // the block it carries.
  const std::string game = StampDemo(folder.path(), demo);
  setenv("VANTIR_INPUT_SCRIPT", (demo + "/input.txt").c_str(), 1);
  const test::ProgramRun run = test::RunProgram(game, {});
  unsetenv("VANTIR_INPUT_SCRIPT");
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_FALSE(run.timedOut);
  // The game ran from the program file: its saves are beside it.
  EXPECT_TRUE(fs::exists(folder.path() + "/save/runs.sd")) << run.err;
}

TEST(AppendedProgramTest, TheDemoStampedAsAScreensaver) {
  const std::string demo = DemoFolder();
  if (demo.empty()) GTEST_SKIP() << "the demo is not built";
  test::UseOwnLockScope();
  test::ProjectFolder folder;
  ASSERT_TRUE(tools::WriteFileBytes(folder.path() + "/preview.bmp", SmallPreview()));
  const std::string game = StampDemo(folder.path(), demo, folder.path() + "/preview.bmp");

  // The information box, and no game.
  const test::ProgramRun info = test::RunProgram(game, {"/c"});
  EXPECT_EQ(info.exitCode, 0) << info.err;
  EXPECT_NE((info.out + info.err).find("Version 1.00"), std::string::npos);
  // /c shows the information box and ends before the game starts, so no save folder is made.
  EXPECT_FALSE(fs::exists(folder.path() + "/save"));
  // The preview has no foreign window on the desktop: one line, the end.
  // Headless it is shown once and closed.
  plat::SelectBackend(plat::Backend::REAL);
  const bool real = plat::CurrentBackend() == plat::Backend::REAL;
  plat::SelectBackend(plat::Backend::HEADLESS);
  for (const bool headless : {true, false}) {
    if (!headless && !real) continue;  // built without the real back end
    SCOPED_TRACE(headless ? "headless" : "desktop");
    const test::ProgramRun preview = test::RunProgram(game, {"/p", "1234"}, headless, 20);
    EXPECT_FALSE(preview.timedOut);
    EXPECT_EQ(preview.exitCode, 0);
    // The desktop has no window 1234 to nest in, so the program writes a line and exits. Its exit
    // status is 0 even though HandleScreenSaverArguments returns -1 for the same case in-process.
    EXPECT_EQ(preview.err.find("preview cannot be shown") != std::string::npos, !headless) << preview.err;
  }
  // The switch s runs the game.
  setenv("VANTIR_INPUT_SCRIPT", (demo + "/input.txt").c_str(), 1);
  // /s is not handled as a switch that ends the program, so the game runs and writes its save, as
  // in the plain run.
  const test::ProgramRun run = test::RunProgram(game, {"/s"});
  unsetenv("VANTIR_INPUT_SCRIPT");
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_TRUE(fs::exists(folder.path() + "/save/runs.sd")) << run.err;
}

}  // namespace
}  // namespace vt
