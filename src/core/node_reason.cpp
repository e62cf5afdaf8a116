/*
 * Finds the sentence that tells why a node's mail waits, by testing causes in a fixed order and
 * returning at the first that holds. NodeReason runs that chain: a BinkdView, read once, tells
 * what binkd would do, while Out and OutNode tell what lies in the outbound. The checks it calls
 * hand back "" for "not this cause", so their order of call is the priority. The node must have
 * been read from the outbound first, as both address wrappers do; one uses the shared theOutbound
 * and the settings, the other an Out built for the call.
 */
#include "core/node_reason.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

#include "address/address.h"
#include "core/settings.h"
#include "core/the_outbound.h"

namespace {

namespace fs = std::filesystem;

// Characters of UTF-8 text: the status line's room is counted in them, not in bytes.
std::size_t Characters(std::string_view text) {
  std::size_t count = 0;
  // Bytes of the form 10xxxxxx continue a character and are not counted: "é" is two bytes but adds
  // 1.
  for (char c : text) count += (static_cast<unsigned char>(c) & 0xc0) != 0x80;
  return count;
}

// text cut to at most size characters, ending in "..." when cut.
std::string Cut(const std::string& text, std::size_t size) {
  if (Characters(text) <= size) return text;
  if (size < 3) return "";
  std::size_t end = 0;
  for (std::size_t kept = 0; end < text.size(); ++end) {
    // Only lead bytes raise kept, and the loop stops on one, so end never splits a character. With
    // size 10, seven characters stay and the dots fill the other three.
    if ((static_cast<unsigned char>(text[end]) & 0xc0) != 0x80 && kept++ == size - 3) break;
  }
  return text.substr(0, end) + "...";
}

// A sentence of head, a name or message that may be cut, and tail, within kReasonLength.
std::string Fitted(const std::string& head, const std::string& middle, const std::string& tail) {
  std::size_t fixed = Characters(head) + Characters(tail);
  // The comparison keeps the unsigned subtraction from wrapping when head and tail alone fill the
  // line; middle then gets no room and the outer Cut shortens the rest.
  std::size_t room = kReasonLength > fixed ? kReasonLength - fixed : 0;
  return Cut(head + Cut(middle, room) + tail, kReasonLength);
}

// head, a path and tail, the path's start given up first: its file name tells most.
std::string WithPath(const std::string& head, const std::string& path, const std::string& tail = "") {
  std::size_t fixed = Characters(head) + Characters(tail);
  std::size_t room = kReasonLength > fixed + 3 ? kReasonLength - fixed : 3;
  if (Characters(path) <= room) return head + path + tail;
  std::size_t start = path.size();
  for (std::size_t kept = 0; start > 0;) {
    --start;
    // Walks back from the end and stops on a lead byte, so the kept part starts at a whole
    // character. With room 10 the last seven characters follow the dots.
    if ((static_cast<unsigned char>(path[start]) & 0xc0) != 0x80 && ++kept == room - 3) break;
  }
  return head + "..." + path.substr(start) + tail;
}

// The remote's error text as binkd kept it, with control characters shown as "?".
std::string Printable(std::string text) {
  for (char& c : text) {
    // The cast matters where char is signed: bytes of UTF-8 from 0x80 up would be negative there,
    // count as below 0x20 and turn into "?".
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
  }
  return text;
}

std::string Duration(long long seconds) {
  // The larger unit and, when not zero, the next one: "45s", "2m 5s", "1m", "3h 10m", "2d".
  struct Unit {
    long long seconds;
    const char* name;
  };
  constexpr Unit kUnits[] = {{86400, "d"}, {3600, "h"}, {60, "m"}, {1, "s"}};
  for (std::size_t i = 0; i < std::size(kUnits); ++i) {
    // Skips units larger than the time itself. The last unit is taken whatever the value, so 0
    // comes out of the loop as "0s".
    if (seconds < kUnits[i].seconds && i + 1 < std::size(kUnits)) continue;
    std::string text = std::to_string(seconds / kUnits[i].seconds) + kUnits[i].name;
    // What is left is rounded down to the next unit and anything smaller is dropped: 7384 seconds
    // give 2h, then 184 / 60 = 3, so "2h 3m".
    long long rest = i + 1 < std::size(kUnits) ? seconds % kUnits[i].seconds / kUnits[i + 1].seconds : 0;
    if (rest != 0) text += " " + std::to_string(rest) + kUnits[i + 1].name;
    return text;
  }
  return "0s";
}

// "14:05" today, "18 Dec 14:05" on another day.
std::string ClockTime(std::time_t when, std::time_t now) {
  struct tm at;
  struct tm today;
  // localtime_r fills our own struct instead of a static buffer shared by the process, which
  // matters because NodeReasonAt may run on any thread.
  localtime_r(&when, &at);
  localtime_r(&now, &today);
  char text[32];
  // The year is compared too, since the day of the year alone would match the same day a year
  // away.
  bool sameDay = at.tm_year == today.tm_year && at.tm_yday == today.tm_yday;
  std::strftime(text, sizeof text, sameDay ? "%H:%M" : "%d %b %H:%M", &at);
  return text;
}

std::optional<std::string> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // A file that cannot be opened gives nullopt, which callers take as "no such mark"; an empty
  // file gives "" and still goes to the parser.
  if (!in) return std::nullopt;
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The node's address as binkd keeps it: its domain, or ours, taken through binkd's aliases.
binkd::FtnAddress BinkdAddress(const OutNode& node, const binkd::Config& config) {
  const fido::Address& address = node.GetAddress();
  binkd::FtnAddress result{address.Zone(), address.Net(), address.Node(), address.Point(), ""};
  std::string domain = address.Domain()[0] != '\0' ? address.Domain() : fido::ownAddress.domain;
  const binkd::Domain* known = config.FindDomain(domain);
  // The name found replaces the one looked up, so later lookups and texts use binkd's own. A
  // domain binkd does not list falls back to the one it has for the zone.
  result.domain = known != nullptr ? known->name : config.DomainForZone(result.zone);
  return result;
}

// Where binkd's outbound for the node lies, when it is not the one we read.
std::string OtherOutbound(const Out& out, const binkd::Config& config, const binkd::FtnAddress& address) {
  const binkd::Domain* domain = config.FindDomain(address.domain);
  // An unknown domain is no answer here; NodeReason goes on to ask whether binkd knows the node.
  if (domain == nullptr) return "";
  if (domain->outbound.empty()) return "binkd has no usable outbound for domain " + domain->name;
  // A relative path depends on the directory binkd runs in, so it cannot be compared with ours.
  if (!fs::path(domain->outbound).is_absolute() || out.Path().empty()) return "";
  std::error_code ignored;
  // Compared after resolving symbolic links and "..", so two spellings of one directory do not
  // count as different outbounds. The weak form accepts paths whose last parts do not exist.
  if (fs::weakly_canonical(domain->outbound, ignored) == fs::weakly_canonical(out.Path(), ignored)) return "";
  return WithPath("binkd uses another outbound: ", domain->outbound);
}

std::string BusyReason(const Out& out, const OutNode& node, bool ownMarkCounts) {
  std::vector<BusyHolder> holders = out.BusyHolders(node);
  if (!ownMarkCounts) {
    // Only marks that carry our pid go; one without a pid stays, as its owner is unknown.
    std::erase_if(holders, [](const BusyHolder& holder) { return holder.pid && *holder.pid == getpid(); });
  }
  if (holders.empty()) return "";
  // A mark whose process still runs explains more than a leftover one, so the first such holder
  // decides. Only when there is none does the first mark get described by its age.
  for (const BusyHolder& holder : holders) {
    if (!holder.pid || !holder.running) continue;
    std::string name = binkd::ProcessName(*holder.pid);
    std::string pid = std::to_string(*holder.pid);
    if (*holder.pid == getpid()) return "Open in the node viewer: binkd skips it until it closes";
    if (name == "binkd") {
      std::optional<long long> age = binkd::ProcessAge(*holder.pid);
      std::string since = age ? " for " + Duration(*age) : "";
      // The size test comes first because size() - 4 would wrap on a shorter path. A .csy mark
      // means a call being made, other marks a session.
      bool calling = holder.path.size() > 4 && holder.path.compare(holder.path.size() - 4, 4, ".csy") == 0;
      return std::string(calling ? "binkd is calling it" : "In session with binkd") + since + " (pid " + pid + ")";
    }
    return Fitted("Busy: held by ", name.empty() ? "pid " + pid : name + " (pid " + pid + ")", "; binkd skips it");
  }
  const BusyHolder& holder = holders.front();
  std::string whose = holder.pid ? "of pid " + std::to_string(*holder.pid) : "(empty)";
  std::string age = Duration(holder.untouchedSeconds);
  if (holder.stale) return "Stale busy mark " + whose + ", untouched " + age + ": binkd skips it";
  return "Busy mark " + whose + ", touched " + age + " ago: binkd skips it";
}

// Gathered in one pass over the node's items so that ItemReason can rank the causes afterwards,
// whatever order the items come in.
struct ItemSummary {
  std::size_t count = 0;
  std::size_t hold = 0;
  std::size_t gets = 0;
  std::string elsewhere;  // first item in another spelling of the directory
  // -1 stands for none, because 0 is a real size that must be reported.
  long long smallNetmail = -1;
  std::string missing;     // first file to send that is not there
  std::string unreadable;  // first file binkd's user cannot read, with why
};

std::string UnreadableBy(const std::string& path, const BinkdView& view) {
  // Without a running process there is no user or sandbox to judge by, so nothing is claimed.
  if (view.state.running != binkd::BinkdState::kRunning || !view.state.process) return "";
  const binkd::BinkdProcess& process = *view.state.process;
  fs::path file(path);
  if (!file.is_absolute()) return "";
  // Normalised before the prefix tests: "/home/../srv/a" becomes "/srv/a" and is not taken for a
  // file under /home.
  std::string text = file.lexically_normal().string();
  auto under = [&](const char* directory) {
    std::size_t size = std::strlen(directory);
    // The prefix must end at a path separator, or "/homework/a" would count as under "/home".
    return text.compare(0, size, directory) == 0 && (text.size() == size || text[size] == '/');
  };
  if (process.sandbox.protectHome && (under("/home") || under("/root") || under("/run/user"))) {
    return WithPath("Hidden from binkd by ProtectHome=yes: ", path);
  }
  if (process.sandbox.privateTmp && (under("/tmp") || under("/var/tmp"))) {
    return WithPath("binkd has its own /tmp (PrivateTmp=yes): ", path);
  }
  std::optional<bool> may = binkd::UserMayRead(file, process.uid, process.groups);
  // An empty result means the rights could not be determined, and is not reported as a refusal.
  if (may && !*may) return WithPath("binkd's user " + binkd::UserName(process.uid) + " cannot read ", path);
  return "";
}

// Takes the node by value: SetCurrent moves its current item, and the caller's node is const.
ItemSummary Summarise(OutNode node, const BinkdView& view) {
  ItemSummary summary;
  summary.count = node.FileCount();
  for (std::size_t i = 0; i < summary.count; ++i) {
    OutboundFile file;
    node.SetCurrent(static_cast<unsigned short>(i));
    node.GetFile(file);
    if (file.flavour == bso::kHold) ++summary.hold;
    if (file.Type() == kOutGet) ++summary.gets;
    if (file.Elsewhere() && summary.elsewhere.empty()) summary.elsewhere = file.Name();
    if (file.IsNetmail() && file.Size() <= 60 && summary.smallNetmail < 0) summary.smallNetmail = file.Size();
    // The checks on disk below are for plain files to send; requests, netmail and items that
    // already have a problem end here.
    if (file.Type() != kOutSend || file.IsNetmail() || !file.Problem().empty()) continue;
    // What binkd's sandbox hides is missing for binkd, whatever we see.
    std::string unreadable = UnreadableBy(file.Name(), view);
    struct stat info;
    // Only ENOENT counts as missing. Other errors, such as a directory we may not enter, say
    // nothing about the file. The && order ensures errno is read right after a failed stat.
    if (unreadable.empty() && fs::path(file.Name()).is_absolute() && stat(file.Name().c_str(), &info) != 0 &&
        errno == ENOENT) {
      if (summary.missing.empty()) summary.missing = file.Name();
      continue;
    }
    if (summary.unreadable.empty()) summary.unreadable = unreadable;
  }
  return summary;
}

std::string ItemReason(const OutNode& node, const ItemSummary& items) {
  if (items.count == 0) return "";
  // This and the next test need every item to match; a single item of another kind lets the search
  // go on.
  if (items.gets == items.count) return "Only a file request: binkd never calls for one alone";
  if (items.hold == items.count) return "Only hold items: binkd waits for the node to call";
  if (!items.elsewhere.empty()) {
    std::string where = node.ElsewhereDirectory().empty() ? items.elsewhere : node.ElsewhereDirectory();
    // Only the last part of the path is named, to save room: "/var/spool/ftn/OUT" shows as "OUT".
    return Fitted("Items in ", fs::path(where).filename().string(), ": binkd never sends from there");
  }
  if (items.smallNetmail >= 0) {
    return "Netmail of " + std::to_string(items.smallNetmail) + " bytes: binkd deletes it unsent";
  }
  if (!items.missing.empty()) return WithPath("binkd drops a missing file: ", items.missing);
  return items.unreadable;
}

}  // namespace

