// BSO names and the small side files as pure byte strings: a directory entry's name, the zone
// of an outbound directory, a flow line, binkd's .try record and .hld time. Names that parse
// must be the names the library itself writes for the same node, in any case.
#include <cstdint>
#include <string>
#include <string_view>

#include "outbound/bso.h"
#include "support/fuzz_check.h"

namespace {

bool SameNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

void CheckNodeFileName(std::string_view name) {
  std::optional<bso::NodeFileName> parsed = bso::ParseNodeFileName(name);
  if (!parsed) return;
  FUZZ_CHECK(name.size() == 12);
  bool flavoured = parsed->kind == bso::FileKind::kNetmail || parsed->kind == bso::FileKind::kFlow;
  FUZZ_CHECK(flavoured == bso::IsFlavour(parsed->flavour));
  if (parsed->kind == bso::FileKind::kNetmail)
    FUZZ_CHECK(SameNoCase(name.substr(9), std::string{bso::NetmailLetter(parsed->flavour)} + "ut"));
  if (parsed->kind == bso::FileKind::kFlow)
    FUZZ_CHECK(SameNoCase(name.substr(9), std::string{bso::FlowLetter(parsed->flavour)} + "lo"));
  // A node name is the one LocateNode gives for its address.
  fido::Addr addr{};
  addr.zone = 2;
  addr.net = static_cast<std::uint16_t>(parsed->number >> 16);
  addr.node = static_cast<std::uint16_t>(parsed->number & 0xffff);
  if (std::optional<bso::NodeLocation> location = bso::LocateNode(addr, "/out", 2))
    FUZZ_CHECK(SameNoCase(name.substr(0, 8), location->base));
}

void CheckPointDirName(std::string_view name) {
  std::optional<bso::PointDirName> parsed = bso::ParsePointDirName(name);
  if (!parsed) return;
  FUZZ_CHECK(parsed->net <= 32767 && parsed->node <= 32767);
  FUZZ_CHECK(SameNoCase(name, bso::PointDirectoryName(parsed->net, parsed->node)));
}

void CheckZoneOfDirectory(std::string_view name) {
  for (std::uint16_t ownZone : {1, 2, 0x123}) {
    std::optional<std::uint16_t> zone = bso::ZoneOfDirectory(name, "out", ownZone);
    if (!zone) continue;
    FUZZ_CHECK(*zone >= 1 && *zone <= 4095);
    // The name written for that zone is read as the same zone.
    FUZZ_CHECK(bso::ZoneOfDirectory(bso::ZoneDirectory("out", *zone, ownZone), "out", ownZone) == zone);
  }
}

void CheckFlowLine(std::string_view line) {
  bso::FlowLine flow = bso::ParseFlowLine(line);
  if (flow.action == bso::FlowAction::kSkip) return;
  // What a parsed line says is what writing it back says.
  std::string written = bso::MakeFlowLine(flow.action, flow.path);
  bso::FlowLine again = bso::ParseFlowLine(written);
  FUZZ_CHECK(again.action == flow.action && again.path == flow.path);
}

void CheckSideFiles(std::string_view bytes) {
  if (std::optional<bso::TryRecord> record = bso::ParseTry(bytes)) {
    FUZZ_CHECK(bytes.size() >= 5);
    FUZZ_CHECK(record->comment.size() <= bytes.size() - 5);
  }
  if (std::optional<std::int64_t> until = bso::ParseHld(bytes)) FUZZ_CHECK(*until >= 0);
  bso::IsEchomailName(bytes);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  CheckNodeFileName(bytes);
  CheckPointDirName(bytes);
  CheckZoneOfDirectory(bytes);
  CheckFlowLine(bytes);
  CheckSideFiles(bytes);
  return 0;
}
