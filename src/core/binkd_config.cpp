/*
 * Reads a binkd configuration, with the files it includes, into a Config, and answers questions
 * about its domains, nodes and addresses. ReadConfig starts a Reader, which cuts each line into
 * words with SplitWords and hands them to a handler chosen by the first word. The handlers fill
 * the Config as they go, so order in the file matters: domains must come before the own addresses,
 * and these before the nodes, because ParseAddress completes short addresses from what is already
 * there. A bad line adds a warning and reading goes on; only a main file that cannot be opened
 * makes the whole read fail.
 */
#include "core/binkd_config.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <system_error>

namespace binkd {

namespace {

namespace fs = std::filesystem;

// binkd's own limit of nested includes.
constexpr int kMaxIncludeDepth = 8;

// The sizes are compared first, so std::equal cannot run past the end of b. The casts are needed
// because std::tolower is undefined for negative char values.
bool EqualAscii(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Every keyword binkd 1.1a knows (with perl, zlib, bwlim, https, as Debian builds it): the
// console reads a few and accepts the others.
constexpr std::string_view kKeywords[] = {"include",
                                          "passwords",
                                          "log",
                                          "loglevel",
                                          "conlog",
                                          "binlog",
                                          "fdinhist",
                                          "fdouthist",
                                          "tzoff",
                                          "domain",
                                          "address",
                                          "sysname",
                                          "bindaddr",
                                          "listen",
                                          "sysop",
                                          "location",
                                          "nodeinfo",
                                          "iport",
                                          "oport",
                                          "rescan-delay",
                                          "call-delay",
                                          "timeout",
                                          "oblksize",
                                          "maxservers",
                                          "maxclients",
                                          "inbound",
                                          "inbound-nonsecure",
                                          "temp-inbound",
                                          "node",
                                          "defnode",
                                          "kill-dup-partial-files",
                                          "kill-old-partial-files",
                                          "kill-old-bsy",
                                          "percents",
                                          "minfree",
                                          "minfree-nonsecure",
                                          "flag",
                                          "exec",
                                          "printq",
                                          "try",
                                          "hold",
                                          "hold-skipped",
                                          "backresolv",
                                          "pid-file",
                                          "remove-try-files",
                                          "proxy",
                                          "socks",
                                          "syslog",
                                          "ftrans",
                                          "send-if-pwd",
                                          "root-domain",
                                          "prescan",
                                          "connect-timeout",
                                          "filebox",
                                          "brakebox",
                                          "deletebox",
                                          "skip",
                                          "skipmask",
                                          "inboundcase",
                                          "deletedirs",
                                          "overwrite",
                                          "dont-send-empty",
                                          "rename-style",
                                          "share",
                                          "check-pkthdr",
                                          "aso",
                                          "perl-hooks",
                                          "perl-dll",
                                          "perl-strict",
                                          "perl-var",
                                          "nolog",
                                          "hide-aka",
                                          "present-aka",
                                          "zlevel",
                                          "zminsize",
                                          "zallow",
                                          "zdeny",
                                          "zlib-dll",
                                          "bzlib2-dll",
                                          "limit-rate"};

// Asked only for words that Line has no handler for, so it decides between silent acceptance and a
// warning.
bool IsKeyword(std::string_view word) {
  return std::any_of(std::begin(kKeywords), std::end(kKeywords),
                     [&](std::string_view k) { return EqualAscii(k, word); });
}

// A whole number of seconds with binkd's suffixes: "90", "10m", "1h30m", "2d", "1w".
std::optional<int> ParseTime(std::string_view text) {
  // Each number waits in number until its suffix multiplies it into seconds; the cases fall
  // through, so "h" multiplies by 60 twice. "1h30m" adds 3600 and then 1800, which makes 5400. A
  // number of -1 means that no digit has been read since the last suffix, so "m" alone or "1hm" is
  // refused.
  long total = 0;
  long number = -1;
  for (char c : text) {
    if (IsDigit(c)) {
      number = (number < 0 ? 0 : number * 10) + (c - '0');
      // Checked at each digit, so a long run of digits is refused before the value can overflow.
      if (number > 100'000'000) return std::nullopt;
      continue;
    }
    if (number < 0) return std::nullopt;
    switch (std::tolower(static_cast<unsigned char>(c))) {
      case 'w':
        number *= 7;
        [[fallthrough]];
      case 'd':
        number *= 24;
        [[fallthrough]];
      case 'h':
        number *= 60;
        [[fallthrough]];
      case 'm':
        number *= 60;
        [[fallthrough]];
      case 's':
        break;
      default:
        return std::nullopt;
    }
    total += number;
    number = -1;
  }
  // A number left without a suffix counts as seconds: "1m30" gives 90.
  if (number >= 0) total += number;
  if (text.empty() || total > 1'000'000'000) return std::nullopt;
  return static_cast<int>(total);
}

// Nine digits at most keep the value within an int. A sign or a blank makes the text invalid, so
// the result is never negative.
std::optional<int> ParseInt(std::string_view text) {
  if (text.empty() || text.size() > 9 || !std::all_of(text.begin(), text.end(), IsDigit)) return std::nullopt;
  return std::atoi(std::string(text).c_str());
}

// A path the console cannot use on Linux: a drive letter or backslashes.
bool IsDosPath(std::string_view path) {
  bool drive = path.size() >= 2 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':';
  return drive || path.find('\\') != std::string_view::npos;
}

// Carries the state of one read: the Config being filled, the stack of open files and the position
// that warnings name. It holds the Config by reference, so the Config must outlive it.
class Reader {
 public:
  explicit Reader(Config& config) : config_(config) {}

  // Calls itself through Line and Include for nested files, so the settings of an included file
  // take effect at the place of its include line. The file is put on reading_ only while its lines
  // are read, which lets Include recognise a loop. On failure the Config is unchanged and the
  // reason goes to error, if one is given.
  bool ReadFile(const fs::path& file, std::string* error) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
      std::string reason = std::strerror(errno);
      if (error != nullptr) *error = "cannot read " + file.string() + ": " + reason;
      return false;
    }
    config_.files.push_back(file);
    reading_.push_back(file);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
      ++number;
      // Points at the caller's path and not at a copy, so it is valid only as long as this call
      // runs.
      file_ = &file;
      line_ = number;
      Line(SplitWords(line));
    }
    reading_.pop_back();
    return true;
  }

