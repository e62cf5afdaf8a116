/*
 * Checks that FirstMatch gives the index of the earliest given pattern that occurs in a text,
 * wherever it stands there, and nullopt when none does. Fixed rows cover overlaps, the empty
 * pattern and raw bytes; a random test then compares the set with FirstByScanning, a plain search
 * that serves as the reference.
 */
#include "text/pattern_set.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

// What the analyser did pattern by pattern: the first in the given order that the text holds.
std::optional<std::size_t> FirstByScanning(const std::vector<std::string>& patterns, const std::string& text) {
  for (std::size_t i = 0; i < patterns.size(); ++i)
    if (text.find(patterns[i]) != std::string::npos) return i;
  return std::nullopt;
}

TEST(PatternSet, TheFirstPatternInOrderWinsWhereverItStands) {
  // The empty pattern at 4 occurs in every text, so "x" at 5 can never be returned. In the first
  // row "call" (2) ends before "failed" (1) does, yet 1 is the answer.
  const std::vector<std::string> patterns = {"session with", "failed", "call", "ith", "", "x"};
  const struct {
    const char* text;
    std::optional<std::size_t> expected;
    const char* probe;
  } rows[] = {
      {"+ call to 2:5020/2 failed", 1, "a later pattern ends first in the text"},
      {"+ session with 2:5020/2 failed", 0, "two patterns found, the earlier given wins"},
      {"with", 3, "a pattern that is a suffix of a longer one's prefix"},
      {"calls", 2, "a pattern inside a word"},
      {"", 4, "the empty pattern occurs even in an empty text"},
      {"nothing here", 4, "only the empty pattern"},
  };
  text::PatternSet set(patterns);
  for (const auto& row : rows) {
    SCOPED_TRACE(row.probe);
    EXPECT_EQ(set.FirstMatch(row.text), row.expected);
  }
}

TEST(PatternSet, BytesOfEveryKindAndNoPatterns) {
  EXPECT_EQ(text::PatternSet().FirstMatch("anything"), std::nullopt);
  EXPECT_EQ(text::PatternSet(std::vector<std::string>{}).FirstMatch("anything"), std::nullopt);
  // Folded UTF-8 and bytes that are no UTF-8 at all are only bytes here.
  text::PatternSet set({"файл", std::string("\xff\x00z", 3), "\x80"});
  // The letter р in the first word ends in byte 0x80, which is pattern 2, but pattern 0 occurs too
  // and wins.
  EXPECT_EQ(set.FirstMatch("отправлен файл.txt"), 0u);
  // The explicit length keeps the null byte and what follows it in the text.
  EXPECT_EQ(set.FirstMatch(std::string("a\xff\x00zb", 5)), 1u);
  EXPECT_EQ(set.FirstMatch("\xd0\x80"), 2u);
  EXPECT_EQ(set.FirstMatch("фай л"), std::nullopt);
}

// Small alphabets make overlapping patterns and shared prefixes common.
TEST(PatternSet, AgreesWithAScanPatternByPattern) {
  // A fixed seed gives the same words on each run, so a failure can be repeated.
  std::mt19937 random(20261217);
  auto word = [&](std::size_t maxLength) {
    // Lengths run from 0 to maxLength, so empty patterns and empty texts turn up as well.
    std::string text(random() % (maxLength + 1), 'a');
    for (char& c : text) c = static_cast<char>('a' + random() % 3);
    return text;
  };
  for (int round = 0; round < 300; ++round) {
    std::vector<std::string> patterns;
    for (int i = 0, n = 1 + static_cast<int>(random() % 12); i < n; ++i) patterns.push_back(word(5));
    text::PatternSet set(patterns);
    for (int probe = 0; probe < 20; ++probe) {
      std::string text = word(30);
      ASSERT_EQ(set.FirstMatch(text), FirstByScanning(patterns, text)) << "text " << text;
    }
  }
}

}  // namespace
