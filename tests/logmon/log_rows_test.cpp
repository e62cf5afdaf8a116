// Lines as the reader hands them to a log list: long lines as consecutive rows that keep every
// character, rows coloured by the mailer's mark, and lines that are not UTF-8 shown through the
// window's code page, as shown and as matched by the search and the analyser.
#include <filesystem>
#include <mutex>
#include <numeric>
#include <string>
#include <utility>
#include <vector>

#include "log_fixture.h"
#include "core/settings.h"
#include "logmon/log_charset.h"
#include "text/utf8.h"
#include "logmon/log_window.h"
#include "logmon/pipe_analyser.h"
#include "platform/pipe/feeds.h"
#include "pm/testing.h"

namespace {

constexpr const char* kOpened = "Pipe opened successfully";

// Tests here feed a real followed file, so lines pass through the reader before they reach the
// list. A tone sink set by a test may hold this: the base TearDown removes it before the members
// below are destroyed.
class LogRowsTest : public LogWindowTest {
 protected:
  // Opens log window 1 on a followed file under the extra [log] settings.
  HWND OpenOnFile(const std::string& logSettings = "", const std::string& more = "") {
    // The feed comes first because its name goes into pipe1.
    feed = MakeFeed(Transport::kFile, dir);
    WriteConfig("[log]\npipe1=" + feed->Name() + "\n" + logSettings + more);
    HWND window = Open(1);
    // A file that is there at the first open is followed from its end, so text sent before this
    // status could be missed. EXPECT is used since ASSERT cannot stand in a function that returns
    // a value.
    EXPECT_TRUE(PumpUntil([&] { return WindowText(Status(window)) == kOpened; }));
    return window;
  }
  // For settings that make the window end on another status than kOpened, where OpenOnFile would
  // wait in vain.
  HWND OpenOnFileSaying(const std::string& logSettings, const std::string& status) {
    feed = MakeFeed(Transport::kFile, dir);
    WriteConfig("[log]\npipe1=" + feed->Name() + "\n" + logSettings);
    HWND window = Open(1);
    EXPECT_TRUE(PumpUntil([&] { return WindowText(Status(window)) == status; }));
    return window;
  }
  std::vector<ULONG> Tones() {
    // The sink adds tones under the same lock, so the copy is taken whole and can be compared
    // afterwards without it.
    std::lock_guard lock(toneMutex);
    return tones;
  }
  std::unique_ptr<Feed> feed;
  std::mutex toneMutex;
  std::vector<ULONG> tones;
};

// Joins without a separator, so a character lost or doubled where a line was cut shows up in the
// comparison.
std::string Joined(const std::vector<std::string>& rows) {
  return std::accumulate(rows.begin(), rows.end(), std::string());
}

TEST_F(LogRowsTest, LongLinesKeepEveryCharacterInConsecutiveRows) {
  struct Row {
    std::string probe;
    std::string text;   // what the mailer writes, without its line end
    std::string shown;  // what the rows hold together
  };
  std::vector<Row> rows;
  // Lengths lie just below, on and just above multiples of 256, with 300 and 1000 as cases away
  // from a cut.
  for (std::size_t length : {255u, 256u, 257u, 258u, 300u, 511u, 512u, 513u, 514u, 767u, 768u, 769u, 1000u}) {
    // "+ " then words; blanks placed on both sides of every 256-byte cut of the pipe.
    std::string text = "+ ";
    while (text.size() < length) text += static_cast<char>('a' + text.size() % 26);
    // At length 257 the blanks at 254, 255 and 256 are also the end of the line: without mark and
    // end blanks 252 characters remain, one row. At length 300 they lie inside the line and must
    // all stay, giving 298 characters in two rows.
    for (std::size_t cut : {254u, 255u, 256u, 257u, 510u, 511u, 512u, 513u, 766u, 767u, 768u})
      if (cut < text.size()) text[cut] = ' ';
    std::string shown = text.substr(2);
    shown.erase(shown.find_last_not_of(' ') + 1);  // blanks at the real end go
    rows.push_back({"length " + std::to_string(length), text, shown});
    rows.push_back({"length " + std::to_string(length) + " and more blanks", text + "   ", shown});
  }
  // Blanks that end a piece stay when the line goes on; mark rules apply to the first piece.
  rows.push_back({"a piece that ends in blanks", "- " + std::string(250, 'x') + std::string(10, ' ') + "y",
                  std::string(250, 'x') + std::string(10, ' ') + "y"});
  // Mark, blank and 254 letters fill 256 bytes exactly, so "! z" opens the second piece. Were the
  // mark rule applied there too, "! " would be lost.
  rows.push_back(
      {"a continuation that looks like a mark", "+ " + std::string(254, 'x') + "! z", std::string(254, 'x') + "! z"});
  HWND window = OpenOnFile();
  HWND list = List(window);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.probe);
    WinSendMsg(list, LM_DELETEALL, 0, 0);
    feed->Send(row.text + "\n");
    // Rounds up to whole rows: 256 characters give 1, 257 give 2, and the maximum lets an empty
    // line still count as one row.
    std::size_t expectedRows = std::max<std::size_t>(1, (row.shown.size() + 255) / 256);
    // The follow rule moves on to the last row of the line.
    ASSERT_TRUE(
        PumpUntil([&] { return Count(list) >= static_cast<int>(expectedRows) && Selection(list) == Count(list) - 1; }));
    std::vector<std::string> shown = ListItems(list, 300);
    EXPECT_EQ(shown.size(), expectedRows);
    EXPECT_EQ(Joined(shown), row.shown);
    for (const std::string& piece : shown) EXPECT_LE(piece.size(), 256u);
  }
}

