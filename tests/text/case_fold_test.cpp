// Case is ignored for every letter, not only ASCII ones.
#include <gtest/gtest.h>

#include <string>

#include "text/case_fold.h"

namespace {

// Equal texts may differ in length: "Straße" matches "STRASSE" because ß folds to ss. Only case is
// ignored, so й and и stay different letters, as do é and e.
TEST(CaseFold, EqualButForCase) {
  const struct {
    std::string a, b;
    bool equal;
  } rows[] = {
      {"POLL", "poll", true},       {"ФАЙЛ.TXT", "файл.txt", true},
      {"Café", "CAFÉ", true},       {"Straße", "STRASSE", true},
      {"Ёлка", "ёЛКА", true},       {"файл", "фаил", false},
      {"café", "cafe", false},      {"poll", "polling", false},
      {"caf\xE9", "CAF\xE9", true},  // a byte that is no UTF-8 stays itself
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.a + " / " + row.b);
    EXPECT_EQ(text::EqualIgnoringCase(row.a, row.b), row.equal);
  }
}

TEST(CaseFold, ContainsAndStartsWith) {
  EXPECT_TRUE(text::ContainsIgnoringCase("Получен файл ОТЧЁТ.ZIP от 2:5020/1", "отчёт.zip"));
  EXPECT_FALSE(text::ContainsIgnoringCase("Получен файл", "отчёт"));
  // An empty needle is found in any text.
  EXPECT_TRUE(text::ContainsIgnoringCase("anything", ""));
  EXPECT_TRUE(text::StartsWithIgnoringCase("EXEC(prog)", "exec"));
  EXPECT_TRUE(text::StartsWithIgnoringCase("МЕЛОДИЯ", "мел"));
  // A text shorter than the prefix does not match, even though "ex" begins "exec".
  EXPECT_FALSE(text::StartsWithIgnoringCase("ex", "exec"));
}

TEST(CaseFold, UpperCase) {
  EXPECT_EQ(text::UpperCase("\\pipe\\журнал"), "\\PIPE\\ЖУРНАЛ");
  // Turkish rules would turn i into İ, and the result would depend on the locale.
  EXPECT_EQ(text::UpperCase("istanbul"), "ISTANBUL") << "no Turkish dotted I";
  // The invalid byte passes through unchanged while the letter beside it is still raised.
  EXPECT_EQ(text::UpperCase("a\xFF"), "A\xFF");
}

}  // namespace
