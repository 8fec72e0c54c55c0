/*
 * Tests CTimer on a virtual clock, so a test moves time itself with platform::advance and can
 * check the exact time of an expiry without waiting. A start gives the timer a new id and lists it
 * in timerMap; an expiry takes it out again before the listener's onTimer runs. The recording
 * listener can run an action from inside onTimer, which is how the tests restart, stop or delete
 * timers in the middle of an expiry.
 */
#include "core/timer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "platform/user/clock.h"

namespace {

// Records each expiry with the loop's time; an optional action runs inside onTimer.
class CRecordingListener : public CTimerListener {
 public:
  void onTimer(std::uint32_t timerId) override {
    fired.emplace_back(timerId, platform::loopNow() - origin);
    // The expiry is recorded before the action runs, so the record stands whatever the action then
    // does to the timer.
    if (action) action(timerId);
  }

  // Read when the listener is built, so the recorded times count from there. SetUp has switched to
  // the virtual clock by then; an origin taken from another clock would make the differences
  // meaningless.
  std::uint64_t origin = platform::loopNow();
  std::vector<std::pair<std::uint32_t, std::uint64_t>> fired;
  std::function<void(std::uint32_t)> action;
};

class TimerTest : public testing::Test {
 protected:
  void SetUp() override { platform::useVirtualClock(); }
  void TearDown() override {
    platform::resetWindowSystem();
    platform::useRealClock();
  }
};

using Fired = std::vector<std::pair<std::uint32_t, std::uint64_t>>;

TEST_F(TimerTest, FiresOnceAndStopsBeforeTheListenerRuns) {
  CRecordingListener listener;
  CTimer timer(&listener);
  // Starts as true, so the check for false further down also proves that the listener ran.
  bool runningInside = true;
  listener.action = [&](std::uint32_t) { runningInside = timer.isRunning(); };

  const std::uint32_t id = timer.start(1000);
  ASSERT_NE(id, 0u);
  EXPECT_EQ(timer.getTimerId(), id);
  EXPECT_TRUE(timerMap().find(id, nullptr));

  platform::advance(999);
  EXPECT_TRUE(listener.fired.empty());
  platform::advance(1);
  EXPECT_EQ(listener.fired, (Fired{{id, 1000}}));
  EXPECT_FALSE(runningInside);
  EXPECT_FALSE(timerMap().find(id, nullptr));

  platform::advance(10000);
  EXPECT_EQ(listener.fired.size(), 1u);
}

TEST_F(TimerTest, StartingARunningTimerReplacesItsPeriodAndId) {
  CRecordingListener listener;
  CTimer timer(&listener);
  const std::uint32_t first = timer.start(2000);
  const std::uint32_t second = timer.start(200);
  EXPECT_NE(first, second);
  EXPECT_FALSE(timerMap().find(first, nullptr));
  // Runs past both periods: had the first start left its expiry behind, a second entry would
  // appear at 2000.
  platform::advance(5000);
  EXPECT_EQ(listener.fired, (Fired{{second, 200}}));
}

TEST_F(TimerTest, StopBeforeExpiry) {
  CRecordingListener listener;
  CTimer timer(&listener);
  // The result tells whether a running timer was stopped: 0 before any start and on a second stop,
  // 1 only while it runs.
  EXPECT_EQ(timer.stop(), 0);
  const std::uint32_t id = timer.start(500);
  platform::advance(499);
  EXPECT_EQ(timer.stop(), 1);
  EXPECT_EQ(timer.getTimerId(), 0u);
  EXPECT_FALSE(timerMap().find(id, nullptr));
  EXPECT_EQ(timer.stop(), 0);
  platform::advance(1000);
  EXPECT_TRUE(listener.fired.empty());
  timer.fire();  // not running: nothing
  EXPECT_TRUE(listener.fired.empty());
}

TEST_F(TimerTest, AListenerThatRestartsItsTimerGetsTheNextExpiryOnePeriodLater) {
  CRecordingListener listener;
  CTimer timer(&listener);
  std::vector<std::uint32_t> started;
  // A restart counts from the expiry it happens in, so expiries come at 300, 600 and 900. The
  // fourth would be due at 1200, which is why the timer is still running at 1000.
  listener.action = [&](std::uint32_t) { started.push_back(timer.start(300)); };
  started.push_back(timer.start(300));
  platform::advance(1000);
  ASSERT_EQ(listener.fired.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(listener.fired[i].first, started[i]);
    EXPECT_EQ(listener.fired[i].second, 300 * (i + 1));
  }
  EXPECT_TRUE(timer.isRunning());
}

TEST_F(TimerTest, AStoppedTimersPendingExpiryNeverReachesANewerTimer) {
  // A and B fall due together; A's listener stops B and starts C. Whatever B had pending must
  // not fire C, and C must keep its own period.
  CRecordingListener listenerA, listenerB, listenerC;
  CTimer a(&listenerA), b(&listenerB), c(&listenerC);
  std::uint32_t idC = 0;
  listenerA.action = [&](std::uint32_t) {
    b.stop();
    idC = c.start(50);
  };
  const std::uint32_t idA = a.start(100);
  const std::uint32_t idB = b.start(100);
  platform::advance(100);
  EXPECT_EQ(listenerA.fired, (Fired{{idA, 100}}));
  EXPECT_TRUE(listenerB.fired.empty());
  EXPECT_TRUE(listenerC.fired.empty());
  EXPECT_NE(idC, idA);
  EXPECT_NE(idC, idB);
  // C was started at 100 with a period of 50, so it must be silent at 149 and fire at 150.
  platform::advance(49);
  EXPECT_TRUE(listenerC.fired.empty());
  platform::advance(1);
  EXPECT_EQ(listenerC.fired, (Fired{{idC, 150}}));
}

TEST_F(TimerTest, IdsAreNeverReused) {
  CRecordingListener listener;
  CTimer timer(&listener);
  std::set<std::uint32_t> ids;
  for (int i = 0; i < 200; ++i) {
    const std::uint32_t id = timer.start(10);
    EXPECT_TRUE(ids.insert(id).second) << id;
    // Even rounds let the timer expire, odd rounds leave it running for the next start to replace.
    // Both paths must give a fresh id, and only the 100 even rounds fire.
    if (i % 2 == 0) platform::advance(10);
  }
  EXPECT_EQ(listener.fired.size(), 100u);
}

TEST_F(TimerTest, DeletingATimerStopsIt) {
  CRecordingListener listener;
  auto timer = std::make_unique<CTimer>(&listener);
  const std::uint32_t id = timer->start(100);
  timer.reset();
  EXPECT_FALSE(timerMap().find(id, nullptr));
  platform::advance(200);
  EXPECT_TRUE(listener.fired.empty());

  // A listener may delete the timer that told it.
  auto own = std::make_unique<CTimer>(&listener);
  // The timer is destroyed while its own expiry is being delivered, so its code must not touch its
  // members once onTimer has been called.
  listener.action = [&](std::uint32_t) { own.reset(); };
  own->start(100);
  platform::advance(100);
  EXPECT_EQ(listener.fired.size(), 1u);
  EXPECT_EQ(own, nullptr);
}

}  // namespace
