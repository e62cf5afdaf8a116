// binkd's configuration as binkd 1.1a reads it, for the parts the console needs: where each
// domain's outbound lies, the own addresses, which nodes binkd knows, its timers (rescan-delay,
// try, hold, kill-old-bsy), its log and its pid file. Plain C++: no window system.
//
// Line syntax (binkd's getwordx): words split at blanks and tabs; '#' at the start of a word
// ends the line, and ends an unquoted word; a double quote toggles quoting anywhere in a word
// and is dropped; a backslash escapes the next character (\n \t \r \a \b \f \E, \NNN octal,
// \xHH hex, any other character stands for itself), so "d:\\fido" is d:\fido; %NAME% is the
// environment variable NAME (upper case), %% a percent sign. Keywords ignore case.
//
// What binkd would refuse, and what the console cannot use, becomes a warning with the file
// and line; reading goes on. A domain whose outbound is a DOS path ("d:\fido\outb") is kept
// with no outbound. `include` is followed relative to the including file; a file that includes
// itself, directly or through others, is read once. Passwords are never kept.
#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace binkd {

// A 5D address as binkd keeps it: the domain is the real domain's name, aliases resolved.
struct FtnAddress {
  int zone = 0;
  int net = 0;
  int node = 0;
  int point = 0;
  std::string domain;
  // "2:5020/1.3@fidonet", the point only when not 0, the domain only when known.
  std::string Text() const;
  // Same node: zone, net, node and point equal, domains equal ignoring case.
  bool SameAs(const FtnAddress& other) const;
};

struct Domain {
  std::string name;
  int defaultZone = 0;   // 0 for an alias
  std::string aliasFor;  // the domain an alias stands for, "" for a real one
  std::string outbound;  // the default zone's directory, "" for an alias or an unusable path
};

struct Node {
  FtnAddress address;
  // Hosts as written ("host:port,host2", "*"); "-" or "" when the line gives none: binkd then
  // never calls the node (unless defnode gives hosts), it only answers it.
  std::string hosts;
  std::string file;  // where the line is
  int line = 0;
};

struct Warning {
  std::string file;
  int line = 0;  // 0 for the file as a whole
  std::string text;
  // "binkd.cfg:12: unknown keyword \"foo\"": the file by its name only, to fit a status line.
  std::string Text() const;
};

struct Config {
  std::vector<std::filesystem::path> files;  // every file read, the main one first
  std::vector<Domain> domains;
  std::vector<FtnAddress> addresses;  // own addresses in the order given
  std::vector<Node> nodes;            // one per address: a later line adds to an earlier one
  bool defnode = false;
  std::string defnodeHosts;
  int rescanDelay = 60;              // seconds between outbound scans
  int tries = 0;                     // failed calls before a hold; 0 keeps no .try
  int hold = 0;                      // seconds a node is held after `tries` failures
  int killOldBsy = 0;                // seconds after which binkd removes a busy mark; 0 never
  std::string log;                   // "" when binkd logs nowhere
  std::string pidFile;               // "" when binkd writes none
  std::string dontSendEmpty = "no";  // "no", "arcmail" or "yes"
  std::vector<Warning> warnings;

  // The domain named (aliases followed), or null.
  const Domain* FindDomain(std::string_view name) const;
  // The node line for address, or null (the address's domain must be set).
  const Node* FindNode(const FtnAddress& address) const;
  // Whether binkd would call the node when mail waits: a node line with hosts, or defnode.
  bool WouldCall(const FtnAddress& address) const;
  // Whether binkd scans the node's outbound at all: a node line, or defnode.
  bool Knows(const FtnAddress& address) const { return defnode || FindNode(address) != nullptr; }
  // The domain binkd gives a 3D/4D address of zone: the domain whose default zone it is, else
  // that of an own address in the zone, else the first domain. "" when no domain is defined.
  std::string DomainForZone(int zone) const;
};

// Parses address text as binkd does: [zone:]net/node[.point][@domain]; a missing zone, net or
// domain is taken from the first own address (and the domain from the zone, see above).
std::optional<FtnAddress> ParseAddress(std::string_view text, const Config& config);

// The words of one configuration line, as binkd splits it.
std::vector<std::string> SplitWords(std::string_view line);

// Reads file and every file it includes. Fails only when file itself cannot be read ("cannot
// read /etc/binkd/binkd.cfg: Permission denied").
std::expected<Config, std::string> ReadConfig(const std::filesystem::path& file);

}  // namespace binkd