 private:
  // Uses the current file and line, so file_ must be set before any handler runs.
  void Warn(std::string text) { config_.warnings.push_back({file_->string(), line_, std::move(text)}); }

  // The first word selects the handler, without regard to case. The last argument of Time is the
  // least value allowed: "hold" may be 0, while the other two intervals need at least one second.
  void Line(const std::vector<std::string>& words) {
    if (words.empty()) return;
    const std::string& key = words[0];
    std::vector<std::string> args(words.begin() + 1, words.end());
    if (EqualAscii(key, "include")) return Include(args);
    if (EqualAscii(key, "domain")) return DomainLine(args);
    if (EqualAscii(key, "address")) return AddressLine(args);
    if (EqualAscii(key, "node")) return NodeLine(args, false);
    if (EqualAscii(key, "defnode")) return NodeLine(args, true);
    if (EqualAscii(key, "passwords")) return Passwords(args);
    if (EqualAscii(key, "rescan-delay")) return Time(key, args, config_.rescanDelay, 1);
    if (EqualAscii(key, "hold")) return Time(key, args, config_.hold, 0);
    if (EqualAscii(key, "kill-old-bsy")) return Time(key, args, config_.killOldBsy, 1);
    if (EqualAscii(key, "try")) return Tries(args);
    if (EqualAscii(key, "log")) return FileName(key, args, config_.log);
    if (EqualAscii(key, "pid-file")) return FileName(key, args, config_.pidFile);
    if (EqualAscii(key, "dont-send-empty")) return DontSendEmpty(args);
    if (!IsKeyword(key)) Warn("unknown keyword \"" + key + "\"");
  }

  bool OneArgument(const std::string& key, const std::vector<std::string>& args) {
    if (args.size() == 1) return true;
    Warn("\"" + key + "\" needs one value");
    return false;
  }

