// The clock behind the UI thread's timers, and loop drivers for tests.
//
// By default time is the monotonic system clock. A test switches to a virtual clock that only
// moves when the test advances it, so timers of seconds run without waiting.
#pragma once

#include <cstdint>
#include <functional>

namespace platform {

// Milliseconds on the loop's clock (virtual or monotonic).
std::uint64_t loopNow();

void useVirtualClock();
void useRealClock();
bool isVirtualClock();

// Dispatches every posted message and every timer due now, without waiting.
void runUntilIdle();

// Virtual clock: moves time forward by ms, dispatching posted messages and firing each due
// timer at its own time, in order of expiry.
void advance(std::uint64_t ms);

// Dispatches messages as they arrive (from any thread) until done() holds or realTimeoutMs
// of real time have passed; returns done(). Timers fire as the clock allows.
bool runUntil(const std::function<bool()>& done, unsigned realTimeoutMs);

// Destroys every window and timer and empties the queue, dropping what it holds with its
// cleanups; for tests that need a fresh UI thread state.
void resetWindowSystem();

}  // namespace platform
