/*
 * Cuts a line into words on demand, keeping the position between calls so that Rest() can hand
 * over the unread remainder.
 */
#include "text/tokens.h"

namespace text {

std::optional<std::string> Tokenizer::Next() {
  while (position_ < line_.size() && IsSeparator(line_[position_])) ++position_;
  if (position_ >= line_.size()) return std::nullopt;
  std::string word;
  bool quoted = false;
  for (; position_ < line_.size(); ++position_) {
    char c = line_[position_];
    if (c == '"') {
      quoted = !quoted;
    } else if (!quoted && IsSeparator(c)) {
      // Only one separator is consumed here: after the first word of "a,  b", Rest() still begins
      // with two blanks.
      ++position_;  // the separator that ended the word
      break;
    } else {
      word += c;
    }
  }
  // Stays set for later calls, since nothing resets it.
  if (quoted) unclosedQuote_ = true;
  return word;
}

std::vector<std::string> SplitWords(std::string_view line, std::string_view separators) {
  std::vector<std::string> words;
  Tokenizer tokens(line, separators);
  while (std::optional<std::string> word = tokens.Next()) words.push_back(std::move(*word));
  return words;
}

}  // namespace text
