/*
 * Writes a first orvex.cfg from binkd's own configuration and tells the operator what it took and
 * what still stands in the way. InitCommand reads binkd's files, picks the default domain, the
 * node's address in it and that domain's outbound, and checks that these values survive being
 * written as lines. Only then does ConfigText build the text and WriteWhole put it in place, so
 * bad input leaves the target untouched. Advice then compares ownership, modes and binkd's
 * settings with the user running the command; its sentences never change the exit status.
 */
#include "core/init_command.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "address/address.h"
#include "core/binkd_config.h"

namespace {

namespace fs = std::filesystem;

// Exit statuses of InitCommand. A failed write shares kBadInput; kRefused is kept for a target
// that exists and was not to be replaced.
constexpr int kWritten = 0;
constexpr int kBadInput = 2;
constexpr int kRefused = 3;

// A rescan-delay above this makes a queued change wait long enough to mention.
constexpr int kSlowRescanSeconds = 10;

std::string UserName(uid_t uid) {
  // An id with no account entry is shown as its number. The entry lies in storage the next lookup
  // may overwrite, so the name is returned as a copy.
  if (const passwd* entry = getpwuid(uid)) return entry->pw_name;
  return std::to_string(uid);
}

std::string GroupName(gid_t gid) {
  if (const group* entry = getgrgid(gid)) return entry->gr_name;
  return std::to_string(gid);
}

bool InGroup(gid_t gid) {
  // Asked separately because getgroups need not include the effective group.
  if (getegid() == gid) return true;
  // With a size of 0 getgroups only counts, and the second call fills a vector of that size. If
  // that one fails, count is -1 and the loop doesn't run.
  int count = getgroups(0, nullptr);
  if (count <= 0) return false;
  std::vector<gid_t> groups(static_cast<std::size_t>(count));
  count = getgroups(count, groups.data());
  for (int i = 0; i < count; ++i)
    if (groups[static_cast<std::size_t>(i)] == gid) return true;
  return false;
}

std::string Mode(mode_t mode) {
  char text[8];
  // The mask drops the file type but keeps setuid, setgid and sticky: st_mode 042775 gives "2775".
  std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
  return text;
}

// "owner ftn, group ftn, mode 0755"
std::string Ownership(const struct stat& info) {
  return "owner " + UserName(info.st_uid) + ", group " + GroupName(info.st_gid) + ", mode " + Mode(info.st_mode);
}

// The orvex.cfg reader takes a value up to the line's end and drops trailing blanks: a value
// with a line break or trailing blanks would come back as something else.
bool FitsALine(const std::string& value) {
  // An empty value passes, since a missing log is written in another form. Callers check each
  // value before it reaches ConfigText.
  if (value.find_first_of("\r\n") != std::string::npos) return false;
  return value.empty() || (value.back() != ' ' && value.back() != '\t');
}

std::optional<std::string> ChooseBinkdConfig(const InitRequest& request, std::ostream& err) {
  // A file named by the operator is taken without looking: ReadConfig reports it if it can't be
  // read, and no candidate takes its place.
  if (!request.binkdConfig.empty()) return request.binkdConfig;
  for (const std::string& candidate : request.candidates) {
    std::error_code error;
    // Candidates are tried in the order given. One that can't be examined counts as absent.
    if (fs::exists(candidate, error)) return candidate;
  }
  std::string tried;
  for (const std::string& candidate : request.candidates) tried += (tried.empty() ? "" : ", ") + candidate;
  err << "No binkd configuration found (looked for " << tried << "); name it: orvexctl init BINKD-CONFIG\n";
  return std::nullopt;
}

// The first domain that is no alias: binkd's default domain.
const binkd::Domain* DefaultDomain(const binkd::Config& config) {
  // The pointer leads into config.domains, so it holds only while that Config lives unchanged.
  for (const binkd::Domain& domain : config.domains)
    if (domain.aliasFor.empty()) return &domain;
  return nullptr;
}

// A directory holding a nodelist (NODELIST.nnn in any case), or "".
std::string NodelistIn(const fs::path& directory) {
  // The whole name must match: "NODELIST.123" does, "nodelist.z23" and "nodelist.1234" don't.
  static const std::regex kNodelist("nodelist\\.[0-9]{3}", std::regex::icase);
  std::error_code error;
  // A directory that is missing or can't be opened gives an iterator already at its end, so the
  // answer is "".
  for (const fs::directory_entry& entry : fs::directory_iterator(directory, error)) {
    if (std::regex_match(entry.path().filename().string(), kNodelist)) return directory.string();
  }
  return "";
}

std::string FindNodelist(const fs::path& binkdConfig, const std::string& outbound) {
  fs::path configDirectory = binkdConfig.parent_path();
  fs::path spool = fs::path(outbound).parent_path();
  // For /etc/binkd/binkd.cfg and /var/spool/ftn/outb the order is /etc/binkd/nodelist, /etc/binkd,
  // /var/spool/ftn/nodelist, /var/spool/ftn.
  for (const fs::path& directory : {configDirectory / "nodelist", configDirectory, spool / "nodelist", spool}) {
    // A bare relative outbound such as "outb" has an empty parent, which names no directory to
    // open.
    if (directory.empty()) continue;
    if (std::string found = NodelistIn(directory); !found.empty()) return found;
  }
  return "";
}

// Whether binkd's service unit keeps binkd out of /home.
bool ProtectsHome(const std::string& unit) {
  // A unit that can't be opened fails the first getline, and the answer is false.
  std::ifstream in(unit);
  static const std::regex kProtectHome("\\s*ProtectHome\\s*=\\s*(yes|true|read-only|tmpfs)\\s*", std::regex::icase);
  for (std::string line; std::getline(in, line);) {
    // The whole line must match, so "#ProtectHome=yes" and "ProtectHome=no" don't count.
    if (std::regex_match(line, kProtectHome)) return true;
  }
  return false;
}

// What this node needs for ORVEX to work on binkd's files, one sentence each.
std::vector<std::string> Advice(const binkd::Config& config, const std::string& outbound, const InitRequest& request) {
  std::vector<std::string> advice;
  // binkd takes a relative name from the directory it is started in, ORVEX from orvex.cfg's.
  std::string relative;
  for (const std::string* path : {&outbound, &config.log, &config.pidFile})
    if (!path->empty() && !fs::path(*path).is_absolute()) relative += (relative.empty() ? "" : ", ") + *path;
  if (!relative.empty()) {
    advice.push_back("binkd's configuration names files by relative paths (" + relative +
                     "): binkd takes them from the directory it is started in, ORVEX from the directory of "
                     "orvex.cfg; write them as absolute paths in binkd's configuration and run orvexctl init "
                     "--force again.");
  }
  const std::string user = UserName(geteuid());
  struct stat info {};
  // info holds the outbound's owner and mode only when this succeeds, so later uses of it depend
  // on outboundKnown.
  bool outboundKnown = ::stat(outbound.c_str(), &info) == 0;
  if (!outboundKnown) {
    advice.push_back("The outbound " + outbound + " cannot be read: " + std::strerror(errno) + ".");
  } else if (::access(outbound.c_str(), W_OK) != 0) {
    std::string steps;
    // Joining the group is suggested only to a user outside it. A member who still can't write
    // gets the chmod step alone.
    if (!InGroup(info.st_gid)) steps += "adduser " + user + " " + GroupName(info.st_gid) + " (then log in again); ";
    steps += "chmod g+ws " + outbound;
    advice.push_back("ORVEX cannot write binkd's outbound " + outbound + " (" + Ownership(info) +
                     "). Run ORVEX as a user in its group and give the group write and setgid bits, as root: " + steps +
                     ".");
  } else if (info.st_uid != geteuid() && (info.st_mode & S_IWGRP) != 0 && (info.st_mode & S_ISGID) == 0) {
    // Without setgid, a file made in the directory gets the maker's own group on Linux, which
    // binkd's user may not belong to.
    advice.push_back("Give the outbound " + outbound + " the setgid bit (chmod g+s " + outbound +
                     ") so that the files ORVEX makes keep group " + GroupName(info.st_gid) + ".");
  }

  // Shared by the next two sentences, of which at most one is given: either there is no pid file
  // to signal by, or there is one but another user's process behind it.
  std::string rescan = "every " + std::to_string(config.rescanDelay) + " s (rescan-delay)";
  if (config.pidFile.empty()) {
    advice.push_back(
        "binkd writes no pid file (pid-file), so ORVEX cannot tell it to rescan: a change waits for "
        "binkd's next rescan, " +
        rescan + ".");
  } else if (outboundKnown && info.st_uid != geteuid() && geteuid() != 0 && config.rescanDelay > kSlowRescanSeconds) {
    // binkd runs as the outbound's owner (Debian: ftn); only that user or root may signal it.
    advice.push_back("binkd runs as " + UserName(info.st_uid) +
                     ", so ORVEX may not send it SIGHUP: a change waits "
                     "for binkd's next rescan, " +
                     rescan + ". Set \"rescan-delay " + std::to_string(kSlowRescanSeconds) +
                     "\" in binkd's configuration.");
  }

  if (ProtectsHome(request.serviceUnit)) {
    std::string owner = outboundKnown ? UserName(info.st_uid) : "binkd's user";
    // A neighbour of the outbound: /var/spool/ftn/outb suggests /var/spool/ftn/files.
    std::string files = (fs::path(outbound).parent_path() / "files").string();
    advice.push_back("binkd's service cannot read files under /home (ProtectHome in " + request.serviceUnit +
                     "): keep files to send where " + owner + " can read them, for example in " + files + ".");
  }

  // A log that doesn't exist yet is passed over; other failures to read it are reported. errno is
  // looked at only after access has failed.
  if (!config.log.empty() && ::access(config.log.c_str(), R_OK) != 0 && errno != ENOENT) {
    // Kept now, because the stat below may overwrite errno.
    std::string reason = std::strerror(errno);
    std::string directory = fs::path(config.log).parent_path().string();
    struct stat logDirectory {};
    std::string steps;
    // The group step is added only when the log's directory can be examined and the user is
    // outside its group. Otherwise the sentence gives just the reason.
    if (::stat(directory.c_str(), &logDirectory) == 0 && !InGroup(logDirectory.st_gid)) {
      steps = " (" + directory + ": " + Ownership(logDirectory) + "); as root: adduser " + user + " " +
              GroupName(logDirectory.st_gid);
    }
    advice.push_back("ORVEX cannot read binkd's log " + config.log + ": " + reason + steps + ".");
  }
  return advice;
}

std::string ConfigText(const std::string& binkdConfig, const std::string& address, const std::string& outbound,
                       const std::string& log, const std::string& nodelist) {
  // Values go in as they are, without quoting or escaping, so each must have passed FitsALine.
  std::ostringstream text;
  text << "; orvex.cfg of " << address << ", written by orvexctl init from " << binkdConfig << ".\n"
       << "; Every section and key: orvex.cfg(5).\n\n"
       << "[outbound]\npath=" << outbound << "\naddress=" << address << "\n\n"
       << "[mailer]\n; binkd's configuration: its pid file names the binkd that is told to rescan after a change\n"
       << "config=" << binkdConfig << "\n"
       << "; created or emptied after each change; binkd ignores it\nrescan_flag=" << outbound << "/rescan.flag\n\n"
       << "[nodelist]\n"
       << (nodelist.empty() ? "; the directory of NODELIST.nnn\n;path=\n" : "path=" + nodelist + "\n") << "\n[log]\n";
  // The log window count follows the log: quantity=0 without one, otherwise quantity=1 with the
  // log as pipe1.
  if (log.empty()) {
    text << "; binkd logs nowhere: no log window\nquantity=0\n";
  } else {
    text << "quantity=1\npipe1=" << log << "\nconnect=\"session with\"\n";
  }
  return text.str();
}

// Writes text as file: a temporary file beside it, then linked in place (never replacing an
// existing file) or, with replace, renamed over it. Returns "" or why it failed.
std::string WriteWhole(const fs::path& file, const std::string& text, bool replace) {
  std::error_code error;
  // A bare "orvex.cfg" has no parent, so there is no directory to make.
  if (file.has_parent_path()) fs::create_directories(file.parent_path(), error);
  if (error) return "cannot make " + file.parent_path().string() + ": " + error.message();
  // Kept in the target's directory because neither link nor rename can cross file systems. mkstemp
  // replaces the X's in this string, so afterwards it holds the real name.
  std::string temporary = file.string() + ".new-XXXXXX";
  int fd = ::mkstemp(temporary.data());
  if (fd < 0) return "cannot write in " + file.parent_path().string() + ": " + std::strerror(errno);
  ::fchmod(fd, 0644);
  // A short write counts as failure. fsync comes before the file gets its final name, so that the
  // name doesn't reach the disk ahead of the contents.
  bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) && ::fsync(fd) == 0;
  // Saved before close, which may set errno itself.
  int writeError = errno;
  ::close(fd);
  std::string failure;
  if (!written) {
    failure = "cannot write " + file.string() + ": " + std::strerror(writeError);
  } else if (replace ? ::rename(temporary.c_str(), file.c_str()) != 0 : ::link(temporary.c_str(), file.c_str()) != 0) {
    // The bare word "exists" is a signal to InitCommand, which compares against it and words its
    // own message; change both together.
    failure = errno == EEXIST ? "exists" : "cannot write " + file.string() + ": " + std::strerror(errno);
  }
  ::unlink(temporary.c_str());
  // The unlink above serves each outcome: after a link it drops the second name, after a failure
  // it removes the leftover, and after a rename it finds nothing.
  return failure;
}

}  // namespace

