// orvexctl: lists the outbound as ORVEX does, from the orvex.cfg that ORVEX would read (or the one
// named with --config FILE before the command; see core/config_location.h).
//   orvexctl outbound       one node line per node
//   orvexctl outbound --why why each node is not moving, one node per line
//   orvexctl node ADDRESS   one item line per item of that node
//   orvexctl nodelist ADDRESS  the node's nodelist entry as the browser shows it
//   orvexctl nodelist --search TEXT  the entries found by name, one tab-separated line each
//   orvexctl run "LINE"     executes one command line (poll, send, get) as the command box does
//   orvexctl unbusy ADDRESS removes the node's busy marks when all of them are stale
//   orvexctl unhold ADDRESS removes binkd's hold and failed calls of the node
//   orvexctl init [--force] [--nodelist DIR] [BINKD-CONFIG]  writes orvex.cfg from binkd's
//                           configuration (to --config FILE, else ~/.config/orvex/orvex.cfg)
//   orvexctl --version      the version
// Exit status: 0 done, 1 the node has no items (unbusy: no mark; unhold: nothing to clear),
// 2 bad input or settings, 3 a mark is not stale or could not be removed (unbusy: nothing
// removed; unhold: the node is busy or a file could not be removed), or orvex.cfg exists
// (init without --force).
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include <iostream>

#include "core/binkd_signal.h"
#include "core/command_run.h"
#include "core/config_location.h"
#include "core/init_command.h"
#include "core/node_reason.h"
#include "core/settings.h"
#include "core/the_outbound.h"
#include "core/nodelist_command.h"
#include "core/unhold.h"
#include "outbound/outbound.h"

