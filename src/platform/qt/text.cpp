// Window texts: every change and query is a message through the window's procedure, so
// subclasses see it; from another thread the call waits for the window thread.
#include <cstdio>
#include <cstring>

#include <algorithm>

#include "pm_internal.h"
#include "text/utf8.h"

namespace pm {
namespace {

// Bytes 0x80 to 0xFF that start no character: U+EF80 to U+EFFF, a corner of the private use
// area that no keyboard types.
constexpr char16_t kRawByteBase = 0xEF00;

// Covers U+EF80 to U+EFFF, the code units that FromUtf8 makes from stray bytes and ToUtf8 turns
// back.
bool IsRawByte(QChar c) { return c.unicode() >= kRawByteBase + 0x80 && c.unicode() <= kRawByteBase + 0xFF; }

}  // namespace

// Keeps malformed input intact: each byte that starts no character becomes one private code unit,
// so ToUtf8 can restore it. The bytes "a", 0xFF, "b" become "a", U+EFFF, "b".
QString FromUtf8(std::string_view text) {
  if (text::IsValidUtf8(text)) return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
  QString result;
  // Start of the well-formed bytes not yet appended; they are converted in one piece when a stray
  // byte or the end is reached.
  std::size_t run = 0;
  for (std::size_t i = 0; i < text.size();) {
    if (std::size_t length = text::WellFormedLength(text.substr(i)); length != 0) {
      i += length;
      continue;
    }
    result += QString::fromUtf8(text.data() + run, static_cast<qsizetype>(i - run));
    // An ASCII byte is well-formed by itself, so only bytes from 0x80 up get here and the sum
    // stays in IsRawByte's range: 0xC3 gives U+EFC3.
    result += QChar(static_cast<char16_t>(kRawByteBase + static_cast<unsigned char>(text[i])));
    run = ++i;
  }
  result += QString::fromUtf8(text.data() + run, static_cast<qsizetype>(text.size() - run));
  return result;
}

// Undoes FromUtf8: ordinary stretches are encoded as UTF-8, and each raw-byte unit becomes its
// single byte again, U+EFC3 giving 0xC3.
std::string ToUtf8(const QString& text) {
  if (std::none_of(text.begin(), text.end(), IsRawByte)) return text.toUtf8().toStdString();
  std::string result;
  qsizetype run = 0;
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (!IsRawByte(text.at(i))) continue;
    result += text.mid(run, i - run).toUtf8().toStdString();
    result += static_cast<char>(text.at(i).unicode() - kRawByteBase);
    run = i + 1;
  }
  result += text.mid(run).toUtf8().toStdString();
  return result;
}

}  // namespace pm

using namespace pm;

// A null text sets an empty one. The copy gives the procedures a writable buffer, which has to
// live until WinSendMsg returns.
BOOL WinSetWindowText(HWND hwnd, const char* text) {
  std::string copy = text ? text : "";
  WNDPARAMS params{WPM_TEXT, static_cast<ULONG>(copy.size()), copy.data()};
  return WinSendMsg(hwnd, WM_SETWINDOWPARAMS, MPFROMP(&params), 0) ? TRUE : FALSE;
}
