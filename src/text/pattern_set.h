// Many substrings looked for in one pass over a text (Aho-Corasick over bytes), for the pipe
// analyser, which tests each log line against all of its patterns.
//
// The answer is the pattern that comes first in the order the patterns were given, among all
// that occur anywhere in the text, not the one that ends first in it: the analyser's rule is
// that the first configured pattern found wins. Matching is on bytes: give folded patterns
// (text::FoldCase) and folded texts to ignore case.
//
// Built once, then only read: any number of threads may call FirstMatch at the same time.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace text {

class PatternSet {
 public:
  PatternSet() = default;
  explicit PatternSet(const std::vector<std::string>& patterns);

  // The index of the first pattern (in the given order) that occurs in text; an empty pattern
  // occurs in every text.
  std::optional<std::size_t> FirstMatch(std::string_view text) const;

  std::size_t Size() const { return patternCount_; }

 private:
  static constexpr std::uint32_t kNone = UINT32_MAX;

  std::uint32_t Next(std::uint32_t state, unsigned char byte) const {
    return transitions_[state * classCount_ + byteClass_[byte]];
  }

  std::size_t patternCount_ = 0;
  // Bytes that occur in no pattern share class 0, so a row of the table is short.
  std::uint16_t byteClass_[256] = {};
  std::uint32_t classCount_ = 1;
  // The complete automaton: one row of classCount_ next states for each state.
  std::vector<std::uint32_t> transitions_;
  // For each state, the smallest pattern index that ends there or at any suffix state.
  std::vector<std::uint32_t> best_;
};

}  // namespace text
