#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/core/backend.h"
#include "platform/core/clock.h"
#include "platform/core/record.h"
#include "platform/desktop/dialogs.h"
#include "platform/desktop/messages.h"
#include "platform/desktop/surface.h"
#include "platform/system/host_system.h"
#include "platform/text/ascii_case.h"
#include "platform/text/cp932.h"

namespace {

class PlatformTest : public testing::Test {
 protected:
  void SetUp() override { plat::ResetHeadless(); }
};

TEST_F(PlatformTest, VirtualClockWrapsAndSleepAdvances) {
  plat::SetVirtualTime(0xFFFFFFF0u);
  uint32_t seen = 0;
  plat::SetSleepHook([&](uint32_t now) { seen = now; });
  plat::SleepMs(0x20);
  EXPECT_EQ(plat::TimeGetTime(), 0x10u);
  EXPECT_EQ(seen, 0x10u);
  EXPECT_EQ(static_cast<uint32_t>(plat::TimeGetTime() - 0xFFFFFFF0u), 0x20u);
}

// Starts a follower that wakes at virtual time 10, does its work and stops
// following; seen is the virtual time after its work. Advances the clock by
// 100 meanwhile, calls whileAdvanced, then waits for the follower to end.
void AdvancePastAFollower(const std::function<void()>& work, const std::function<void()>& whileAdvanced,
                          uint32_t* seen) {
  std::thread follower([&] {
    plat::StartFollowingClock(std::this_thread::get_id());
    while (plat::TimeGetTime() < 10) plat::SleepFollowingClock(10 - plat::TimeGetTime());
    work();
    *seen = plat::TimeGetTime();
    plat::StopFollowingClock();
  });
  plat::StartFollowingClock(follower.get_id());
  plat::AdvanceVirtualTime(100);
  EXPECT_EQ(plat::TimeGetTime(), 100u);
  whileAdvanced();
  follower.join();
}

TEST_F(PlatformTest, VirtualClockWaitsForAFollowerThatWorksHoweverLong) {
  uint32_t seen = 0;
  AdvancePastAFollower(
      [] {
        // Slow work: runnable for several of the clock's check-in slices.
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(800);
        while (std::chrono::steady_clock::now() < end) {
        }
      },
      [] {}, &seen);
  EXPECT_EQ(seen, 10u);
}

TEST_F(PlatformTest, VirtualClockPassesOverAFollowerThatIsBlocked) {
  std::mutex mutex;
  std::condition_variable changed;
  bool released = false;
  uint32_t seen = 0;
  AdvancePastAFollower(
      [&] {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [&] { return released; });
      },
      [&] {
        std::lock_guard<std::mutex> lock(mutex);
        released = true;
        changed.notify_all();
      },
      &seen);
  EXPECT_EQ(seen, 100u);
}

// A follower that sleeps 3 while the driver's state is set and 20 while it
// is clear, as the sound thread does with its queue, wakes on the same
// virtual times however slowly the driver works between its sleeps: the
// driver sets the state at 1 and then works long in real time, and clears
// it at 20 just after the follower's tick at 20.
TEST_F(PlatformTest, VirtualClockFollowerWakesOnlyWhenTheClockReachesItsTime) {
  std::atomic<bool> pending{false};
  std::vector<uint32_t> wakes;
  std::thread follower([&] {
    plat::StartFollowingClock(std::this_thread::get_id());
    while (plat::TimeGetTime() < 43) {
      plat::SleepFollowingClock(pending.load() ? 3 : 20);
      wakes.push_back(plat::TimeGetTime());
    }
    plat::StopFollowingClock();
  });
  plat::StartFollowingClock(follower.get_id());
  plat::AdvanceVirtualTime(1);
  pending.store(true);
  // A slow frame: the clock does not move for several of its check-in slices.
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(600);
  while (std::chrono::steady_clock::now() < end) {
  }
  plat::AdvanceVirtualTime(19);
  EXPECT_EQ(plat::TimeGetTime(), 20u);
  pending.store(false);
  plat::AdvanceVirtualTime(23);
  follower.join();
  EXPECT_EQ(wakes, (std::vector<uint32_t>{20, 23, 43}));
}

