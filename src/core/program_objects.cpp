// The objects that live for the whole run. The outbound is built during static initialisation
// and sets the own address; the nodelist, which reads that address's domain, is built at its
// first use, so a run that never looks a node up (orvexctl outbound) never reads it.
#include <mutex>
#include <string>
#include <thread>

#include "nodelist/list_charset.h"

#include "core/settings.h"
#include "core/the_node_list.h"
#include "core/the_outbound.h"

PmOut theOutbound;

namespace {

std::string charsetNotice;
bool deferChecks = false;
std::thread checkThread;
std::mutex checkMutex;
std::string checkNotice;  // under checkMutex

// The nodelist serves zones 1 to 6 in the own address's domain. An unknown code page still
// lets the list be read: its non-ASCII letters show as '?', and the operator is told why.
bool BuildNodeList(fido::CNodeList& list) {
  std::string charset = settings::NodelistCharset();
  if (!fido::nodelist::IsKnownCharset(charset)) {
    charsetNotice = "Nodelist charset " + charset + " is unknown; its letters show as ?";
  }
  list.SetCharset(charset);
  list.DeferChecks(deferChecks);
  std::string path = settings::NodelistPath();
  for (int zone = 1; zone <= 6; ++zone) list.AddZone(path.c_str(), zone, fido::ownAddress.domain);
  return true;
}

}  // namespace

fido::CNodeList& TheNodeList() {
  static fido::CNodeList list;
  static const bool built = BuildNodeList(list);
  static_cast<void>(built);
  return list;
}

const std::string& NodeListCharsetNotice() {
  TheNodeList();
  return charsetNotice;
}

void StartNodeListCheck(std::function<void()> done) {
  if (checkThread.joinable()) return;
  deferChecks = true;
  checkThread = std::thread([done = std::move(done)] {
    std::string problems = TheNodeList().CheckValues();
    {
      std::lock_guard<std::mutex> lock(checkMutex);
      checkNotice = std::move(problems);
    }
    if (done) done();
  });
}

void FinishNodeListCheck() {
  if (checkThread.joinable()) checkThread.join();
}

std::string NodeListCheckNotice() {
  std::lock_guard<std::mutex> lock(checkMutex);
  return checkNotice;
}
