/*
 * Feeds small configuration texts to CfgSection and CfgLongLineNotice and checks exactly what
 * comes back, down to the bytes left in the caller's buffer. One table of string cases drives two
 * tests, one naming the file in the request and one going through a CfgText read beforehand, so
 * both routes are held to the same answers. The remaining tests cover what a table row cannot
 * show: a file changed between requests, null arguments, overlong names, threads and the message
 * about long lines. The file name is relative, so each test enters its own TempDir before it
 * writes or reads.
 */
#include "config/cfg_section.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "support/temp_dir.h"

using namespace std::string_literals;

namespace {

constexpr const char* kFile = "orvex.cfg";

// The whole buffer after a request: the text, then zero bytes up to size.
std::string Padded(const std::string& text, unsigned size) {
  // A text longer than size would be cut by the resize, so a row's text has to fit its buffer.
  // "ab" with size 4 becomes the bytes a, b, 0, 0.
  std::string bytes = text;
  bytes.resize(size, '\0');
  return bytes;
}

struct StringCase {
  const char* probe;
  std::string file;
  const char* section;
  const char* key;  // null: list mode
  unsigned size;
  const char* defaultValue;
  // Not simply the length of text. A value that fits gives its length and a cut one gives the
  // buffer size: six characters give 6 in a buffer of 7, but 4 in a buffer of 4. A list counts the
  // zero after each key, so "a" and "bc" give 5, and a list that had to be cut gives size minus 2.
  int result;
  std::string text;  // what the buffer holds, zero bytes included
};

const std::string kLong300(300, 'x');

// Several rows sit right on a limit. Line length is counted without the line end: "k=" and 4094
// characters make 4096 bytes and are read, one more and the line is refused. A cut does not split
// a UTF-8 character: "ab" and a two-byte letter in a buffer of 4 leave room for three bytes, so
// just "ab" is kept. An empty first assignment hides a later one in the same occurrence of the
// section, but not one that follows a repeated header.
const StringCase kStringCases[] = {
    {"header with text after the bracket", "[fonts] main fonts\nmain=10.Helv\n", "fonts", "main", 128, "", 7,
     "10.Helv"},
    {"blank before the bracket is no header", " [fonts]\nmain=10.Helv\n", "fonts", "main", 128, "dflt", 4, "dflt"},
    {"empty brackets are no header, the section goes on", "[fonts]\n[]\nmain=x\n", "fonts", "main", 128, "", 1, "x"},
    {"blanks inside brackets belong to the name", "[ fonts ]\nmain=x\n", "fonts", "main", 128, "d", 1, "d"},
    {"section name with a blank inside", "[commands history]\ncmd=poll\n", "COMMANDS History", "cmd", 128, "", 4,
     "poll"},
    {"no closing bracket is no header", "[fonts\nmain=x\n", "fonts", "main", 128, "d", 1, "d"},
    {"name ends at the first closing bracket", "[a]b]\nk=v\n", "a", "k", 128, "", 1, "v"},
    {"section case ignored", "[LOG]\nQuantity=4\n", "log", "quantity", 128, "", 1, "4"},
    {"non-ASCII bytes compared exactly",
     "[\xC3\x9C"
     "ber]\nk=v\n",
     "\xC3\xBC"
     "ber",
     "k", 128, "d", 1, "d"},
    {"blank before the equals sign is part of the key", "[s]\nmain =x\n", "s", "main", 128, "d", 1, "d"},
    {"blank at line start is part of the key", "[s]\n main=x\n", "s", "main", 128, "d", 1, "d"},
    {"key in other case matches", "[s]\nMAIN=x\n", "s", "main", 128, "", 1, "x"},
    {"leading blank kept, trailing white space removed", "[s]\nmain= 10.Helv  \t \r\n", "s", "main", 128, "", 8,
     " 10.Helv"},
    {"value holding equals signs", "[s]\nk=a=b=c\n", "s", "k", 128, "", 5, "a=b=c"},
    {"empty value gives the default", "[s]\nk=\n", "s", "k", 128, "dflt", 4, "dflt"},
    {"value of blanks gives the default", "[s]\nk=   \t\n", "s", "k", 128, "dflt", 4, "dflt"},
    {"empty default gives 0", "[s]\n", "s", "k", 128, "", 0, ""},
    {"empty value then a value: default", "[s]\nk=\nk=v\n", "s", "k", 128, "d", 1, "d"},
    {"empty value, then the section again", "[s]\nk=\n[s]\nk=v\n", "s", "k", 128, "d", 1, "v"},
    {"first assignment counts", "[s]\nk=1\nk=2\n", "s", "k", 128, "", 1, "1"},
    {"comment skipped", "[s]\n;k=1\nk=2\n", "s", "k", 128, "", 1, "2"},
    {"lines above the first header belong to no section", "k=1\n[s]\n", "s", "k", 128, "d", 1, "d"},
    {"key of the next section not taken", "[s]\na=1\n[t]\nk=2\n", "s", "k", 128, "d", 1, "d"},
    {"second occurrence right after the first is not searched", "[s]\na=1\n[s]\nk=2\n", "s", "k", 128, "d", 1, "d"},
    {"second occurrence after another section is searched", "[s]\na=1\n[t]\nx=0\n[s]\nk=2\n", "s", "k", 128, "", 1,
     "2"},
    {"first occurrence wins", "[s]\nk=1\n[t]\n[s]\nk=2\n", "s", "k", 128, "", 1, "1"},
    {"CR LF line ends", "[s]\r\nk=v\r\n", "s", "k", 128, "", 1, "v"},
    {"last line without line feed", "[s]\nk=v", "s", "k", 128, "", 1, "v"},
    {"lone CR inside a value is kept", "[s]\nk=a\rb\n", "s", "k", 128, "", 3, "a\rb"},
    {"rest of a long line is not a line of its own", "[s]\n" + std::string(255, 'a') + "k=bad\nk=good\n", "s", "k", 128,
     "", 4, "good"},
    {"rest of a long line is no header", "[s]\n;" + std::string(254, 'c') + "[t]\nk=v\n", "s", "k", 128, "", 1, "v"},
    {"a value of 300 bytes is read whole", "[s]\nk=" + kLong300 + "\n", "s", "k", 512, "", 300, kLong300},
    {"a line of exactly 4096 bytes is read whole", "[s]\nk=" + std::string(4094, 'x') + "\r\n", "s", "k", 5000, "",
     4094, std::string(4094, 'x')},
    {"a line of 4097 bytes is refused: its key takes the default", "[s]\nk=" + std::string(4095, 'x') + "\n", "s", "k",
     5000, "d", 1, "d"},
    {"a refused line is no header", "[s]\n[" + std::string(4096, 'c') + "]\nk=v\n", "s", "k", 128, "", 1, "v"},
    {"the rest of a refused line is no line", "[s]\n" + std::string(5000, 'a') + "\nk=v\n", "s", "k", 128, "", 1, "v"},
    {"a byte-order mark opening the file is skipped", "\xEF\xBB\xBF[s]\nk=v\n", "s", "k", 128, "", 1, "v"},
    {"a byte-order mark elsewhere is text", "[s]\n\xEF\xBB\xBFk=v\n", "s", "k", 128, "d", 1, "d"},
    {"a UTF-8 section, key and value", "[журнал]\nфайл=café\n", "журнал", "файл", 128, "", 5, "café"},
    {"a value cut before a character that does not fit", "[s]\nk=ab\xD0\xB6\n", "s", "k", 4, "", 4, "ab"},
    {"list: a key cut before a character that does not fit", "[s]\n\xD0\xB6\xD0\xB6=1\n", "s", nullptr, 5, "", 3,
     "\xD0\xB6"},
    {"line of exactly 255 characters", "[s]\nk=" + std::string(253, 'x') + "\r\n", "s", "k", 512, "", 253,
     std::string(253, 'x')},
    {"value of six, buffer of 7", "[s]\nk=abcdef\n", "s", "k", 7, "", 6, "abcdef"},
    {"value of six, buffer of 6", "[s]\nk=abcdef\n", "s", "k", 6, "", 6, "abcde"},
    {"value of six, buffer of 4", "[s]\nk=abcdef\n", "s", "k", 4, "", 4, "abc"},
    {"value of six, buffer of 1", "[s]\nk=abcdef\n", "s", "k", 1, "", 1, ""},
    {"default cut like a value", "", "s", "k", 4, "abcdef", 4, "abc"},
    {"list: keys of one and two characters", "[s]\na=1\nbc=2\n", "s", nullptr, 16, "", 5, "a\0bc\0"s},
    {"list: second key does not fit", "[s]\nabc=1\nde=2\n", "s", nullptr, 6, "", 4, "abc"},
    {"list: single key cut", "[s]\nabcdefgh=1\n", "s", nullptr, 6, "", 4, "abcd"},
    {"list: keys untrimmed, comments and plain lines skipped", "[s]\n k =1\n;c=2\nplain\n\nx=\n", "s", nullptr, 32, "",
     6, " k \0x\0"s},
    {"list: empty key listed as an empty text", "[s]\n=v\nb=1\n", "s", nullptr, 16, "", 3, "\0b\0"s},
    {"list: empty section gives the empty default", "[s]\n[t]\nk=1\n", "s", nullptr, 16, "", 0, ""},
    {"list: empty section gives the default", "[s]\n", "s", nullptr, 16, "none", 4, "none"},
    {"list: stops at the end of the first occurrence with keys", "[s]\na=1\n[t]\n[s]\nb=2\n", "s", nullptr, 16, "", 2,
     "a"},
    {"list: a later occurrence when the first had none", "[s]\n;c\n[t]\n[s]\nb=2\n", "s", nullptr, 16, "", 2, "b"},
    {"list: buffer of 2 lists nothing", "[s]\nabc=1\n", "s", nullptr, 2, "", 0, ""},
};

TEST(CfgSection, GetStringTable) {
  for (const StringCase& row : kStringCases) {
    SCOPED_TRACE(row.probe);
    TempDir dir;
    dir.Enter();
    dir.Write(kFile, row.file);
    // Filled with a marker, so that a byte the request fails to clear shows up in the comparison
    // below.
    std::vector<char> buffer(row.size, '#');
    int result = CfgSection(row.section, kFile).GetString(row.key, buffer.data(), row.size, row.defaultValue);
    EXPECT_EQ(result, row.result);
    // The full buffer is compared. A C string comparison would stop at the first zero and miss
    // later keys of a list as well as stale bytes behind the text.
    EXPECT_EQ(std::string(buffer.data(), buffer.size()), Padded(row.text, row.size));
  }
}

// A text read once answers every case as the file itself does.
TEST(CfgSection, ATextReadOnceAnswersAsTheFile) {
  for (const StringCase& row : kStringCases) {
    SCOPED_TRACE(row.probe);
    TempDir dir;
    dir.Enter();
    dir.Write(kFile, row.file);
    CfgText text(kFile);
    std::vector<char> buffer(row.size, '#');
    // Only the second constructor argument differs from GetStringTable, so a row that fails here
    // and passes there points at the CfgText route and not at the parsing rules.
    int result = CfgSection(row.section, text).GetString(row.key, buffer.data(), row.size, row.defaultValue);
    EXPECT_EQ(result, row.result);
    EXPECT_EQ(std::string(buffer.data(), buffer.size()), Padded(row.text, row.size));
  }
}

// Sections made on a text never look at the file again: they see the state it was read in.
TEST(CfgSection, ATextReadOnceKeepsItsState) {
  TempDir dir;
  dir.Enter();
  dir.Write(kFile, "[s]\nk=before\nn=3\n");
  CfgText text(kFile);
  dir.Write(kFile, "[s]\nk=after\nn=4\n");
  char buffer[16];
  // The count alone already tells the two states apart: "before" has 6 characters, "after" would
  // give 5.
  EXPECT_EQ(CfgSection("s", text).GetString("k", buffer, sizeof buffer, ""), 6);
  EXPECT_STREQ(buffer, "before");
  std::filesystem::remove(dir / kFile);
  // With the file gone, 3 can only come from the text read earlier. The capital "S" shows that
  // section case is ignored on this route too.
  EXPECT_EQ(CfgSection("S", text).GetInt("n", 0), 3);

  // A missing file stays missing for the text, even once the file is there.
  CfgText missing(kFile);
  dir.Write(kFile, "[s]\nk=late\n");
  EXPECT_EQ(CfgSection("s", missing).GetString("k", buffer, sizeof buffer, "dflt"), 4);
  EXPECT_STREQ(buffer, "dflt");
  EXPECT_EQ(CfgSection("s", missing).GetInt("k", 17), 17);
  // An empty file reads as one without the section.
  dir.Write(kFile, "");
  CfgText empty(kFile);
  // A null key asks for the key list, and with no section to list the default "d" is copied as it
  // would be for a value.
  EXPECT_EQ(CfgSection("s", empty).GetString(nullptr, buffer, sizeof buffer, "d"), 1);
  EXPECT_STREQ(buffer, "d");
}

TEST(CfgSection, MissingFileGivesTheDefault) {
  TempDir dir;
  dir.Enter();
  char buffer[16];
  EXPECT_EQ(CfgSection("s", kFile).GetString("k", buffer, sizeof buffer, "dflt"), 4);
  EXPECT_STREQ(buffer, "dflt");
  EXPECT_EQ(CfgSection("s", kFile).GetString(nullptr, buffer, sizeof buffer, ""), 0);
  // The buffer held "dflt" from the request before, so this fails if an empty answer leaves old
  // bytes behind. All 16 bytes have to be zero, not just the first.
  EXPECT_EQ(std::string(buffer, sizeof buffer), std::string(sizeof buffer, '\0'));
  EXPECT_EQ(CfgSection("s", kFile).GetInt("k", 17), 17);
}

TEST(CfgSection, NullBufferOrZeroSizeLeavesTheBufferAlone) {
  TempDir dir;
  dir.Enter();
  dir.Write(kFile, "[s]\nk=v\n");
  CfgSection cfg("s", kFile);
  // Without a buffer the result is 0, although the key exists and a default is given.
  EXPECT_EQ(cfg.GetString("k", nullptr, 16, "d"), 0);
  char buffer[4] = {'#', '#', '#', '#'};
  EXPECT_EQ(cfg.GetString("k", buffer, 0, "d"), 0);
  // Built with an explicit length because the untouched buffer has no terminating zero.
  EXPECT_EQ(std::string(buffer, 4), "####");
}

TEST(CfgSection, LongNamesAreCut) {
  TempDir dir;
  dir.Enter();
  std::string section(127, 's');
  dir.Write(kFile, "[" + section + "]\nk=v\n");
  char buffer[8];
  // The name asked for has 132 characters and the header has 127. They match because only the
  // first 127 characters of the requested name count.
  EXPECT_EQ(CfgSection((section + "extra").c_str(), kFile).GetString("k", buffer, sizeof buffer, ""), 1);
  EXPECT_STREQ(buffer, "v");
  // Null section and file names are accepted and lead to the default, like a missing file.
  EXPECT_EQ(CfgSection(nullptr, nullptr).GetString("k", buffer, sizeof buffer, "d"), 1);
  EXPECT_STREQ(buffer, "d");
}

struct IntCase {
  const char* probe;
  const char* key;
  int defaultValue;
  int result;
};

// The default of 3 is used only when there is nothing to convert: a null or absent key, or an
// empty or blank value. Text that is present but holds no number gives 0 instead. The lowest int
// is written as -2147483647 - 1 because 2147483648 does not fit an int, so negating it would not
// be an int constant.
const IntCase kIntCases[] = {
    {"plain number", "plain", 3, 42},
    {"absent key", "absent", 3, 3},
    {"null key", nullptr, 3, 3},
    {"empty value", "empty", 3, 3},
    {"blank value", "blank", 3, 3},
    {"letters give 0", "letters", 3, 0},
    {"negative with leading blanks", "negative", 3, -17},
    {"plus sign", "plus", 3, 7},
    {"number followed by words", "words", 3, 12},
    {"sign without digits", "sign", 3, 0},
    {"beyond int is clamped", "huge", 3, 2147483647},
    {"below int is clamped", "tiny", 3, -2147483647 - 1},
};

TEST(CfgSection, GetIntTable) {
  TempDir dir;
  dir.Enter();
  dir.Write(kFile,
            "[outbound]\nplain=42\nempty=\nblank=  \nletters=abc\nnegative=  -17\nplus=+7\n"
            "words=12 minutes\nsign=-x\nhuge=99999999999999999999\ntiny=-99999999999999999999\n");
  for (const IntCase& row : kIntCases) {
    SCOPED_TRACE(row.probe);
    // The file spells the section "outbound", so each row also relies on case being ignored.
    EXPECT_EQ(CfgSection("Outbound", kFile).GetInt(row.key, row.defaultValue), row.result);
  }
}

// Requests share no state: threads reading at once all get their own answers.
TEST(CfgSection, ConcurrentRequests) {
  TempDir dir;
  dir.Enter();
  std::string file = "[pipe analyser]\n";
  for (int i = 0; i < 100; ++i) file += "pattern" + std::to_string(i) + "=value" + std::to_string(i) + "\n";
  dir.Write(kFile, file);
  std::vector<std::thread> threads;
  // One slot for each thread, so the threads count without a lock. The vector must not be resized
  // while they run.
  std::vector<int> failures(4, 0);
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([t, &failures] {
      for (int i = 0; i < 200; ++i) {
        // 7 and 100 have no common factor, so 200 rounds take a thread through all 100 patterns
        // twice. Thread 1 asks for 1, 8, 15 and so on, so the threads mostly want different keys
        // at the same moment.
        int n = (i * 7 + t) % 100;
        char value[32];
        std::string key = "PATTERN" + std::to_string(n);
        CfgSection("pipe analyser", kFile).GetString(key.c_str(), value, sizeof value, "");
        // Failures are counted here and judged on the main thread after the joins.
        if (value != "value" + std::to_string(n)) ++failures[t];
      }
    });
  }
  // The joins must come before the comparison: they end the writes to failures and make the counts
  // visible to this thread.
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(failures, std::vector<int>(4, 0));
}

}  // namespace

// A line too long to read is named with its file and line number, on standard error once a run
// and in the text the main dialog shows after its first rescan.
TEST(CfgSection, ALineTooLongIsNamed) {
  TempDir dir;
  dir.Enter();
  dir.Write(kFile, "[s]\nk=v\n;" + std::string(4096, 'c') + "\nj=w\n");
  // Capturing has to start before the first request, which is the one that prints. The second
  // request must add nothing to the captured text.
  testing::internal::CaptureStderr();
  char buffer[16];
  CfgSection("s", kFile).GetString("j", buffer, sizeof buffer, "");
  CfgSection("s", kFile).GetString("j", buffer, sizeof buffer, "");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "orvex.cfg: line 3 is longer than 4096 bytes and is ignored\n");
  EXPECT_STREQ(buffer, "w");
  EXPECT_EQ(CfgLongLineNotice(kFile), "orvex.cfg: line 3 is longer than 4096 bytes and is ignored");
  // One character fewer gives exactly 4096 bytes, which is allowed. The empty notice also shows
  // that the answer follows the file as it is now, not the earlier finding.
  dir.Write(kFile, "[s]\n;" + std::string(4095, 'c') + "\n");
  EXPECT_EQ(CfgLongLineNotice(kFile), "");
}
