/*
 * Finds, reads, writes and locks the nodes of one outbound by turning its directory and file names
 * into addresses and back. A full scan groups the files it finds by address and hands each group
 * to NodeReader, while work on a single node first asks Lock for the directory and base name binkd
 * uses. A write holds a busy mark in every existing spelling of the node's directory while
 * NodeWriter applies the changes, then reads the node again. The functions that answer for the
 * directory tree use the same zone and point name rules as the scan. With an empty path or an own
 * zone of 0 there is no outbound: scans find nothing and locks fail.
 */
#include "outbound/out.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <iterator>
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

// errno of opening the directory, 0 when it opens.
int OpenError(const std::string& path) {
  DIR* directory = opendir(path.c_str());
  if (directory == nullptr) return errno;
  closedir(directory);
  return 0;
}

// Parent directory and last name of a path. "outb" gives "." and "outb", and "/outb" gives "/" and
// "outb", so the parent can always be listed.
std::pair<std::string, std::string> SplitPath(const std::string& path) {
  std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return {".", path};
  return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

std::string AddressText(std::uint16_t zone, std::uint16_t net, std::uint16_t node, std::uint16_t point) {
  // The longest text, "65535:65535/65535.65535", takes 23 characters and the terminator, so 32 are
  // enough.
  char text[32];
  if (point != 0)
    std::snprintf(text, sizeof text, "%u:%u/%u.%u", unsigned{zone}, unsigned{net}, unsigned{node}, unsigned{point});
  else std::snprintf(text, sizeof text, "%u:%u/%u", unsigned{zone}, unsigned{net}, unsigned{node});
  return text;
}

// Files of other kinds do not make a node by themselves, so an address known only by those is left
// out of the scan.
bool HoldsItems(const std::vector<NodeReader::Entry>& entries) {
  return std::any_of(entries.begin(), entries.end(), [](const NodeReader::Entry& entry) {
    return entry.parsed.kind == bso::FileKind::kNetmail || entry.parsed.kind == bso::FileKind::kFlow ||
           entry.parsed.kind == bso::FileKind::kRequest;
  });
}

// A directory that holds node files, and whether binkd sends from it. binkd's scan finds every
// spelling, but its sessions read only its own lower-case path, so items elsewhere never go out.
struct NodeDirectory {
  std::string path;
  std::uint16_t zone = 0;
  bool elsewhere = false;
};

// The zone directories beside the outbound, in every spelling (outb.3 beside outb.003, and
// outb.<own zone>, which binkd's scan skips altogether).
std::vector<NodeDirectory> ZoneDirectories(const std::string& outbound, std::uint16_t ownZone) {
  std::vector<NodeDirectory> zones;
  auto [parent, name] = SplitPath(outbound);
  for (const DirEntry& entry : ListDirectory(parent)) {
    if (!entry.directory) continue;
    std::optional<std::uint16_t> zone = bso::ZoneOfAnyDirectory(entry.name, name, ownZone);
    if (!zone) continue;
    // The path keeps the outbound's own beginning and takes only what follows the name: for
    // "/var/outb", the entry "outb.3" adds ".3" and gives "/var/outb.3".
    zones.push_back({outbound + entry.name.substr(name.size()), *zone,
                     !bso::IsBinkdZoneDirectory(entry.name, name, *zone, ownZone)});
  }
  return zones;
}

// Whether a point directory entry is binkd's own spelling of the boss's point directory.
bool IsBinkdPointDirectory(const std::string& entry, const bso::PointDirName& boss) {
  return entry == bso::PointDirectoryName(boss.net, boss.node);
}

// Every existing directory of the node's files, binkd's and the others.
std::vector<NodeDirectory> NodeDirectories(const fido::Addr& address, const std::string& outbound,
                                           std::uint16_t ownZone) {
  std::vector<NodeDirectory> found;
  for (const NodeDirectory& zone : ZoneDirectories(outbound, ownZone)) {
    // More than one directory can pass here, since the own zone may exist both as the plain
    // outbound and with its zone as extension.
    if (zone.zone != address.zone) continue;
    // A boss node's files lie directly in the zone directory, a point's one level deeper in the
    // boss's point directory.
    if (address.point == 0) {
      found.push_back(zone);
      continue;
    }
    for (const DirEntry& entry : ListDirectory(zone.path)) {
      std::optional<bso::PointDirName> boss = bso::ParsePointDirName(entry.name);
      if (!entry.directory || !boss || boss->net != address.net || boss->node != address.node) continue;
      // A correctly spelled point directory still counts as elsewhere when its zone directory
      // does, because binkd never gets that far down the path.
      found.push_back(
          {zone.path + "/" + entry.name, zone.zone, zone.elsewhere || !IsBinkdPointDirectory(entry.name, *boss)});
    }
  }
  return found;
}

// Walks the zone directories of an outbound and reads every node that holds an item, with the
// items of all its directories.
class Scan {
 public:
  Scan(const std::string& outbound, std::uint16_t ownZone) : outbound_(outbound), ownZone_(ownZone) {}

  // error: why the own zone's directory cannot be read, or 0. binkd makes a zone's directory
  // when it first queues something there, so a missing one beside other zones' is no error.
  std::vector<OutNode> Run(int& error) {
    // Taken before the listing, as ListDirectory gives back only entries and no reason for an
    // empty result.
    error = OpenError(outbound_);
    std::vector<NodeDirectory> zones = ZoneDirectories(outbound_, ownZone_);
    for (const NodeDirectory& zone : zones) ScanZone(zone);
    // Only a missing directory is forgiven. A refused one (EACCES) stays an error even when other
    // zones were read.
    if (error == ENOENT && !zones.empty()) error = 0;
    std::vector<OutNode> nodes;
    // The map orders its keys by zone, net, node and point, so nodes come out in address order,
    // and a boss with point 0 stands before its points.
    for (auto& [key, files] : files_) {
      auto [zone, net, node, point] = key;
      if (net > 32767 || node > 32767 || !HoldsItems(files)) continue;
      OutNode found(AddressText(zone, net, node, point).c_str());
      // Moves the entries out of files_, so a Scan is good for one Run.
      NodeReader::Read(found, std::move(files));
      // The reader may find nothing in the files, and a node left without items is not listed.
      if (found.HasFiles()) nodes.push_back(std::move(found));
    }
    return nodes;
  }

 private:
  using Key = std::tuple<std::uint16_t, std::uint16_t, std::uint16_t, std::uint16_t>;

  void ScanZone(const NodeDirectory& zone) {
    std::vector<DirEntry> entries = ListDirectory(zone.path);
    for (const DirEntry& entry : entries) {
      if (entry.directory) {
        std::optional<bso::PointDirName> boss = bso::ParsePointDirName(entry.name);
        if (!boss) continue;
        NodeDirectory points{zone.path + "/" + entry.name, zone.zone,
                             zone.elsewhere || !IsBinkdPointDirectory(entry.name, *boss)};
        for (const DirEntry& file : ListDirectory(points.path)) Take(points, file, boss->net, boss->node, true);
      } else {
        Take(zone, entry, 0, 0, false);
      }
    }
  }

  void Take(const NodeDirectory& directory, const DirEntry& entry, std::uint16_t net, std::uint16_t node, bool point) {
    if (entry.directory) return;
    std::optional<bso::NodeFileName> parsed = bso::ParseNodeFileName(entry.name);
    if (!parsed) return;
    // The number of a file name holds the net in its upper 16 bits and the node in the lower:
    // 0x139C0002 is net 5020, node 2.
    Key key{directory.zone, static_cast<std::uint16_t>(parsed->number >> 16),
            static_cast<std::uint16_t>(parsed->number & 0xffff), 0};
    // Inside a point directory the address comes from the directory's name and the file's number
    // is the point alone; 0 would mean the boss itself and is refused.
    if (point) {
      if (parsed->number == 0 || parsed->number > 32767) return;
      key = Key{directory.zone, net, node, static_cast<std::uint16_t>(parsed->number)};
    }
    // Files of one address from different spellings meet under one key, which is what makes the
    // node appear once.
    files_[key].push_back({directory.path, entry.name, *parsed, directory.elsewhere});
  }

  // A reference, so the path string must outlive the Scan.
  const std::string& outbound_;
  std::uint16_t ownZone_;
  std::map<Key, std::vector<NodeReader::Entry>> files_;
};

}  // namespace

