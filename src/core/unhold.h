// Clears a node's hold and failed calls at the operator's explicit request: removes binkd's
// .hld and .try of the node, so binkd calls it at its next scan and counts failures afresh.
// Nothing else is written: no good call that binkd did not make. Refused while anyone holds
// the node's busy mark (binkd in session or calling, another program), since binkd rewrites
// the .try at the end of each call; a stale mark must be cleared first.
#pragma once

#include <string>

#include "outbound/outbound.h"

struct Unholding {
  enum Outcome { kCleared, kNothing, kBusy, kFailed } outcome = kNothing;
  // For the operator: "Hold and failed calls cleared", "No hold and no failed calls", "In
  // session: pid 4242 running, touched 5 s ago", "Can't remove .../139c0002.hld: ...".
  std::string text;
};

// Takes the node's busy mark for the removal unless markHeld, then touches the rescan flag
// (and so signals binkd) after a removal. A caller that holds the mark already (the node
// viewer) does that itself once its mark is gone: binkd skips a node while it is marked.
Unholding UnholdNode(Out& out, const OutNode& node, bool markHeld);
