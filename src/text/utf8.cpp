/*
 * Measures, cuts and checks UTF-8 without splitting a character. WellFormedLength is the strict
 * test, giving 0 for a bad or incomplete sequence, and IsValidUtf8 stops at that 0.
 * Utf8SequenceLength turns it into 1, so that Utf8FitLength, and CopyUtf8 through it, step over
 * broken bytes singly.
 */
#include "text/utf8.h"

#include <cstring>

namespace text {
namespace {

bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// The length a lead byte announces; 0 for a byte that cannot start a character.
std::size_t AnnouncedLength(unsigned char c) {
  if (c < 0x80) return 1;
  // C0 and C1 could only begin overlong forms, and F5 upwards would exceed U+10FFFF, so they fall
  // through to 0.
  if (c >= 0xC2 && c <= 0xDF) return 2;
  if (c >= 0xE0 && c <= 0xEF) return 3;
  if (c >= 0xF0 && c <= 0xF4) return 4;
  return 0;
}

// Second-byte ranges that rule out overlong forms, surrogates and values above U+10FFFF.
bool SecondByteFits(unsigned char lead, unsigned char second) {
  switch (lead) {
    case 0xE0:
      return second >= 0xA0 && second <= 0xBF;
    case 0xED:
      return second >= 0x80 && second <= 0x9F;
    case 0xF0:
      return second >= 0x90 && second <= 0xBF;
    case 0xF4:
      return second >= 0x80 && second <= 0x8F;
    default:
      return IsContinuation(second);
  }
}

}  // namespace

std::size_t WellFormedLength(std::string_view text) {
  if (text.empty()) return 0;
  auto lead = static_cast<unsigned char>(text[0]);
  std::size_t length = AnnouncedLength(lead);
  if (length <= 1 || text.size() < length) return length == 1 ? 1 : 0;
  if (!SecondByteFits(lead, static_cast<unsigned char>(text[1]))) return 0;
  for (std::size_t i = 2; i < length; ++i)
    if (!IsContinuation(static_cast<unsigned char>(text[i]))) return 0;
  return length;
}

std::size_t Utf8SequenceLength(std::string_view text) {
  if (text.empty()) return 0;
  std::size_t length = WellFormedLength(text);
  // Never 0 for a text with bytes left, or the loop in Utf8FitLength would not advance.
  return length == 0 ? 1 : length;
}

std::size_t Utf8FitLength(std::string_view text, std::size_t maxBytes) {
  if (text.size() <= maxBytes) return text.size();
  std::size_t fit = 0;
  while (fit < text.size()) {
    std::size_t next = fit + Utf8SequenceLength(text.substr(fit));
    // With "aб" and a limit of 2, "a" fits, but the next character would end at 3, so the result
    // is 1.
    if (next > maxBytes) break;
    fit = next;
  }
  return fit;
}

std::size_t CopyUtf8(std::string_view text, char* buffer, std::size_t size) {
  if (buffer == nullptr || size == 0) return 0;
  std::size_t length = Utf8FitLength(text, size - 1);
  // One byte was held back for the terminator; memmove allows text to lie in the same buffer.
  std::memmove(buffer, text.data(), length);
  buffer[length] = '\0';
  return length;
}

std::size_t TrimBrokenTail(char* text) {
  std::size_t length = std::strlen(text);
  // Only the last character can have been cut: look back at most three bytes for its lead.
  std::size_t lead = length;
  while (lead > 0 && length - lead < 4) {
    --lead;
    if (!IsContinuation(static_cast<unsigned char>(text[lead]))) break;
  }
  if (lead == length) return length;
  std::size_t announced = AnnouncedLength(static_cast<unsigned char>(text[lead]));
  // For "a" followed by a lone D0, lead is 1 and two bytes are announced but one is present, so
  // the text is cut to "a". A stray continuation byte announces 0 and stays.
  if (announced > length - lead) {
    text[lead] = '\0';
    return lead;
  }
  return length;
}

bool IsValidUtf8(std::string_view text) {
  while (!text.empty()) {
    std::size_t length = WellFormedLength(text);
    if (length == 0) return false;
    text.remove_prefix(length);
  }
  return true;
}

}  // namespace text
