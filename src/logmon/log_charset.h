// The text of log lines as the windows show it: UTF-8. A line that is valid UTF-8 stays as it
// is; any other line is taken as text in the window's fallback code page (older nodes send
// CP866 or Latin-1 names, and the mailer writes what it gets) and converted.
#pragma once

#include <iconv.h>

#include <cstddef>
#include <string>
#include <string_view>

// The largest length not above max at which valid UTF-8 text can be cut between characters.
std::size_t Utf8CutPoint(std::string_view text, std::size_t max);

// The configured fallback of log number N: section "log", key "charset<N>", else key
// "charset", else "cp866". Into buffer (size bytes), lower case.
char* LogCharsetName(int log_num, char* buffer, std::size_t size);

// One reader's converter (not shared between threads).
class LogCharset {
 public:
  // An unknown name falls back to cp866; Known() then says false.
  explicit LogCharset(const char* name);
  ~LogCharset();
  LogCharset(const LogCharset&) = delete;
  LogCharset& operator=(const LogCharset&) = delete;

  bool Known() const { return known_; }
  // The line as UTF-8: unchanged when valid, else converted from the fallback code page; a
  // byte the code page does not define becomes U+FFFD.
  std::string ToUtf8(std::string_view line);

 private:
  iconv_t converter_ = reinterpret_cast<iconv_t>(-1);
  bool known_ = false;
};
