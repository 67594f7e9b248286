/*
 * Keeps a queue of one-shot time-outs and a queue of idle tasks, and drives both from either a
 * virtual clock or the steady clock. One process-wide Loop holds the state that the application
 * side (arming, removing) and the host side (advancing, running, resetting) share. The driving
 * methods pick the earliest entry with NextIndex and hand it to Fire, which calls it and then runs
 * idle work. A call-back may change the queue, so an index is looked up afresh after each call.
 */
#include "NUVApplication.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <thread>
#include <vector>

#include "HostPlatform/application/NUVApplicationHost.h"
#include "HostPlatform/application/NUVTimeOutQueue.h"
#include "HostPlatform/application/NUVTimesTable.h"

namespace {

struct TimeOut {
  uint64_t due;
  uint64_t sequence;  // arming order, for ties
  // The delay as asked for, even when negative: with `command` it is the key that finds an entry
  // again.
  int delay;
  NUVCommand* command;
  void* data;
  NUVTimeOutCallback callback;
  int value;
  int id;
};

struct Loop {
  NUVApplicationHost::Clock clock = NUVApplicationHost::Clock::Virtual;
  uint64_t virtualNow = 0;
  std::chrono::steady_clock::time_point realEpoch = std::chrono::steady_clock::now();
  bool present = true;
  uint64_t nextSequence = 0;
  int nextId = 1;
  std::vector<TimeOut> pending;
  std::deque<std::function<void()>> idle;

  Loop() { pending.reserve(64); }
};

Loop& TheLoop() {
  // Allocated once and never deleted, so destructors that run at exit can still reach it.
  static Loop* loop = new Loop;
  return *loop;
}

// Index of the time-out due first (ties in arming order), or -1.
int NextIndex(const Loop& loop) {
  int best = -1;
  for (int i = 0; i < static_cast<int>(loop.pending.size()); ++i) {
    const TimeOut& t = loop.pending[i];
    // With two entries due at 100 and sequences 3 and 7, the one with 3 wins, wherever it stands
    // in the vector.
    if (best < 0 || t.due < loop.pending[best].due ||
        (t.due == loop.pending[best].due && t.sequence < loop.pending[best].sequence))
      best = i;
  }
  return best;
}

// Takes the time-out at `index` out of the queue, then calls it, then runs idle work.
void Fire(Loop& loop, int index) {
  // Copied and erased before the call: the call-back may arm the same delay and command again,
  // which must make a new entry, and any arming can reallocate the vector.
  TimeOut t = loop.pending[index];
  loop.pending.erase(loop.pending.begin() + index);
  t.callback(t.command, t.value, t.data);
  NUVApplicationHost::RunIdle();
}

void SleepUntil(uint64_t targetMs) {
  const uint64_t now = NUVApplicationHost::Now();
  // The test also guards the unsigned subtraction, which would wrap to a huge wait for a target
  // already past.
  if (targetMs > now) std::this_thread::sleep_for(std::chrono::milliseconds(targetMs - now));
}

// Fires every time-out due at the present time; answers how many.
int FireDue(Loop& loop) {
  int fired = 0;
  for (;;) {
    const int i = NextIndex(loop);
    if (i < 0 || loop.pending[i].due > NUVApplicationHost::Now()) return fired;
    if (loop.clock == NUVApplicationHost::Clock::Virtual) loop.virtualNow = loop.pending[i].due;
    Fire(loop, i);
    ++fired;
  }
}

}  // namespace

NUVApplication::NUVApplication() = default;
// NOLINTNEXTLINE(performance-trivially-destructible): host/ declares it; defined out of line
NUVApplication::~NUVApplication() = default;

NUVApplication* NUVApplication::MainApplication() {
  static NUVApplication* application = new NUVApplication;
  // The switch only hides the application; the same object comes back when it is present again.
  return TheLoop().present ? application : nullptr;
}

int NUVApplication::AddTimeOut(int delayMs, NUVCommand* command, void* data,
                               NUVTimeOutCallback callback, const int* valueOrNull) {
  if (!callback) return 0;
  Loop& loop = TheLoop();
  // A negative delay is due at once, but stays a key of its own: -5 and 0 make two entries for one
  // command.
  const uint64_t due = NUVApplicationHost::Now() + static_cast<uint64_t>(delayMs < 0 ? 0 : delayMs);
  const int value = valueOrNull ? *valueOrNull : 0;
  // One entry per delay and command: arming again replaces the data and due time but keeps the id.
  // Armed with 50 at time 0 and again at 20, it fires once, at 70. The new sequence puts it behind
  // others due at the same time.
  for (TimeOut& t : loop.pending) {
    if (t.delay == delayMs && t.command == command) {
      t = TimeOut{due, loop.nextSequence++, delayMs, command, data, callback, value, t.id};
      return t.id;
    }
  }
  const int id = loop.nextId++;
  if (loop.nextId <= 0) loop.nextId = 1;
  loop.pending.push_back(
      TimeOut{due, loop.nextSequence++, delayMs, command, data, callback, value, id});
  return id;
}

void NUVApplication::RemoveTimeOut(int delayMs, NUVCommand* command) {
  Loop& loop = TheLoop();
  for (std::size_t i = 0; i < loop.pending.size(); ++i) {
    if (loop.pending[i].delay == delayMs && loop.pending[i].command == command) {
      loop.pending.erase(loop.pending.begin() + static_cast<std::ptrdiff_t>(i));
      // AddTimeOut keeps the pair unique, so there is no second match to look for.
      return;
    }
  }
}

