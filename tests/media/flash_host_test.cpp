// The Flash commands in scripts written by our tools: with no Flash
// control the open succeeds as a missing control library lets it (its box
// once per run, 0 frames), the status answers what the host knows, and the
// close resets the control's answers.
#include "media/flash_host.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/error_codes.h"
#include "common/screen_state.h"
#include "common/window_record.h"
#include "media/commands/flash_commands.h"
#include "platform/core/record.h"
#include "platform/desktop/host_rects.h"
#include "platform/desktop/windows.h"
#include "platform/text/cp932.h"
#include "tests/media/script_command_fixture.h"
#include "tools/movie_command_writer.h"

namespace vt::test {
namespace {

using tools::MoviePlayCall;

std::vector<std::string> Boxes() {
  std::vector<std::string> out;
  for (const plat::RecordedCall& c : plat::RecordedCalls())
    if (c.what == "MessageBox") out.push_back(c.detail);
  return out;
}

class FlashHostTest : public ScriptCommandFixture {
 protected:
  FlashHostTest() : ScriptCommandFixture(32) {}

  void Run(bool withWindow = true) {
    tools::ProjectFiles files;
    files["anim.swf"] = {'F', 'W', 'S', 9};
    ASSERT_EQ(h_->Start(EndProject(), false, files), 0);
    if (withWindow) MainWindow().handle = plat::CreateWindow(plat::WindowCreateParams{});
    h_->Run(100);
  }
};

TEST_F(FlashHostTest, OpenAnswersAsAMissingControlAndCloseResetsTheControlsAnswers) {
  const MoviePlayCall open{.file = T("ANIM.swf"), .play = 1, .x = 5, .y = 6, .width = 70, .height = 40, .volume = 7};
  tools::WriteFlashOpen(w_, open);
  for (int id = FLASH_INFO_PLAYING; id <= FLASH_INFO_TOTAL_FRAMES; ++id) tools::WriteFlashStatus(w_, id, At(id));
  tools::WriteFlashOpen(w_, open);  // a second open replaces the first
  tools::WriteFlashClose(w_);
  for (int k = 20; k <= 22; ++k) w_.Let(X().Element(R, {I(k)}), I(99));
  for (int id = FLASH_INFO_CURRENT_FRAME; id <= FLASH_INFO_TOTAL_FRAMES; ++id)
    tools::WriteFlashStatus(w_, id, At(20 + id - FLASH_INFO_CURRENT_FRAME));
  tools::WriteFlashStatus(w_, FLASH_INFO_CURRENT_FRAME, X().Var(D, tools::SIGIL_BYTE_BACKQUOTE));
  tools::WriteFlashStatus(w_, FLASH_INFO_TOTAL_FRAMES, X().Var(S, tools::SIGIL_BYTE_BACKQUOTE));
  tools::WriteFlashOpen(w_, {.file = T("gone.swf"), .play = 1});
  w_.Let(X().Element(R, {I(30)}), I(1));  // not reached: the missing file ends the program
  Run();
  // Playing, the root variable, the rectangle, the frame, the user value
  // and the total frames.
  const int64_t answers[] = {0, 0, 5, 6, 70, 40, 0, 7, 0};
  for (int id = FLASH_INFO_PLAYING; id <= FLASH_INFO_TOTAL_FRAMES; ++id)
    EXPECT_EQ(h_->Int(R, id), answers[id]) << "status " << id;
  for (int k = 20; k <= 22; ++k) EXPECT_EQ(h_->Int(R, k), 0) << "after the close, status " << k - 14;
  EXPECT_EQ(h_->Decimal(D), 0.0);
  EXPECT_EQ(h_->Text(S), "");
  // The control library's box once, though the control was asked for twice.
  const std::vector<std::string> boxes = Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].find(plat::Cp932ToUtf8(FLASH_NO_ATL_TEXT)), std::string::npos);
  EXPECT_EQ(plat::CountRecorded("CreateFlashControl"), 2u);
  // Every host window made was destroyed; the missing file was reported.
  EXPECT_EQ(plat::HostRectCount(), 0u);
  EXPECT_EQ(g_flashHost.flashInstances, 0);
  EXPECT_EQ(h_->ErrorCodes(), std::vector<int32_t>{ERROR_FILE_NOT_FOUND});
  EXPECT_EQ(h_->Int(R, 30), 0);
}

TEST_F(FlashHostTest, WithoutTheMainWindowTheHostWindowIsNotMade) {
  tools::WriteFlashOpen(w_, {.file = T("anim.swf"), .play = 1, .volume = 7});
  w_.Let(X().Element(R, {I(7)}), I(99));
  tools::WriteFlashStatus(w_, FLASH_INFO_USER_VALUE, At(7));
  Run(false);
  const std::vector<std::string> boxes = Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].find(plat::Cp932ToUtf8(FLASH_NO_WINDOW_TEXT)), std::string::npos);
  EXPECT_EQ(plat::CountRecorded("CreateFlashControl"), 0u);
  EXPECT_EQ(h_->Int(R, 7), 0);  // not playing: the output is reset
  EXPECT_TRUE(h_->ErrorCodes().empty());
}

TEST_F(FlashHostTest, TheHostWindowFollowsTheDrawnPicture) {
  tools::WriteFlashOpen(w_, {.file = T("anim.swf"), .play = 1, .x = 10, .y = 20, .width = 100, .height = 50});
  Run();
  ASSERT_NE(g_flashHost.flashWindow, 0u);
  // Logical 640 x 480 drawn at 1280 x 960 in a client area 1400 x 1000.
  MainWindow().logicalWidth = 640;
  MainWindow().logicalHeight = 480;
  g_clientWidth = 1400;
  g_clientHeight = 1000;
  g_drawnWidth = 1280;
  g_drawnHeight = 960;
  FitFlashWindow();
  plat::Rect r;
  ASSERT_TRUE(plat::GetHostRect(g_flashHost.flashWindow, &r));
  // x: trunc(10 x 1400 / 640 + 60) = 81; y: trunc(20 x 1000 / 480 + 20) = 61.
  EXPECT_EQ(r.left, 81);
  EXPECT_EQ(r.top, 61);
  EXPECT_EQ(r.right - r.left, 200);
  EXPECT_EQ(r.bottom - r.top, 100);
}

}  // namespace
}  // namespace vt::test
