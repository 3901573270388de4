/*
 * Tests auto-reset events and threads. One thread ping-pongs with another through two events for
 * 2000 rounds while a shared counter checks strict alternation. A Reset is shown to cancel a
 * pending Set, and CloseEvent and JoinThread accept null. Scripted failures hit only the chosen
 * creation or start, and ResetHeadless around each test clears them.
 */
#include "platform/core/threads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/core/backend.h"

namespace plat {
namespace {

class ThreadsTest : public testing::Test {
 protected:
  void SetUp() override { ResetHeadless(); }
  void TearDown() override { ResetHeadless(); }
};

TEST_F(ThreadsTest, AnEventLetsOneWaitThroughPerSet) {
  // Created already set, so the first WaitEvent returns at once.
  Event* set = CreateAutoResetEvent(true);
  ASSERT_NE(set, nullptr);
  WaitEvent(set);  // made set: returns at once, and clears it

  // Two threads taking turns through two events: each Set lets exactly one
  // Wait through, whether the waiter spins or sleeps.
  Event* ping = CreateAutoResetEvent(false);
  Event* pong = CreateAutoResetEvent(false);
  // Each side bumps turn once per pass: the thread must always see an even value and the main loop
  // an odd one. Any other value means one Set let two waits through.
  std::atomic<int> turn{0};
  bool inOrder = true;
  struct Context {
    Event* ping;
    Event* pong;
    std::atomic<int>* turn;
    bool* inOrder;
  } context{ping, pong, &turn, &inOrder};
  Thread* other = StartThread(
      [](void* argument) {
        auto* c = static_cast<Context*>(argument);
        for (int i = 0; i < 2000; ++i) {
          WaitEvent(c->ping);
          if (c->turn->fetch_add(1) % 2 != 0) *c->inOrder = false;
          // Sleeping on every 500th round makes the main loop wait while its peer sleeps, not only
          // while it spins.
          if (i % 500 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));  // the other one sleeps
          SetEvent(c->pong);
        }
      },
      &context);
  ASSERT_NE(other, nullptr);
  for (int i = 0; i < 2000; ++i) {
    SetEvent(ping);
    WaitEvent(pong);
    if (turn.fetch_add(1) % 2 != 1) inOrder = false;
  }
  JoinThread(other);
  EXPECT_TRUE(inOrder);
  // 2000 rounds, each bumping turn twice, give 4000.
  EXPECT_EQ(turn.load(), 4000);

  // Reset takes a Set back: the waiter passes only at the next Set.
  std::atomic<bool> secondSet{false};
  std::atomic<bool> passedEarly{false};
  SetEvent(set);
  ResetEvent(set);
  struct Waiter {
    Event* event;
    std::atomic<bool>* secondSet;
    std::atomic<bool>* passedEarly;
  } waiter{set, &secondSet, &passedEarly};
  Thread* waiting = StartThread(
      [](void* argument) {
        auto* w = static_cast<Waiter*>(argument);
        WaitEvent(w->event);
        if (!w->secondSet->load()) w->passedEarly->store(true);
      },
      &waiter);
  // The 20 ms lets the waiter reach WaitEvent first; if ResetEvent had not cleared the earlier
  // Set, the waiter would pass before secondSet becomes true.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  secondSet.store(true);
  SetEvent(set);
  JoinThread(waiting);
  EXPECT_FALSE(passedEarly.load());
  CloseEvent(set);
  CloseEvent(ping);
  CloseEvent(pong);
  CloseEvent(nullptr);
  JoinThread(nullptr);
}

TEST_F(ThreadsTest, TheNthCreationFailsWhenScripted) {
  // With 2, only the second creation returns null; the first and third succeed.
  ScriptEventCreationFailure(2);
  Event* first = CreateAutoResetEvent(false);
  Event* second = CreateAutoResetEvent(false);
  Event* third = CreateAutoResetEvent(false);
  EXPECT_NE(first, nullptr);
  EXPECT_EQ(second, nullptr);
  EXPECT_NE(third, nullptr);
  CloseEvent(first);
  CloseEvent(third);

  // With 1, only the first start fails, and the next one runs its function.
  ScriptThreadStartFailure(1);
  EXPECT_EQ(StartThread([](void*) {}, nullptr), nullptr);
  std::atomic<bool> ran{false};
  Thread* thread = StartThread([](void* flag) { static_cast<std::atomic<bool>*>(flag)->store(true); }, &ran);
  ASSERT_NE(thread, nullptr);
  JoinThread(thread);
  EXPECT_TRUE(ran.load()) << "joined after its main returned";
}

}  // namespace
}  // namespace plat