namespace nuvapplication {
void DropTimeOutsOf(const NUVCommand* command) {
  auto& pending = TheLoop().pending;
  // Going from the back, an erase shifts only entries already visited.
  for (std::size_t i = pending.size(); i-- > 0;)
    if (pending[i].command == command)
      pending.erase(pending.begin() + static_cast<std::ptrdiff_t>(i));
}
}  // namespace nuvapplication

// The `present` switch and the id and sequence counters are left as they are, so the ids handed
// out next go on from the old ones.
void NUVApplicationHost::Reset(Clock clock) {
  Loop& loop = TheLoop();
  loop.clock = clock;
  loop.virtualNow = 0;
  loop.realEpoch = std::chrono::steady_clock::now();
  loop.pending.clear();
  loop.idle.clear();
  // Start times taken before the clock went back to 0 would make elapsed times wrap around.
  nuvtimes::Reset();
}

NUVApplicationHost::Clock NUVApplicationHost::GetClock() {
  return TheLoop().clock;
}

uint64_t NUVApplicationHost::Now() {
  const Loop& loop = TheLoop();
  if (loop.clock == Clock::Virtual) return loop.virtualNow;
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                   std::chrono::steady_clock::now() - loop.realEpoch)
                                   .count());
}

void NUVApplicationHost::SetPresent(bool present) {
  TheLoop().present = present;
}
bool NUVApplicationHost::IsPresent() {
  return TheLoop().present;
}

bool NUVApplicationHost::CanAdvance(uint64_t ms) {
  const uint64_t now = Now();
  // Compares with what is left instead of adding, since now + ms could overflow. At kEnd - 5, 5
  // passes and 6 does not.
  return now <= kEnd && ms <= kEnd - now;
}

bool NUVApplicationHost::Advance(uint64_t ms) {
  if (!CanAdvance(ms)) return false;
  Loop& loop = TheLoop();
  const uint64_t target = Now() + ms;
  if (loop.clock == Clock::Real) {
    // The condition never holds, so the loop runs for the full time; its false answer only means
    // that the time is up.
    RunUntil([] { return false; }, ms);
    return true;
  }
  // A time-out armed by a call-back fires in this same call if it is due by the target. One of 30
  // that re-arms itself fires at 30, 60 and 90 during Advance(100) from 0, and the next, at 120,
  // stays pending.
  for (;;) {
    const int i = NextIndex(loop);
    if (i < 0 || loop.pending[i].due > target) break;
    loop.virtualNow = loop.pending[i].due;
    Fire(loop, i);
  }
  loop.virtualNow = target;
  return true;
}

bool NUVApplicationHost::RunUntil(const std::function<bool()>& done, uint64_t maxMs) {
  Loop& loop = TheLoop();
  const uint64_t end = CanAdvance(maxMs) ? Now() + maxMs : kEnd;
  for (;;) {
    if (done()) return true;
    if (loop.clock == Clock::Virtual) {
      const int i = NextIndex(loop);
      if (i < 0 || loop.pending[i].due > end) {
        // Nothing more is due by the limit, so the rest of the time passes in one step; `done` is
        // asked once more because it may depend on the clock.
        loop.virtualNow = end;
        return done();
      }
      loop.virtualNow = loop.pending[i].due;
      Fire(loop, i);
      continue;
    }
    // Due work goes before the limit test, so a limit of 0 still fires what is due now.
    FireDue(loop);
    if (done()) return true;
    const uint64_t now = Now();
    if (now >= end) return false;
    const uint64_t next = NextDue();
    // With nothing pending NextDue answers UINT64_MAX, and the sleep lasts until the end.
    SleepUntil(next < end ? next : end);
  }
}

int NUVApplicationHost::FireDueTimeOuts() {
  return FireDue(TheLoop());
}

void NUVApplicationHost::PostIdle(std::function<void()> task) {
  // An empty function is dropped here, since calling one in RunIdle would throw.
  if (task) TheLoop().idle.push_back(std::move(task));
}

void NUVApplicationHost::RunIdle() {
  Loop& loop = TheLoop();
  // Work posted by idle work runs too; a bound keeps a task that re-posts itself from hanging
  // the loop.
  for (int budget = 10000; !loop.idle.empty() && budget > 0; --budget) {
    // Taken off the queue before the call, so a task can post more work, or run idle work itself,
    // without being run twice. Tasks left when the budget is used up wait for the next RunIdle.
    std::function<void()> task = std::move(loop.idle.front());
    loop.idle.pop_front();
    task();
  }
}

int NUVApplicationHost::PendingTimeOuts() {
  return static_cast<int>(TheLoop().pending.size());
}

bool NUVApplicationHost::HasTimeOut(int delayMs, const NUVCommand* command) {
  for (const TimeOut& t : TheLoop().pending)
    if (t.delay == delayMs && t.command == command) return true;
  return false;
}

uint64_t NUVApplicationHost::NextDue() {
  const Loop& loop = TheLoop();
  const int i = NextIndex(loop);
  return i < 0 ? UINT64_MAX : loop.pending[i].due;
}