TEST_F(PlatformTest, Cp932RoundTrip) {
  const std::string sjis = "\x83\x81\x83\x82\x95\x5C";  // メモ表: 表 has the trail byte 0x5C
  EXPECT_EQ(plat::Cp932ToUtf8(sjis), "メモ表");
  EXPECT_EQ(plat::Utf8ToCp932("メモ表"), sjis);
  EXPECT_EQ(plat::Utf8ToCp932("a\\b~"), "a\\b~");  // ASCII stays as it is
  EXPECT_EQ(plat::Cp932ToUtf8("a\x81"), "a?");     // a cut character becomes '?'
}

TEST_F(PlatformTest, ConvertCp932ToUtf8TakesCountedBytes) {
  const struct {
    std::string cp932;
    size_t n;
    std::string utf8;
  } cases[] = {
      {"wave", 4, "wave"},
      {"\x83\x81\x83\x82\x95\x5C", 6, "メモ表"},
      {"\xB1\xB2", 2, "ｱｲ"},     // one-byte katakana: three UTF-8 bytes each
      {"ab\x83\x81", 3, "ab?"},  // a lead byte ending the count is not read past
      {"\x81\x92x", 2, "￡"},    // the count, not the terminator, ends the text
      {"a\xFF\x80"
       "b",
       4, "a??b"},  // bytes CP932 lacks
      {"", 0, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(plat::ConvertCp932ToUtf8(c.cp932.data(), c.n), c.utf8) << c.utf8;
}

TEST_F(PlatformTest, HeadlessMessageBoxAnswersAndRecords) {
  testing::internal::CaptureStderr();
  EXPECT_EQ(plat::MessageBox(0, "text", "caption", plat::MB_YESNO), plat::IDYES);
  EXPECT_EQ(plat::MessageBox(0, "t", "c", plat::MB_YESNO | plat::MB_DEFBUTTON2), plat::IDNO);
  plat::ScriptMessageBoxAnswer(plat::IDNO);
  EXPECT_EQ(plat::MessageBox(0, "\x95\x5C", "c", plat::MB_YESNO), plat::IDNO);
  EXPECT_EQ(plat::MessageBox(0, "t", "c", plat::MB_OK), plat::IDOK);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("caption\ntext\n"), std::string::npos);
  EXPECT_NE(err.find("表"), std::string::npos);  // converted to UTF-8 for the terminal
  EXPECT_EQ(plat::CountRecorded("MessageBox"), 4u);
}

TEST_F(PlatformTest, MessagesQueueInOrderAndQuitEndsGetMessage) {
  plat::PostMessage(1, plat::WM_USER, 5, 6);
  plat::PostQuitMessage(0);
  plat::Message m;
  ASSERT_TRUE(plat::PeekMessage(&m, false));
  EXPECT_TRUE(plat::GetMessage(&m));
  EXPECT_EQ(m.id, plat::WM_USER);
  EXPECT_FALSE(plat::GetMessage(&m));
  EXPECT_FALSE(plat::PeekMessage(&m, false));
}

TEST_F(PlatformTest, StretchBlitScalesNearest) {
  const uint32_t pixels[4] = {1, 2, 3, 4};  // 2 x 2, rows bottom-up
  plat::SetCanvasSize(7, 4, 4);
  ASSERT_TRUE(plat::StretchDIBits(7, 0, 0, 4, 4, 0, 0, 2, 2, {pixels, 2, 2}));
  const auto canvas = plat::CanvasPixels(7);
  EXPECT_EQ(canvas[0], 3u);  // top-left comes from the last row in memory
  EXPECT_EQ(canvas[3], 4u);
  EXPECT_EQ(canvas[15], 2u);
  EXPECT_FALSE(plat::StretchDIBits(0, 0, 0, 1, 1, 0, 0, 1, 1, {pixels, 2, 2}));
}

// A blit's record carries a hash of the canvas only where one is read: a
// test that asks, or a run with a frame dump. Equal canvases hash alike.
TEST_F(PlatformTest, BlitRecordsHashTheCanvasOnlyWhereAHashIsRead) {
  const uint32_t a[4] = {1, 2, 3, 4};
  const uint32_t b[4] = {1, 2, 3, 5};
  plat::SetCanvasSize(7, 2, 2);
  // The hash of the canvas after blitting `pixels`, "" for none.
  const auto blit = [](const uint32_t* pixels) {
    EXPECT_TRUE(plat::StretchDIBits(7, 0, 0, 2, 2, 0, 0, 2, 2, {pixels, 2, 2}));
    const std::string detail = plat::RecordedCalls().back().detail;
    EXPECT_EQ(detail.rfind("window=7 dst=0,0,2,2 src=0,0,2,2", 0), 0u) << detail;
    const size_t at = detail.find(" hash=");
    return at == std::string::npos ? std::string() : detail.substr(at + 6);
  };
  EXPECT_EQ(blit(a), "");
  plat::RecordBlitHashes(true);
  const std::string first = blit(a);
  ASSERT_EQ(first.size(), 16u);
  EXPECT_EQ(first.find_first_not_of("0123456789abcdef"), std::string::npos) << first;
  EXPECT_NE(blit(b), first);
  EXPECT_EQ(blit(a), first);
  plat::RecordBlitHashes(false);
  EXPECT_EQ(blit(a), "");
  setenv("VANTIR_FRAME_DUMP", "frames", 1);
  EXPECT_EQ(blit(a), first);
  unsetenv("VANTIR_FRAME_DUMP");
  plat::RecordBlitHashes(true);
  plat::ResetHeadless();
  plat::SetCanvasSize(7, 2, 2);
  EXPECT_EQ(blit(a), "");  // a reset turns them off
}

// Selection installs one whole back end: the real one answers from the
// system and keeps no log; a build without SDL stays headless.
TEST_F(PlatformTest, SelectionSwitchesTheWholeBackEndAndOnlyHeadlessKeepsALog) {
  plat::ScriptProcessorCount(1000);
  plat::SelectBackend(plat::Backend::REAL);
  const bool real = !plat::IsHeadless();
  const int32_t processors = plat::ProcessorCount();
  plat::Record("Probe", "real");
  plat::SelectBackend(plat::Backend::HEADLESS);
  plat::Record("Probe", "headless");
  if (!real) GTEST_SKIP() << "built without the real back end";
  EXPECT_NE(processors, 1000);
  ASSERT_EQ(plat::CountRecorded("Probe"), 1u);
  EXPECT_EQ(plat::RecordedCalls().back().detail, "headless");
  EXPECT_EQ(plat::ProcessorCount(), 1000);
}

TEST_F(PlatformTest, Cp932HelpersKeepTwoByteCharactersWhole) {
  // 0x83 0x41 is one character whose trail byte reads as 'A'.
  EXPECT_EQ(plat::FoldCp932Case("Save\\\x83\x41Z.DAT"), "save\\\x83\x41z.dat");
  struct CutCase {
    std::string_view text;
    size_t maxBytes;
    std::string_view expected;
  };
  const CutCase cuts[] = {
      {"ab\x83\x41", 3, "ab"},  // the character would be split
      {"ab\x83\x41", 4, "ab\x83\x41"},
      {"ab\x83", 9, "ab"},  // a lead byte without its trail byte is left out
      {"abc", 0, ""},
  };
  for (const CutCase& c : cuts) EXPECT_EQ(plat::CutCp932(c.text, c.maxBytes), c.expected) << c.maxBytes;
  EXPECT_TRUE(plat::EqualsIgnoringAsciiCase("Vantir.REG", "vantir.reg"));
  EXPECT_FALSE(plat::EqualsIgnoringAsciiCase("a", "ab"));
  EXPECT_FALSE(plat::EqualsIgnoringAsciiCase("\xC3\x89", "\xC3\xA9"));  // only ASCII letters fold
}

}  // namespace
