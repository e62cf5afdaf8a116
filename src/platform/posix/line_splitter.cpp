#include "line_splitter.h"

#include <algorithm>
#include <cstring>

namespace {

bool IsContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// The length of the UTF-8 sequence a lead byte begins, 0 for a byte that begins none.
std::size_t SequenceLength(char c) {
  auto lead = static_cast<unsigned char>(c);
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

// Where to cut a piece of max bytes so that no UTF-8 sequence is split. Bytes that form no
// sequence (a line in a single-byte code page) are cut at max.
std::size_t CharacterCut(const char* text, std::size_t max) {
  if (!IsContinuation(text[max])) return max;
  for (std::size_t back = 1; back <= 3 && back < max; ++back) {
    std::size_t lead = max - back;
    if (IsContinuation(text[lead])) continue;
    std::size_t length = SequenceLength(text[lead]);
    if (length <= back) return max;
    for (std::size_t i = max; i < lead + length; ++i)
      if (!IsContinuation(text[i])) return max;
    return lead;
  }
  return max;
}

}  // namespace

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

bool LineSplitter::DropLineEnd(bool atEnd) {
  if (!dropLineEnd_ || begin_ == end_) return true;
  if (buffer_[begin_] == '\r' && begin_ + 1 == end_ && !atEnd) return false;
  if (buffer_[begin_] == '\r' && begin_ + 1 < end_ && buffer_[begin_ + 1] == '\n') begin_ += 1;
  begin_ += 1;
  dropLineEnd_ = false;
  return true;
}

int LineSplitter::Take(char* out, int max, bool atEnd) {
  max = std::clamp(max, 1, kMaxPiece);
  if (!DropLineEnd(atEnd)) return 0;
  std::size_t available = end_ - begin_;
  if (available == 0) return 0;
  const char* start = buffer_.data() + begin_;
  std::size_t window = std::min<std::size_t>(available, static_cast<std::size_t>(max));
  const void* lineFeed = std::memchr(start, '\n', window);
  std::size_t count;
  if (lineFeed != nullptr) {
    count = static_cast<const char*>(lineFeed) - start + 1;
    continues_ = false;
  } else if (available > static_cast<std::size_t>(max)) {
    // Cut; the byte after the cut tells whether the line goes on or only its end is left.
    count = CharacterCut(start, static_cast<std::size_t>(max));
    char next = start[count];
    if (next == '\r' && count + 1 == available && !atEnd) return 0;  // CR LF or more text?
    bool lineEnd = next == '\n' || (next == '\r' && (count + 1 == available || start[count + 1] == '\n'));
    continues_ = !lineEnd;
    dropLineEnd_ = lineEnd;
  } else if (atEnd) {
    count = available;
    continues_ = false;
  } else {
    return 0;  // an unfinished line, or one whose next byte is not there yet
  }
  std::memcpy(out, start, count);
  begin_ += count;
  return static_cast<int>(count);
}

void LineSplitter::Clear() {
  begin_ = end_ = 0;
  continues_ = false;
  dropLineEnd_ = false;
}
