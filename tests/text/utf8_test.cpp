// UTF-8 in fixed-size buffers: cuts fall between characters, never inside one.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "text/utf8.h"

namespace {

// "ж" is 2 bytes, "€" 3, "𝄞" 4.
TEST(Utf8, FitLengthEndsAtACharacterBoundary) {
  // maxBytes counts text bytes without a terminator. "aж" has 3 bytes, so a limit of 2 would fall
  // inside ж and the fit is 1. A lead byte without its continuation bytes is no character to
  // protect: "ab\xE2\x82" at limit 3 is cut after the \xE2.
  const struct {
    const char* probe;
    std::string text;
    std::size_t maxBytes;
    std::size_t fit;
  } rows[] = {
      {"fits whole", "abc", 3, 3},
      {"ASCII cut anywhere", "abcdef", 4, 4},
      {"two-byte letter whole", "aж", 3, 3},
      {"two-byte letter would be split", "aж", 2, 1},
      {"three bytes, room for two", "a€", 3, 1},
      {"four bytes, room for three", "a𝄞b", 4, 1},
      {"four bytes whole", "a𝄞b", 5, 5},
      {"nothing fits", "ж", 1, 0},
      {"a broken sequence cuts like single bytes", "a\xD0z\xFF", 3, 3},
      {"a lone lead byte at the end", "ab\xE2\x82", 3, 3},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.probe);
    EXPECT_EQ(text::Utf8FitLength(row.text, row.maxBytes), row.fit);
  }
}

TEST(Utf8, CopyCutsAndTerminates) {
  char buffer[6];
  std::memset(buffer, '#', sizeof buffer);
  // Six bytes leave five for text. The third letter would end at byte 6, so two letters, 4 bytes,
  // are copied and the null follows.
  EXPECT_EQ(text::CopyUtf8("файл", buffer, sizeof buffer), 4u);
  EXPECT_STREQ(buffer, "фа");
  EXPECT_EQ(text::CopyUtf8("ok", buffer, sizeof buffer), 2u);
  EXPECT_STREQ(buffer, "ok");
  // With size 1 there is room for the null alone: the earlier "ok" is gone and the length is 0.
  EXPECT_EQ(text::CopyUtf8("x", buffer, 1), 0u);
  EXPECT_STREQ(buffer, "");
  // A null buffer is accepted and gives 0.
  EXPECT_EQ(text::CopyUtf8("x", nullptr, 4), 0u);
}

// What snprintf leaves when it cut a text by bytes.
TEST(Utf8, TrimBrokenTailDropsAHalfCharacter) {
  // What goes is a last lead byte that lacks some of its continuation bytes, with those it has.
  // Continuation bytes with no lead byte before them are kept.
  const struct {
    const char* probe;
    std::string text;
    std::string kept;
  } rows[] = {
      {"whole text", "café", "café"},
      {"lead byte alone", "caf\xC3", "caf"},
      {"three-byte character cut after two", "a\xE2\x82", "a"},
      {"four-byte character cut after three", "a\xF0\x9D\x84", "a"},
      {"whole four-byte character", "a𝄞", "a𝄞"},
      {"empty", "", ""},
      {"stray continuation bytes stay", "a\x80\x80", "a\x80\x80"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.probe);
    std::string text = row.text;
    // TrimBrokenTail answers the length to keep.
    text.resize(text::TrimBrokenTail(text.data()));
    EXPECT_EQ(text, row.kept);
  }
}

TEST(Utf8, Validity) {
  // The well-formed looking rows fail on their value: C0 AF is "/" in two bytes, ED A0 80 is
  // U+D800, and F4 90 80 80 is U+110000, one past the last code point.
  const struct {
    const char* probe;
    std::string text;
    bool valid;
  } rows[] = {
      {"ASCII", "plain", true},
      {"Cyrillic, accents, CJK, emoji", "файл café 文件 😀", true},
      {"CP866 bytes", "\xE4\xA0\xA9\xAB", false},
      {"Latin-1 byte", "caf\xE9", false},
      {"overlong slash", "\xC0\xAF", false},
      {"surrogate", "\xED\xA0\x80", false},
      {"above U+10FFFF", "\xF4\x90\x80\x80", false},
      {"cut at the end", "\xD1", false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.probe);
    EXPECT_EQ(text::IsValidUtf8(row.text), row.valid);
  }
}

}  // namespace
