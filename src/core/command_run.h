// One command line run without windows, for the command-line tool ("orvexctl run LINE").
#pragma once

#include <ostream>

// Executes the line as the command box does, with the outbound of orvex.cfg. On success prints
// the node's new line to out and returns 0; otherwise prints the reason to err and returns 1.
// The "@" forms need the nodelist browser or the file dialog and are refused.
int RunCommandLine(const char* line, std::ostream& out, std::ostream& err);
