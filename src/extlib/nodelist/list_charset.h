// The code page of a list's text. Nodelists are 7-bit ASCII, but regional and point lists often
// carry CP866 (or another code page) in their names. The entry keeps the list's own bytes, so a
// Cyrillic name fills its field as in the list; it becomes UTF-8 where it is shown or matched.
#pragma once

#include <string>
#include <string_view>

namespace fido::nodelist {

inline constexpr std::string_view kDefaultCharset = "cp866";

// Bytes of a list in charset (an iconv name such as "cp866", "cp437", "koi8-r", "utf-8") as
// UTF-8. ASCII stays as it is. A byte the code page cannot convert, or every byte of a text
// when the system does not know the code page, becomes '?', so the result is always UTF-8.
std::string ListTextToUtf8(std::string_view bytes, std::string_view charset);

// A fixed field of the entry (terminated, or full) as UTF-8.
template <std::size_t N>
std::string FieldToUtf8(const char (&field)[N], std::string_view charset) {
  std::string_view bytes(field, N);
  return ListTextToUtf8(bytes.substr(0, bytes.find('\0')), charset);
}

// Whether the system can convert charset.
bool IsKnownCharset(std::string_view charset);

}  // namespace fido::nodelist