// A long line is marked only at its start, so the colour found on the first piece has to be
// carried to the rows that follow. The 300-letter warning proves it with two brown rows.
TEST_F(LogRowsTest, ErrorAndWarningRowsAreColouredAndTheirContinuationsToo) {
  struct Row {
    const char* probe;
    std::string settings;
    std::string line;
    std::vector<long> colours;  // per row; -1 the list's own
  };
  HWND any = NULLHANDLE;
  // Signed long leaves room for -1, the value for a row without a colour of its own.
  const long red = static_cast<long>(PmColourRgb(any, kErrorLineColour));
  const long brown = static_cast<long>(PmColourRgb(any, kWarningLineColour));
  const std::string longText = std::string(300, 'w');
  const std::vector<Row> rows = {
      {"error", "", "! 16 Dec 15:30:45 [14575] got signal #15", {red}},
      {"warning", "", "? 16 Dec 15:27:47 [13115] connection refused", {brown}},
      {"main event", "", "+ 16 Dec 15:27:13 [12777] call to 2:5020/2", {-1}},
      {"detail", "", "- 16 Dec 15:27:13 [12770] incoming from 127.0.0.1", {-1}},
      {"a long warning: both rows", "", "? " + longText, {brown, brown}},
      {"a mark without its blank is no mark", "", "!important", {-1}},
      {"colours turned off", "severity colours=0\n", "! 16 Dec 15:30:45 [14575] got signal #15", {-1}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.probe);
    HWND window = OpenOnFile(row.settings);
    HWND list = List(window);
    feed->Send(row.line + "\n");
    ASSERT_TRUE(PumpUntil([&] { return Count(list) >= static_cast<int>(row.colours.size()); }));
    for (std::size_t i = 0; i < row.colours.size(); ++i)
      EXPECT_EQ(PmListRowColour(list, static_cast<int>(i)), row.colours[i]) << "row " << i;
    // The next row needs another configuration and a new log. The window goes first, then the feed
    // and its file, and last the settings read from the old orvex.cfg.
    Close(window);
    feed.reset();
    std::filesystem::remove(dir / "binkd.log");
    settings::ForgetLogSettings();
  }
}

TEST_F(LogRowsTest, TheWidestLineSetsHowFarTheListScrolls) {
  HWND window = OpenOnFile();
  HWND list = List(window);
  feed->Send("+ short\n");
  ASSERT_TRUE(PumpUntil([&] { return Count(list) == 1; }));
  int contents = 0;
  int viewport = 0;
  ASSERT_TRUE(PmListWidths(list, &contents, &viewport));
  EXPECT_LE(contents, viewport);
  // The 240 letters fit in one row, so a single row sets the width. The short line after it must
  // not shrink the scroll range again.
  feed->Send("+ " + std::string(240, 'W') + "\n+ short again\n");
  ASSERT_TRUE(PumpUntil([&] { return Count(list) == 3; }));
  ASSERT_TRUE(PmListWidths(list, &contents, &viewport));
  EXPECT_GT(contents, viewport * 2) << "the long line can be scrolled to its end";
}

// "Файл принят" (file received) in the code pages of the zone, and bytes that are no text.
struct CharsetRow {
  const char* probe;
  std::string settings;
  std::string bytes;  // what the mailer writes after "+ "
  std::string shown;  // UTF-8
};

// The same words in four encodings, so kUtf8 is the expected text whichever code page a row sets.
const std::string kUtf8 = "\xD0\xA4\xD0\xB0\xD0\xB9\xD0\xBB \xD0\xBF\xD1\x80\xD0\xB8\xD0\xBD\xD1\x8F\xD1\x82";
const std::string kCp866 = "\x94\xA0\xA9\xAB \xAF\xE0\xA8\xAD\xEF\xE2";
const std::string kKoi8 = "\xE6\xC1\xCA\xCC \xD0\xD2\xC9\xCE\xD1\xD4";
const std::string kCp1251 = "\xD4\xE0\xE9\xEB \xEF\xF0\xE8\xED\xFF\xF2";

