// The outbound as binkd, tossers and people leave it. The input is a tree of files below a
// scratch directory holding the outbound "out" of 2:5020/1@fidonet (see fuzz::SplitFiles; a
// plain input is the normal flow file of 2:1/10): flow files, .req, .try, .hld, packets, busy
// flags, point and zone directories. Rescan and ReadNode read it, GetLine prints every node
// and item, and two writes of the first node (one item removed, one re-flavoured) must keep
// every other item: exactly on success, and at least where it was when a file failed.
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "outbound/bso.h"
#include "outbound/outbound.h"
#include "support/fuzz_check.h"
#include "support/fuzz_dir.h"

namespace {

constexpr const char* kReadAddresses[] = {"2:1/10",          "2:1/10.1", "3:1/10", "2:1/10@fidonet",
                                          "2:1/10@othernet", "1:1/0",    "",       "no address"};

std::size_t FieldCount(std::string_view line) {
  return static_cast<std::size_t>(std::count(line.begin(), line.end(), ',')) + 1;
}

bool HasEmptyField(std::string_view line) {
  return line.empty() || line.front() == ',' || line.back() == ',' || line.find(",,") != std::string_view::npos;
}

void CheckLines(const OutNode& node) {
  auto nodeLine = std::make_unique<char[]>(kNodeLineLength + 1);
  std::string_view line = node.GetLine(nodeLine.get());
  FUZZ_CHECK(line.size() <= kNodeLineLength);
  FUZZ_CHECK(FieldCount(line) == 10 && !HasEmptyField(line));
  OutNode copy = node;
  for (unsigned short i = 0; i < copy.FileCount(); ++i) {
    OutboundFile file;
    FUZZ_CHECK(copy.SetCurrent(i) && copy.GetFile(file));
    auto itemLine = std::make_unique<char[]>(kItemLineLength + 1);
    std::string_view item = file.GetLine(itemLine.get());
    FUZZ_CHECK(item.size() <= kItemLineLength);
    FUZZ_CHECK(FieldCount(item) == 4 && !HasEmptyField(item));
  }
}

// An item as a write must keep it. Polls come and go with the flow files the write needs;
// a get shows the flavour of the node's session, so only its name counts.
struct Kept {
  int type;
  bool netmail;
  std::string name;
  int after;
  int flavour;
  auto operator<=>(const Kept&) const = default;
};

std::vector<OutboundFile> Items(const OutNode& node) {
  std::vector<OutboundFile> items;
  OutNode copy = node;
  OutboundFile file;
  for (unsigned short i = 0; i < copy.FileCount(); ++i)
    if (copy.SetCurrent(i) && copy.GetFile(file)) items.push_back(file);
  return items;
}

// Packets are counted without their names when a write may rename or merge them.
Kept KeptOf(const OutboundFile& file, bool packetNames) {
  if (file.IsNetmail() && !packetNames) return {file.Type(), true, {}, file.After(), 0};
  return {file.Type(), file.IsNetmail(), file.Name(), file.After(), file.Type() == kOutGet ? 0 : file.flavour};
}

std::map<Kept, int> Tally(const std::vector<OutboundFile>& items, bool packetNames) {
  std::map<Kept, int> tally;
  for (const OutboundFile& file : items)
    if (file.Type() != kOutPoll) ++tally[KeptOf(file, packetNames)];
  return tally;
}

bool Contains(const std::map<Kept, int>& all, const std::map<Kept, int>& part) {
  return std::all_of(part.begin(), part.end(), [&](const auto& entry) {
    auto found = all.find(entry.first);
    return found != all.end() && found->second >= entry.second;
  });
}

void Take(std::map<Kept, int>& tally, const Kept& kept) {
  auto found = tally.find(kept);
  if (found != tally.end() && --found->second == 0) tally.erase(found);
}

// Out reads a node from one directory: the lower-case one binkd writes once it exists, and a
// variant (138C0002.PNT, out.3) only until then. The busy mark of a write makes the lower-case
// directory, so a node whose files lie in a variant looks empty afterwards. Its writes still
// run, but what they keep is not checked.
bool InCanonicalDirectory(const std::string& outbound, const std::string& address) {
  fido::Address parsed(address.c_str());
  std::optional<bso::NodeLocation> location = bso::LocateNode(parsed.addr, outbound, fido::ownAddress.zone);
  struct stat info;
  return location && stat(location->directory.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

OutNode ReadAgain(const Out& out, const std::string& address) {
  OutNode node(address.c_str());
  out.ReadNode(node);
  CheckLines(node);
  return node;
}

// Removes one item: on success exactly that one is gone.
void RemoveOne(Out& out, const std::string& address, std::size_t seed, bool check) {
  OutNode node = ReadAgain(out, address);
  std::vector<OutboundFile> items = Items(node);
  if (items.empty()) return;
  std::size_t index = seed % items.size();
  std::map<Kept, int> expected = Tally(items, true);
  if (items[index].Type() != kOutPoll) Take(expected, KeptOf(items[index], true));
  FUZZ_CHECK(node.RemoveFile(static_cast<unsigned short>(index)));
  bool written = out.WriteNode(node) != 0;
  std::map<Kept, int> after = Tally(Items(ReadAgain(out, address)), true);
  if (!check) return;
  if (written) FUZZ_CHECK(after == expected);
  else FUZZ_CHECK(Contains(after, expected));
}

// Gives one item another flavour: on success it has the new one and nothing else changed (but
// for packets, which a move may merge into one waiting in the new flavour).
void Reflavour(Out& out, const std::string& address, std::size_t seed, bool check) {
  OutNode node = ReadAgain(out, address);
  std::vector<OutboundFile> items = Items(node);
  if (items.empty()) return;
  std::size_t index = seed % items.size();
  OutboundFile moved = items[index];
  std::map<Kept, int> others = Tally(items, false);
  Kept before = KeptOf(moved, false);
  if (moved.Type() != kOutPoll) Take(others, before);
  moved.flavour = moved.flavour % 5 + 1;
  Kept wanted = KeptOf(moved, false);
  FUZZ_CHECK(node.SetCurrent(static_cast<unsigned short>(index)) && node.PutFile(moved));
  bool written = out.WriteNode(node) != 0;
  std::map<Kept, int> after = Tally(Items(ReadAgain(out, address)), false);
  if (!check) return;
  if (moved.Type() == kOutPoll) {
    FUZZ_CHECK(written ? after == others : Contains(after, others));
    return;
  }
  std::map<Kept, int> withWanted = others;
  ++withWanted[wanted];
  std::map<Kept, int> withBefore = others;
  ++withBefore[before];
  if (written && !moved.IsNetmail()) {
    FUZZ_CHECK(after == withWanted);
  } else if (written) {
    FUZZ_CHECK(after == withWanted || after == others);  // merged into a waiting packet
  } else {
    FUZZ_CHECK(Contains(after, withWanted) || Contains(after, withBefore));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fuzz::FuzzDir& dir = fuzz::FuzzDir::Get();
  std::string_view input(reinterpret_cast<const char*>(data), size);
  dir.Clear();
  for (const fuzz::InputFile& file : fuzz::SplitFiles(input, "out/0001000a.flo")) dir.Write(file.name, file.content);
  fido::AddressSetDefaults(fido::Address("2:5020/1"), 2, "fidonet");

  Out out(dir.PathOf("out").c_str());
  out.Rescan();
  std::vector<std::string> addresses;
  for (int more = out.First(); more; more = out.Next()) {
    OutNode node;
    FUZZ_CHECK(out.GetNode(node));
    FUZZ_CHECK(node.HasFiles() && node.IsValidAddress());
    CheckLines(node);
    addresses.push_back(node.AddressText());
  }
  for (const char* address : kReadAddresses) ReadAgain(out, address);
  if (addresses.empty()) return 0;
  std::size_t seed = std::hash<std::string_view>{}(input);
  bool check = InCanonicalDirectory(out.Path(), addresses.front());
  RemoveOne(out, addresses.front(), seed, check);
  Reflavour(out, addresses.front(), seed / 7, check);
  return 0;
}