// Leaves one of three views: no path gives neither configuration nor problem, a failed read only
// configProblem, a good read the configuration, with a process state only if it names a pid file.
BinkdView ReadBinkdView(const std::string& configPath, const binkd::SystemFiles& files) {
  BinkdView view;
  if (configPath.empty()) return view;
  auto config = binkd::ReadConfig(configPath);
  if (!config) {
    view.configProblem = config.error();
    return view;
  }
  view.config = std::move(*config);
  if (!view.config->pidFile.empty()) view.state = binkd::FindBinkd(view.config->pidFile, files);
  return view;
}

BinkdView ReadBinkdView() { return ReadBinkdView(settings::BinkdConfigPath()); }

std::string NodeReason(const Out& out, const OutNode& node, const BinkdView& view, std::time_t now,
                       bool ownMarkCounts) {
  if (!view.configProblem.empty()) {
    // "cannot read PATH: REASON": the reason is kept whole, the path gives way.
    std::size_t colon = view.configProblem.rfind(": ");
    if (colon == std::string::npos) return Cut(view.configProblem, kReasonLength);
    std::string path = view.configProblem.substr(0, colon);
    if (path.rfind("cannot read ", 0) == 0) path.erase(0, 12);
    return WithPath("Can't read ", path, view.configProblem.substr(colon));
  }
  std::optional<binkd::FtnAddress> address;
  if (view.config) {
    // Only a definite "not running" ends here; an unknown state, as without a pid file, lets the
    // other checks go on.
    if (view.state.running == binkd::BinkdState::kNotRunning) {
      return Fitted("binkd is not running: ", view.state.detail, "");
    }
    address = BinkdAddress(node, *view.config);
    if (std::string other = OtherOutbound(out, *view.config, *address); !other.empty()) return other;
    if (!view.config->Knows(*address)) {
      return Fitted("binkd doesn't know ", address->Text(), ": no node, no defnode");
    }
  }
  if (std::string busy = BusyReason(out, node, ownMarkCounts); !busy.empty()) return busy;

  std::optional<bso::NodeLocation> location =
      bso::LocateNode(node.GetAddress().addr, out.Path(), fido::ownAddress.zone);
  if (location) {
    if (std::optional<std::string> text = ReadFile(location->Path("hld"))) {
      std::optional<std::int64_t> until = bso::ParseHld(*text);
      // A .hld whose time has passed is ignored, and the search goes on with the failed calls.
      if (until && *until > now) return "Held by binkd until " + ClockTime(static_cast<std::time_t>(*until), now);
    }
    if (std::optional<std::string> bytes = ReadFile(location->Path("try"))) {
      std::optional<bso::TryRecord> record = bso::ParseTry(*bytes);
      if (record && record->bad > 0) {
        std::string calls = std::to_string(record->bad) + (record->bad == 1 ? " failed call" : " failed calls");
        // With a limit set the count is shown against it, as "3 of 10 calls failed"; otherwise as
        // "3 failed calls".
        if (view.config && view.config->tries > 0) {
          calls = std::to_string(record->bad) + " of " + std::to_string(view.config->tries) + " calls failed";
        }
        // Only the remote's text gives way. "3 failed calls, last error" with both quotes takes 29
        // characters, which leaves 31 for it.
        return Fitted(calls + ", last error \"", Printable(record->comment), "\"");
      }
    }
  }
  ItemSummary items = Summarise(node, view);
  // Asked before the single items are judged, since a node without a host gets no call whatever
  // they are. A node with no items gets no such sentence.
  if (view.config && address && !view.config->WouldCall(*address) && items.count > 0) {
    return "binkd never calls it (no host on its node line): it waits";
  }
  if (std::string reason = ItemReason(node, items); !reason.empty()) return reason;
  // Said only when binkd is known to run and something is waiting; otherwise the answer is "".
  if (view.config && view.state.running == binkd::BinkdState::kRunning && items.count > 0) {
    return "Nothing stops it: binkd calls at its next scan (every " + Duration(view.config->rescanDelay) + ")";
  }
  return "";
}

std::string NodeReasonOf(const char* address, bool ownMarkCounts) {
  OutNode node(address);
  if (!node.IsValidAddress()) return "";
  // Fills node from the shared outbound; NodeReason judges only what has been read into it.
  theOutbound.ReadNode(node);
  return NodeReason(theOutbound, node, ReadBinkdView(), std::time(nullptr), ownMarkCounts);
}

std::string NodeReasonAt(const std::string& outboundPath, const std::string& configPath, const std::string& address,
                         bool ownMarkCounts) {
  OutNode node(address.c_str());
  if (!node.IsValidAddress()) return "";
  // An Out of its own: one belongs to one thread at a time.
  Out out(outboundPath.c_str());
  out.ReadNode(node);
  return NodeReason(out, node, ReadBinkdView(configPath), std::time(nullptr), ownMarkCounts);
}
