// Walks the elements of an Out (its nodes) or of an OutNode (its items).
#pragma once

#include <cstddef>

class OutIterator {
 public:
  virtual ~OutIterator() = default;

  // Makes the first element current; nonzero when there is one.
  int First() {
    position_ = 0;
    return Count() > 0;
  }
  // Moves to the next element; nonzero while there is one, zero (and no current element)
  // after the last.
  int Next() {
    if (position_ + 1 < Count()) {
      ++position_;
      return 1;
    }
    position_ = Count();
    return 0;
  }

 protected:
  OutIterator() = default;
  OutIterator(const OutIterator&) = default;
  OutIterator& operator=(const OutIterator&) = default;

  virtual std::size_t Count() const = 0;
  std::size_t Position() const { return position_; }
  void SetPosition(std::size_t position) { position_ = position; }
  bool HasCurrent() const { return position_ < Count(); }

 private:
  std::size_t position_ = 0;
};
