// The browser's test fixture: a synthetic nodelist (never a real one: they carry real names and
// phone numbers) in a temporary directory that is also the current one and holds an empty
// "orvex.cfg", so "orvex.ini" lands there; the browser looks nodes up in that list, and its tones are recorded instead of played.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "nodelist/nodelist.h"
#include "pm/pm.h"
#include "support/temp_dir.h"

namespace browser_test {

inline constexpr ULONG kAddressList = 400;
inline constexpr ULONG kSysop = 401;
inline constexpr ULONG kSystem = 402;
inline constexpr ULONG kPhone = 403;
inline constexpr ULONG kFlags = 404;
inline constexpr ULONG kLocation = 405;
inline constexpr ULONG kPassword = 406;
inline constexpr ULONG kFind = 407;
inline constexpr ULONG kUpdate = 408;
inline constexpr ULONG kCancel = 409;
inline constexpr ULONG kNodeField = 410;
inline constexpr ULONG kOk = 412;
inline constexpr ULONG kModemType = 413;
inline constexpr ULONG kCost = 414;
inline constexpr ULONG kMatchList = 415;
inline constexpr ULONG kSearchHint = 416;
inline constexpr ULONG kStatusLine = 5555;

using Tone = std::pair<ULONG, ULONG>;  // frequency, duration in ms
inline const Tone kFailureTone{500, 100};

class BrowserTest : public testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Texts of the open browser's controls.
  static std::string Text(ULONG id);
  static std::vector<std::string> AddressListItems();
  // The rows of the list of a search's matches.
  static std::vector<std::string> MatchListItems();
  static HWND Control(ULONG id);
  // The window's position and size as the window system reports it.
  static SWP Position(HWND hwnd);
  // The "nlb" line of orvex.ini, "" when there is none.
  std::string SavedPosition() const;

  TempDir dir_;
  fido::CNodeList list_;
  std::vector<Tone> tones_;
};

}  // namespace browser_test
