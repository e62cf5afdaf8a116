// A node's busy mark: the .bsy file binkd creates for a session, made the way binkd makes it
// (O_CREAT|O_EXCL, the owner's pid and a line feed), so that the two exclude each other.
#pragma once

#include "outbound/bso.h"

namespace outbound_detail {

// Creates the node's directories if needed and the mark. False when a mark exists (whoever
// made it, in whatever case) or binkd is calling the node (.csy): errno is EEXIST then, and
// tells why the mark could not be made otherwise.
bool TakeBusyMark(const bso::NodeLocation& location);
// Removes the mark if this process made it and it is still that file. False otherwise.
bool ReleaseBusyMark(const bso::NodeLocation& location);

}  // namespace outbound_detail
