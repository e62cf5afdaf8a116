/*
 * Implements a lasting wake signal as a flag plus an eventfd, and a wait that polls both events
 * together with one input descriptor. The flag decides the result; the eventfd only ends a
 * sleeping poll early.
 */
#include "wake_event.h"

#include <poll.h>
#include <sys/eventfd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>

namespace {

// Without an eventfd a wait looks at the flags this often.
constexpr int kFallbackSliceMs = 50;

}  // namespace

WakeEvent::WakeEvent() : fd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

void WakeEvent::Signal() {
  // The flag is set before the write, so a wait that the eventfd wakes finds it set.
  set_.store(true);
  std::uint64_t one = 1;
  if (fd_.Valid()) [[maybe_unused]]
    ssize_t written = write(fd_.Get(), &one, sizeof one);
}

void WakeEvent::Clear() {
  set_.store(false);
  std::uint64_t value;
  if (fd_.Valid()) [[maybe_unused]]
    ssize_t got = read(fd_.Get(), &value, sizeof value);
}

WaitResult WaitForInput(int fd, const WakeEvent& wake, const WakeEvent& interrupt, int timeoutMs) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
  const bool sliced = wake.Fd() < 0 || interrupt.Fd() < 0;
  for (;;) {
    if (wake.Signalled() || interrupt.Signalled()) return WaitResult::kWoken;
    int remaining = -1;
    if (timeoutMs >= 0) {
      // Rounding up turns 0.4 ms left into 1, not 0, so the wait does not time out early.
      auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
      remaining = static_cast<int>(std::max<decltype(left)>(left, 0));
    }
    int slice = sliced && (remaining < 0 || remaining > kFallbackSliceMs) ? kFallbackSliceMs : remaining;
    pollfd entries[3] = {{fd, POLLIN, 0}, {wake.Fd(), POLLIN, 0}, {interrupt.Fd(), POLLIN, 0}};
    int count = poll(entries, 3, slice);
    if (count < 0 && errno != EINTR) return WaitResult::kReady;  // the caller's read reports it
    if (wake.Signalled() || interrupt.Signalled()) return WaitResult::kWoken;
    if (count > 0 && entries[0].revents != 0) return WaitResult::kReady;
    // Tested after the poll, so a timeout of 0 still looks at fd once. With 120 ms left and slices
    // on, the polls last about 50, 50 and 20 ms.
    if (remaining == 0) return WaitResult::kTimeout;
  }
}
