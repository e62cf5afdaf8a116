// The program started in a directory of its own, as a child process: its static objects read
// orvex.cfg before main(), so each configuration needs a process of its own. The child is this
// test program again, running test BadInputChild.Run, which starts the program as its main
// routine does and writes what it saw into the file "child.report" of that directory.
#pragma once

#include <map>
#include <string>

#include "support/temp_dir.h"

struct ChildRun {
  bool ended = false;       // the child ended on its own before the watchdog
  bool exitedWell = false;  // and with exit status 0 (every check inside it passed)
  // The report, key by key: started, valid, status, lines, nodelist, found, ended.
  std::map<std::string, std::string> report;
  std::string log;  // the child's output
};

// lookup: an address the child looks up in the program's nodelist ("" for none).
ChildRun RunChild(const TempDir& dir, const std::string& lookup = "", int watchdogMs = 120000);

// The child's side: true when this process is such a child.
bool IsChild();
const char* ChildLookup();
