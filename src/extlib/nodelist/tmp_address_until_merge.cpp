// TEMPORARY: a minimal address library so the nodelist library and its tests link before the
// real address library is merged. Built only while no ext_address target exists; delete this
// file when address.cpp lands.
#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "address/address.h"

namespace fido {

// Shared by the whole program: AddressSetDefaults writes it, and ParseInto takes the zone from it
// for an address without one.
OwnAddress ownAddress;

namespace {

// Takes a decimal number off the front of text. On failure text and value keep their contents. A
// minus sign is parsed but then fails the lower bound of 0 that the callers pass.
bool ReadNumber(std::string_view& text, long min, long max, std::uint16_t& value) {
  long number = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (ec != std::errc() || end == text.data() || number < min || number > max) return false;
  value = static_cast<std::uint16_t>(number);
  text.remove_prefix(static_cast<std::size_t>(end - text.data()));
  return true;
}

bool Take(std::string_view& text, char c) {
  if (text.empty() || text.front() != c) return false;
  text.remove_prefix(1);
  return true;
}

// Fills addr as it reads, so a failed parse leaves it half written; the constructor therefore
// parses into a local copy.
bool ParseInto(std::string_view text, Addr& addr) {
  std::uint16_t first = 0;
  if (!ReadNumber(text, 0, 32767, first)) return false;
  // The first number is a zone only if a colon follows, otherwise a net: "2:5020/100" gives zone 2
  // and net 5020, "5020/100" net 5020 in our own zone.
  if (Take(text, ':')) {
    if (first < 1 || first > 4095) return false;
    addr.zone = first;
    if (!ReadNumber(text, 0, 32767, addr.net)) return false;
  } else {
    addr.zone = ownAddress.zone;
    addr.net = first;
  }
  if (!Take(text, '/') || !ReadNumber(text, 0, 32767, addr.node)) return false;
  if (Take(text, '.') && !ReadNumber(text, 0, 32767, addr.point)) return false;
  if (Take(text, '@')) {
    if (text.empty() || text.size() > 8) return false;
    for (char c : text) {
      if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_') return false;
    }
    // No closing zero is copied, which is why Domain() adds one in a larger buffer.
    std::memcpy(addr.domain, text.data(), text.size());
    return true;
  }
  return text.empty();
}

}  // namespace

Address::Address(const char* text) {
  Addr parsed;
  if (text != nullptr && ParseInto(text, parsed)) {
    addr = parsed;
    error = 0;
  }
}

// snprintf returns the length it wanted, so n reaches size once the text is cut; the checks then
// skip the remaining parts instead of writing past the buffer.
char* Address::ToText(char* buffer, std::size_t size) const {
  if (size == 0) return buffer;
  int n = std::snprintf(buffer, size, "%u:%u/%u", addr.zone, addr.net, addr.node);
  if (addr.point != 0 && n > 0 && static_cast<std::size_t>(n) < size) {
    n += std::snprintf(buffer + n, size - static_cast<std::size_t>(n), ".%u", addr.point);
  }
  if (*Domain() != '\0' && n > 0 && static_cast<std::size_t>(n) < size) {
    std::snprintf(buffer + n, size - static_cast<std::size_t>(n), "@%s", Domain());
  }
  return buffer;
}

const char* Address::Domain() const {
  // One buffer per thread: the next call on the same thread overwrites the text returned before.
  static thread_local char domain[sizeof addr.domain + 1];
  std::memcpy(domain, addr.domain, sizeof addr.domain);
  domain[sizeof addr.domain] = '\0';
  return domain;
}

std::string Address::Text() const {
  char buffer[80];
  return ToText(buffer, sizeof buffer);
}

// The zone comes from the argument, not from address; a null domain is stored as an empty text.
int AddressSetDefaults(const Address& address, std::uint16_t zone, const char* domain) {
  ownAddress.zone = zone;
  ownAddress.net = address.Net();
  ownAddress.node = address.Node();
  ownAddress.point = address.Point();
  std::snprintf(ownAddress.domain, sizeof ownAddress.domain, "%s", domain != nullptr ? domain : "");
  return 1;
}

}  // namespace fido
