// Typed commands executed against a real outbound: what reaches the outbound, what the status
// line says, and what stays untouched after a failure.
#include <gtest/gtest.h>

#include <cstring>

#include "commands/command_window.h"
#include "core/command.h"
#include "outbound/file_util.h"
#include "commands/command_test_support.h"
#include "pm/file_dialog_testing.h"
#include "pm/testing.h"
#include "base/window_helpers.h"

namespace {

using Files = std::map<std::string, std::vector<std::string>>;

// Each test prepares files in the temporary directory, calls Execute, then compares the result,
// the node line, the status text, the whole outbound tree and the rescan flag.
class CommandLanguage : public MainDialogOverOutbound {
 protected:
  // The answers that tests install are lambdas with references to the test's own local variables,
  // gone by now. They are cleared before the base class runs the message loop once more to close
  // the dialog.
  void TearDown() override {
    PmSetFileDialogAnswer(nullptr);
    SetNodeAddressPicker(nullptr);
    MainDialogOverOutbound::TearDown();
  }
  // The command box's run of the text: its result, with the node line it gave.
  int Execute(const std::string& text) {
    // Filling the buffer with x shows whether the call wrote it: a refused command must leave an
    // empty string, not the old contents. The last byte is zero so that a comparison still ends
    // inside the buffer.
    std::memset(line, 'x', sizeof line);
    line[sizeof line - 1] = '\0';
    return ExecuteCommandShown(text.c_str(), line);
  }
  std::string Path(const std::string& relative) const { return (dir / relative).string(); }

