#include "core/the_outbound.h"

#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

#include "address/address.h"
#include "core/binkd_signal.h"
#include "core/config_location.h"
#include "core/settings.h"

namespace {

// Paths written with backslashes (the old default among them) become Linux paths.
void ToLinuxPath(char* path) {
  for (char* p = path; *p; ++p)
    if (*p == '\\') *p = '/';
}

// Makes text the system's own address in the address library (zone, net, node, domain and the
// defaults of short addresses); "" when taken, else why it was refused.
std::string TakeOwnAddress(const char* text) {
  fido::Address address(text);
  if (!address.IsValid()) {
    return std::string("Field 'address=") + text + "' in " + kConfigFile + " can't be recognized as valid one";
  }
  fido::ownAddress.zone = address.Zone();
  fido::ownAddress.net = address.Net();
  fido::ownAddress.node = address.Node();
  std::memset(fido::ownAddress.domain, 0, sizeof fido::ownAddress.domain);
  std::strncpy(fido::ownAddress.domain, address.Domain(), 9);
  fido::AddressSetDefaults(address, address.Zone(), address.Domain());
  return {};
}

}  // namespace

PmOut::PmOut() : PmOut(settings::ReadOutboundSettings()) {}

// Both keys come from one reading of the file.
PmOut::PmOut(const settings::OutboundSettings& outbound) : Out(outbound.path.c_str()) {
  // The main dialog does not exist yet; it shows a refusal after its first rescan.
  addressMessage_ = TakeOwnAddress(outbound.ownAddress.c_str());
  addressInvalid_ = addressMessage_.empty() ? 0 : 1;
}

std::string RescanProblemText(const Out& out) {
  // Without a configuration the empty list would say nothing: tell how to make one.
  if (std::string problem = settings::ConfigProblem(); !problem.empty()) return problem;
  if (out.Path().empty()) return std::string("No outbound path in ") + kConfigFile;
  if (out.RescanError() != 0)
    return "Can't read outbound " + out.Path() + ": " + std::strerror(out.RescanError());
  // Items binkd will not send, or a flow file that cannot be read, must not pass unseen.
  return out.Warning();
}

std::string PmOut::WriteFailure() const {
  if (WriteBusy() || WriteError().empty()) return "Can't update node. Node is busy?";
  return "Can't update node: " + WriteError();
}

void PmOut::RescanFlagFile() {
  char rescanFlagPath[260];
  std::snprintf(rescanFlagPath, sizeof rescanFlagPath, "%s", settings::RescanFlagPath().c_str());
  ToLinuxPath(rescanFlagPath);
  int fd = ::open(rescanFlagPath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd >= 0) ::close(fd);
  // binkd reads no flag file: SIGHUP makes it rescan.
  binkd_signal::OutboundChanged();
}
