// Synthetic nodelists for the nodelist library's tests: never real lists, which carry real
// names and phone numbers.
#pragma once

#include <chrono>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "address/address.h"
#include "nodelist/nodelist.h"

namespace nodelist_test {

// The lines joined with lineEnd after each, then ^Z when endOfFile.
std::string JoinLines(std::initializer_list<std::string_view> lines, std::string_view lineEnd = "\r\n",
                      bool endOfFile = true);

// Adds zones 1 to 6 from path, as the program does at start.
void AddAllZones(fido::CNodeList& list, const std::filesystem::path& path, const char* domain = "fidonet");

// The entry of address, none when the lookup fails.
std::optional<fido::NodeInfo> Find(const fido::NodeList& list, const char* address);
std::string SysopOf(const fido::NodeList& list, const char* address);  // "" when not found

// Sets a file's modification time to now minus age.
void SetAge(const std::filesystem::path& file, std::chrono::hours age);

// Packs files into a ZIP archive with the system's zip program; false when it fails.
bool MakeZip(const std::filesystem::path& archive, const std::vector<std::filesystem::path>& members);

// Sets the own address's zone for the life of the object.
class OwnZone {
 public:
  explicit OwnZone(std::uint16_t zone) : saved_(fido::ownAddress.zone) { fido::ownAddress.zone = zone; }
  ~OwnZone() { fido::ownAddress.zone = saved_; }
  OwnZone(const OwnZone&) = delete;
  OwnZone& operator=(const OwnZone&) = delete;

 private:
  std::uint16_t saved_;
};

}  // namespace nodelist_test