  // A relative name is taken from the including file's directory.
  fs::path Beside(const std::string& name) const {
    fs::path path(name);
    return path.is_absolute() ? path : file_->parent_path() / path;
  }

  // Only files that are still open count as a loop, so including the same file twice, one after
  // the other, reads it twice. Paths are compared in canonical form, which makes "a/../b.cfg" and
  // "b.cfg" the same file.
  void Include(const std::vector<std::string>& args) {
    if (!OneArgument("include", args)) return;
    fs::path target = Beside(args[0]);
    std::error_code ignored;
    fs::path canonical = fs::weakly_canonical(target, ignored);
    for (const fs::path& open : reading_) {
      if (fs::weakly_canonical(open, ignored) == canonical) {
        Warn("include of " + target.string() + " loops back: not read again");
        return;
      }
    }
    // The main file is on the stack too. With the main file and 8 nested includes open the size is
    // 9, and a further include is refused.
    if (static_cast<int>(reading_.size()) > kMaxIncludeDepth) {
      Warn("includes nested too deeply: " + target.string() + " not read");
      return;
    }
    // ReadFile moves file_ to target, which dies with this call. Without putting the old values
    // back, later warnings would read a dangling pointer and name the wrong line.
    const fs::path* file = file_;
    int line = line_;
    std::string error;
    if (!ReadFile(target, &error)) {
      file_ = file;
      line_ = line;
      Warn(error);
    }
    file_ = file;
    line_ = line;
  }

  // Takes "domain name path zone" or "domain name alias-for other"; a fourth value of the first
  // form is accepted and not used. The first definition of a name wins, and a later one only gives
  // a warning.
  void DomainLine(const std::vector<std::string>& args) {
    if (args.size() != 3 && args.size() != 4) {
      Warn("\"domain\" needs 3 or 4 values");
      return;
    }
    if (config_.FindDomain(args[0]) != nullptr) {
      Warn("domain " + args[0] + " is defined twice");
      return;
    }
    Domain domain;
    domain.name = args[0];
    if (EqualAscii(args[1], "alias-for")) {
      // The target must be defined on an earlier line, so an alias cannot name itself or form a
      // ring.
      const Domain* target = config_.FindDomain(args[2]);
      if (target == nullptr || args.size() != 3) {
        Warn("domain " + args[0] + " is an alias of an undefined domain " + args[2]);
        return;
      }
      // FindDomain has already followed any alias, so the name stored is that of a real domain. It
      // is copied before push_back, which may move the vector that target points into.
      domain.aliasFor = target->name;
      config_.domains.push_back(domain);
      return;
    }
    std::optional<int> zone = ParseInt(args[2]);
    if (!zone || *zone <= 0) {
      Warn("domain " + args[0] + ": " + args[2] + " is no zone");
      return;
    }
    domain.defaultZone = *zone;
    // Slashes at the end are dropped first, so that "/ftn/out/" has the last part "out" and not an
    // empty one. A path of "/" alone keeps its slash.
    std::string path = args[1];
    while (path.size() > 1 && (path.back() == '/' || path.back() == '\\')) path.pop_back();
    std::size_t slash = path.find_last_of("/\\");
    std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    if (base.find('.') != std::string::npos) {
      Warn("domain " + args[0] + ": the outbound " + path + " has an extension, which binkd refuses");
    } else if (IsDosPath(path)) {
      Warn("domain " + args[0] + ": " + path + " is a DOS path, ignored");
    } else {
      // binkd takes a bare name from its working directory.
      domain.outbound = slash == std::string::npos ? "./" + path : path;
    }
    // A domain whose path was refused is still added, with its outbound left as it was, so that
    // addresses and aliases can refer to it.
    config_.domains.push_back(domain);
  }

