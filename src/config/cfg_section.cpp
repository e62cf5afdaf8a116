#include "config/cfg_section.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>

#include "text/utf8.h"

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

void CopyName(char* target, unsigned size, const char* text) {
  if (text != nullptr) text::CopyUtf8(text, target, size);
}

// Lines already named on standard error, by file and line number: each is named once a run.
// Static objects read the file before main, so the record is made on first use.
struct NamedLines {
  std::mutex mutex;
  std::set<std::pair<std::string, unsigned long>> lines;
};
NamedLines& Named() {
  static NamedLines named;
  return named;
}

void NameLongLine(const char* fileName, unsigned long number) {
  NamedLines& named = Named();
  std::lock_guard lock(named.mutex);
  if (!named.lines.emplace(fileName, number).second) return;
  std::fprintf(stderr, "%s: line %lu is longer than %u bytes and is ignored\n", fileName, number, kCfgLineMax);
}

enum class Line { kRead, kTooLong, kEnd };

// Reads one line into line (kCfgLineMax + 2 bytes), without the line feed and a carriage return
// before it. A longer line is read to its end and refused whole: a cut line would be a setting
// that nobody wrote. The first line loses a UTF-8 byte-order mark.
class LineReader {
 public:
  LineReader(std::FILE* file, const char* fileName) : file_(file), fileName_(fileName) {}

  Line Next(char* line) {
    unsigned long length = 0;
    int last = EOF;
    int c;
    while ((c = getc_unlocked(file_)) != EOF && c != '\n') {
      if (length <= kCfgLineMax) line[length] = static_cast<char>(c);
      ++length;
      last = c;
    }
    if (c == EOF && length == 0) return Line::kEnd;
    ++number_;
    if (c == '\n' && last == '\r') --length;
    if (length > kCfgLineMax) {
      NameLongLine(fileName_, number_);
      return Line::kTooLong;
    }
    line[length] = '\0';
    if (number_ == 1 && std::string_view(line, length).starts_with(kByteOrderMark))
      std::memmove(line, line + kByteOrderMark.size(), length - kByteOrderMark.size() + 1);
    return Line::kRead;
  }

  unsigned long Number() const { return number_; }

 private:
  std::FILE* file_;
  const char* fileName_;
  unsigned long number_ = 0;
};

char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Whether the text from begin to end equals name, ASCII letters compared without case.
bool SameName(const char* begin, const char* end, const char* name) {
  for (; begin != end; ++begin, ++name) {
    if (*name == '\0' || AsciiLower(*begin) != AsciiLower(*name)) return false;
  }
  return *name == '\0';
}

// The closing bracket of a header line, or null when the line is no header. "[]" is none.
const char* HeaderClose(const char* line) {
  if (line[0] != '[') return nullptr;
  const char* close = std::strchr(line, ']');
  return close == line + 1 ? nullptr : close;
}

bool IsWhiteSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

void TrimRight(char* text) {
  std::size_t length = std::strlen(text);
  while (length > 0 && IsWhiteSpace(text[length - 1])) text[--length] = '\0';
}

int Count(unsigned long count) { return count > INT_MAX ? INT_MAX : static_cast<int>(count); }

// Copies at most size - 1 characters; the result is the length, or size when the text was cut.
// The terminating zero comes from the zero-filled buffer.
// A text cut to fit ends before the character that would not fit.
unsigned BoundedCopy(const char* text, char* buffer, unsigned size) {
  std::size_t length = std::strlen(text);
  if (length <= size - 1) {
    std::memcpy(buffer, text, length);
    return static_cast<unsigned>(length);
  }
  std::memcpy(buffer, text, text::Utf8FitLength(text, size - 1));
  return size;
}

// Appends one key of the list mode; two bytes always stay free for its zero byte and the
// closing empty text.
unsigned AppendKey(const char* key, std::size_t length, char* buffer, unsigned size, unsigned count) {
  unsigned room = size - count;
  if (length + 2 <= room) {
    std::memcpy(buffer + count, key, length);
    return count + static_cast<unsigned>(length) + 1;
  }
  if (room > 2) {
    std::memcpy(buffer + count, key, text::Utf8FitLength(std::string_view(key, length), room - 2));
    return size - 2;
  }
  return count;
}

