// What the command module needs of the rest of the core, for fuzz_command: the outbound object
// without orvex.cfg (the target points it at its scratch directory).
#include "core/the_outbound.h"

PmOut::PmOut() : Out(nullptr) { addressInvalid_ = 0; }

void PmOut::RescanFlagFile() {}

PmOut theOutbound;

std::string PmOut::WriteFailure() const { return "Can't update node: " + WriteError(); }
