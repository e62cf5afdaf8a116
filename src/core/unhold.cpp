#include "core/unhold.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <vector>

#include "address/address.h"
#include "core/the_outbound.h"

namespace {

std::string BusyText(const Out& out, const OutNode& node) {
  std::vector<BusyHolder> holders = out.BusyHolders(node);
  for (const BusyHolder& holder : holders) {
    if (!holder.stale) return "Node is in session, try later: " + holder.Describe();
  }
  if (!holders.empty()) return "Stale busy mark (" + holders.front().Describe() + "): clear it first";
  return "Node is busy, try later";
}

// Whether binkd holds the node or counts failed calls: a .hld, or a .try with failures. A
// .try of good calls alone is binkd's record, not ours to clear.
bool HeldOrFailing(const bso::NodeLocation& location) {
  struct stat info;
  if (stat(location.Path("hld").c_str(), &info) == 0) return true;
  std::ifstream in(location.Path("try"), std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::optional<bso::TryRecord> record = bso::ParseTry(bytes);
  return record && record->bad > 0;
}

// Removes path; false with the reason when it exists and cannot be removed.
bool Remove(const std::string& path, std::string& failure) {
  if (unlink(path.c_str()) == 0 || errno == ENOENT) return true;
  failure = "Can't remove " + path + ": " + std::strerror(errno);
  return false;
}

}  // namespace

Unholding UnholdNode(Out& out, const OutNode& node, bool markHeld) {
  std::optional<bso::NodeLocation> location =
      bso::LocateNode(node.GetAddress().addr, out.Path(), fido::ownAddress.zone);
  if (!node.IsValidAddress() || !location) return {Unholding::kFailed, node.AddressText() + " - is not valid address"};
  if (!markHeld && !out.SetBusy(node, 1)) return {Unholding::kBusy, BusyText(out, node)};
  Unholding result{Unholding::kCleared, "Hold and failed calls cleared: binkd calls at its next scan"};
  std::string failure;
  if (!HeldOrFailing(*location)) {
    result = {Unholding::kNothing, "No hold and no failed calls to clear"};
  } else if (!Remove(location->Path("hld"), failure) || !Remove(location->Path("try"), failure)) {
    result = {Unholding::kFailed, failure};
  }
  if (markHeld) return result;
  out.SetBusy(node, 0);
  if (result.outcome == Unholding::kCleared) PmOut::RescanFlagFile();
  return result;
}
