// Log text into UTF-8: validity judged on the whole line, conversion through iconv.
#include "logmon/log_charset.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "core/settings.h"
#include "text/case_fold.h"
#include "text/utf8.h"

namespace {

struct CodePage {
  const char* name;   // as written in orvex.cfg
  const char* iconv;  // as iconv knows it
};
constexpr CodePage kCodePages[] = {
    {"cp866", "CP866"},
    {"koi8-r", "KOI8-R"},
    {"cp1251", "CP1251"},
    {"latin1", "ISO-8859-1"},
};
constexpr const char* kDefaultCharset = "cp866";
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

}  // namespace

// Steps back from max while the byte there continues a character, so the cut falls in front of a
// lead byte. "aß" has three bytes: with max 2 the byte at 2 is a continuation, and the cut moves
// to 1. If the walk reaches 0, max is returned, because the loop in AppendLogText advances only by
// a cut above 0.
std::size_t Utf8CutPoint(std::string_view text, std::size_t max) {
  if (max >= text.size()) return text.size();
  std::size_t cut = max;
  while (cut > 0 && IsContinuation(static_cast<unsigned char>(text[cut]))) --cut;
  return cut > 0 ? cut : max;
}

char* LogCharsetName(int log_num, char* buffer, std::size_t size) {
  char key[24];
  std::snprintf(key, sizeof key, "charset%u", static_cast<unsigned>(log_num));
  CfgSection section = settings::LogSection();
  auto length = static_cast<unsigned>(size);
  if (section.GetString(key, buffer, length, "") == 0) section.GetString("charset", buffer, length, kDefaultCharset);
  // Covers a "charset" key that is present but empty, for which the default passed above does not
  // step in.
  if (buffer[0] == '\0') std::snprintf(buffer, size, "%s", kDefaultCharset);
  // The name has to be folded here because the LogCharset constructor compares it byte for byte.
  std::snprintf(buffer, size, "%s", text::FoldCase(buffer).c_str());
  return buffer;
}

LogCharset::LogCharset(const char* name) {
  const char* iconvName = "CP866";
  for (const CodePage& page : kCodePages) {
    if (name != nullptr && std::strcmp(name, page.name) == 0) {
      iconvName = page.iconv;
      known_ = true;
    }
  }
  // If iconv cannot open the pair, converter_ holds -1: ToUtf8 then returns lines unchanged and
  // the destructor closes nothing.
  converter_ = iconv_open("UTF-8", iconvName);
}

LogCharset::~LogCharset() {
  if (converter_ != reinterpret_cast<iconv_t>(-1)) iconv_close(converter_);
}

std::string LogCharset::ToUtf8(std::string_view line) {
  if (text::IsValidUtf8(line) || converter_ == reinterpret_cast<iconv_t>(-1)) return std::string(line);
  std::string out;
  out.reserve(line.size() * 2);
  // Puts the converter back into its initial state, so nothing left from an earlier line affects
  // this one.
  iconv(converter_, nullptr, nullptr, nullptr, nullptr);
  char* in = const_cast<char*>(line.data());
  std::size_t inLeft = line.size();
  char chunk[1024];
  while (inLeft > 0) {
    char* to = chunk;
    std::size_t room = sizeof chunk;
    std::size_t rc = iconv(converter_, &in, &inLeft, &to, &room);
    out.append(chunk, static_cast<std::size_t>(to - chunk));
    // E2BIG only means that chunk is full. iconv has already moved in and inLeft past what it
    // converted, so the next round goes on from there with an empty chunk.
    if (rc != static_cast<std::size_t>(-1) || errno == E2BIG) continue;
    // A byte this code page leaves undefined (or a cut sequence): shown as such, not dropped.
    out += kReplacement;
    // Skipping exactly one byte keeps the loop moving and lets conversion resume at the very next
    // byte.
    ++in;
    --inLeft;
  }
  return out;
}
