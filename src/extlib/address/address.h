// FidoNet addresses as text: zone:net/node[.point][@domain], and the exchange record that the
// nodelist lookup fills. Plain C++: no window system, no Qt.
//
// Accepted text (case ignored; blanks around the text are not accepted):
//   zone:net/node, zone:net/node.point, either followed by @domain,
//   net/node[.point][@domain] (zone taken from the own address, see AddressSetDefaults),
//   /node[.point][@domain] (zone and net of the own address),
//   .point[@domain] (a point of the own node).
// The short forms are refused while no own address is set.
// Refused: zone outside 1..4095 (binkd 1.1a crashes on zones of 4096 and more), net, node or
// point outside 0..32767, a domain that is not a word of 1..8 letters, digits, '-' or '_',
// anything else (empty text, blanks, missing parts, trailing garbage).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace fido {

// The address itself, 19 bytes: the domain text starts at offset 10 in every Addr.
#pragma pack(push, 1)
struct Addr {
  std::uint16_t zone = 0;
  std::uint16_t net = 0;
  std::uint16_t node = 0;
  std::uint16_t point = 0;
  std::uint16_t reserved = 0;
  char domain[9] = {};  // zero-terminated unless all 9 bytes are used
};
static_assert(sizeof(Addr) == 19);

// Flag bits of NodeInfo::flags.
inline constexpr std::uint16_t kNodeHub = 1;
inline constexpr std::uint16_t kNodeHost = 2;
inline constexpr std::uint16_t kNodeRc = 4;
inline constexpr std::uint16_t kNodeGateway = 8;
inline constexpr std::uint16_t kNodeCm = 16;

// One nodelist entry, 210 bytes, as the nodelist lookup fills it.
struct NodeInfo {
  std::uint16_t reserved0 = 0;
  std::uint16_t cost = 0;
  std::uint16_t reserved4 = 0;
  std::uint16_t flags = 0;
  std::uint8_t modemType = 0;
  std::uint8_t speed = 0;  // baud / 300, at most 255
  char phone[40] = {};
  char password[40] = {};
  char system[40] = {};
  char sysop[40] = {};
  char location[40] = {};
};
static_assert(sizeof(NodeInfo) == 210);
#pragma pack(pop)

// An address parsed from text, with room for its nodelist entry. The data keeps the exchange
// layout: Addr (19 bytes), NodeInfo (210), error word (0 when the text was a valid address).
class Address {
 public:
  Address() = default;
  explicit Address(const char* text);
  virtual ~Address() = default;
  Address(const Address&) = default;
  Address& operator=(const Address&) = default;

  // Writes the address as text ("2:5020/1.3@fidonet", point and domain only when present)
  // into buffer of size bytes, always terminated; returns buffer.
  virtual char* ToText(char* buffer, std::size_t size) const;

  bool IsValid() const { return error == 0; }
  std::uint16_t Zone() const { return addr.zone; }
  std::uint16_t Net() const { return addr.net; }
  std::uint16_t Node() const { return addr.node; }
  std::uint16_t Point() const { return addr.point; }
  const char* Domain() const;  // "" when none was given
  std::string Text() const;

  Addr addr{};
  NodeInfo info{};
  std::uint32_t error = 1;
  std::uint32_t reserved = 0;
};

// The own address, exported for the other libraries (the nodelist reads its domain).
struct OwnAddress {
  std::uint16_t zone = 0;
  std::uint16_t net = 0;
  std::uint16_t node = 0;
  std::uint16_t point = 0;
  char domain[10] = {};  // at least 9 characters plus a terminator
};
extern OwnAddress ownAddress;

// Makes address the own address for parsing: text without a zone takes zone, "/node" takes its
// net as well, ".point" its net and node; text without a domain is read in domain. Returns 1.
int AddressSetDefaults(const Address& address, std::uint16_t zone, const char* domain);

}  // namespace fido