// A line is either kept whole as UTF-8 or converted whole, never mixed: in the row with one bad
// byte, the two bytes that would form a UTF-8 letter come out as two CP866 characters. A byte
// without a meaning in the code page becomes U+FFFD, and charset1 wins over charset for window 1.
std::vector<CharsetRow> CharsetRows() {
  return {
      {"UTF-8 stays as it is", "", kUtf8 + " ok", kUtf8 + " ok"},
      {"CP866 by default", "", kCp866 + " ok", kUtf8 + " ok"},
      {"KOI8-R for all windows", "charset=koi8-r\n", kKoi8, kUtf8},
      {"CP1251 for window 1 before the general key", "charset=koi8-r\ncharset1=cp1251\n", kCp1251, kUtf8},
      {"Latin-1", "charset=latin1\n", "caf\xE9", "caf\xC3\xA9"},
      {"valid UTF-8 around one bad byte: the whole line is CP866", "", "\xD0\xA4 \xFF",
       "\xE2\x95\xA8\xD0\xB4 \xC2\xA0"},
      {"a byte CP1251 leaves undefined", "charset=cp1251\n", "a\x98z", "a\xEF\xBF\xBDz"},
      {"an overlong form is no UTF-8", "charset=latin1\n", "\xC0\xAF", "\xC3\x80\xC2\xAF"},
      {"an unknown code page name is cp866", "charset=ebcdic\n", kCp866, kUtf8},
  };
}

TEST_F(LogRowsTest, LinesThatAreNotUtf8AreShownThroughTheWindowsCodePage) {
  for (const CharsetRow& row : CharsetRows()) {
    SCOPED_TRACE(row.probe);
    feed = MakeFeed(Transport::kFile, dir);
    WriteConfig("[log]\npipe1=" + feed->Name() + "\n" + row.settings);
    HWND window = Open(1);
    // The row with an unknown code page ends on its own message instead of kOpened, so either one
    // shows that the file is being followed.
    ASSERT_TRUE(PumpUntil([&] {
      std::string status = WindowText(Status(window));
      return status == kOpened || status.starts_with("Unknown charset");
    }));
    feed->Send("+ " + row.bytes + "\n");
    ASSERT_TRUE(PumpUntil([&] { return Count(List(window)) == 1; }));
    EXPECT_EQ(Lines(List(window)), std::vector<std::string>{row.shown});
    Close(window);
    feed.reset();
    std::filesystem::remove(dir / "binkd.log");
  }
}

TEST_F(LogRowsTest, AnUnknownCodePageIsSaid) {
  HWND window = OpenOnFileSaying("charset1=ebcdic\n", "Unknown charset ebcdic in orvex.cfg: cp866 is used");
  // The message alone would not prove the fallback: CP866 bytes must also arrive as readable text.
  feed->Send("+ " + kCp866 + "\n");
  ASSERT_TRUE(PumpUntil([&] { return Count(List(window)) == 1; }));
  EXPECT_EQ(Lines(List(window)), std::vector<std::string>{kUtf8});
}

TEST_F(LogRowsTest, SearchAndAnalyserMatchTheTextAsShown) {
  PmSetToneSink([this](ULONG frequency, ULONG) {
    std::lock_guard lock(toneMutex);
    tones.push_back(frequency);
  });
  // Patterns written in UTF-8 in orvex.cfg, the line written in CP866.
  HWND window = OpenOnFile("", "[pipe analyser]\n" + kUtf8 + "=melody(got)\n[melodies]\ngot=880 10\n");
  HWND list = List(window);
  feed->Send("+ first\n+ " + kCp866 + " 2:5020/1\n+ last\n");
  // Wait for the last line before waiting for the reactions. In the other order the count of
  // running reactions could be 0 simply because nothing had been read yet.
  ASSERT_TRUE(PumpUntil([&] { return Count(list) == 3 && Selection(list) == 2; }));
  ASSERT_TRUE(PumpUntil([] { return RunningReactions() == 0; }));
  // Exactly one tone: the pattern meets the converted middle line and neither of its neighbours.
  EXPECT_EQ(Tones(), std::vector<ULONG>{880});

  // SearchLog takes a writable buffer, hence the copy of the constant. From row 2, where following
  // left the selection, the search goes up and stops at row 1.
  std::string wanted = kUtf8;
  EXPECT_TRUE(SearchLog(window, list, wanted.data(), false));
  EXPECT_EQ(Selection(list), 1);
}

// This verdict decides whether a line is kept or goes through the code page, so one bad sequence
// must fail the whole text, however much valid text stands before it.
TEST(LogCharset, ValidityIsJudgedOnTheWholeLine) {
  struct Row {
    const char* probe;
    std::string bytes;
    bool valid;
  };
  // The refused rows stand close to the limits: ED A0 80 would be U+D800, the first surrogate, and
  // F4 90 80 80 would be U+110000, one past the last code point. Overlong forms spell a character
  // in more bytes than it needs.
  const std::vector<Row> rows = {
      {"ASCII", "plain", true},
      {"two, three and four bytes", "\xD0\xB6\xE2\x82\xAC\xF0\x9F\x93\xA0", true},
      {"a lead byte at the end", "abc\xD0", false},
      {"a lone continuation byte", "\x80", false},
      {"overlong slash", "\xC0\xAF", false},
      {"overlong three bytes", "\xE0\x80\xAF", false},
      {"a surrogate", "\xED\xA0\x80", false},
      {"above U+10FFFF", "\xF4\x90\x80\x80", false},
      {"CP866 text", kCp866, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.probe);
    EXPECT_EQ(text::IsValidUtf8(row.bytes), row.valid);
  }
}

}  // namespace
