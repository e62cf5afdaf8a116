#include "text/pattern_set.h"

#include <algorithm>
#include <deque>

namespace text {

PatternSet::PatternSet(const std::vector<std::string>& patterns) : patternCount_(patterns.size()) {
  for (const std::string& pattern : patterns)
    for (unsigned char byte : pattern)
      if (byteClass_[byte] == 0) byteClass_[byte] = static_cast<std::uint16_t>(classCount_++);

  // The trie of the patterns; kNone marks a missing edge until the failure links fill it.
  auto addState = [this] {
    transitions_.resize(transitions_.size() + classCount_, kNone);
    best_.push_back(kNone);
    return static_cast<std::uint32_t>(best_.size() - 1);
  };
  addState();
  for (std::size_t index = 0; index < patterns.size(); ++index) {
    std::uint32_t state = 0;
    for (unsigned char byte : patterns[index]) {
      std::uint32_t& edge = transitions_[state * classCount_ + byteClass_[byte]];
      if (edge == kNone) {
        std::uint32_t added = addState();
        // addState may have moved the table: look the edge up again.
        transitions_[state * classCount_ + byteClass_[byte]] = added;
        state = added;
      } else {
        state = edge;
      }
    }
    best_[state] = std::min(best_[state], static_cast<std::uint32_t>(index));
  }

  // Breadth first, every state learns its longest proper suffix state (failure link), inherits
  // the best pattern ending there, and gets the failure's edge wherever the trie has none.
  std::vector<std::uint32_t> failure(best_.size(), 0);
  std::deque<std::uint32_t> queue;
  for (std::uint32_t c = 0; c < classCount_; ++c) {
    std::uint32_t& edge = transitions_[c];
    if (edge == kNone) {
      edge = 0;
    } else {
      failure[edge] = 0;
      best_[edge] = std::min(best_[edge], best_[0]);
      queue.push_back(edge);
    }
  }
  while (!queue.empty()) {
    std::uint32_t state = queue.front();
    queue.pop_front();
    for (std::uint32_t c = 0; c < classCount_; ++c) {
      std::uint32_t& edge = transitions_[state * classCount_ + c];
      std::uint32_t viaFailure = transitions_[failure[state] * classCount_ + c];
      if (edge == kNone) {
        edge = viaFailure;
      } else {
        failure[edge] = viaFailure;
        best_[edge] = std::min(best_[edge], best_[viaFailure]);
        queue.push_back(edge);
      }
    }
  }
}

std::optional<std::size_t> PatternSet::FirstMatch(std::string_view text) const {
  if (best_.empty()) return std::nullopt;
  std::uint32_t state = 0;
  std::uint32_t found = best_[0];
  for (unsigned char byte : text) {
    if (found == 0) break;  // nothing can come before the first pattern
    state = Next(state, byte);
    found = std::min(found, best_[state]);
  }
  if (found == kNone) return std::nullopt;
  return found;
}

}  // namespace text
