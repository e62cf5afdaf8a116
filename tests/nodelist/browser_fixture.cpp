#include "browser_fixture.h"

#include <sstream>

#include "controls/controls.h"
#include "nodelist/nodelist_browser.h"
#include "pm/testing.h"
#include "base/positions.h"
#include "support/window_probes.h"

namespace browser_test {

namespace {

// One entry of each kind the browser shows differently, with costs and a password from the
// extras file beside the list.
constexpr const char* kNodelist =
    ";A Synthetic nodelist for the browser's tests\r\n"
    "Zone,2,Zone_Two_Gate,Europe,Zone_Coordinator,-Unpublished-,300\r\n"
    "Region,50,Region_Fifty,Russia,Region_Coordinator,7-812-1000000,9600,CM,V32B\r\n"
    "Host,5020,Moscow_Net,Moscow,Net_Host,7-495-1000000,9600,V34\r\n"
    "Hub,100,Hub_BBS,Moscow,Ivan_Petrov,7-495-1001001,33600,CM,V32B,V34\r\n"
    ",200,Quiet_Station,Tver,Anna_Smirnova,7-482-2002002,2400\r\n"
    // In CP866, as regional lists carry it: "Станция_Тверь,Тверь,Владимир_Константинович_Ростовцев".
    ",300,\x91\xE2\xA0\xAD\xE6\xA8\xEF_\x92\xA2\xA5\xE0\xEC,\x92\xA2\xA5\xE0\xEC,"
    "\x82\xAB\xA0\xA4\xA8\xAC\xA8\xE0_\x8A\xAE\xAD\xE1\xE2\xA0\xAD\xE2\xA8\xAD\xAE\xA2\xA8\xE7_"
    "\x90\xAE\xE1\xE2\xAE\xA2\xE6\xA5\xA2,7-482-3003003,9600\r\n"
    "\x1A";
constexpr const char* kExtras =
    "Cost 7-495- 65535\n"
    "Cost 7-812- 120\n"
    "Password 2:5020/100 Secret\n";

}  // namespace

void BrowserTest::SetUp() {
  CtlRegisterClasses(1);
  dir_.Write("nodelist/NODELIST.001", kNodelist);
  dir_.Write("nodelist/orvexnl.ctl", kExtras);
  // orvex.ini goes beside the orvex.cfg in use; without one it would go to the state directory.
  dir_.Write("orvex.cfg", "");
  dir_.Enter();
  ClosePositionsProfile();  // the next position opens orvex.ini of this directory
  std::string path = (dir_ / "nodelist").string();
  for (int zone = 1; zone <= 6; ++zone) list_.AddZone(path.c_str(), zone, "fidonet");
  ASSERT_EQ(list_.Warning(), "");
  SetBrowserNodeList(&list_);
  PmSetToneSink([this](ULONG frequency, ULONG durationMs) { tones_.emplace_back(frequency, durationMs); });
}

void BrowserTest::TearDown() {
  // A browser left open by a failed test must not outlive the list it looks nodes up in.
  if (NodelistBrowserWindow != NULLHANDLE) WinDestroyWindow(NodelistBrowserWindow);
  NodelistBrowserWindow = NULLHANDLE;
  PmSetToneSink(nullptr);
  SetBrowserNodeList(nullptr);
  ClosePositionsProfile();
}

HWND BrowserTest::Control(ULONG id) { return WinWindowFromID(NodelistBrowserWindow, id); }

std::string BrowserTest::Text(ULONG id) { return WindowText(Control(id)); }

std::vector<std::string> BrowserTest::AddressListItems() { return ListItems(Control(kAddressList), 100); }

std::vector<std::string> BrowserTest::MatchListItems() { return ListItems(Control(kMatchList), 300); }

SWP BrowserTest::Position(HWND hwnd) {
  SWP swp{};
  WinQueryWindowPos(hwnd, &swp);
  return swp;
}

std::string BrowserTest::SavedPosition() const {
  std::istringstream profile(dir_.Read("orvex.ini"));
  for (std::string line; std::getline(profile, line);) {
    if (line.rfind("nlb=", 0) == 0) return line.substr(4);
  }
  return "";
}

}  // namespace browser_test
