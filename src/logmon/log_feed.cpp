// LogFeed: rows cross from a reader to its log window in batches.
#include "logmon/log_feed.h"

#include <chrono>
#include <utility>

#include "logmon/log_line.h"

namespace {

// The clock is read once per this many rows: a row takes about a microsecond.
constexpr std::size_t kRowsBetweenClockReads = 64;

}  // namespace

bool LogFeed::Add(std::string_view row, LONG colour) {
  bool post = false;
  {
    std::unique_lock lock(mutex_);
    std::size_t cost = row.size() + 1 + sizeof(Rows::Row);
    // An empty hold always takes a row, so any row gets through.
    changed_.wait(lock, [&] { return closed_ || waiting_.rows.empty() || waiting_.Bytes() + cost <= kLogFeedHoldBytes; });
    if (closed_) return false;
    waiting_.rows.push_back({static_cast<std::uint32_t>(waiting_.text.size()), colour});
    waiting_.text.append(row);
    waiting_.text.push_back('\0');
    post = !std::exchange(posted_, true);
  }
  // One message a hand-off: the rows that come meanwhile join it.
  if (post && !WinPostMsg(window_, WM_LOGROWS, 0, 0)) {
    std::lock_guard lock(mutex_);
    posted_ = false;
  }
  return true;
}

bool LogFeed::WaitUntilShown() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return closed_ || !posted_; });
  return !closed_;
}

void LogFeed::Close() {
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
  }
  changed_.notify_all();
}

bool LogFeed::TakeWaiting() {
  showing_.Clear();
  next_ = 0;
  {
    std::lock_guard lock(mutex_);
    if (waiting_.rows.empty()) {
      posted_ = false;
    } else {
      // The cleared buffers go back to the reader: their memory serves again.
      std::swap(waiting_, showing_);
    }
  }
  changed_.notify_all();
  return !showing_.rows.empty();
}

void LogFeed::Show(HWND list) {
  // A row's messages never run the event loop; should one ever, the outer call goes on.
  if (std::exchange(inShow_, true)) return;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kLogFeedSliceMs);
  std::size_t shown = 0;
  for (;;) {
    if (next_ == showing_.rows.size() && !TakeWaiting()) break;
    // Each row on its own, through the list's messages, in the order read.
    while (next_ < showing_.rows.size()) {
      const Rows::Row& row = showing_.rows[next_++];
      InsertLogRow(list, showing_.text.data() + row.at, row.colour);
      if (++shown % kRowsBetweenClockReads == 0 && std::chrono::steady_clock::now() >= deadline) {
        // The rest after what waits in the event queue now (keys, paints, other windows).
        if (!WinPostMsg(window_, WM_LOGROWS, 0, 0)) {
          std::lock_guard lock(mutex_);
          posted_ = false;
        }
        inShow_ = false;
        return;
      }
    }
  }
  inShow_ = false;
}

std::size_t LogFeed::Waiting() const {
  std::lock_guard lock(mutex_);
  return waiting_.rows.size();
}

std::size_t LogFeed::WaitingBytes() const {
  std::lock_guard lock(mutex_);
  return waiting_.Bytes();
}

bool LogFeed::AllShown() const {
  std::lock_guard lock(mutex_);
  return !posted_;
}
