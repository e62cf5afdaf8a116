// Nodelists, point lists and the extras file as they arrive from the network or the sysop's
// hands. The input is the directory "nl" (see fuzz::SplitFiles; a plain input is
// nl/NODELIST.001) served for the zones its lists hold. Every address the index reader finds
// in the lists must then be found by a lookup, with an entry whose texts are terminated.
#include <cstdint>
#include <cstring>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "address/address.h"
#include "nodelist/list_files.h"
#include "nodelist/nodelist.h"
#include "nodelist/nodelist_index.h"
#include "nodelist/nodelist_print.h"
#include "support/fuzz_check.h"
#include "support/fuzz_dir.h"

namespace {

namespace nl = fido::nodelist;

constexpr std::uint16_t kOwnZone = 2;
constexpr std::size_t kMaxZones = 8;
constexpr std::size_t kMaxLookups = 64;
constexpr const char* kFixedLookups[] = {"2:5020/1", "1:1/0", "2:2/0", "2:5020/1.1", "2:5020/1@othernet"};

// A zipped list would be handed to the unzip program, which is not ours to fuzz.
bool StartsAsZip(std::string_view text) { return text.starts_with(std::string_view("PK\x03\x04", 4)); }

// The addresses the index reader finds in the lists the directory is read from.
std::vector<nl::NodeKey> IndexedKeys(const std::string& directory) {
  nl::ListSources sources = nl::FindListSources(directory);
  std::vector<nl::IndexEntry> index;
  auto add = [&](const std::filesystem::path& file, nl::ListKind kind) {
    std::string problem;
    std::string_view base = kind == nl::ListKind::kNodelist ? nl::kNodelistBase : nl::kPointlistBase;
    if (std::optional<std::string> text = nl::ReadListText(file, base, problem))
      nl::IndexListText(*text, 0, kind, kOwnZone, index);
  };
  if (sources.nodelist) add(*sources.nodelist, nl::ListKind::kNodelist);
  for (const auto& pointlist : sources.pointlists) add(pointlist, nl::ListKind::kPointlist);
  std::vector<nl::NodeKey> keys;
  for (const nl::IndexEntry& entry : index) keys.push_back(entry.key);
  return keys;
}

std::string AddressText(nl::NodeKey key) {
  auto part = [&](int shift) { return static_cast<unsigned>((key >> shift) & 0xffff); };
  std::string text = std::to_string(part(48)) + ":" + std::to_string(part(32)) + "/" + std::to_string(part(16));
  if (part(0) != 0) text += "." + std::to_string(part(0));
  return text;
}

template <std::size_t N>
bool Terminated(const char (&text)[N]) {
  return std::memchr(text, '\0', N) != nullptr;
}

void CheckEntry(const fido::NodeList& list, const std::string& text) {
  fido::Address address(text.c_str());
  if (!address.IsValid() || !fido::NodeListOperator(list).Find(address)) return;
  const fido::NodeInfo& info = address.info;
  FUZZ_CHECK(Terminated(info.phone) && Terminated(info.password) && Terminated(info.system) && Terminated(info.sysop) &&
             Terminated(info.location));
  std::ostringstream out;
  std::ostringstream err;
  FUZZ_CHECK(fido::RunNodelistCommand(list, text.c_str(), out, err) == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fuzz::FuzzDir& dir = fuzz::FuzzDir::Get();
  std::string_view input(reinterpret_cast<const char*>(data), size);
  std::vector<fuzz::InputFile> files = fuzz::SplitFiles(input, "nl/NODELIST.001");
  for (const fuzz::InputFile& file : files)
    if (StartsAsZip(file.content)) return 0;
  dir.Clear();
  for (const fuzz::InputFile& file : files) dir.Write(file.name, file.content);
  fido::AddressSetDefaults(fido::Address("2:5020/1"), kOwnZone, "fidonet");

  std::string directory = dir.PathOf("nl");
  std::vector<nl::NodeKey> keys = IndexedKeys(directory);
  std::set<int> zones{1, kOwnZone};
  for (nl::NodeKey key : keys)
    if (zones.size() < kMaxZones) zones.insert(static_cast<int>(key >> 48));

  fido::CNodeList list;
  for (int zone : zones) list.AddZone(directory.c_str(), zone, "fidonet");
  std::size_t looked = 0;
  for (nl::NodeKey key : keys) {
    if (looked++ == kMaxLookups) break;
    std::string text = AddressText(key);
    fido::Address address(text.c_str());
    // fido::Address reads zones up to 4095 only; the list may hold larger ones.
    if (!address.IsValid() || zones.count(address.Zone()) == 0) continue;
    FUZZ_CHECK(fido::NodeListOperator(list).Find(address));
    CheckEntry(list, text);
  }
  for (const char* text : kFixedLookups) CheckEntry(list, text);
  return 0;
}
