// "orvexctl init": an orvex.cfg for this node from binkd's own configuration (read with
// core/binkd_config.h, includes followed). It takes
//   - the own address: the first address of binkd's default domain (the first domain that is
//     no alias); other addresses are named, and ORVEX completes short addresses from the first;
//   - the outbound: the path of that domain's "domain" line;
//   - the log: binkd's "log" file, followed by log window 1;
//   - binkd's configuration itself ([mailer] config), whose pid file names the binkd that gets
//     SIGHUP after each change;
//   - the nodelist directory: the one given, else one beside binkd's configuration or beside
//     the outbound that holds a NODELIST.nnn.
// It prints what it found and what it could not, and what this node needs for ORVEX to work on
// binkd's files (Debian: the outbound is 0755 ftn:ftn, binkd's service cannot read /home). An
// existing orvex.cfg is replaced only with force; the file is written whole or not at all.
#pragma once

#include <ostream>
#include <string>
#include <vector>

struct InitRequest {
  std::string binkdConfig;  // "" for the first of candidates that exists
  std::vector<std::string> candidates = {"/etc/binkd/binkd.cfg", "/etc/binkd.conf", "/usr/local/etc/binkd.conf"};
  std::string nodelistDirectory;  // "" to look beside binkd's configuration and the outbound
  std::string target;             // the orvex.cfg to write
  bool force = false;
  // binkd's systemd unit, read for ProtectHome (files under /home are out of binkd's reach).
  std::string serviceUnit = "/lib/systemd/system/binkd.service";
};

// Exit status: 0 written; 2 no binkd configuration could be read, it gives no usable outbound
// or address, or orvex.cfg could not be written; 3 orvex.cfg exists and force was not given.
int InitCommand(const InitRequest& request, std::ostream& out, std::ostream& err);
