// A generated nodelist of 40,000 entries (the size of the largest real lists) in six zones,
// with its right check value and an extras file beside it. Header-only, shared by the
// benchmark programs.
#pragma once

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "address/address.h"
#include "nodelist/nodelist_crc.h"

namespace bench {

// Counts entry lines only, not the comment lines between them; Generator::Add enforces it.
inline constexpr int kNodelistEntries = 40000;

struct GeneratedNodelist {
  std::filesystem::path file;
  std::vector<fido::Address> addresses;  // every entry, in file order
  // Size of the whole file, with the header line and the closing 0x1A byte.
  std::size_t bytes = 0;
};

namespace detail {

// The serial varies the fields: serial 7 gives System_Name_7, phone 8-107-555-0007, speed 300 (as
// for every multiple of 7) and the third flag set, since 7 % 5 = 2.
inline std::string NodeLine(const char* keyword, int number, int serial) {
  char line[256];
  static const char* const kFlags[] = {"CM,XA,V34,V32B,V42B", "XA,V32B,V42B,MN", "CM,IBN,INA:f1.n2.z3.example.org",
                                       "V34,V42B,XW,U,NEC", "CM,MO,IBN:binkd.example.net:24555,ITN"};
  std::snprintf(line, sizeof line, "%s,%d,System_Name_%d,Some_City_ST,Sysop_Number_%d,%d-%d-555-%04d,%s,%s\r\n",
                keyword, number, serial, serial, 1 + serial % 90, 100 + serial % 900, serial % 10000,
                serial % 7 == 0 ? "300" : "9600", kFlags[serial % 5]);
  return line;
}

class Generator {
 public:
  // A net has 1 + 3 * (1 + 12) = 40 entries, a region 2 + 14 * 40 = 562 and a zone 6 + 12 * 562 =
  // 6,750. Six zones would give 40,500, so the limit cuts the last one short; smaller values here
  // could leave the list under 40,000.
  static constexpr int kRegionsPerZone = 12;
  static constexpr int kNetsPerRegion = 14;
  static constexpr int kHubsPerNet = 3;
  static constexpr int kNodesPerHub = 12;

  // The body is built first because the header carries its CRC, which covers neither the header
  // nor the final 0x1A. Text and count are not reset, so a generator serves for one list.
  std::string Generate(std::vector<fido::Address>& addresses) {
    for (int zone = 1; zone <= 6 && count_ < kNodelistEntries; ++zone) Zone(zone, addresses);
    char header[128];
    std::snprintf(header, sizeof header,
                  ";A Generated Nodelist for Friday, January 3, 2025 -- Day number 003 : %05u\r\n",
                  fido::nodelist::Crc16(0, text_));
    return header + text_ + "\x1A";
  }

 private:
  // Past the limit this does nothing, so callers may run on without checking. The line and its
  // address are added together, which keeps the addresses in file order.
  void Add(const char* keyword, int number, int zone, int net, int node, std::vector<fido::Address>& addresses) {
    if (count_ >= kNodelistEntries) return;
    text_ += NodeLine(keyword, number, count_);
    fido::Address address;
    address.addr.zone = static_cast<std::uint16_t>(zone);
    address.addr.net = static_cast<std::uint16_t>(net);
    address.addr.node = static_cast<std::uint16_t>(node);
    address.error = 0;
    addresses.push_back(address);
    ++count_;
  }

  void Zone(int zone, std::vector<fido::Address>& addresses) {
    text_ += ";S\r\n;S Zone " + std::to_string(zone) + "\r\n";
    Add("Zone", zone, zone, zone, 0, addresses);
    for (int node = 1; node <= 5; ++node) Add("", node, zone, zone, node, addresses);
    for (int r = 0; r < kRegionsPerZone; ++r) {
      // Zone 2 gets regions 20 to 31, and region 20 gets nets 2000 to 2013. Zone 3 starts at
      // region 30, so region and net numbers recur across zones and only the full address is
      // unique.
      int region = zone * 10 + r;
      Add("Region", region, zone, region, 0, addresses);
      Add("", 1, zone, region, 1, addresses);
      for (int n = 0; n < kNetsPerRegion; ++n) Net(zone, region * 100 + n, addresses);
    }
  }

  void Net(int zone, int net, std::vector<fido::Address>& addresses) {
    text_ += ";S Net " + std::to_string(net) + "\r\n";
    Add("Host", net, zone, net, 0, addresses);
    static const char* const kKeywords[] = {"", "", "", "", "Pvt", "Hold", "Down", ""};
    int node = 1;
    for (int hub = 0; hub < kHubsPerNet; ++hub) {
      // The node counter runs on across hubs, which keeps numbers unique within a net: hub 100 is
      // followed by nodes 101, 201 to 1201, then hub 1300 by 1301 to 2401.
      Add("Hub", node * 100, zone, net, node * 100, addresses);
      for (int i = 0; i < kNodesPerHub; ++i, ++node)
        Add(kKeywords[node % 8], node * 100 + 1, zone, net, node * 100 + 1, addresses);
    }
  }

  std::string text_;
  int count_ = 0;
};

}  // namespace detail

// Writes NODELIST.003 and orvexnl.ctl into directory.
inline GeneratedNodelist WriteNodelist(const std::filesystem::path& directory) {
  GeneratedNodelist list;
  std::filesystem::create_directories(directory);
  list.file = directory / "NODELIST.003";
  std::string text = detail::Generator().Generate(list.addresses);
  list.bytes = text.size();
  // Binary mode keeps the line ends and the byte count exact. The temporary stream closes at the
  // end of the statement, so the file is complete when the function returns.
  std::ofstream(list.file, std::ios::binary) << text;
  std::ofstream(directory / "orvexnl.ctl") << "Cost 1-1 10\nCost 1 20\nCost 000- 0\nCost - 100\n"
                                              "Password 1:100/1 Secret\n";
  return list;
}

}  // namespace bench
