#include <cstring>
#include <string_view>

#include "nodelist/loaded_list.h"
#include "nodelist/nodelist.h"
#include "nodelist/text_fields.h"

namespace fido {

namespace {

constexpr int kMaxZone = 32767;

bool DomainsMatch(std::string_view served, std::string_view asked) {
  return served.empty() || asked.empty() || nodelist::EqualsIgnoreCase(served, asked);
}

}  // namespace

NodeList::NodeList() = default;
NodeList::~NodeList() = default;

int NodeList::Lookup(Address& address) const {
  if (address.error != 0) return 0;
  const Addr& addr = address.addr;
  std::string_view domain(addr.domain, strnlen(addr.domain, sizeof addr.domain));
  nodelist::NodeKey key = nodelist::MakeNodeKey(addr.zone, addr.net, addr.node, addr.point);
  try {
    for (const ZoneRoute& route : routes_) {
      if (route.zone == addr.zone && DomainsMatch(route.domain, domain) && route.list->Fill(key, address.info)) {
        return 1;
      }
    }
  } catch (...) {
    // Out of memory while copying an entry: the lookup fails like any other.
  }
  return 0;
}

int CNodeList::AddZone(const char* path, int zone, const char* domain) {
  if (path == nullptr || *path == '\0' || zone < 1 || zone > kMaxZone) return 0;
  try {
    const nodelist::LoadedList& list = Load(path);
    auto zoneNumber = static_cast<std::uint16_t>(zone);
    if (list.EntriesInZone(zoneNumber) == 0) return 0;
    routes_.push_back({zoneNumber, domain != nullptr ? domain : "", &list});
    return 1;
  } catch (...) {
    // Runs while the program's static objects are built: nothing may escape.
    return 0;
  }
}

const nodelist::LoadedList& CNodeList::Load(const std::string& path) {
  for (const auto& list : lists_) {
    if (list->Path() == path) return *list;
  }
  lists_.push_back(nodelist::LoadedList::Read(path, ownAddress.zone, warning_));
  return *lists_.back();
}

}  // namespace fido
