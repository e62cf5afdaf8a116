// LM_SEARCHSTRING on a list: the same on both back ends, whatever list holds the items.
#pragma once

#include <functional>
#include <string>

#include "layer_internal.h"

namespace pm {

// Searches the count items (textOf gives an item's text) as the message's arguments ask: the
// matching row, LIT_NONE, or LIT_ERROR for a start that names no item.
MRESULT SearchListItems(MPARAM mp1, MPARAM mp2, int count, const std::function<std::string(int)>& textOf);

}  // namespace pm