  // Adds the addresses in file order. The first one matters most: ParseAddress takes the zone and
  // domain of short addresses from it.
  void AddressLine(const std::vector<std::string>& args) {
    if (args.empty()) {
      Warn("\"address\" needs at least one address");
      return;
    }
    for (const std::string& word : args) {
      if (config_.domains.empty()) {
        Warn("address " + word + " comes before any domain");
        // Leaves the whole line, since each further word would give the same warning.
        return;
      }
      std::optional<FtnAddress> address = ParseAddress(word, config_);
      // ParseAddress would complete a short address from the first own one, so the two separators
      // are asked for here: an own address must carry its zone and net.
      if (!address || word.find(':') == std::string::npos || word.find('/') == std::string::npos) {
        Warn("address " + word + " is no full address");
        continue;
      }
      // A repeated address is dropped without a warning, and the first one keeps its place.
      bool known = std::any_of(config_.addresses.begin(), config_.addresses.end(),
                               [&](const FtnAddress& a) { return a.SameAs(*address); });
      if (!known) config_.addresses.push_back(*address);
    }
  }

  // node [options] address [hosts [password [flavour [outbox [inbox]]]]]; "-" stands for none.
  void NodeLine(const std::vector<std::string>& args, bool isDefnode) {
    // Options are taken out wherever they stand, so that the fields keep their fixed positions.
    // For "-pipe cmd 2:5020/1 host" the option and its value go, leaving the address in field 0
    // and the hosts in field 1.
    std::vector<std::string> fields;
    for (std::size_t i = 0; i < args.size(); ++i) {
      const std::string& word = args[i];
      if (word.size() > 1 && word[0] == '-') {
        if (EqualAscii(word, "-pipe") || EqualAscii(word, "-bw")) ++i;  // an option with a value
        continue;
      }
      fields.push_back(word == "-" ? "" : word);
    }
    if (isDefnode) {
      config_.defnode = true;
      // A defnode line has no address, so its hosts come first. A later defnode line without hosts
      // keeps those of an earlier one.
      if (!fields.empty() && !fields[0].empty()) config_.defnodeHosts = fields[0];
      return;
    }
    if (fields.empty() || fields[0].empty()) {
      Warn("node line without an address");
      return;
    }
    // A node may be written without zone or domain, and these come from the own address, so it has
    // to be known by now.
    if (config_.addresses.empty()) {
      Warn("node " + fields[0] + " comes before the own address");
      return;
    }
    std::optional<FtnAddress> address = ParseAddress(fields[0], config_);
    if (!address) {
      Warn("node " + fields[0] + ": the address cannot be read");
      return;
    }
    AddNode(*address, fields.size() > 1 ? fields[1] : "");
  }

  // Keeps one entry per address. A second mention changes only the hosts, and only when it has
  // some, so a passwords file read after the node lines does not wipe them. The entry keeps the
  // file and line of its first mention.
  void AddNode(const FtnAddress& address, const std::string& hosts) {
    auto found = std::find_if(config_.nodes.begin(), config_.nodes.end(),
                              [&](const Node& n) { return n.address.SameAs(address); });
    if (found == config_.nodes.end()) {
      config_.nodes.push_back({address, "", file_->string(), line_});
      // push_back may move the vector, so the iterator is taken anew.
      found = config_.nodes.end() - 1;
    }
    if (!hosts.empty()) found->hosts = hosts;
  }

  // A file of "address password" lines (or qico's "password address password"): the nodes it
  // names are known to binkd, without hosts.
  void Passwords(const std::vector<std::string>& args) {
    if (!OneArgument("passwords", args)) return;
    fs::path file = Beside(args[0]);
    std::ifstream in(file, std::ios::binary);
    if (!in) {
      Warn("cannot read the passwords file " + file.string() + ": " + std::strerror(errno));
      return;
    }
    std::string line;
    while (std::getline(in, line)) {
      // The words are split at blanks only, not with SplitWords, so quotes, backslashes, "%" and
      // "#" in a password have no special meaning.
      std::vector<std::string> words;
      std::size_t at = 0;
      while (at < line.size()) {
        while (at < line.size() && IsBlank(line[at])) ++at;
        std::size_t end = at;
        while (end < line.size() && !IsBlank(line[end])) ++end;
        if (end > at) words.emplace_back(line.substr(at, end - at));
        at = end;
      }
      if (!words.empty() && EqualAscii(words[0], "password")) words.erase(words.begin());
      if (words.size() < 2 || config_.addresses.empty()) continue;
      // Lines whose first word is no address, such as comments, are passed over without a warning.
      // A new node gets the position of the "passwords" line, not of the line in the passwords
      // file.
      if (std::optional<FtnAddress> address = ParseAddress(words[0], config_)) AddNode(*address, "");
    }
  }