  char line[88];
};

struct Row {
  const char* probe;
  std::string text;
  Files files;
};

// Lines that succeed; node 2:5020/1 lives in 139c0001.*.
TEST_F(CommandLanguage, WritesTheItemsOfTheCommand) {
  dir.Write("Files/Report.ZIP", "x");
  // The file name is net and node as four hex digits each: 5020 is 139c, 1042 is 0412, 9999 is
  // 270f. A point gets a .pnt directory under its node and a name of eight digits. The flavour
  // picks the extension, and a get writes its names to .req beside an empty flavour file.
  const Row rows[] = {
      {"poll", "poll crash 2:5020/1", {{"139c0001.clo", {}}}},
      {"words in capitals and mixed case", "POLL Crash 2:5020/1", {{"139c0001.clo", {}}}},
      {"commas and runs of separators", " ,poll,, ,direct ,,2:5020/1 , ", {{"139c0001.dlo", {}}}},
      {"address in any case", "poll hold 2:5020/1@FidoNet", {{"139c0001.hlo", {}}}},
      {"poll ignores names", "poll normal 2:5020/1 a.txt, b.txt", {{"139c0001.flo", {}}}},
      {"get keeps ? and * and case",
       "get immediate 2:5020/1 Files*.ZIP a?c @x",
       {{"139c0001.req", {"Files*.ZIP", "a?c", "@x"}}, {"139c0001.ilo", {}}}},
      {"send as typed, case kept",
       "send crash 2:5020/1 " + Path("Files/Report.ZIP"),
       {{"139c0001.clo", {Path("Files/Report.ZIP")}}}},
      {"point address", "poll crash 2:5020/1.3", {{"139c0001.pnt/00000003.clo", {}}}},
      // Relative to the own address, the built-in 2:5020/9999 here.
      {"node of the own net", "poll crash /1042", {{"139c0412.clo", {}}}},
      {"net of the own zone", "poll crash 5020/1042", {{"139c0412.clo", {}}}},
      {"point of the own node", "poll crash .3", {{"139c270f.pnt/00000003.clo", {}}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.probe);
    // Several rows write the same 139c0001.clo, and a node keeps what it held, so each row needs
    // an empty outbound. The flag goes too, or one left by the row before would pass the check
    // below.
    std::filesystem::remove_all(Outbound());
    std::filesystem::create_directories(Outbound());
    std::filesystem::remove(dir / "rescan.flag");
    EXPECT_EQ(Execute(row.text), 1);
    EXPECT_EQ(OutboundFiles(), row.files);
    EXPECT_TRUE(std::filesystem::exists(dir / "rescan.flag"));
    EXPECT_EQ(Status(), "");
  }
}

TEST_F(CommandLanguage, GivesTheNodesNewLine) {
  ASSERT_EQ(Execute("poll crash 2:5020/1"), 1);
  EXPECT_STREQ(line, "2:5020/1,0,0,0,0m,P2,M ,X ,A ,R ");
  dir.Write("files/a.bin", std::string(2048, 'a'));
  // The hold send goes to another file than the crash poll, so P2 stays and X4 joins it. The
  // second and third fields become 1 and 2048: one file of 2048 bytes.
  ASSERT_EQ(Execute("send Hold 2:5020/1 " + Path("files/a.bin")), 1);
  EXPECT_STREQ(line, "2:5020/1,1,2048,0,0m,P2,M ,X4,A ,R ");
}

// The node's existing items stay; get and send without names still write the node.
TEST_F(CommandLanguage, KeepsWhatTheNodeHeldAndSucceedsWithoutNames) {
  dir.Write("one", "");
  dir.Write("two", "");
  ASSERT_EQ(Execute("send crash 2:5020/1 " + Path("one")), 1);
  // The last text has only separators after the address, which make no names. A get without names
  // must not create a .req either.
  for (const char* text : {"send crash 2:5020/1", "get crash 2:5020/1", "send crash 2:5020/1 , ,"}) {
    SCOPED_TRACE(text);
    std::filesystem::remove(dir / "rescan.flag");
    EXPECT_EQ(Execute(text), 1);
    EXPECT_STREQ(line, "2:5020/1,1,0,0,0m,P ,M ,X2,A ,R ") << "the line of the unchanged node";
    EXPECT_TRUE(std::filesystem::exists(dir / "rescan.flag"));
    EXPECT_EQ(OutboundFiles(), (Files{{"139c0001.clo", {Path("one")}}}));
  }
  ASSERT_EQ(Execute("send crash 2:5020/1 " + Path("two")), 1);
  EXPECT_EQ(OutboundFiles(), (Files{{"139c0001.clo", {Path("one"), Path("two")}}}));
}

struct Refusal {
  const char* probe;
  std::string text;
  std::string status;  // "before" when nothing may be shown
};

TEST_F(CommandLanguage, RefusesWithTheReasonAndLeavesTheOutboundAlone) {
  const std::string longAddress = "2:5020/1" + std::string(52, '0');          // 60 characters
  const std::string longPattern = "/srv/" + std::string(250, 'a') + "*.txt";  // 260 characters
  // Both files exist, so only the tab can be the reason for the refusal, and the good name before
  // it must not be queued alone.
  dir.Write("a", "");
  dir.Write("b\tc", "");
  // The 260-character pattern fills the status line by itself, so that row expects its first 259
  // characters and no reason after them. Words are named as typed, such as Crashed with its
  // capital.
  const Refusal rows[] = {
      {"empty line", "", "before"},
      {"only separators", " , ,, ", "before"},
      {"stops after the command word", "poll", "before"},
      {"stops after the flavour word", "send , crash ,", "before"},
      {"no command word", "fetch crash 2:5020/1", "fetch - is not valid command"},
      {"only begins like a command word", "polling crash 2:5020/1", "polling - is not valid command"},
      {"a command word cut short", "pol crash 2:5020/1", "pol - is not valid command"},
      {"no flavour word", "poll Crashed 2:5020/1", "Crashed - is not valid flavour"},
      {"no address", "poll crash 2:5020", "2:5020 - is not valid address"},
      {"other domain", "poll crash 2:5020/1@othernet", "2:5020/1@othernet - is not valid address"},
      {"address longer than 59 characters", "poll crash " + longAddress, longAddress + " - is not valid address"},
      {"pattern longer than 259 characters", "send crash 2:5020/1 /srv/a " + longPattern,
       (longPattern + " - is not valid file name").substr(0, 259)},
      {"a control character in a sent name", "send crash 2:5020/1 " + Path("a") + " " + Path("b\tc"),
       Path("b\tc") + " - is not valid file name"},
      {"a control character in a requested name", "get crash 2:5020/1 a\x01b", "a\x01b - is not valid file name"},
  };
  for (const Refusal& row : rows) {
    SCOPED_TRACE(row.probe);
    // A known text first: where the row expects "before", the command must not have touched the
    // status line, not even to empty it.
    ShowStatus(main, "before");
    EXPECT_EQ(Execute(row.text), 0);
    EXPECT_STREQ(line, "");
    EXPECT_EQ(Status(), row.status);
    EXPECT_EQ(OutboundFiles(), Files{});
    EXPECT_FALSE(std::filesystem::exists(dir / "rescan.flag"));
  }
}

TEST_F(CommandLanguage, ABusyNodeIsNotWritten) {
  // The .bsy file alone marks the node busy; its contents must come through unchanged.
  dir.Write("outb/139c0001.bsy", "12345\n");
  dir.Write("one", "");
  EXPECT_EQ(Execute("send crash 2:5020/1 " + Path("one")), 0);
  EXPECT_EQ(Status(), "Can't update node. Node is busy?");
  EXPECT_EQ(OutboundFiles(), (Files{{"139c0001.bsy", {"12345"}}}));
  EXPECT_FALSE(std::filesystem::exists(dir / "rescan.flag"));
}

// A write that fails tells the file and the system's reason, not that the node were busy, and
// leaves the outbound as it was.
TEST_F(CommandLanguage, AFailedWriteSaysWhatFailed) {
  struct Row {
    int error;
    const char* text;
  } rows[] = {{ENOSPC, "No space left on device"}, {EACCES, "Permission denied"}, {EROFS, "Read-only file system"}};
  // An item already queued shows that a failed write neither empties nor shortens the file.
  dir.Write("outb/139c0001.clo", "/srv/old\n");
  dir.Write("files/one", "x");
  const std::string send = "send crash 2:5020/1 " + (dir / "files/one").string();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    // Only paths that end in .clo fail; 0 lets the others through.
    outbound_detail::SetFaultHook([&](const std::string& path) { return path.ends_with(".clo") ? row.error : 0; });
    EXPECT_EQ(Execute(send.c_str()), 0);
    // The hook refers to row, and TearDown does not clear it, so it has to go before the round
    // ends.
    outbound_detail::SetFaultHook({});
    EXPECT_EQ(Status(), "Can't update node: " + (dir / "outb/139c0001.clo").string() + ": " + row.text);
    EXPECT_EQ(OutboundFiles(), (Files{{"139c0001.clo", {"/srv/old"}}}));
    EXPECT_FALSE(std::filesystem::exists(dir / "rescan.flag"));
  }
}

// A send expands "?" and "*" to the normal files of the pattern's directory, in name order;
// hidden names and directories are no normal files, and "[" is no wildcard.
TEST_F(CommandLanguage, SendExpandsWildcardsToNormalFiles) {
  // Names that *.txt must pass over: .hidden.txt is hidden, sub.txt is a directory, x.txt.bak only
  // contains the ending. If brackets were a character class, [ab]* would find a.txt, a1.txt and
  // b.txt but not [ab]1.txt.
  for (const char* name :
       {"files/b.txt", "files/B.txt", "files/a.txt", "files/.hidden.txt", "files/c.dat", "files/sub.txt/inner.txt",
        "files/[ab]1.txt", "files/a1.txt", "files/x.txt.bak", "first", "last"})
    dir.Write(name, "x");
  // A link to a normal file counts as one and is queued under its own name, not that of its
  // target.
  std::filesystem::create_symlink(dir / "files/c.dat", dir / "files/link.txt");
  // Name order goes by byte value: B (0x42), [ (0x5B), a (0x61); a.txt precedes a1.txt since the
  // dot (0x2E) is below 1 (0x31). The relative pattern works because SetUp entered the directory,
  // and its matches are queued with full paths.
  const struct {
    const char* probe;
    std::string names;
    std::vector<std::string> lines;
  } rows[] = {
      {"star",
       Path("files/*.txt"),
       {Path("files/B.txt"), Path("files/[ab]1.txt"), Path("files/a.txt"), Path("files/a1.txt"), Path("files/b.txt"),
        Path("files/link.txt")}},
      {"question mark", Path("files/?.txt"), {Path("files/B.txt"), Path("files/a.txt"), Path("files/b.txt")}},
      {"brackets stand for themselves", Path("files/[ab]*"), {Path("files/[ab]1.txt")}},
      {"relative pattern, relative to the current directory",
       "files/a*.txt",
       {Path("files/a.txt"), Path("files/a1.txt")}},
      {"names before and after stay in order",
       Path("first") + " " + Path("files/?.dat") + " " + Path("last"),
       {Path("first"), Path("files/c.dat"), Path("last")}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.probe);
    std::filesystem::remove_all(Outbound());
    std::filesystem::create_directories(Outbound());
    EXPECT_EQ(Execute("send crash 2:5020/1 " + row.names), 1);
    Files expected;
    if (!row.lines.empty()) expected["139c0001.clo"] = row.lines;
    EXPECT_EQ(OutboundFiles(), expected);
  }
  // A pattern that matches no normal file queues nothing and is named.
  for (const std::string& pattern : {Path("files/A*"), Path("files/*.zip"), Path("nothing/*")}) {
    // Case counts in a match, so A* finds neither a.txt nor a1.txt. A directory that does not
    // exist gives the same reason as one without a match.
    SCOPED_TRACE(pattern);
    std::filesystem::remove_all(Outbound());
    std::filesystem::create_directories(Outbound());
    EXPECT_EQ(Execute("send crash 2:5020/1 " + pattern), 0);
    EXPECT_EQ(Status(), pattern + " - file not found");
    EXPECT_EQ(OutboundFiles(), Files{});
  }
}

TEST_F(CommandLanguage, SendAtAddsTheFilesChosenInTheFileDialog) {
  FILEDLG asked{};
  PmSetFileDialogAnswer([&](const FILEDLG& fileDlg) {
    asked = fileDlg;
    return std::vector<std::string>{"/srv/Chosen One.txt", "/srv/two.BIN"};
  });
  dir.Write("before", "");
  dir.Write("after", "");
  // The chosen files take the place of the @, between the names typed before and after it.
  EXPECT_EQ(Execute("send direct 2:5020/1 " + Path("before") + " @ " + Path("after")), 1);
  EXPECT_EQ(OutboundFiles(),
            (Files{{"139c0001.dlo", {Path("before"), "/srv/Chosen One.txt", "/srv/two.BIN", Path("after")}}}));
  EXPECT_STREQ(asked.pszTitle, "ORVEX: Choose files");
  EXPECT_EQ(asked.fl, FDS_CENTER | FDS_OPEN_DIALOG | FDS_MULTIPLESEL);
  EXPECT_STREQ(asked.szFullFile, "*.*");
}

TEST_F(CommandLanguage, ACancelledFileDialogQueuesNothing) {
  int asked = 0;
  PmSetFileDialogAnswer([&](const FILEDLG&) -> std::optional<std::vector<std::string>> {
    ++asked;
    return std::nullopt;
  });
  // Cancelling decides for the whole line: the pattern without a match is not reported, and
  // /srv/one is not queued alone. An @ with text after it opens the dialog too.
  EXPECT_EQ(Execute("send crash 2:5020/1 /srv/one /srv/*.none @any /srv/never"), 0);
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(Status(), "Command canceled");
  EXPECT_EQ(OutboundFiles(), Files{});
  EXPECT_FALSE(std::filesystem::exists(dir / "rescan.flag"));
}

TEST_F(CommandLanguage, AnAtAddressIsPickedInTheNodelistBrowser) {
  // The text typed after the @ does not decide: @2:5020/1 with 2:5020/7 picked writes 139c0007.
  // What the picker returns is checked like a typed address, so nodelist is refused by name.
  const struct {
    const char* probe;
    std::string text;
    const char* picked;  // null: the browser ends without an address
    int result;
    std::string status;
    Files files;
  } rows[] = {
      {"the picked address decides", "poll crash @2:5020/1", "2:5020/7", 1, "before", {{"139c0007.clo", {}}}},
      {"a get with names",
       "get hold @ Name.TXT",
       "2:5020/8",
       1,
       "before",
       {{"139c0008.req", {"Name.TXT"}}, {"139c0008.hlo", {}}}},
      {"nothing picked", "poll crash @", nullptr, 0, "Command canceled", {}},
      {"no address picked", "poll crash @", "nodelist", 0, "nodelist - is not valid address", {}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.probe);
    std::filesystem::remove_all(Outbound());
    std::filesystem::create_directories(Outbound());
    int picks = 0;
    // Set anew in each round because it refers to row and picks. Returning 0 means nothing was
    // picked and leaves the buffer alone; 1 means it holds a text.
    SetNodeAddressPicker([&](char* buffer, std::size_t size) {
      ++picks;
      if (row.picked == nullptr) return 0;
      std::snprintf(buffer, size, "%s", row.picked);
      return 1;
    });
    ShowStatus(main, "before");
    EXPECT_EQ(Execute(row.text), row.result);
    EXPECT_EQ(picks, 1);
    EXPECT_EQ(Status(), row.status);
    EXPECT_EQ(OutboundFiles(), row.files);
  }
}

// Without a seam the build's own browser answers; the stand-in that picks nothing cancels.
TEST_F(CommandLanguage, TheBrowsersPickWithoutAnAnswerCancels) {
  // Any dialog that opens is closed again at once. The close is posted, not sent, so that the
  // dialog finishes its start before it sees the message.
  PmSetMessageSpy([](HWND hwnd, ULONG msg, MPARAM, MPARAM) {
    if (msg == WM_INITDLG) WinPostMsg(hwnd, WM_CLOSE, 0, 0);
  });
  EXPECT_EQ(Execute("send crash @ /srv/one"), 0);
  EXPECT_EQ(Status(), "Command canceled");
  EXPECT_EQ(OutboundFiles(), Files{});
}

// With the build's own browser: the text in its Node field when Ok is pressed is the address.
TEST_F(CommandLanguage, TheBrowsersNodeFieldDecides) {
  constexpr ULONG kNodeField = 410;
  constexpr USHORT kOk = 412;
  // The posted message carries only a pointer and is read later, so the text and its record are
  // static. The length leaves out the final zero: 8 characters.
  static char typed[] = "2:5020/9";
  static WNDPARAMS params{WPM_TEXT, sizeof typed - 1, typed};
  bool opened = false;
  PmSetMessageSpy([&](HWND hwnd, ULONG msg, MPARAM, MPARAM) {
    if (msg != WM_INITDLG || WinWindowFromID(hwnd, kNodeField) == NULLHANDLE) return;
    opened = true;
    // Posted messages are taken in order, so the field holds 2:5020/9 before Ok is handled.
    WinPostMsg(WinWindowFromID(hwnd, kNodeField), WM_SETWINDOWPARAMS, MPFROMP(&params), 0);
    WinPostMsg(hwnd, WM_COMMAND, MPFROMSHORT(kOk), MPFROM2SHORT(CMDSRC_PUSHBUTTON, FALSE));
  });
  int result = Execute("poll crash @2:5020/1");
  // Whether a browser opened is known only after the command has ended, so the skip comes here.
  if (!opened) GTEST_SKIP() << "this build's nodelist browser is the stand-in";
  EXPECT_EQ(result, 1);
  EXPECT_EQ(OutboundFiles(), (Files{{"139c0009.clo", {}}}));
}

}  // namespace
