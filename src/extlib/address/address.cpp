#include "address/address.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace fido {

OwnAddress ownAddress;

namespace {

constexpr unsigned kMaxZone = 4095;  // binkd 1.1a overflows a buffer on longer zone extensions
constexpr unsigned kMaxNumber = 32767;
constexpr std::size_t kMaxDomain = 8;

// Reads 1..5 decimal digits at the front of text; no sign, no blanks.
bool TakeNumber(std::string_view& text, unsigned limit, std::uint16_t& value) {
  std::size_t length = 0;
  unsigned number = 0;
  while (length < text.size() && std::isdigit(static_cast<unsigned char>(text[length]))) {
    if (++length > 5) return false;
    number = number * 10 + static_cast<unsigned>(text[length - 1] - '0');
  }
  if (length == 0 || number > limit) return false;
  value = static_cast<std::uint16_t>(number);
  text.remove_prefix(length);
  return true;
}

bool TakeChar(std::string_view& text, char c) {
  if (text.empty() || text.front() != c) return false;
  text.remove_prefix(1);
  return true;
}

bool IsDomainChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_'; }

// Domain words are kept in lower case, so that "@FidoNet" and "@fidonet" are one domain.
bool TakeDomain(std::string_view text, char (&domain)[9]) {
  if (text.empty() || text.size() > kMaxDomain) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (!IsDomainChar(text[i])) return false;
    domain[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[i])));
  }
  return true;
}

bool Parse(std::string_view text, Addr& addr) {
  // Short forms as sysops write them, relative to the own address: "/1042" (own zone and
  // net), ".3" (a point of the own node). Without an own address they mean nothing.
  if (TakeChar(text, '/')) {
    if (ownAddress.zone == 0) return false;
    addr.zone = ownAddress.zone;
    addr.net = ownAddress.net;
    if (!TakeNumber(text, kMaxNumber, addr.node)) return false;
    if (TakeChar(text, '.') && !TakeNumber(text, kMaxNumber, addr.point)) return false;
    return text.empty() || (TakeChar(text, '@') && TakeDomain(text, addr.domain));
  }
  if (TakeChar(text, '.')) {
    if (ownAddress.zone == 0) return false;
    addr.zone = ownAddress.zone;
    addr.net = ownAddress.net;
    addr.node = ownAddress.node;
    if (!TakeNumber(text, kMaxNumber, addr.point)) return false;
    return text.empty() || (TakeChar(text, '@') && TakeDomain(text, addr.domain));
  }
  std::uint16_t first = 0;
  if (!TakeNumber(text, kMaxNumber, first)) return false;
  if (TakeChar(text, ':')) {
    if (first < 1 || first > kMaxZone) return false;
    addr.zone = first;
    if (!TakeNumber(text, kMaxNumber, addr.net)) return false;
  } else {
    if (ownAddress.zone == 0) return false;  // no own zone to stand in for the missing one
    addr.zone = ownAddress.zone;
    addr.net = first;
  }
  if (!TakeChar(text, '/') || !TakeNumber(text, kMaxNumber, addr.node)) return false;
  if (TakeChar(text, '.') && !TakeNumber(text, kMaxNumber, addr.point)) return false;
  if (text.empty()) return true;
  if (!TakeChar(text, '@')) return false;
  return TakeDomain(text, addr.domain);
}

}  // namespace

Address::Address(const char* text) {
  if (text == nullptr) return;
  Addr parsed{};
  if (!Parse(text, parsed)) return;
  addr = parsed;
  error = 0;
}

char* Address::ToText(char* buffer, std::size_t size) const {
  if (buffer == nullptr || size == 0) return buffer;
  char point[8] = "";
  if (addr.point != 0) std::snprintf(point, sizeof point, ".%u", unsigned{addr.point});
  // The domain may fill all 9 bytes of the record without a terminator.
  int domainLength = static_cast<int>(strnlen(addr.domain, sizeof addr.domain));
  std::snprintf(buffer, size, "%u:%u/%u%s%s%.*s", unsigned{addr.zone}, unsigned{addr.net}, unsigned{addr.node}, point,
                domainLength > 0 ? "@" : "", domainLength, addr.domain);
  return buffer;
}

// Parsed domains have at most 8 characters, so the text is always terminated.
const char* Address::Domain() const { return addr.domain; }

std::string Address::Text() const {
  char buffer[48];
  return ToText(buffer, sizeof buffer);
}

int AddressSetDefaults(const Address& address, std::uint16_t zone, const char* domain) {
  ownAddress.zone = zone;
  ownAddress.net = address.Net();
  ownAddress.node = address.Node();
  std::memset(ownAddress.domain, 0, sizeof ownAddress.domain);
  if (domain != nullptr) std::strncpy(ownAddress.domain, domain, sizeof ownAddress.domain - 1);
  return 1;
}

}  // namespace fido