Out::Out(const char* path) { SetPath(path); }

Out::~Out() = default;

int Out::HasNodes() { return !nodes_.empty(); }

void Out::SetPath(const char* path) {
  // Trailing slashes must go, or SplitPath would find an empty last name and no zone directory
  // could be matched. A lone "/" stays.
  path_ = path != nullptr ? path : "";
  while (path_.size() > 1 && path_.back() == '/') path_.pop_back();
}

int Out::Rescan() {
  // The old nodes, position and error are cleared before the early return, so an unset outbound
  // shows as empty and not as the previous result.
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

std::vector<std::string> Out::OtherSpellings(const OutNode& node) const {
  std::vector<std::string> others;
  for (const NodeDirectory& directory : NodeDirectories(node.GetAddress().addr, path_, fido::ownAddress.zone))
    if (directory.elsewhere) others.push_back(directory.path);
  return others;
}

int Out::ReadNode(OutNode& node) const {
  std::optional<bso::NodeLocation> location = Lock(node);
  if (!location) {
    // Reading an empty list leaves the node without items of an earlier read.
    NodeReader::Read(node, {});
    return 0;
  }
  std::vector<NodeReader::Entry> entries;
  for (const NodeDirectory& directory : NodeDirectories(node.GetAddress().addr, path_, fido::ownAddress.zone)) {
    // The base name is the same in every spelling of the directory; only the directory part
    // differs.
    std::vector<NodeReader::Entry> found =
        NodeReader::ListNodeFiles(directory.path, location->base, directory.elsewhere);
    entries.insert(entries.end(), std::make_move_iterator(found.begin()), std::make_move_iterator(found.end()));
  }
  // A node without any directory is read as empty and still counts as success.
  NodeReader::Read(node, std::move(entries));
  return 1;
}

std::string Out::Warning() const {
  std::string first;
  std::size_t more = 0;
  for (const OutNode& node : nodes_) {
    std::string warning = node.Warning();
    if (warning.empty()) continue;
    // With three warned nodes the text is the first one's warning followed by " (and 2 more
    // nodes)".
    if (first.empty()) first = node.AddressText() + ": " + warning;
    else ++more;
  }
  if (more > 0) first += " (and " + std::to_string(more) + (more == 1 ? " more node)" : " more nodes)");
  return first;
}

int Out::WriteNode(OutNode& node) {
  writeBusy_ = false;
  writeError_.clear();
  std::optional<bso::NodeLocation> lock = Lock(node);
  if (!lock) {
    writeError_ = "no outbound directory for " + node.AddressText();
    return 0;
  }
  // binkd's scan finds the node in every spelling, so every spelling gets a mark.
  std::vector<bso::NodeLocation> marks;
  auto releaseAll = [&marks] {
    for (const bso::NodeLocation& mark : marks) outbound_detail::ReleaseBusyMark(mark);
  };
  // binkd's own directory comes first, so two writers of the same node already meet at the first
  // mark.
  std::vector<bso::NodeLocation> wanted = {*lock};
  for (std::string& directory : OtherSpellings(node)) wanted.push_back({std::move(directory), lock->base});
  for (const bso::NodeLocation& mark : wanted) {
    if (outbound_detail::TakeBusyMark(mark)) {
      marks.push_back(mark);
      continue;
    }
    // errno must be looked at before releaseAll, which may change it. EEXIST means that someone
    // holds the mark and is reported as busy, without an error text.
    if (errno == EEXIST) writeBusy_ = true;
    else writeError_ = mark.Path("bsy") + ": " + std::strerror(errno);
    // Gives back the marks taken so far. The node is not read again here, so the caller keeps its
    // pending changes and can try later.
    releaseAll();
    return 0;
  }
  outbound_detail::NodeWriter writer(*lock, node);
  bool written = writer.Apply();
  if (!written) writeError_ = writer.Error();
  releaseAll();
  // Runs after a failed Apply too, so the node then shows the files on disk and not the changes
  // that were asked for.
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

std::vector<std::string> Out::TreeDirectories() const {
  std::vector<std::string> directories;
  if (path_.empty() || fido::ownAddress.zone == 0) return directories;
  // The parent is listed even when no zone directory exists yet, so that the first one to appear
  // can be noticed.
  directories.push_back(SplitPath(path_).first);
  for (const NodeDirectory& zone : ZoneDirectories(path_, fido::ownAddress.zone)) {
    directories.push_back(zone.path);
    for (const DirEntry& entry : ListDirectory(zone.path))
      if (entry.directory && bso::ParsePointDirName(entry.name)) directories.push_back(zone.path + "/" + entry.name);
  }
  return directories;
}

namespace {

// Zone of a directory path beside the outbound (any spelling).
std::optional<std::uint16_t> ZoneOfPath(const std::string& directory, const std::string& outbound) {
  auto [parent, name] = SplitPath(directory);
  auto [outboundParent, outboundName] = SplitPath(outbound);
  // Parents are compared as text, so the directory must be written with the same beginning as the
  // outbound path.
  if (parent != outboundParent) return std::nullopt;
  return bso::ZoneOfAnyDirectory(name, outboundName, fido::ownAddress.zone);
}

}  // namespace

std::optional<std::string> Out::NodeOfFile(const std::string& directory, const std::string& name) const {
  if (path_.empty() || fido::ownAddress.zone == 0) return std::nullopt;
  std::optional<bso::NodeFileName> parsed = bso::ParseNodeFileName(name);
  if (!parsed) return std::nullopt;
  auto net = static_cast<std::uint16_t>(parsed->number >> 16);
  auto node = static_cast<std::uint16_t>(parsed->number & 0xffff);
  // A zone directory is tried first, where the file's number is net and node. Otherwise the last
  // part of the directory must name a boss: file number 3 in the point directory of 5020/1 in zone
  // 2 gives "2:5020/1.3".
  if (std::optional<std::uint16_t> zone = ZoneOfPath(directory, path_)) {
    if (net > 32767 || node > 32767) return std::nullopt;
    return AddressText(*zone, net, node, 0);
  }
  auto [zoneDirectory, pointDirectory] = SplitPath(directory);
  std::optional<bso::PointDirName> boss = bso::ParsePointDirName(pointDirectory);
  std::optional<std::uint16_t> zone = ZoneOfPath(zoneDirectory, path_);
  if (!boss || !zone || parsed->number == 0 || parsed->number > 32767) return std::nullopt;
  if (boss->net > 32767 || boss->node > 32767) return std::nullopt;
  return AddressText(*zone, boss->net, boss->node, static_cast<std::uint16_t>(parsed->number));
}

bool Out::IsTreeDirectory(const std::string& directory, const std::string& name) const {
  if (path_.empty() || fido::ownAddress.zone == 0) return false;
  std::string path = directory + "/" + name;
  // Judged by the names alone without listing anything, so the answer does not depend on the
  // directory still being there.
  return ZoneOfPath(path, path_).has_value() ||
         (bso::ParsePointDirName(name).has_value() && ZoneOfPath(directory, path_).has_value());
}
