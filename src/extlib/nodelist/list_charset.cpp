#include "nodelist/list_charset.h"

#include <cerrno>

#include <iconv.h>

#include "text/utf8.h"

namespace fido::nodelist {

namespace {

bool IsAscii(std::string_view bytes) {
  for (char c : bytes) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

// Valid UTF-8 kept, every other byte a '?'.
std::string CleanUtf8(std::string_view bytes) {
  std::string out;
  while (!bytes.empty()) {
    std::size_t length = text::WellFormedLength(bytes);
    if (length == 0) {
      out += '?';
      length = 1;
    } else {
      out.append(bytes.substr(0, length));
    }
    bytes.remove_prefix(length);
  }
  return out;
}

class Converter {
 public:
  explicit Converter(std::string_view charset) : handle_(iconv_open("UTF-8", std::string(charset).c_str())) {}
  ~Converter() {
    if (Ok()) iconv_close(handle_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  bool Ok() const { return handle_ != reinterpret_cast<iconv_t>(-1); }

  std::string Convert(std::string_view bytes) {
    std::string out;
    char buffer[256];
    char* in = const_cast<char*>(bytes.data());
    std::size_t inLeft = bytes.size();
    while (inLeft > 0) {
      char* target = buffer;
      std::size_t outLeft = sizeof buffer;
      std::size_t done = iconv(handle_, &in, &inLeft, &target, &outLeft);
      out.append(buffer, static_cast<std::size_t>(target - buffer));
      if (done != static_cast<std::size_t>(-1)) continue;
      if (errno == E2BIG) continue;
      // A byte the code page has no character for (or a cut sequence): mark it and go on.
      out += '?';
      ++in;
      --inLeft;
      iconv(handle_, nullptr, nullptr, nullptr, nullptr);
    }
    return out;
  }

 private:
  iconv_t handle_;
};

}  // namespace

bool IsKnownCharset(std::string_view charset) { return Converter(charset).Ok(); }

std::string ListTextToUtf8(std::string_view bytes, std::string_view charset) {
  if (IsAscii(bytes)) return std::string(bytes);
  Converter converter(charset);
  if (!converter.Ok()) return std::string(bytes.size(), '?');
  // iconv passes malformed UTF-8 through on some systems; the result must be clean either way.
  return CleanUtf8(converter.Convert(bytes));
}

}  // namespace fido::nodelist
