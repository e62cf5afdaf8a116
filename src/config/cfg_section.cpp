#include "config/cfg_section.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

constexpr unsigned kLineMax = 255;

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

void CopyName(char* target, unsigned size, const char* text) {
  if (text != nullptr) std::strncpy(target, text, size - 1);
}

// Reads one line into line (kLineMax + 2 bytes): at most kLineMax characters, without the line
// feed and a carriage return before it. The rest of a longer line is skipped, not read as a line.
bool ReadLine(std::FILE* file, char* line) {
  unsigned stored = 0;
  unsigned long length = 0;
  int last = EOF;
  int c;
  while ((c = getc_unlocked(file)) != EOF && c != '\n') {
    if (stored <= kLineMax) line[stored++] = static_cast<char>(c);
    ++length;
    last = c;
  }
  if (c == EOF && length == 0) return false;
  if (c == '\n' && last == '\r') --length;
  line[length < kLineMax ? length : kLineMax] = '\0';
  return true;
}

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

bool IsWhiteSpace(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

void TrimRight(char* text) {
  std::size_t length = std::strlen(text);
  while (length > 0 && IsWhiteSpace(text[length - 1])) text[--length] = '\0';
}

int Count(unsigned long count) { return count > INT_MAX ? INT_MAX : static_cast<int>(count); }

// Copies at most size - 1 characters; the result is the length, or size when the text was cut.
// The terminating zero comes from the zero-filled buffer.
unsigned BoundedCopy(const char* text, char* buffer, unsigned size) {
  std::size_t length = std::strlen(text);
  if (length <= size - 1) {
    std::memcpy(buffer, text, length);
    return static_cast<unsigned>(length);
  }
  std::memcpy(buffer, text, size - 1);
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
    std::memcpy(buffer + count, key, room - 2);
    return size - 2;
  }
  return count;
}

// Searches the open file for the section; returns the count of the text placed, 0 for none.
unsigned Scan(std::FILE* file, const char* section, const char* key, char* buffer, unsigned size) {
  char line[kLineMax + 2];
  unsigned count = 0;
  bool inSection = false;
  while (ReadLine(file, line)) {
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

}  // namespace

CfgSection::CfgSection(const char* section, const char* file) {
  CopyName(section_, kNameSize, section);
  CopyName(file_, kNameSize, file);
}

int CfgSection::GetString(const char* key, char* buffer, unsigned size, const char* defaultValue) const {
  if (buffer == nullptr || size == 0) return 0;
  std::memset(buffer, 0, size);
  unsigned count = 0;
  if (File file{std::fopen(file_, "r")}) count = Scan(file.get(), section_, key, buffer, size);
  if (count == 0) count = BoundedCopy(defaultValue != nullptr ? defaultValue : "", buffer, size);
  return Count(count);
}

int CfgSection::GetInt(const char* key, int defaultValue) const {
  if (key == nullptr) return defaultValue;
  char value[256];
  if (GetString(key, value, sizeof value, "") <= 0) return defaultValue;
  return ParseDecimal(value);
}