namespace {

constexpr int kDone = 0;
constexpr int kNotFound = 1;
constexpr int kBadInput = 2;
constexpr int kRefused = 3;

int Usage(std::FILE* to = stderr) {
  std::fprintf(
      to,
      "usage: orvexctl outbound\n       orvexctl node ADDRESS\n       orvexctl nodelist ADDRESS\n       orvexctl "
      "nodelist --search TEXT\n       orvexctl run \"COMMAND LINE\"\n       orvexctl unbusy ADDRESS\n"
      "       orvexctl outbound --why\n       orvexctl unhold ADDRESS\n"
      "       orvexctl init [--force] [--nodelist DIR] [BINKD-CONFIG]\n       orvexctl --version\n"
      "Before the command, --config FILE names the orvex.cfg to use.\n");
  return kBadInput;
}

// The own address and outbound of "orvex.cfg", as the program's outbound took them when it was
// built; a message and false when they are unusable.
bool CheckSettings() {
  if (std::string problem = settings::ConfigProblem(); !problem.empty()) {
    std::fprintf(stderr, "%s\n", problem.c_str());
    return false;
  }
  if (!theOutbound.IsValid()) {
    std::fprintf(stderr, "%s\n", theOutbound.AddressMessage().c_str());
    return false;
  }
  const std::string& outbound = theOutbound.Path();
  struct stat info;
  if (outbound.empty()) {
    std::fprintf(stderr, "%s: no outbound directory: set \"path\" in section [outbound]\n", kConfigFile);
    return false;
  }
  if (stat(outbound.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
    std::fprintf(stderr, "%s: outbound directory %s: %s\n", kConfigFile, outbound.c_str(),
                 std::strerror(errno != 0 ? errno : ENOTDIR));
    return false;
  }
  return true;
}

// init's own words: --force, --nodelist DIR, then at most binkd's configuration.
int Init(int argc, char** argv, const std::string& configFile) {
  InitRequest request;
  int index = 2;
  for (; index < argc; ++index) {
    if (std::strcmp(argv[index], "--force") == 0) {
      request.force = true;
    } else if (std::strcmp(argv[index], "--nodelist") == 0 && index + 1 < argc) {
      request.nodelistDirectory = argv[++index];
    } else if (std::strcmp(argv[index], "--") == 0) {
      ++index;
      break;
    } else if (argv[index][0] == '-') {
      return Usage();
    } else {
      break;
    }
  }
  if (argc - index > 1) return Usage();
  if (index < argc) request.binkdConfig = argv[index];
  request.target = !configFile.empty() ? configFile : settings::UserConfigDirectory() + "/" + kConfigFile;
  return InitCommand(request, std::cout, std::cerr);
}

int ListOutbound(Out& out) {
  out.Rescan();
  if (!out.HasNodes() || !out.First()) return kDone;
  OutNode node;
  char line[kNodeLineLength + 1];
  do {
    out.GetNode(node);
    std::puts(node.GetLine(line));
  } while (out.Next());
  // Items binkd will not send, or a file that cannot be read, are told apart from the list.
  std::string warning = out.Warning();
  if (!warning.empty()) std::fprintf(stderr, "%s\n", warning.c_str());
  return kDone;
}

int ListNode(Out& out, const char* address) {
  OutNode node(address);
  if (!node.IsValidAddress()) {
    std::fprintf(stderr, "%s - is not valid address\n", address);
    return kBadInput;
  }
  out.ReadNode(node);
  if (!node.First()) {
    std::fprintf(stderr, "%s not found in outbound\n", node.AddressText().c_str());
    return kNotFound;
  }
  OutboundFile file;
  char line[kItemLineLength + 1];
  do {
    node.GetFile(file);
    std::puts(file.GetLine(line));
  } while (node.Next());
  std::string warning = node.Warning();
  if (!warning.empty()) std::fprintf(stderr, "%s: %s\n", node.AddressText().c_str(), warning.c_str());
  return kDone;
}

// One line per node: its address and why binkd does not move its mail ("-" when nothing is
// known to stop it).
int ExplainOutbound(Out& out) {
  BinkdView view = ReadBinkdView();
  if (view.config) {
    for (const binkd::Warning& warning : view.config->warnings) std::fprintf(stderr, "%s\n", warning.Text().c_str());
  }
  out.Rescan();
  if (!out.HasNodes() || !out.First()) return kDone;
  std::time_t now = std::time(nullptr);
  do {
    OutNode node;
    out.GetNode(node);
    std::string reason = NodeReason(out, node, view, now);
    std::printf("%s: %s\n", node.AddressText().c_str(), reason.empty() ? "-" : reason.c_str());
  } while (out.Next());
  return kDone;
}

int Unhold(Out& out, const char* address) {
  OutNode node(address);
  if (!node.IsValidAddress()) {
    std::fprintf(stderr, "%s - is not valid address\n", address);
    return kBadInput;
  }
  Unholding result = UnholdNode(out, node, false);
  std::fprintf(result.outcome == Unholding::kCleared ? stdout : stderr, "%s: %s\n", node.AddressText().c_str(),
               result.text.c_str());
  std::string notice = binkd_signal::TakeNotice();
  if (!notice.empty()) std::fprintf(stderr, "%s\n", notice.c_str());
  switch (result.outcome) {
    case Unholding::kCleared:
      return kDone;
    case Unholding::kNothing:
      return kNotFound;
    default:
      return kRefused;
  }
}

// Shows who holds the node's marks, then clears them if every one is stale.
int Unbusy(Out& out, const char* address) {
  OutNode node(address);
  if (!node.IsValidAddress()) {
    std::fprintf(stderr, "%s - is not valid address\n", address);
    return kBadInput;
  }
  std::vector<BusyHolder> holders = out.BusyHolders(node);
  if (holders.empty()) {
    std::fprintf(stderr, "%s is not busy\n", node.AddressText().c_str());
    return kNotFound;
  }
  for (const BusyHolder& holder : holders) std::printf("%s: %s\n", holder.path.c_str(), holder.Describe().c_str());
  BusyClearing clearing = out.ClearStaleBusy(node);
  switch (clearing.outcome) {
    case BusyClearing::kCleared:
      std::printf("%s: busy mark cleared\n", node.AddressText().c_str());
      return kDone;
    case BusyClearing::kNotBusy:
      std::printf("%s is not busy any more\n", node.AddressText().c_str());
      return kDone;
    case BusyClearing::kNotStale:
      std::fprintf(stderr, "%s: left alone, the mark is not stale (%s)\n", node.AddressText().c_str(),
                   clearing.reason.c_str());
      return kRefused;
    case BusyClearing::kFailed:
      std::fprintf(stderr, "%s: cannot clear: %s\n", node.AddressText().c_str(), clearing.reason.c_str());
      return kRefused;
  }
  return kRefused;
}

}  // namespace

int main(int argc, char** argv) {
  // One change a run: binkd hears of it before orvexctl ends.
  binkd_signal::SetMode(binkd_signal::Mode::kAtOnce);
  // --config is already in force (the outbound was built from the named file); the command's
  // words follow the options.
  settings::ProgramOptions options = settings::ParseProgramOptions(argc, argv);
  // --tty belongs to the console; orvexctl has no screen to choose.
  if (options.error.empty() && options.tty) options.error = "unknown option --tty";
  if (!options.error.empty()) {
    std::fprintf(stderr, "orvexctl: %s\n", options.error.c_str());
    return Usage();
  }
  if (options.version) {
    std::printf("orvexctl %s\n", ORVEXCTL_VERSION);
    return kDone;
  }
  if (options.help) {
    Usage(stdout);
    return kDone;
  }
  argc -= options.firstOperand - 1;
  argv += options.firstOperand - 1;
  // init writes the file --config names (taken as an absolute path at start), else the user's.
  if (argc >= 2 && std::strcmp(argv[1], "init") == 0) {
    return Init(argc, argv, options.configFile.empty() ? "" : settings::FindConfigFile());
  }
  if (argc == 4 && std::strcmp(argv[1], "nodelist") == 0 && std::strcmp(argv[2], "--search") == 0) {
    return NodelistSearchCommand(argv[3], std::cout, std::cerr);
  }
  if (argc == 3 && std::strcmp(argv[1], "nodelist") == 0) return NodelistCommand(argv[2], std::cout, std::cerr);
  if (argc == 3 && std::strcmp(argv[1], "run") == 0) return RunCommandLine(argv[2], std::cout, std::cerr);
  bool listAll = argc == 2 && std::strcmp(argv[1], "outbound") == 0;
  bool listNode = argc == 3 && std::strcmp(argv[1], "node") == 0;
  bool unbusy = argc == 3 && std::strcmp(argv[1], "unbusy") == 0;
  bool explain = argc == 3 && std::strcmp(argv[1], "outbound") == 0 && std::strcmp(argv[2], "--why") == 0;
  bool unhold = argc == 3 && std::strcmp(argv[1], "unhold") == 0;
  if (!listAll && !listNode && !unbusy && !explain && !unhold) return Usage();
  if (!CheckSettings()) return kBadInput;
  Out& out = theOutbound;
  if (unbusy) return Unbusy(out, argv[2]);
  if (explain) return ExplainOutbound(out);
  if (unhold) return Unhold(out, argv[2]);
  return listAll ? ListOutbound(out) : ListNode(out, argv[2]);
}
