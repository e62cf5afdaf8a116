// A nodelist entry as text, the way the nodelist browser shows it, for the command line.
#pragma once

#include <ostream>
#include <string>
#include <string_view>

#include "address/address.h"
#include "nodelist/nodelist.h"

namespace fido {

// The Flags field: speed × 300, then ", HUB", ", HOST", ", RC", ", GATEWAY", ", CM" for the
// bits set, in that order ("9600, HUB, CM").
std::string NodeFlagsText(const NodeInfo& info);

// Looks address up in list and writes the entry to out, one "Label : value" line per field of
// the browser (the password masked as the browser masks it). Failures go to err with the
// browser's texts. Returns the exit status: 0 found, 1 not found, 2 not a valid address.
int RunNodelistCommand(const NodeList& list, const char* address, std::ostream& out, std::ostream& err);

// One match of a search as a line: address, sysop, system and location, separated by
// separator ("2:5020/100  Ivan Petrov  Hub BBS  Moscow" with two blanks).
std::string SearchHitLine(const NodeSearchHit& hit, std::string_view separator);

// Searches list for text and writes one SearchHitLine (tab-separated) per match to out, best
// first. A text the search cannot read or that finds nothing goes to err with the browser's
// texts. Returns the exit status: 0 found, 1 nothing found, 2 a text the search cannot read.
int RunNodelistSearch(const NodeList& list, std::string_view text, std::ostream& out, std::ostream& err);

}  // namespace fido
