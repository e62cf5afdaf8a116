/*
 * Routes address lookups and name searches to loaded nodelists. AddZone loads a list once per
 * path, checks that it holds the zone and adds a route; Lookup then tries the routes in the order
 * they were added, and Search asks each routed list once and merges the answers. The lists are
 * owned by lists_, while routes_ holds plain pointers to them.
 */
#include <algorithm>
#include <cstring>
#include <optional>
#include <utility>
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
  // The domain array may be full without a terminating zero, so the length is bounded by its size.
  std::string_view domain(addr.domain, strnlen(addr.domain, sizeof addr.domain));
  nodelist::NodeKey key = nodelist::MakeNodeKey(addr.zone, addr.net, addr.node, addr.point);
  try {
    for (const ZoneRoute& route : routes_) {
      // A route whose list lacks the key does not end the lookup: a later route for the same zone
      // can still answer.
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
    // A list without the zone stays in lists_, so asking it for another zone does not read the
    // file again.
    if (list.EntriesInZone(zoneNumber) == 0) return 0;
    // The stored pointer stays valid when lists_ grows, because only the unique_ptrs move, not the
    // lists they own.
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
  lists_.push_back(nodelist::LoadedList::Read(path, ownAddress.zone, warning_, deferChecks_));
  return *lists_.back();
}

std::string CNodeList::CheckValues() const {
  std::string problems;
  try {
    for (const auto& list : lists_) {
      std::string problem = list->CheckValues();
      if (problem.empty()) continue;
      if (!problems.empty()) problems += "; ";
      problems += problem;
    }
  } catch (...) {
    return "Not enough memory to check the nodelist";
  }
  return problems;
}

NodeSearchResult NodeList::Search(std::string_view text, std::size_t limit) const {
  NodeSearchResult result;
  try {
    std::optional<nodelist::SearchQuery> query = nodelist::ParseSearchText(text, result.problem);
    if (!query) return result;
    std::vector<std::pair<const ZoneRoute*, nodelist::LoadedList::Found>> found;
    std::vector<const nodelist::LoadedList*> searched;
    for (const ZoneRoute& route : routes_) {
      // A list serving zones 1 to 6 has six routes but is searched once, with all its zones passed
      // together; otherwise its hits would be repeated.
      if (std::find(searched.begin(), searched.end(), route.list) != searched.end()) continue;
      searched.push_back(route.list);
      std::vector<std::uint16_t> zones;
      for (const ZoneRoute& other : routes_) {
        if (other.list == route.list) zones.push_back(other.zone);
      }
      std::size_t total = 0;
      for (auto& entry : route.list->Search(*query, zones, charset_, limit, total)) {
        auto zone = static_cast<std::uint16_t>(entry.key >> 48);
        // Relies on the entry's zone being one of those passed to the list; with several routes
        // for that zone the first supplies the domain.
        auto served = std::find_if(routes_.begin(), routes_.end(), [&](const ZoneRoute& other) {
          return other.list == route.list && other.zone == zone;
        });
        found.emplace_back(&*served, std::move(entry));
      }
      result.total += total;
    }
    // Several lists: their best matches merged, in the same order as within one list.
    std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
      return a.second.rank != b.second.rank ? a.second.rank < b.second.rank : a.second.key < b.second.key;
    });
    // Cut only after merging: with limit 2, ranks 0 and 3 from one list and 1 and 2 from another
    // leave 0 and 1.
    if (found.size() > limit) found.resize(limit);
    for (auto& [route, entry] : found) {
      NodeSearchHit hit;
      hit.address.addr.zone = route->zone;
      hit.address.addr.net = static_cast<std::uint16_t>(entry.key >> 32);
      hit.address.addr.node = static_cast<std::uint16_t>(entry.key >> 16);
      hit.address.addr.point = static_cast<std::uint16_t>(entry.key);
      std::string_view domain(route->domain);
      domain.substr(0, sizeof hit.address.addr.domain - 1)
          .copy(hit.address.addr.domain, sizeof hit.address.addr.domain - 1);
      hit.address.error = 0;
      hit.sysop = std::move(entry.sysop);
      hit.system = std::move(entry.system);
      hit.location = std::move(entry.location);
      result.hits.push_back(std::move(hit));
    }
  } catch (...) {
    result.hits.clear();
    result.problem = "Not enough memory to search the nodelist";
  }
  return result;
}

}  // namespace fido
