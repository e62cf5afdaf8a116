// The companion tool's "nodelist ADDRESS": a node's entry printed the way the browser shows it,
// looked up in TheNodeList(), which the program builds at its first use from the orvex.cfg in
// use, exactly as ORVEX does.
#pragma once

#include <ostream>

// Writes the entry to out, or the browser's failure text to err; a problem met while the
// nodelist was read (a check value that does not match, say) goes to err first. Returns the exit
// status: 0 found, 1 not found, 2 not a valid address.
int NodelistCommand(const char* address, std::ostream& out, std::ostream& err);

// The companion tool's "nodelist --search TEXT": one tab-separated line per match (address,
// sysop, system, location), best first, as the browser lists them. Returns 0 found, 1 nothing
// found, 2 a text the search cannot read.
int NodelistSearchCommand(const char* text, std::ostream& out, std::ostream& err);
