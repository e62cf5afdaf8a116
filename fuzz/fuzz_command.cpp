// Command lines as the command box and "orvexctl run" take them: "poll|get|send FLAVOUR ADDRESS
// [NAME ...]". Each input line is run in turn on the outbound "out" of 2:5020/1@fidonet in the
// scratch directory. A line that succeeds prints a node line within its bounds (and a poll leaves
// a flow file of its flavour); a refused line says why.
#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>

#include "core/command.h"
#include "core/command_run.h"
#include "outbound/outbound.h"
#include "core/the_outbound.h"
#include "support/fuzz_check.h"
#include "support/fuzz_dir.h"

namespace {

constexpr std::size_t kMaxLines = 4;

// A flow file of the flavour: a poll, or lines to send.
bool HasFlowFile(const OutNode& read, int flavour) {
  OutNode node = read;
  OutboundFile file;
  for (unsigned short i = 0; i < node.FileCount(); ++i)
    if (node.SetCurrent(i) && node.GetFile(file) && file.Type() != kOutGet && !file.IsNetmail() &&
        file.flavour == flavour)
      return true;
  return false;
}

// The command's words, when the line is a complete poll.
bool IsPoll(const std::string& line, int& flavour, std::string& address) {
  std::istringstream words(line);
  std::string command;
  std::string flavourWord;
  if (!(words >> command >> flavourWord >> address) || line.find_first_of(",\t\"") != std::string::npos) return false;
  flavour = FlavourNumber(flavourWord);
  return CommandNumber(command) == kOutPoll && flavour > 0;
}

void Run(const std::string& line) {
  std::ostringstream out;
  std::ostringstream err;
  int status = RunCommandLine(line.c_str(), out, err);
  FUZZ_CHECK(status == 0 || status == 1);
  if (status != 0) {
    FUZZ_CHECK(out.str().empty() && err.str().size() > 1);
    return;
  }
  std::string printed = out.str();
  FUZZ_CHECK(!printed.empty() && printed.back() == '\n');
  // A send that queued some of its names says which one it left out.
  FUZZ_CHECK(err.str().empty() || err.str().find(" names queued; ") != std::string::npos);
  FUZZ_CHECK(printed.size() - 1 <= kNodeLineLength);
  // A poll always leaves a flow file of its flavour, which makes binkd call.
  int flavour = 0;
  std::string address;
  if (IsPoll(line, flavour, address)) {
    OutNode node(address.c_str());
    FUZZ_CHECK(theOutbound.ReadNode(node));
    FUZZ_CHECK(HasFlowFile(node, flavour));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fuzz::FuzzDir& dir = fuzz::FuzzDir::Get();
  dir.Clear();
  fido::AddressSetDefaults(fido::Address("2:5020/1"), 2, "fidonet");
  theOutbound.SetPath(dir.PathOf("out").c_str());
  std::string_view input(reinterpret_cast<const char*>(data), size);
  for (std::size_t lines = 0; lines < kMaxLines && !input.empty(); ++lines) {
    std::size_t end = input.find('\n');
    Run(std::string(input.substr(0, end)));
    input.remove_prefix(end == std::string_view::npos ? input.size() : end + 1);
  }
  return 0;
}
