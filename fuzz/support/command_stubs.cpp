// What the command module needs of the rest of the core, for fuzz_command: the outbound object
// without orvex.cfg (the target points it at its scratch directory).
#include "core/binkd_signal.h"
#include "core/the_outbound.h"

PmOut::PmOut() : Out(nullptr) { addressInvalid_ = 0; }

void PmOut::RescanFlagFile() {}

PmOut theOutbound;

std::string PmOut::WriteFailure() const { return "Can't update node: " + WriteError(); }

// No binkd to tell about a change: no notice to give.
namespace binkd_signal {
std::string TakeNotice() { return ""; }
}  // namespace binkd_signal
