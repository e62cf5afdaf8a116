// Call costs and session passwords, which a nodelist does not carry, from the optional file
// "orvexnl.ctl" (name in any case) of the nodelist directory:
//
//   ; a line starting with ';' or '#' is a comment; words are separated by blanks
//   Cost 7-095- 10            dial prefix and cost 0..65535; the first matching line wins
//   Cost 000- 0               (IP nodes write their address in the phone field after 000-)
//   Cost - 100                "-" (or "*") matches every dialable phone
//   Password 2:5020/1 Secret  address zone:net/node[.point][@domain] and password (no blanks,
//                             at most 39 characters); the first line for an address wins
//
// Keywords are read in any case; dashes do not count when prefixes are compared. A phone that
// is not digits and dashes (-Unpublished-) costs 0, as does a phone no line matches.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "nodelist/node_key.h"

namespace fido::nodelist {

class NodelistExtras {
 public:
  static constexpr std::string_view kFileName = "orvexnl.ctl";

  // Reads the file from directory; an absent file gives no costs and no passwords. The first
  // line that cannot be read is named in problem.
  static NodelistExtras Read(const std::filesystem::path& directory, std::string& problem);
  // Reads the file's text; name is used in problem.
  static NodelistExtras Parse(std::string_view text, std::string_view name, std::string& problem);

  std::uint16_t CostOf(std::string_view phone) const;
  std::string_view PasswordOf(NodeKey key) const;

 private:
  struct CostRule {
    std::string prefix;  // digits only
    std::uint16_t cost;
  };

  bool ParseLine(std::string_view line);

  std::vector<CostRule> costs_;
  std::unordered_map<NodeKey, std::string> passwords_;
};

}  // namespace fido::nodelist
