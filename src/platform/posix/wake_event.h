// An event that, once signalled, stays set until cleared, so every wait that polls it returns
// at once, also a wait that begins after the signal. Backed by an eventfd; should none be left,
// waits fall back to short slices that look at the flag.
#pragma once

#include <atomic>

#include "unique_fd.h"

class WakeEvent {
 public:
  WakeEvent();
  void Signal();  // any thread
  void Clear();
  bool Signalled() const { return set_.load(); }
  int Fd() const { return fd_.Get(); }

 private:
  UniqueFd fd_;
  std::atomic<bool> set_{false};
};

enum class WaitResult { kReady, kWoken, kTimeout };

// Waits until fd (when not -1) is readable or at its end, until one of the events is set, or
// until timeoutMs have passed (-1: no limit). A set event wins over a ready fd.
WaitResult WaitForInput(int fd, const WakeEvent& wake, const WakeEvent& interrupt, int timeoutMs);
