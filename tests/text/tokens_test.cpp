// The one tokenizer of command lines and the analyser's program lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text/tokens.h"

namespace {

using Words = std::vector<std::string>;

// A run of separators makes no empty word, but a pair of quotes does. Quotes are dropped without
// ending the word: files/"a b".txt comes out as files/a b.txt.
TEST(Tokens, CommandLines) {
  const struct {
    const char* probe;
    std::string line;
    Words words;
    bool unclosed;
  } rows[] = {
      {"blanks and commas, runs count once", " ,send,, crash 2:5020/1 ,a ", {"send", "crash", "2:5020/1", "a"}, false},
      {"a quoted name with blanks",
       "send normal 2:5020/2 \"My File.txt\"",
       {"send", "normal", "2:5020/2", "My File.txt"},
       false},
      {"commas inside quotes", "\"a, b\",c", {"a, b", "c"}, false},
      {"quotes inside a word", "files/\"a b\".txt", {"files/a b.txt"}, false},
      {"an empty pair is an empty word", "a \"\" b", {"a", "", "b"}, false},
      {"no escapes: a backslash is a character", "\"C:\\dir\\\" x", {"C:\\dir\\", "x"}, false},
      {"non-ASCII words",
       "get crash 2:5020/3 файлы \"мой файл\"",
       {"get", "crash", "2:5020/3", "файлы", "мой файл"},
       false},
      {"an open quote runs to the end", "a \"b c", {"a", "b c"}, true},
      {"only separators", " , ", {}, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.probe);
    text::Tokenizer tokens(row.line, text::kCommandSeparators);
    // Next answers nullopt at the end of the line. An empty word is still a value, so the loop
    // goes on past it.
    Words words;
    while (auto word = tokens.Next()) words.push_back(*word);
    EXPECT_EQ(words, row.words);
    // Asked after the last word, when the whole line has been read.
    EXPECT_EQ(tokens.UnclosedQuote(), row.unclosed);
  }
}

TEST(Tokens, RestStartsAfterTheSeparatorThatEndedTheWord) {
  text::Tokenizer tokens("send crash 2:5020/1  a \"b c\"", text::kCommandSeparators);
  for (int i = 0; i < 3; ++i) tokens.Next();
  // Just one separator is consumed: of the two blanks after the address one is left, and the
  // quotes stay as typed.
  EXPECT_EQ(tokens.Rest(), " a \"b c\"");
  text::Tokenizer last("poll crash 2:5020/1", text::kCommandSeparators);
  for (int i = 0; i < 3; ++i) last.Next();
  // Here the end of the line closed the third word, so nothing remains.
  EXPECT_EQ(last.Rest(), "");
}

TEST(Tokens, ProgramLinesSplitAtBlanksAndTabsOnly) {
  // The comma is no separator in kBlanks, so a,b stays one word, while two tabs in a row count
  // once.
  EXPECT_EQ(text::SplitWords("\"/opt/my tools/notify\" -t\t\"new mail\" a,b", text::kBlanks),
            (Words{"/opt/my tools/notify", "-t", "new mail", "a,b"}));
}

}  // namespace
