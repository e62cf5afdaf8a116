#include "outbound/out.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <map>
#include <tuple>

#include "outbound/bso.h"
#include "outbound/busy_mark.h"
#include "outbound/file_util.h"
#include "outbound/node_reader.h"
#include "outbound/node_writer.h"

using outbound_detail::DirEntry;
using outbound_detail::ListDirectory;
using outbound_detail::NodeReader;

namespace {

bool IsDirectory(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// errno of opening the directory, 0 when it opens.
int OpenError(const std::string& path) {
  DIR* directory = opendir(path.c_str());
  if (directory == nullptr) return errno;
  closedir(directory);
  return 0;
}

std::pair<std::string, std::string> SplitPath(const std::string& path) {
  std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return {".", path};
  return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

std::string AddressText(std::uint16_t zone, std::uint16_t net, std::uint16_t node,
                        std::uint16_t point) {
  char text[32];
  if (point != 0)
    std::snprintf(text, sizeof text, "%u:%u/%u.%u", unsigned{zone}, unsigned{net}, unsigned{node},
                  unsigned{point});
  else
    std::snprintf(text, sizeof text, "%u:%u/%u", unsigned{zone}, unsigned{net}, unsigned{node});
  return text;
}

bool HoldsItems(const std::vector<NodeReader::Entry>& entries) {
  return std::any_of(entries.begin(), entries.end(), [](const NodeReader::Entry& entry) {
    return entry.parsed.kind == bso::FileKind::kNetmail || entry.parsed.kind == bso::FileKind::kFlow ||
           entry.parsed.kind == bso::FileKind::kRequest;
  });
}

// The files of the nodes (or points) of one directory, by number.
std::map<std::uint32_t, std::vector<NodeReader::Entry>> GroupNodeFiles(const std::vector<DirEntry>& entries) {
  std::map<std::uint32_t, std::vector<NodeReader::Entry>> groups;
  for (const DirEntry& entry : entries) {
    if (entry.directory) continue;
    if (std::optional<bso::NodeFileName> parsed = bso::ParseNodeFileName(entry.name))
      groups[parsed->number].push_back({entry.name, *parsed});
  }
  return groups;
}

// Walks the zone directories of an outbound and reads every node that holds an item.
class Scan {
 public:
  Scan(const std::string& outbound, std::uint16_t ownZone) : outbound_(outbound), ownZone_(ownZone) {}

  // error: why the own zone's directory cannot be read, or 0. binkd makes a zone's directory
  // when it first queues something there, so a missing one beside other zones' is no error.
  std::vector<OutNode> Run(int& error) {
    error = OpenError(outbound_);
    bool zoneFound = false;
    auto [parent, name] = SplitPath(outbound_);
    for (const DirEntry& entry : ListDirectory(parent)) {
      if (!entry.directory) continue;
      if (std::optional<std::uint16_t> zone = bso::ZoneOfDirectory(entry.name, name, ownZone_)) {
        zoneFound = true;
        ScanZone(outbound_ + entry.name.substr(name.size()), *zone);
      }
    }
    if (error == ENOENT && zoneFound) error = 0;
    std::sort(found_.begin(), found_.end(), [](const Found& a, const Found& b) { return a.key < b.key; });
    std::vector<OutNode> nodes;
    nodes.reserve(found_.size());
    for (Found& found : found_) nodes.push_back(std::move(found.node));
    return nodes;
  }

 private:
  struct Found {
    std::tuple<std::uint16_t, std::uint16_t, std::uint16_t, std::uint16_t> key;
    OutNode node;
  };

  void ScanZone(const std::string& directory, std::uint16_t zone) {
    std::vector<DirEntry> entries = ListDirectory(directory);
    for (auto& [number, files] : GroupNodeFiles(entries)) {
      std::uint16_t net = static_cast<std::uint16_t>(number >> 16);
      std::uint16_t node = static_cast<std::uint16_t>(number & 0xffff);
      Add(directory, std::move(files), zone, net, node, 0);
    }
    for (const DirEntry& entry : entries) {
      if (!entry.directory) continue;
      if (std::optional<bso::PointDirName> boss = bso::ParsePointDirName(entry.name)) {
        std::string points = directory + "/" + entry.name;
        for (auto& [number, files] : GroupNodeFiles(ListDirectory(points)))
          if (number != 0 && number <= 32767)
            Add(points, std::move(files), zone, boss->net, boss->node, static_cast<std::uint16_t>(number));
      }
    }
  }

  void Add(const std::string& directory, std::vector<NodeReader::Entry> files, std::uint16_t zone,
           std::uint16_t net, std::uint16_t node, std::uint16_t point) {
    if (net > 32767 || node > 32767 || !HoldsItems(files)) return;
    Found found{{zone, net, node, point}, OutNode(AddressText(zone, net, node, point).c_str())};
    NodeReader::Read(found.node, directory, std::move(files));
    if (found.node.HasFiles()) found_.push_back(std::move(found));
  }

  const std::string& outbound_;
  std::uint16_t ownZone_;
  std::vector<Found> found_;
};

}  // namespace

Out::Out(const char* path) { SetPath(path); }

Out::~Out() = default;

int Out::HasNodes() { return !nodes_.empty(); }

void Out::SetPath(const char* path) {
  path_ = path != nullptr ? path : "";
  while (path_.size() > 1 && path_.back() == '/') path_.pop_back();
}

int Out::Rescan() {
  nodes_.clear();
  SetPosition(0);
  rescanError_ = 0;
  if (path_.empty() || fido::ownAddress.zone == 0) return 1;
  nodes_ = Scan(path_, fido::ownAddress.zone).Run(rescanError_);
  return 1;
}

int Out::GetNode(OutNode& node) const {
  if (!HasCurrent()) return 0;
  node = nodes_[Position()];
  return 1;
}

std::optional<bso::NodeLocation> Out::Lock(const OutNode& node) const {
  if (!node.IsValidAddress() || path_.empty() || fido::ownAddress.zone == 0) return std::nullopt;
  return bso::LocateNode(node.GetAddress().addr, path_, fido::ownAddress.zone);
}

// binkd writes directories in lower case and reads them in any; so do we.
std::optional<bso::NodeLocation> Out::Locate(const OutNode& node) const {
  std::optional<bso::NodeLocation> location = Lock(node);
  if (!location || IsDirectory(location->directory)) return location;
  const fido::Addr& address = node.GetAddress().addr;
  std::uint16_t ownZone = fido::ownAddress.zone;
  std::string directory = bso::ZoneDirectory(path_, address.zone, ownZone);
  if (!IsDirectory(directory)) {
    auto [parent, name] = SplitPath(path_);
    for (const DirEntry& entry : ListDirectory(parent))
      if (entry.directory && bso::ZoneOfDirectory(entry.name, name, ownZone) == address.zone)
        directory = path_ + entry.name.substr(name.size());
  }
  if (address.point != 0) {
    std::string points = directory + "/" + bso::PointDirectoryName(address.net, address.node);
    if (!IsDirectory(points)) {
      for (const DirEntry& entry : ListDirectory(directory)) {
        std::optional<bso::PointDirName> boss = bso::ParsePointDirName(entry.name);
        if (entry.directory && boss && boss->net == address.net && boss->node == address.node)
          points = directory + "/" + entry.name;
      }
    }
    directory = points;
  }
  location->directory = directory;
  return location;
}

int Out::ReadNode(OutNode& node) const {
  std::optional<bso::NodeLocation> location = Locate(node);
  if (!location) {
    NodeReader::Read(node, {}, {});
    return 0;
  }
  NodeReader::Read(node, location->directory, NodeReader::ListNodeFiles(*location));
  return 1;
}

int Out::WriteNode(OutNode& node) {
  std::optional<bso::NodeLocation> lock = Lock(node);
  std::optional<bso::NodeLocation> location = Locate(node);
  if (!lock || !location || !outbound_detail::TakeBusyMark(*lock)) return 0;
  bool written = outbound_detail::NodeWriter(*location, node).Apply();
  outbound_detail::ReleaseBusyMark(*lock);
  ReadNode(node);
  return written;
}

int Out::SetBusy(const OutNode& node, int on) {
  std::optional<bso::NodeLocation> lock = Lock(node);
  if (!lock) return 0;
  return on ? outbound_detail::TakeBusyMark(*lock) : outbound_detail::ReleaseBusyMark(*lock);
}

// The marks that count lie where binkd makes them: in its own spelling of the node's directory.
std::vector<BusyHolder> Out::BusyHolders(const OutNode& node) const {
  std::optional<bso::NodeLocation> lock = Lock(node);
  if (!lock) return {};
  return outbound_detail::FindBusyHolders({*lock}, std::time(nullptr));
}

BusyClearing Out::ClearStaleBusy(const OutNode& node) {
  std::optional<bso::NodeLocation> lock = Lock(node);
  if (!lock) return {BusyClearing::kNotBusy, ""};
  return outbound_detail::ClearStaleBusyMarks({*lock}, std::time(nullptr));
}
