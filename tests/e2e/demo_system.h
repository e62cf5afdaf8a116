// The demo system as both end-to-end tests use it: made on ports nobody else uses, its binkd
// started and awaited, and what the tests read off the disk and /proc.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <memory>
#include <string>

#include "child.h"

namespace e2e {

std::string ReadFile(const std::filesystem::path& file);
// The lines of the file that hold the text.
int CountLines(const std::filesystem::path& file, const std::string& text);
// Someone listens on the loopback port (read from /proc, since a probe connection would show
// up in binkd's log).
bool Listening(int port);
// The process has the file open: a log window follows it.
bool HasOpen(pid_t pid, const std::filesystem::path& file);

// Makes the demo in the directory (scripts/make-demo.sh) on loopback ports nobody listens on
// and none given out before in this run, so a running demo and the test do not meet; the
// script's output when it fails, else empty.
std::string MakeDemo(const std::filesystem::path& demo);
// binkd in the demo's directory ("binkd" for ours, "uplink"), once it listens on its port; a
// test failure is added when it does not.
std::unique_ptr<Child> StartBinkd(const std::filesystem::path& demo, const char* directory);
// A busy mark anywhere in the demo's own outbound: other zones and points included.
bool AnyBusyMark(const std::filesystem::path& demo);

}  // namespace e2e
