// A change to the outbound reaches binkd at once: binkd reads no flag file, it rescans every
// rescan-delay seconds or when its main process gets SIGHUP (which also reloads its
// configuration). After each change (PmOut::RescanFlagFile) the process the pid file of
// binkd's configuration ([mailer] config) names gets SIGHUP, when its name is binkd and we may
// signal it (the same user, or root), at most once in kSignalInterval: changes in between are
// told together when the interval ends. Where we may not (Debian runs binkd as ftn), a notice
// says so once per run, with binkd's rescan-delay as the time the change takes.
// Not while a process below binkd holds binkd's listening socket: binkd 1.1a reloads its
// configuration on SIGHUP by closing that socket and binding it anew, which fails while a
// session process it has just forked still holds a copy, and binkd's server then stops for
// good ("servmgr bind(): Address already in use", "downing servmgr"). The signal then waits
// (asked again every kSignalInterval, for at most binkd's rescan-delay); orvexctl, which cannot
// wait, says so.
#pragma once

#include <chrono>
#include <string>

namespace binkd_signal {

inline constexpr std::chrono::seconds kSignalInterval{3};

enum class Mode {
  kQueued,  // a worker thread sends, spaced by kSignalInterval (the program with windows)
  kAtOnce,  // sent on the calling thread before the call returns (orvexctl: one change a run)
};
void SetMode(Mode mode);

// Tells binkd that the outbound changed. Any thread.
void OutboundChanged();

// The notice about binkd to show the operator, once per run; "" when there is none (binkd
// takes signals, or nothing names it) or it was taken before. Any thread.
std::string TakeNotice();

// How many SIGHUPs this process sent; for tests.
int SignalsSent();

}  // namespace binkd_signal