  // A value that is refused leaves target as it was, so the default or an earlier line stays in
  // force.
  void Time(const std::string& key, const std::vector<std::string>& args, int& target, int least) {
    if (!OneArgument(key, args)) return;
    std::optional<int> seconds = ParseTime(args[0]);
    if (!seconds || *seconds < least) {
      Warn("\"" + key + "\": " + args[0] + " is no time interval");
      return;
    }
    target = *seconds;
  }

  // Accepts 0 to 65535; anything else leaves the earlier number in place.
  void Tries(const std::vector<std::string>& args) {
    if (!OneArgument("try", args)) return;
    std::optional<int> tries = ParseInt(args[0]);
    if (!tries || *tries > 0xffff) {
      Warn("\"try\": " + args[0] + " is no number of calls");
      return;
    }
    config_.tries = *tries;
  }

  void FileName(const std::string& key, const std::vector<std::string>& args, std::string& target) {
    if (!OneArgument(key, args)) return;
    if (args[0].back() == '/' || args[0].back() == '\\') {
      Warn("\"" + key + "\": " + args[0] + " ends in a slash");
      return;
    }
    // Unlike a DOS path of a domain, the name is stored in spite of the warning.
    if (IsDosPath(args[0])) Warn("\"" + key + "\": " + args[0] + " is a DOS path");
    target = args[0];
  }

  void DontSendEmpty(const std::vector<std::string>& args) {
    if (!OneArgument("dont-send-empty", args)) return;
    for (const char* value : {"no", "arcmail", "yes"}) {
      if (EqualAscii(args[0], value)) {
        // Stores the spelling of the list, so "YES" in the file becomes "yes" and readers can
        // compare it exactly.
        config_.dontSendEmpty = value;
        return;
      }
    }
    Warn("\"dont-send-empty\": " + args[0] + " is not no, arcmail or yes");
  }

  Config& config_;
  std::vector<fs::path> reading_;  // the files open now, the including ones first
  const fs::path* file_ = nullptr;
  int line_ = 0;
};

}  // namespace

// A point of 0 stands for the node itself and is left out, as is an empty domain: "2:5020/1" or,
// in full, "2:5020/1.3@fidonet".
std::string FtnAddress::Text() const {
  std::string text = std::to_string(zone) + ":" + std::to_string(net) + "/" + std::to_string(node);
  if (point != 0) text += "." + std::to_string(point);
  if (!domain.empty()) text += "@" + domain;
  return text;
}

// Both sides need their domain filled in the same way, as ParseAddress does: an address with an
// empty domain differs from the same numbers with a domain.
bool FtnAddress::SameAs(const FtnAddress& other) const {
  return zone == other.zone && net == other.net && node == other.node && point == other.point &&
         EqualAscii(domain, other.domain);
}

std::string Warning::Text() const {
  std::string name = fs::path(file).filename().string();
  return line > 0 ? name + ":" + std::to_string(line) + ": " + text : name + ": " + text;
}

// Returns the real domain for an alias. The recursion ends after one step, because DomainLine
// stores only names of real domains in aliasFor. The pointer is valid until domains changes.
const Domain* Config::FindDomain(std::string_view name) const {
  for (const Domain& domain : domains) {
    if (!EqualAscii(domain.name, name)) continue;
    return domain.aliasFor.empty() ? &domain : FindDomain(domain.aliasFor);
  }
  return nullptr;
}

const Node* Config::FindNode(const FtnAddress& address) const {
  for (const Node& node : nodes) {
    if (node.address.SameAs(address)) return &node;
  }
  return nullptr;
}

// Tells whether there are hosts to call for the address. A node that is not listed can still be
// called through defnode; without defnode the answer is false.
bool Config::WouldCall(const FtnAddress& address) const {
  const Node* node = FindNode(address);
  // Views on both sides: with a std::string side the view would outlive a temporary copy.
  std::string_view hosts = node != nullptr ? std::string_view(node->hosts) : std::string_view();
  // A node line without hosts takes defnode's; defnode without hosts gives "-".
  if (hosts.empty() && defnode) hosts = defnodeHosts;
  if (node == nullptr && !defnode) return false;
  return !hosts.empty() && hosts != "-";
}

