// The program's one handle on the mailer's outbound: the outbound library's Out bound to
// orvex.cfg. Its construction also sets the system's own address in the address library.
#pragma once

#include <cstddef>
#include <string>

#include "outbound/outbound.h"

class PmOut : public Out {
 public:
  PmOut();

  bool IsValid() const { return addressInvalid_ == 0; }
  // Key "path" of section "outbound", read again into the path buffer.
  static const char* ReadOutboundPath();
  // Creates the mailer's rescan flag file, or empties it (path read at the first call).
  static void RescanFlagFile();
  // What kept the last Rescan from the outbound, as a text for the operator (no path set, or
  // the directory cannot be read); false, and text untouched, when nothing did.
  bool RescanProblem(char* text, std::size_t size) const;
  // What the last WriteNode's failure is told as: the busy text when a mark was held, else
  // the file and the system's reason.
  std::string WriteFailure() const;
  // Why the configured own address was refused, or "" when it was taken.
  const std::string& AddressMessage() const { return addressMessage_; }

 private:
  int addressInvalid_ = 1;
  std::string addressMessage_;
};

// The built-in own address, used when orvex.cfg has none.
inline constexpr const char* kDefaultOwnAddress = "2:5020/9999@fidonet";

// Section "outbound", key "address" of orvex.cfg, or the built-in own address.
std::string ConfiguredOwnAddress();
// Makes text the system's own address in the address library (zone, net, node, domain and the
// defaults of short addresses); "" when taken, else why it was refused. Before any thread starts.
std::string TakeOwnAddress(const char* text);

extern PmOut theOutbound;
