// The demo game run headless as `vantir --game build/demo`, played by its
// input script: its recorded mix holds the tone loop, fading in at the start
// and out at the end, and is the same in every run.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/byte_order.h"
#include "tests/shell/shell_fixture.h"

namespace vt {
namespace {

// The built demo's folder, empty when it is not built.
std::string DemoFolder() {
  const char* build = std::getenv("VANTIR_BUILD_DIR");
  const std::string demo = std::string(build != nullptr ? build : ".") + "/demo";
  return std::filesystem::exists(demo + "/data.vpf") ? demo : std::string();
}

// The mix recorded by one run of the demo.
std::vector<uint8_t> RecordDemo(const std::string& demo) {
  test::ProjectFolder folder;
  const std::string record = folder.path() + "/mix.wav";
  setenv("VANTIR_AUDIO_RECORD", record.c_str(), 1);
  // The demo waits for clicks and keys: its input script gives them.
  setenv("VANTIR_INPUT_SCRIPT", (demo + "/input.txt").c_str(), 1);
  const test::ProgramRun run = test::RunVantir({"--game", std::filesystem::absolute(demo).string()});
  unsetenv("VANTIR_AUDIO_RECORD");
  unsetenv("VANTIR_INPUT_SCRIPT");
  EXPECT_EQ(run.exitCode, 0) << run.err;
  std::ifstream in(record, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(DemoSoundTest, TheRecordedMixHoldsTheToneLoop) {
  const std::string demo = DemoFolder();
  if (demo.empty()) GTEST_SKIP() << "the demo is not built";
  const std::vector<uint8_t> wave = RecordDemo(demo);
  ASSERT_GT(wave.size(), 44u);
  // Peaks of quarter seconds of 48 kHz stereo.
  std::vector<int> peaks;
  for (size_t at = 44; at + 4 <= wave.size(); at += 4) {
    const size_t quarter = (at - 44) / (48000 / 4 * 4);
    if (quarter >= peaks.size()) peaks.push_back(0);
    const int v = std::abs(static_cast<int>(static_cast<int16_t>(ReadLe16(&wave[at]))));
    peaks[quarter] = std::max(peaks[quarter], v);
  }
  ASSERT_GE(peaks.size(), 10u);
  EXPECT_LT(peaks[0], 1000);                             // the fade starts from silence
  EXPECT_GT(peaks[peaks.size() / 2], 5000);              // the tone at its level
  EXPECT_LT(peaks.back(), peaks[peaks.size() / 2] / 4);  // and fades out
}

// The sound thread's ticks follow the virtual clock, so that a scripted run
// records the same mix however fast the machine runs it.
TEST(DemoSoundTest, TwoRunsRecordTheSameMix) {
  const std::string demo = DemoFolder();
  if (demo.empty()) GTEST_SKIP() << "the demo is not built";
  const std::vector<uint8_t> first = RecordDemo(demo);
  ASSERT_GT(first.size(), 44u);
  const std::vector<uint8_t> second = RecordDemo(demo);
  EXPECT_TRUE(first == second) << "the two recordings differ";
}

}  // namespace
}  // namespace vt
