// Texts of the fields of node and item lines.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace outbound_detail {

// Bytes up to 99999, then rounded up with K, M or G: "0", "99999", "98K", "17M".
std::string SizeText(std::int64_t bytes);
// Minutes below an hour, hours below two days, then days: "0m", "59m", "1h", "47h", "2d".
std::string AgeText(std::int64_t seconds);
// The text with commas and control characters shown as '?', so it stays one field.
std::string FieldText(std::string_view text);

// A line of a flow file or .req: [start, end) without its line end; next is where the next
// line starts. Flow lines end at LF (binkd reads them with fgets); request lines at CR, LF or
// CR LF.
struct LineSpan {
  std::size_t start = 0;
  std::size_t end = 0;
  std::size_t next = 0;
};
std::vector<LineSpan> SplitLines(std::string_view text, bool request);

}  // namespace outbound_detail
