// The per-handle buffer of a pipe: takes the bytes of a stream as they come and hands them out
// one line at a time (with its line feed), a longer line in pieces of at most the caller's size,
// each cut between UTF-8 characters. What is left of a cut line when only its line end remains
// is no line of its own: the piece before it ends the line.
#pragma once

#include <cstddef>
#include <vector>

class LineSplitter {
 public:
  // The largest piece handed out at once; the buffer holds several, so a read always has room.
  static constexpr int kMaxPiece = 4096;

  LineSplitter();

  // Room at the end for the next read (never empty while Take gives nothing), then how much
  // of it the read filled.
  char* Space(std::size_t* room);
  void Commit(std::size_t count);

  // The next line or piece, at most max bytes; 0 when more data is needed. atEnd: no more data
  // will follow, so an unfinished last line is handed out as it is.
  int Take(char* out, int max, bool atEnd);
  // Whether more of the line of the piece just taken follows.
  bool LineContinues() const { return continues_; }

  std::size_t Pending() const { return end_ - begin_; }
  void Clear();

 private:
  // After a piece that ended its line just before its line end: drops that line end; false
  // while a lone carriage return waits for the byte after it.
  bool DropLineEnd(bool atEnd);

  std::vector<char> buffer_;
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
  bool continues_ = false;
  bool dropLineEnd_ = false;
};