// Tries three sources in turn: a real domain with this default zone, an own address in the zone,
// then the first real domain of the file. The result is empty only when none of them gives a name.
std::string Config::DomainForZone(int zone) const {
  for (const Domain& domain : domains) {
    if (domain.aliasFor.empty() && domain.defaultZone == zone) return domain.name;
  }
  for (const FtnAddress& address : addresses) {
    if (address.zone == zone) return address.domain;
  }
  for (const Domain& domain : domains) {
    if (domain.aliasFor.empty()) return domain.name;
  }
  return "";
}

std::optional<FtnAddress> ParseAddress(std::string_view text, const Config& config) {
  // zone ':' net '/' node ['.' point] ['@' domain], the zone, or zone and net, left out.
  auto number = [&](std::size_t& at) -> std::optional<int> {
    // Reads digits from at and leaves at on the first character behind them. The limit is checked
    // after each digit, so value cannot overflow; no digits at all is a failure too.
    std::size_t start = at;
    long value = 0;
    while (at < text.size() && IsDigit(text[at])) {
      value = value * 10 + (text[at++] - '0');
      if (value > 65535) return std::nullopt;
    }
    if (at == start) return std::nullopt;
    return static_cast<int>(value);
  };
  std::size_t at = 0;
  int parts[3] = {-1, -1, -1};
  std::optional<int> first = number(at);
  if (!first) return std::nullopt;
  FtnAddress address;
  const FtnAddress* own = config.addresses.empty() ? nullptr : &config.addresses.front();
  if (at < text.size() && text[at] == ':') {
    ++at;
    parts[0] = *first;
    std::optional<int> net = number(at);
    if (!net || at >= text.size() || text[at] != '/') return std::nullopt;
    ++at;
    parts[1] = *net;
    std::optional<int> node = number(at);
    if (!node) return std::nullopt;
    parts[2] = *node;
  } else if (at < text.size() && text[at] == '/') {
    ++at;
    parts[1] = *first;
    std::optional<int> node = number(at);
    if (!node) return std::nullopt;
    parts[2] = *node;
  } else {
    return std::nullopt;
  }
  if (parts[0] < 0 && own == nullptr) return std::nullopt;
  // With 2:5020/100 as the first own address, "5030/7.1" becomes zone 2, net 5030, node 7, point
  // 1. The check above makes sure that own is not null here.
  address.zone = parts[0] >= 0 ? parts[0] : own->zone;
  address.net = parts[1];
  address.node = parts[2];
  if (at < text.size() && text[at] == '.') {
    ++at;
    std::optional<int> point = number(at);
    if (!point) return std::nullopt;
    address.point = *point;
  }
  if (at < text.size() && text[at] == '@') {
    if (parts[0] < 0) return std::nullopt;  // binkd wants the zone with a domain
    std::string_view name = text.substr(at + 1);
    if (name.empty() || !std::all_of(name.begin(), name.end(), [](char c) {
          return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '_';
        })) {
      return std::nullopt;
    }
    const Domain* domain = config.FindDomain(name);
    // An alias is replaced by its real domain, so that addresses written either way compare equal.
    // An undefined domain is kept as written.
    address.domain = domain != nullptr ? domain->name : std::string(name);
    at = text.size();
  }
  // Anything left behind the parsed parts makes the address invalid, as in "2:5020/1x". Zone 0 is
  // refused as well.
  if (at != text.size() || address.zone == 0) return std::nullopt;
  if (address.domain.empty()) {
    // A zone taken from the own address brings that address's domain with it; a zone that was
    // written is looked up instead.
    address.domain = parts[0] < 0 && own != nullptr ? own->domain : config.DomainForZone(address.zone);
  }
  return address;
}

