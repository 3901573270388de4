// Watched processes and named shared memory: real processes and mappings in
// both back ends.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/core/backend.h"
#include "platform/core/record.h"
#include "platform/files/shared_memory.h"
#include "platform/system/programs.h"

namespace plat {
namespace {

// Each test gets its own VANTIR_SHM_NAMESPACE value, built from the test process's id, and is
// removed again in TearDown.
class ProcessTest : public testing::Test {
 protected:
  void SetUp() override {
    ::setenv("VANTIR_SHM_NAMESPACE", ("platform-test-" + std::to_string(::getpid())).c_str(), 1);
    // Reset before and after each test, so scripted failures and recorded calls never carry over
    // from one test into the next.
    ResetHeadless();
  }
  void TearDown() override {
    ResetHeadless();
    ::unsetenv("VANTIR_SHM_NAMESPACE");
  }
};

TEST_F(ProcessTest, WaitsForAndEndsAProcess) {
  // The command exits at once, so the 5-second wait returns true well before it runs out; only the
  // end of the process is checked, not its exit code.
  const ProcessHandle quick = StartProcess("/bin/sh -c \"exit 3\"");
  ASSERT_NE(quick, 0);
  EXPECT_TRUE(WaitForProcess(quick, 5000));
  EXPECT_TRUE(WaitForProcess(quick, 0));  // stays ended
  CloseProcess(quick);

  const ProcessHandle slow = StartProcess("/bin/sleep 30");
  ASSERT_NE(slow, 0);
  // A 20 ms wait on a 30-second sleep has to time out and return false, which proves the wait does
  // not just report every handle as ended.
  EXPECT_FALSE(WaitForProcess(slow, 20));
  EndProcess(slow);
  EXPECT_TRUE(WaitForProcess(slow, 5000));
  CloseProcess(slow);
  CloseProcess(slow);                    // a stale handle is ignored
  EXPECT_TRUE(WaitForProcess(slow, 0));  // and counts as ended

  // There are four calls to StartProcess but only three records, so not every refused command line
  // is recorded.
  EXPECT_EQ(StartProcess("no\\such\\program.exe vt"), 0);
  EXPECT_EQ(StartProcess(""), 0);
  EXPECT_EQ(CountRecorded("StartProcess"), 3u);
}

TEST_F(ProcessTest, SharedMemoryIsSeenByName) {
  // A new mapping has exactly the requested size and is filled with zeros, as the loop below
  // checks byte by byte.
  const SharedMemoryHandle made = CreateSharedMemory("VantirTestMapping", 100);
  ASSERT_NE(made, 0);
  ASSERT_EQ(SharedMemorySize(made), 100u);
  auto* a = static_cast<uint8_t*>(SharedMemoryData(made));
  for (size_t i = 0; i < 100; ++i) EXPECT_EQ(a[i], 0);
  // Seven bytes are copied so the terminator goes along, which lets EXPECT_STREQ read the opened
  // view as a C string.
  std::memcpy(a, "shared", 7);

  const SharedMemoryHandle opened = OpenSharedMemory("VantirTestMapping");
  ASSERT_NE(opened, 0);
  EXPECT_EQ(SharedMemorySize(opened), 100u);
  EXPECT_STREQ(static_cast<const char*>(SharedMemoryData(opened)), "shared");
  CloseSharedMemory(opened);
  EXPECT_TRUE(SharedMemoryExists("VantirTestMapping"));  // only the maker removes the name
  CloseSharedMemory(made);
  EXPECT_FALSE(SharedMemoryExists("VantirTestMapping"));
  // After the maker closes, its handle gives no data and the name can no longer be opened.
  EXPECT_EQ(SharedMemoryData(made), nullptr);
  EXPECT_EQ(OpenSharedMemory("VantirTestMapping"), 0);

  // A mapping left behind is replaced by a fresh, empty one.
  const SharedMemoryHandle first = CreateSharedMemory("VantirTestMapping", 16);
  std::memcpy(SharedMemoryData(first), "old", 4);
  // A second create under a name that is still open gets a fresh mapping whose first byte is 0,
  // not the "old" text written through the first handle.
  const SharedMemoryHandle second = CreateSharedMemory("VantirTestMapping", 32);
  ASSERT_NE(second, 0);
  EXPECT_EQ(static_cast<uint8_t*>(SharedMemoryData(second))[0], 0);
  CloseSharedMemory(first);  // no longer owns the name
  EXPECT_TRUE(SharedMemoryExists("VantirTestMapping"));
  CloseSharedMemory(second);
  EXPECT_FALSE(SharedMemoryExists("VantirTestMapping"));

  // One scripted failure makes only the next create return 0; the create after it succeeds, and a
  // size of 0 is refused on its own.
  ScriptSharedMemoryFailures(1);
  EXPECT_EQ(CreateSharedMemory("VantirTestMapping", 16), 0);
  const SharedMemoryHandle after = CreateSharedMemory("VantirTestMapping", 16);
  EXPECT_NE(after, 0);
  EXPECT_EQ(CreateSharedMemory("VantirTestMapping2", 0), 0);
  ResetSharedMemory();  // closes what is still open
  EXPECT_FALSE(SharedMemoryExists("VantirTestMapping"));
}

}  // namespace
}  // namespace plat
