// Why a node's mail is not moving, in one short sentence, by binkd's own rules: the first of
// these that holds, in this order.
//   binkd is not running            no process of binkd's for its pid file
//   binkd reads another outbound    binkd's domain names another directory than ours
//   binkd does not know the node    no node line and no defnode: binkd never scans its files
//   in session / busy               a .bsy or .csy: whose, and for how long; or a stale one
//   held until HH:MM                binkd's .hld lies in the future
//   N failed calls                  binkd's .try, with its last error
//   binkd never calls it            its node line gives no host: binkd waits to be called
//   only hold items                 binkd waits for the node to call
//   only a file request             binkd never calls for a .req alone
//   items binkd will not send       another spelling of the directory, netmail of 60 bytes or
//                                   less (deleted unsent), a file that is missing, or one that
//                                   binkd's user cannot read (mode bits, ProtectHome, PrivateTmp)
// Without binkd's configuration only what the outbound itself tells is said. Texts are at most
// kReasonLength characters (a long error or name is cut, at a character boundary).
#pragma once

#include <ctime>
#include <optional>
#include <string>

#include "core/binkd_config.h"
#include "core/binkd_process.h"
#include "outbound/outbound.h"

// The main dialog's status line shows about 60 characters of the system font.
inline constexpr std::size_t kReasonLength = 60;

// binkd as read once for a round of reasons: its configuration (if [mailer] config names one
// that can be read) and its process.
struct BinkdView {
  std::optional<binkd::Config> config;
  std::string configProblem;  // why the named configuration could not be read, or ""
  binkd::BinkdState state;    // kUnknown without a configuration or a pid file
};

// Reads the configuration at path ("" for none) and looks for its process.
BinkdView ReadBinkdView(const std::string& configPath, const binkd::SystemFiles& files = {});
// The same for the file [mailer] config of orvex.cfg names.
BinkdView ReadBinkdView();

// The reason for node of out (as read by out.ReadNode or a rescan), or "" when none is known
// and nothing stands in binkd's way without a configuration. now: the present, for .hld.
// ownMarkCounts false: a busy mark of this process (the node viewer's) is passed over, so the
// viewer tells what else stops the node.
std::string NodeReason(const Out& out, const OutNode& node, const BinkdView& view, std::time_t now,
                       bool ownMarkCounts = true);

// One reason for the node at address, read afresh: for the status lines. "" for a bad address.
std::string NodeReasonOf(const char* address, bool ownMarkCounts = true);
// The same on the outbound at outboundPath with binkd's configuration at configPath ("" for
// none): it touches neither theOutbound nor orvex.cfg, so any thread may ask it.
std::string NodeReasonAt(const std::string& outboundPath, const std::string& configPath, const std::string& address,
                         bool ownMarkCounts = true);