// Cuts one line into words, resolving quotes, backslash escapes and %NAME% variables in the same
// pass. An unquoted "#" ends the line, even in the middle of a word: "abc#def" gives just "abc".
// Quotes are removed and may open anywhere in a word, so a"b c"d is the single word ab cd.
std::vector<std::string> SplitWords(std::string_view line) {
  std::vector<std::string> words;
  std::size_t at = 0;
  bool quoted = false;  // binkd keeps it across words
  while (true) {
    while (at < line.size() && IsBlank(line[at])) ++at;
    if (at >= line.size() || line[at] == '#') return words;
    std::string word;
    while (at < line.size()) {
      char c = line[at];
      // Comes before the tests for quotes, "#" and "%", so a backslash takes away their meaning,
      // inside quotes too. A literal backslash has to be doubled: "\\out" gives "\out", while "\n"
      // gives a line feed.
      if (c == '\\') {
        ++at;
        if (at >= line.size()) break;
        char e = line[at];
        if (IsDigit(e) || e == 'x' || e == 'X') {
          int base = 8;
          int value = 0;
          if (e == 'x' || e == 'X') {
            base = 16;
            ++at;
          }
          // Takes as many digits as follow, without a limit, and only the low byte is kept. "\x41"
          // gives 4 * 16 + 1 = 65 and "\101" gives 64 + 0 + 1 = 65, both "A". A letter ends a
          // number that was not opened with "x".
          while (at < line.size() && std::isxdigit(static_cast<unsigned char>(line[at]))) {
            char d = line[at];
            if (IsDigit(d)) {
              value = value * base + (d - '0');
            } else if (base == 16) {
              value = value * base + (std::tolower(static_cast<unsigned char>(d)) - 'a' + 10);
            } else {
              break;
            }
            ++at;
          }
          word += static_cast<char>(value);
          // The position is already behind the last digit, so the step at the end of the escape
          // must not be made.
          continue;
        }
        switch (e) {
          case 'a':
            word += '\a';
            break;
          case 'b':
            word += '\b';
            break;
          case 'f':
            word += '\f';
            break;
          case 'n':
            word += '\n';
            break;
          case 'r':
            word += '\r';
            break;
          case 't':
            word += '\t';
            break;
          case 'E':
            word += '\033';
            break;
          default:
            word += e;
            break;
        }
        ++at;
        continue;
      }
      // std::getline leaves the carriage return of a CRLF line in place; here it ends the line,
      // even inside quotes.
      if (c == '\n' || c == '\r') {
        at = line.size();
        break;
      }
      if (c == '"') {
        quoted = !quoted;
        ++at;
        continue;
      }
      if (!quoted && (c == ' ' || c == '\t' || c == '#')) break;
      if (c == '%') {
        ++at;
        if (at < line.size() && line[at] == '%') {
          word += '%';
          ++at;
          continue;
        }
        std::string name;
        // The name runs to the next "%" or blank and is turned to upper case, so "%home%/log"
        // looks up HOME. The value is added as it is: blanks or quotes in it do not split the
        // word. A variable that is not set adds nothing.
        while (at < line.size() && !IsBlank(line[at]) && line[at] != '%') {
          name += static_cast<char>(std::toupper(static_cast<unsigned char>(line[at++])));
        }
        if (at < line.size() && line[at] == '%') ++at;
        if (const char* value = std::getenv(name.c_str())) word += value;
        continue;
      }
      word += c;
      ++at;
    }
    // A "\0" escape ends the word, as in binkd's C strings.
    if (std::size_t nul = word.find('\0'); nul != std::string::npos) word.resize(nul);
    words.push_back(std::move(word));
    if (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
  }
}

// Fails only when the main file cannot be opened. An included file that cannot be read, like any
// bad line, ends up in the warnings of the result, so callers should look there even on success.
std::expected<Config, std::string> ReadConfig(const std::filesystem::path& file) {
  Config config;
  Reader reader(config);
  std::string error;
  if (!reader.ReadFile(file, &error)) return std::unexpected(error);
  if (config.domains.empty()) config.warnings.push_back({file.string(), 0, "no domain is defined"});
  if (config.addresses.empty()) config.warnings.push_back({file.string(), 0, "no own address is defined"});
  return config;
}

}  // namespace binkd
