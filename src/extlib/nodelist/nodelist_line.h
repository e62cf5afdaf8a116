// One data line of a nodelist or point list:
//   keyword,number,system,location,sysop,phone,speed[,flags...]
// Underscores stand for blanks; a line may have fewer fields (they read as empty) and
// everything after the speed is flags, whatever it looks like (damaged lines carry a second
// entry there).
#pragma once

#include <string_view>

#include "address/address.h"

namespace fido::nodelist {

enum class Keyword { kNode, kZone, kRegion, kHost, kHub, kPvt, kHold, kDown, kPoint, kBoss, kUnknown };

// The keyword field, in any case; the empty keyword is a plain node.
Keyword ParseKeyword(std::string_view field);

struct NodelistLine {
  Keyword keyword = Keyword::kUnknown;
  std::string_view number;
  std::string_view system;
  std::string_view location;
  std::string_view sysop;
  std::string_view phone;
  std::string_view speed;
  std::string_view flags;  // the comma-separated rest, possibly empty
};

NodelistLine SplitNodelistLine(std::string_view line);

// Fills the nodelist part of an entry: the four texts (blanks for underscores, cut to 39
// characters), speed = baud / 300 (at most 255), the flag bits and the modem type. Cost and
// password are not nodelist data and stay untouched.
void FillNodeInfo(const NodelistLine& line, NodeInfo& info);

}  // namespace fido::nodelist
