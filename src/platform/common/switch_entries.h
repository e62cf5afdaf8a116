// The switch list's entries that the program adds itself: the same on both back ends; each back
// end adds the other programs' windows in its own way.
#pragma once

#include <vector>

#include "layer_internal.h"

namespace pm {

// The program's own entries, in the order it added them.
const std::vector<SWENTRY>& OwnSwitchEntries();
// Copies as many of the entries as the block has room for and gives their number; without a
// block, the number of entries.
ULONG FillSwitchBlock(const std::vector<SWENTRY>& all, SWBLOCK* block, ULONG cbBuffer);

}  // namespace pm
