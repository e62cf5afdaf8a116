// The program run by its main routine in a child process (this test program again, running
// test SessionChild.Run), with a node open in the viewer and the nodelist browser open above
// it, inside a log window's loop: the state a logout or a service stop meets. The child writes
// "ready" into its directory once the browser opens; the test then ends the session under it.
#pragma once

#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "support/temp_dir.h"

// An outbound with one node, a followed log file and orvex.cfg naming both.
void WriteNodeSystem(const TempDir& dir);

// Starts the child in dir with extra NAME=value entries; -1 when it cannot start.
pid_t StartSessionChild(const TempDir& dir, const std::vector<std::string>& env = {});
// The child's wait status once it has ended; none if it did not end in time (it is killed).
std::optional<int> WaitForEnd(pid_t pid, int watchdogMs);
// Whether the condition holds before the time is up (polled; the child runs on its own).
bool WaitUntil(const std::function<bool()>& condition, int timeoutMs);

// Names of the node's busy marks left in the outbound.
std::vector<std::string> MarksLeft(const TempDir& dir);
// The keys of the [Positions] section of orvex.ini.
std::vector<std::string> SavedPositions(const TempDir& dir);
