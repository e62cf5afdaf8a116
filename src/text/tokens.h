// The one tokenizer of the command language and of the analyser's program lines.
//
// Words are separated by runs of separator characters (" ," for commands, blanks and tabs for
// program lines). A double-quoted run belongs to its word as it stands, separators and all,
// without the quotes: "My File.txt" is one word, files/"a b".txt is files/a b.txt, and ""
// is an empty word. There are no escapes: a backslash is an ordinary character. A quote left
// open runs to the end of the line; UnclosedQuote() tells.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace text {

inline constexpr std::string_view kCommandSeparators = " ,";
inline constexpr std::string_view kBlanks = " \t";

class Tokenizer {
 public:
  Tokenizer(std::string_view line, std::string_view separators) : line_(line), separators_(separators) {}

  // The next word, or nothing when only separators are left.
  std::optional<std::string> Next();
  // The line from right after the separator that ended the last word (empty at the end).
  std::string_view Rest() const { return line_.substr(position_); }
  bool UnclosedQuote() const { return unclosedQuote_; }

 private:
  bool IsSeparator(char c) const { return separators_.find(c) != std::string_view::npos; }

  std::string_view line_;
  std::string_view separators_;
  std::size_t position_ = 0;
  bool unclosedQuote_ = false;
};

// Every word of the line.
std::vector<std::string> SplitWords(std::string_view line, std::string_view separators);

}  // namespace text
