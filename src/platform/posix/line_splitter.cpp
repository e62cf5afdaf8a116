#include "line_splitter.h"

#include <algorithm>
#include <cstring>

LineSplitter::LineSplitter() : buffer_(4 * kMaxPiece) {}

char* LineSplitter::Space(std::size_t* room) {
  if (begin_ == end_) begin_ = end_ = 0;
  if (end_ == buffer_.size() || begin_ >= buffer_.size() / 2) {
    std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
    end_ -= begin_;
    begin_ = 0;
  }
  *room = buffer_.size() - end_;
  return buffer_.data() + end_;
}

void LineSplitter::Commit(std::size_t count) { end_ += count; }

bool LineSplitter::DropCutLineEnd(bool atEnd) {
  if (!cutLine_ || begin_ == end_) return true;
  if (buffer_[begin_] == '\r' && begin_ + 1 == end_ && !atEnd) return false;
  if (buffer_[begin_] == '\n') {
    begin_ += 1;
  } else if (buffer_[begin_] == '\r' && begin_ + 1 == end_) {
    begin_ += 1;  // a carriage return at the very end of the data
  } else if (buffer_[begin_] == '\r' && buffer_[begin_ + 1] == '\n') {
    begin_ += 2;
  }
  cutLine_ = false;
  return true;
}

int LineSplitter::Take(char* out, int max, bool atEnd) {
  max = std::clamp(max, 1, kMaxPiece);
  if (!DropCutLineEnd(atEnd)) return 0;
  std::size_t available = end_ - begin_;
  if (available == 0) return 0;
  const char* start = buffer_.data() + begin_;
  std::size_t window = std::min<std::size_t>(available, static_cast<std::size_t>(max));
  const void* lineFeed = std::memchr(start, '\n', window);
  std::size_t count;
  if (lineFeed != nullptr) {
    count = static_cast<const char*>(lineFeed) - start + 1;
    cutLine_ = false;
  } else if (available >= static_cast<std::size_t>(max)) {
    count = static_cast<std::size_t>(max);
    cutLine_ = true;
  } else if (atEnd) {
    count = available;
    cutLine_ = false;
  } else {
    return 0;
  }
  std::memcpy(out, start, count);
  begin_ += count;
  return static_cast<int>(count);
}

void LineSplitter::Clear() {
  begin_ = end_ = 0;
  cutLine_ = false;
}
