// The hand-off of rows from a log window's reader to its window. The reader adds rows as it
// reads them and keeps reading; the window thread takes, in one go, every row that came while
// it was busy, and puts them into the list one by one in order, each through the list's own
// messages (so the analyser's hook, the full-list rule and the follow rule see every row as
// if it had come alone). It works in slices and posts itself the rest, so a burst never holds
// the window thread for long and keys and paints get through in between.
//
// Memory: rows waiting to be taken hold at most kLogFeedHoldBytes (text and bookkeeping); the
// rows being put into the list at most as much again. A reader that finds the hold full waits
// for the window thread, as it would wait for a message it sends.
//
// Threads: Add, WaitUntilShown and Close from the reader (or any thread); Show on the window
// thread only; Waiting, WaitingBytes and AllShown from any thread.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "pm/pm.h"

// Posted to a log window when rows wait in its reader's feed.
inline constexpr ULONG WM_LOGROWS = WM_USER + 61;
inline constexpr std::size_t kLogFeedHoldBytes = 256 * 1024;
// The longest a slice of rows keeps the window thread before the rest is posted again.
inline constexpr int kLogFeedSliceMs = 5;

class LogFeed {
 public:
  // Rows go to the list of window, which learns of them by WM_LOGROWS.
  explicit LogFeed(HWND window) : window_(window) {}
  LogFeed(const LogFeed&) = delete;
  LogFeed& operator=(const LogFeed&) = delete;

  // Adds a row (UTF-8, at most 256 bytes, no line end) in a colour (0: the list's own). Waits
  // while the hold is full. False once the feed is closed: the row is dropped.
  bool Add(std::string_view row, LONG colour);
  // Waits until every row added so far is in the list. False once the feed is closed.
  bool WaitUntilShown();
  // Releases a reader that waits, now and from then on. Rows not yet taken are never shown.
  void Close();

  // Window thread, for WM_LOGROWS: puts waiting rows into list for up to kLogFeedSliceMs, and
  // posts WM_LOGROWS again while rows remain.
  void Show(HWND list);
  // Rows added and not yet taken by the window thread, and what they hold.
  std::size_t Waiting() const;
  std::size_t WaitingBytes() const;
  // Whether every row added so far is in the list.
  bool AllShown() const;

 private:
  struct Rows {
    struct Row {
      std::uint32_t at;  // where the row's text begins in text
      LONG colour;
    };
    std::string text;  // each row followed by a NUL, as the list takes it
    std::vector<Row> rows;
    std::size_t Bytes() const { return text.size() + rows.size() * sizeof(Row); }
    void Clear() {
      text.clear();
      rows.clear();
    }
  };
  // Takes the waiting rows when those being shown are done; false when none wait, which
  // ends the hand-off.
  bool TakeWaiting();

  const HWND window_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  Rows waiting_;          // under mutex_
  bool posted_ = false;   // a WM_LOGROWS is on its way or its rows are being shown; under mutex_
  bool closed_ = false;   // under mutex_
  Rows showing_;          // window thread only
  std::size_t next_ = 0;  // the next row of showing_ to insert; window thread only
  bool inShow_ = false;   // window thread only
};