// Searches the open file for the section; returns the count of the text placed, 0 for none.
unsigned Scan(LineReader& lines, const char* section, const char* key, char* buffer, unsigned size) {
  char line[kCfgLineMax + 2];
  unsigned count = 0;
  bool inSection = false;
  for (Line read; (read = lines.Next(line)) != Line::kEnd;) {
    if (read == Line::kTooLong) continue;
    const char* close = HeaderClose(line);
    if (!inSection) {
      inSection = close != nullptr && SameName(line + 1, close, section);
      continue;
    }
    if (close != nullptr) {
      // The header that ends the section is not taken as a new start of it.
      if (count != 0) return count;
      inSection = false;
      continue;
    }
    if (line[0] == ';') continue;
    char* equals = std::strchr(line, '=');
    if (equals == nullptr) continue;
    if (key == nullptr) {
      count = AppendKey(line, static_cast<std::size_t>(equals - line), buffer, size, count);
      continue;
    }
    if (!SameName(line, equals, key)) continue;
    TrimRight(equals + 1);
    count = BoundedCopy(equals + 1, buffer, size);
    if (count != 0) return count;
    // An empty value counts as absent: only a later header of this section is searched.
    inSection = false;
  }
  return count;
}

int ParseDecimal(const char* text) {
  while (IsWhiteSpace(*text)) ++text;
  bool negative = *text == '-';
  if (*text == '-' || *text == '+') ++text;
  long long value = 0;
  for (; *text >= '0' && *text <= '9'; ++text) {
    value = value * 10 + (*text - '0');
    if (value > static_cast<long long>(INT_MAX) + 1) value = static_cast<long long>(INT_MAX) + 1;
  }
  if (negative) value = -value;
  if (value > INT_MAX) value = INT_MAX;
  return static_cast<int>(value);
}

// The text read once, opened as a stream; null when the file could not be opened. An empty
// text reads as a file without sections.
std::FILE* OpenText(const std::string& contents, bool opened) {
  if (!opened || contents.empty()) return nullptr;
  return fmemopen(const_cast<char*>(contents.data()), contents.size(), "r");
}

}  // namespace

CfgText::CfgText(const char* file) : file_(file != nullptr ? file : "") {
  File opened{std::fopen(file_.c_str(), "r")};
  if (!opened) return;
  opened_ = true;
  char chunk[4096];
  while (std::size_t got = std::fread(chunk, 1, sizeof chunk, opened.get())) text_.append(chunk, got);
}

CfgSection::CfgSection(const char* section, const char* file) {
  CopyName(section_, kNameSize, section);
  CopyName(file_, kFileNameSize, file);
}

CfgSection::CfgSection(const char* section, const CfgText& text) : CfgSection(section, text.file_.c_str()) {
  text_ = &text;
}

int CfgSection::GetString(const char* key, char* buffer, unsigned size, const char* defaultValue) const {
  if (buffer == nullptr || size == 0) return 0;
  std::memset(buffer, 0, size);
  unsigned count = 0;
  File file{text_ != nullptr ? OpenText(text_->text_, text_->opened_) : std::fopen(file_, "r")};
  if (file) {
    LineReader lines(file.get(), file_);
    count = Scan(lines, section_, key, buffer, size);
  }
  if (count == 0) count = BoundedCopy(defaultValue != nullptr ? defaultValue : "", buffer, size);
  return Count(count);
}

int CfgSection::GetInt(const char* key, int defaultValue) const {
  if (key == nullptr) return defaultValue;
  char value[256];
  if (GetString(key, value, sizeof value, "") <= 0) return defaultValue;
  return ParseDecimal(value);
}

std::string CfgLongLineNotice(const char* file) {
  File opened{std::fopen(file, "r")};
  if (!opened) return {};
  LineReader lines(opened.get(), file);
  char line[kCfgLineMax + 2];
  for (Line read; (read = lines.Next(line)) != Line::kEnd;) {
    if (read != Line::kTooLong) continue;
    char notice[160];
    std::snprintf(notice, sizeof notice, "%s: line %lu is longer than %u bytes and is ignored", file, lines.Number(),
                  kCfgLineMax);
    return notice;
  }
  return {};
}
