/*
 * Turns sizes, ages and names into short field texts, and cuts file contents into line spans. The
 * functions share no state. Spans hold offsets, not text, so they fit only the unchanged text they
 * were cut from.
 */
#include "outbound/line_text.h"

#include <algorithm>

namespace outbound_detail {

std::string SizeText(std::int64_t bytes) {
  if (bytes < 0) bytes = 0;
  if (bytes <= 99999) return std::to_string(bytes);
  static constexpr char kUnits[] = "KMG";
  std::int64_t amount = bytes;
  // Each round divides by 1024, rounding up: 102398977 bytes make 100000 with K, a digit too many,
  // so the result is "98M". G is taken at any size.
  for (char unit : std::string_view(kUnits)) {
    amount = (amount + 1023) / 1024;
    if (amount <= 99999 || unit == 'G') return std::to_string(amount) + unit;
  }
  return {};
}

std::string AgeText(std::int64_t seconds) {
  std::int64_t minutes = std::max<std::int64_t>(seconds, 0) / 60;
  if (minutes < 60) return std::to_string(minutes) + "m";
  if (minutes < 48 * 60) return std::to_string(minutes / 60) + "h";
  return std::to_string(std::min<std::int64_t>(minutes / (24 * 60), 9999)) + "d";
}

std::string FieldText(std::string_view text) {
  std::string field(text);
  for (char& c : field)
    if (c == ',' || static_cast<unsigned char>(c) < ' ' || c == '\x7f') c = '?';
  return field;
}

std::vector<LineSpan> SplitLines(std::string_view text, bool request) {
  std::vector<LineSpan> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    // find_first_of tests every byte against the set; a flow file has one terminator to seek.
    std::size_t end = std::min(request ? text.find_first_of("\r\n", start) : text.find('\n', start), text.size());
    // For a last line without a line end this is one past the text, hence the clamp below.
    std::size_t next = end + 1;
    if (request && end + 1 < text.size() && text[end] == '\r' && text[end + 1] == '\n') ++next;
    lines.push_back({start, end, std::min(next, text.size())});
    start = next;
  }
  return lines;
}

}  // namespace outbound_detail