int InitCommand(const InitRequest& request, std::ostream& out, std::ostream& err) {
  std::optional<std::string> chosen = ChooseBinkdConfig(request, err);
  if (!chosen) return kBadInput;
  std::error_code error;
  // Made absolute because the path is written into orvex.cfg, where a relative one would be taken
  // from that file's directory.
  fs::path binkdPath = fs::absolute(*chosen, error);
  if (error) binkdPath = *chosen;
  std::expected<binkd::Config, std::string> read = binkd::ReadConfig(binkdPath);
  if (!read) {
    err << read.error() << "\n";
    return kBadInput;
  }
  // domain, own and outbound below point into this object, so read must stay alive and unchanged
  // to the end.
  const binkd::Config& config = *read;
  // Warnings are shown but don't stop the run.
  for (const binkd::Warning& warning : config.warnings) err << "warning: " << warning.Text() << "\n";

  out << "binkd's configuration: " << binkdPath.string();
  if (config.files.size() > 1) {
    out << " (with";
    for (std::size_t i = 1; i < config.files.size(); ++i) out << " " << config.files[i].string();
    out << ")";
  }
  out << "\n";

  const binkd::Domain* domain = DefaultDomain(config);
  if (domain == nullptr) {
    err << "binkd's configuration defines no domain (\"domain fidonet /var/spool/ftn/outb 2\"): no outbound\n";
    return kBadInput;
  }
  const binkd::FtnAddress* own = nullptr;
  for (const binkd::FtnAddress& address : config.addresses) {
    const binkd::Domain* of = config.FindDomain(address.domain);
    // Compares the domain FindDomain returns, not the text in the address. The first match wins,
    // so the order of addresses in binkd's configuration decides which becomes the own address.
    if (of != nullptr && of->name == domain->name) {
      own = &address;
      break;
    }
  }
  if (own == nullptr) {
    err << "binkd's configuration has no address in its default domain " << domain->name << "\n";
    return kBadInput;
  }
  if (domain->outbound.empty()) {
    err << "The outbound of domain " << domain->name << " is no path ORVEX can use (a DOS path?)\n";
    return kBadInput;
  }
  const std::string address = own->Text();
  // Tried with ORVEX's own address parser, so an address it can't take never reaches the file.
  if (!fido::Address(address.c_str()).IsValid()) {
    err << "ORVEX cannot take binkd's address " << address << "\n";
    return kBadInput;
  }
  const std::string& outbound = domain->outbound;
  // One unfit value here ends the run before anything is written. The nodelist is checked later,
  // since the file can do without it.
  for (const std::string* value : {&outbound, &address, &config.log, &binkdPath.native()}) {
    if (!FitsALine(*value)) {
      err << "Cannot write \"" << *value << "\" into orvex.cfg: it ends in a blank or holds a line break\n";
      return kBadInput;
    }
  }

  out << "  own address: " << address << " (the first address of domain " << domain->name << ")\n";
  if (config.addresses.size() > 1) {
    out << "    binkd also answers as";
    for (const binkd::FtnAddress& other : config.addresses)
      if (&other != own) out << " " << other.Text();
    out << "; ORVEX completes short addresses from " << address
        << ", and the outbound shows every node's mail whichever address sends it\n";
  }
  // A difference is only reported. With default zone 2 and own address 1:234/5, the outbound is
  // taken as that of zone 1.
  if (own->zone != domain->defaultZone) {
    out << "    binkd's default zone of domain " << domain->name << " is " << domain->defaultZone
        << ", the own address is in zone " << own->zone << ": ORVEX takes " << outbound << " for the outbound of zone "
        << own->zone << "\n";
  }
  out << "  outbound: " << outbound << "\n";
  for (const binkd::Domain& other : config.domains) {
    // Aliases have no outbound line of their own here, and the default domain's was printed above.
    if (!other.aliasFor.empty() || other.name == domain->name) continue;
    out << "    not shown: the outbound of domain " << other.name
        << (other.outbound.empty() ? " (no path ORVEX can use)" : " (" + other.outbound + ")")
        << "; ORVEX shows one domain's outbound\n";
  }
  if (config.log.empty()) {
    out << "  log: none (binkd's configuration has no log line): no log window\n";
  } else {
    out << "  log: " << config.log << ", followed in log window 1\n";
  }
  if (config.pidFile.empty()) {
    out << "  pid file: none\n";
  } else {
    out << "  pid file: " << config.pidFile << " (binkd is told to rescan after each change)\n";
  }
  std::string nodelist = request.nodelistDirectory;
  // A directory named by the operator wins and isn't searched for a nodelist; FindNodelist runs
  // only when none was named.
  if (nodelist.empty()) nodelist = FindNodelist(binkdPath, outbound);
  else nodelist = fs::absolute(nodelist, error).string();
  if (nodelist.empty()) {
    out << "  nodelist: none found beside binkd's configuration or the outbound; name its directory with "
           "--nodelist DIR\n";
  } else if (!FitsALine(nodelist)) {
    out << "  nodelist: " << nodelist << " cannot be written into orvex.cfg; left out\n";
    // Cleared so that ConfigText writes its commented-out path line in place of the value.
    nodelist.clear();
  } else {
    out << "  nodelist: " << nodelist << "\n";
  }

  int status = kWritten;
  std::string text = ConfigText(binkdPath.string(), address, outbound, config.log, nodelist);
  // Without force the check for an existing file is the link itself, so a file that appears at the
  // last moment isn't replaced either.
  std::string failure = WriteWhole(request.target, text, request.force);
  if (failure == "exists") {
    err << request.target << " exists; orvexctl init --force replaces it\n";
    status = kRefused;
  } else if (!failure.empty()) {
    err << failure << "\n";
    status = kBadInput;
  } else {
    out << "Wrote " << request.target << ".\n";
    // The current directory is searched before the user's configuration directory, so an orvex.cfg
    // here would hide the one just written elsewhere. No note is given when the target is that
    // very file.
    if (std::string here = fs::absolute("orvex.cfg", error).string();
        fs::absolute(request.target, error).string() != here && fs::exists("orvex.cfg", error)) {
      out << "Note: orvex.cfg in this directory is read first when ORVEX starts here.\n";
    }
  }

  // Given even when the write was refused or failed, since it concerns binkd's files and not
  // orvex.cfg.
  std::vector<std::string> advice = Advice(config, outbound, request);
  if (!advice.empty()) {
    out << "For ORVEX to work on binkd's files:\n";
    for (const std::string& sentence : advice) out << "  - " << sentence << "\n";
  }
  return status;
}
