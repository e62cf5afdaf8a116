// The program's one handle on the mailer's outbound: the outbound library's Out bound to
// orvex.cfg. Its construction also sets the system's own address in the address library.
#pragma once

#include <cstddef>
#include <string>

#include "core/settings.h"
#include "outbound/outbound.h"

class PmOut : public Out {
 public:
  PmOut();

  bool IsValid() const { return addressInvalid_ == 0; }
  // Creates the mailer's rescan flag file, or empties it (path read at the first call), and
  // tells binkd of the change (core/binkd_signal.h).
  static void RescanFlagFile();
  // What the last WriteNode's failure is told as: the busy text when a mark was held, else
  // the file and the system's reason.
  std::string WriteFailure() const;
  // Why the configured own address was refused, or "" when it was taken.
  const std::string& AddressMessage() const { return addressMessage_; }

 private:
  explicit PmOut(const settings::OutboundSettings& outbound);

  int addressInvalid_ = 1;
  std::string addressMessage_;
};

extern PmOut theOutbound;

// What kept out's last Rescan from the outbound, or what the operator must know about what it
// found (items binkd will not send, a flow file it could not read); "" when nothing.
std::string RescanProblemText(const Out& out);
