// Small text helpers shared by the nodelist readers.
#pragma once

#include <string_view>

namespace fido::nodelist {

// Reads comma-separated fields one after another.
class FieldReader {
 public:
  explicit FieldReader(std::string_view text) : rest_(text) {}

  // The next field; false once every field has been read (an empty text is one empty field).
  bool Next(std::string_view& field) {
    if (done_) return false;
    std::size_t comma = rest_.find(',');
    if (comma == std::string_view::npos) {
      field = rest_;
      rest_ = {};
      done_ = true;
    } else {
      field = rest_.substr(0, comma);
      rest_.remove_prefix(comma + 1);
    }
    return true;
  }

  // What has not been read yet, after the last field read and its comma.
  std::string_view Rest() const { return rest_; }

 private:
  std::string_view rest_;
  bool done_ = false;
};

constexpr char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

constexpr bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  }
  return true;
}

constexpr bool StartsWithIgnoreCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && EqualsIgnoreCase(text.substr(0, prefix.size()), prefix);
}

constexpr std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
  return text;
}

}  // namespace fido::nodelist
