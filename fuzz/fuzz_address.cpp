// Address text as an operator or a file gives it: fido::Address with and without an own zone,
// and the nodelist's own address reader. A valid address must print within its bounds and
// read back as itself.
#include <cctype>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "address/address.h"
#include "nodelist/node_key.h"
#include "support/fuzz_check.h"

namespace {

constexpr std::size_t kSizes[] = {1, 2, 8, 20, 48};

bool SameAddr(const fido::Addr& a, const fido::Addr& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

void CheckValid(const fido::Address& address) {
  const fido::Addr& addr = address.addr;
  FUZZ_CHECK(addr.zone >= 1 && addr.zone <= 4095);
  FUZZ_CHECK(addr.net <= 32767 && addr.node <= 32767 && addr.point <= 32767);
  std::string_view domain = address.Domain();
  FUZZ_CHECK(domain.size() <= 8);
  for (char c : domain)
    FUZZ_CHECK(std::islower(static_cast<unsigned char>(c)) || std::isdigit(static_cast<unsigned char>(c)) || c == '-' ||
               c == '_');

  std::string text = address.Text();
  fido::Address again(text.c_str());
  FUZZ_CHECK(again.IsValid() && SameAddr(again.addr, addr));
  for (std::size_t size : kSizes) {
    auto buffer = std::make_unique<char[]>(size);  // exact, so an overrun is seen
    address.ToText(buffer.get(), size);
    std::string_view printed(buffer.get(), strnlen(buffer.get(), size));
    FUZZ_CHECK(printed.size() < size);
    FUZZ_CHECK(text.starts_with(printed));
  }
  // The nodelist reads every full address that fido::Address reads.
  if (std::optional<fido::nodelist::NodeKey> key = fido::nodelist::ParseAddressForNodelist(text))
    FUZZ_CHECK(*key == fido::nodelist::MakeNodeKey(addr.zone, addr.net, addr.node, addr.point));
  else FUZZ_CHECK(false);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);  // cut at a zero byte, as C text is
  for (std::uint16_t ownZone : {0, 2}) {
    fido::AddressSetDefaults(fido::Address("2:5020/1"), ownZone, ownZone != 0 ? "fidonet" : nullptr);
    fido::Address address(text.c_str());
    if (address.IsValid()) CheckValid(address);
  }
  std::string_view view(text.c_str());
  if (std::optional<fido::nodelist::NodeKey> key = fido::nodelist::ParseAddressForNodelist(view))
    FUZZ_CHECK((*key >> 48) >= 1);
  fido::nodelist::ParseNodelistNumber(view);
  return 0;
}
