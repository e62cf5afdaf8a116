// The configuration reader on any orvex.cfg: every section the file names and a few it does
// not, each key the list mode finds, in buffers from 1 byte up. Checks the buffer contract of
// GetString and that a smaller buffer holds a prefix of a larger one's answer.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "config/cfg_section.h"
#include "text/utf8.h"
#include "support/fuzz_check.h"
#include "support/fuzz_dir.h"

namespace {

constexpr unsigned kSizes[] = {1, 2, 3, 16, 128, 300};
constexpr unsigned kLarge = 8192;  // a line has at most 4096 bytes, so no value is cut here
constexpr std::size_t kMaxSections = 3;
constexpr std::size_t kMaxKeys = 4;

// An exact heap block, so that AddressSanitizer sees a write one byte past its end.
struct Buffer {
  explicit Buffer(unsigned size) : bytes(std::make_unique_for_overwrite<char[]>(size)), size(size) {
    std::memset(bytes.get(), 'X', size);  // GetString must zero-fill it
  }
  std::string_view View() const { return {bytes.get(), size}; }
  std::unique_ptr<char[]> bytes;
  unsigned size;
};

bool AllZero(std::string_view bytes) { return bytes.find_first_not_of('\0') == std::string_view::npos; }

// The names of the first header lines, cut as CfgSection cuts them.
std::vector<std::string> SectionsOf(std::string_view text) {
  std::vector<std::string> sections{"orvex"};
  std::size_t start = 0;
  while (start < text.size() && sections.size() < kMaxSections + 1) {
    std::size_t end = text.find('\n', start);
    std::string_view line = text.substr(start, end == std::string_view::npos ? text.npos : end - start);
    std::size_t close = line.find(']');
    if (line.starts_with('[') && close != std::string_view::npos && close > 1) {
      std::string name(line.substr(1, std::min<std::size_t>(close - 1, 127)));
      if (name.find('\0') == std::string::npos) sections.push_back(name);
    }
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return sections;
}

std::vector<std::string> KeysOf(std::string_view list) {
  std::vector<std::string> keys{"k"};
  while (!list.empty() && list.front() != '\0' && keys.size() < kMaxKeys + 1) {
    std::size_t end = list.find('\0');
    keys.emplace_back(list.substr(0, end));
    list.remove_prefix(std::min(end + 1, list.size()));
  }
  return keys;
}

// Key mode: the text without zero bytes, then zeros; a cut text ends before the character that
// would pass size - 1 bytes.
void CheckValue(const Buffer& buffer, int result, std::string_view whole) {
  FUZZ_CHECK(result >= 0 && static_cast<unsigned>(result) <= buffer.size);
  std::size_t length =
      static_cast<unsigned>(result) == buffer.size ? text::Utf8FitLength(whole, buffer.size - 1) : result;
  std::string_view bytes = buffer.View();
  FUZZ_CHECK(bytes.substr(0, length).find('\0') == std::string_view::npos);
  FUZZ_CHECK(AllZero(bytes.substr(length)));
  FUZZ_CHECK(whole.substr(0, length) == bytes.substr(0, length));
  FUZZ_CHECK((static_cast<unsigned>(result) == buffer.size) == (whole.size() > buffer.size - 1));
}

// List mode with the empty default: the keys, then at least the closing zero byte.
void CheckList(const Buffer& buffer, int result, std::string_view whole) {
  FUZZ_CHECK(result >= 0 && (result == 0 || static_cast<unsigned>(result) < buffer.size));
  std::string_view bytes = buffer.View();
  FUZZ_CHECK(AllZero(bytes.substr(result)));
  // After a cut key an empty key still counts one byte; compare before the two last bytes.
  std::size_t compared = std::min<std::size_t>(result, buffer.size < 2 ? 0 : buffer.size - 2);
  std::size_t same = 0;
  while (same < compared && same < whole.size() && whole[same] == bytes[same]) ++same;
  // A key cut to fit ends before its last whole character: up to three of its bytes stay zero.
  FUZZ_CHECK(same == compared || (compared - same <= 3 && AllZero(bytes.substr(same, compared - same))));
}

void Probe(const CfgSection& cfg, const char* key) {
  Buffer large(kLarge);
  int wholeResult = cfg.GetString(key, large.bytes.get(), large.size, "");
  std::string_view whole = large.View().substr(0, wholeResult);
  if (key == nullptr) {
    CheckList(large, wholeResult, whole);
  } else {
    CheckValue(large, wholeResult, whole);
    // A value longer than the large buffer is compared only as far as it was read.
    if (static_cast<unsigned>(wholeResult) == kLarge) whole = whole.substr(0, kLarge - 1);
  }
  for (unsigned size : kSizes) {
    Buffer buffer(size);
    int result = cfg.GetString(key, buffer.bytes.get(), size, "");
    if (key == nullptr) CheckList(buffer, result, whole);
    else CheckValue(buffer, result, whole);
  }
  if (key != nullptr) {
    constexpr int kDefault = 0x5a5a;
    int value = cfg.GetInt(key, kDefault);
    Buffer text(256);
    if (cfg.GetString(key, text.bytes.get(), text.size, "") == 0) FUZZ_CHECK(value == kDefault);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fuzz::FuzzDir& dir = fuzz::FuzzDir::Get();
  std::string_view text(reinterpret_cast<const char*>(data), size);
  dir.Clear();
  if (!dir.Write("orvex.cfg", text)) return 0;
  std::string file = dir.PathOf("orvex.cfg");
  for (const std::string& section : SectionsOf(text)) {
    CfgSection cfg(section.c_str(), file.c_str());
    Buffer list(kLarge);
    int listed = cfg.GetString(nullptr, list.bytes.get(), list.size, "");
    Probe(cfg, nullptr);
    for (const std::string& key : KeysOf(list.View().substr(0, listed))) Probe(cfg, key.c_str());
  }
  return 0;
}
