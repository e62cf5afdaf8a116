// The outbound list of the main dialog: filled from a real outbound tree, single lines found
// by their address field, replaced and removed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "main_dialog_fixture.h"
#include "outbound/outbound_list.h"
#include "core/the_outbound.h"
#include "shell/main_dialog.h"

namespace {

using TextLines = std::vector<std::string>;

// A line without a comma comes back whole: find gives npos, and substr then takes the rest of the
// string.
std::string AddressOf(const std::string& line) { return line.substr(0, line.find(',')); }

TextLines AddressesOf(const TextLines& lines) {
  TextLines addresses;
  for (const std::string& line : lines) addresses.push_back(AddressOf(line));
  return addresses;
}

// The node's line as the outbound library gives it now.
std::string LibraryLine(const char* address) {
  // The node is read again on each call, so the text follows whatever the test last wrote to the
  // tree. Callers that want to compare it with the list must write their files first.
  OutNode node(address);
  theOutbound.ReadNode(node);
  // One char more than the line length, for the terminating null. The returned string is built
  // before this local buffer goes away.
  char line[kNodeLineLength + 1];
  return node.GetLine(line);
}

class OutboundListTest : public MainDialogTest {};

TEST_F(OutboundListTest, HoldsOneLinePerNodeInTheLibrarysOrder) {
  // The nodes are made out of order, so the expected order can't come from the order of creation.
  tree.Netmail("2:5020/10", 'c', 300);
  tree.Files("2:5020/1", 'f', {100, 2000});
  tree.Poll("2:5020/1.7", 'd');
  tree.Request("1:234/5", {"FILES"});
  tree.Files("12:5020/1", 'h', {10});
  Start();

  TextLines lines = Lines();
  // Addresses compare as numbers: sorted as text, 12:5020/1 would come first instead of last.
  EXPECT_EQ(AddressesOf(lines), (TextLines{"1:234/5", "2:5020/1", "2:5020/1.7", "2:5020/10", "12:5020/1"}));
  // Stops the test here on a wrong count, since lines[1] would otherwise be read past the end.
  ASSERT_EQ(lines.size(), 5u);
  // Two files of 100 and 2000 bytes give the count 2 and the size 2100.
  EXPECT_EQ(lines[1], "2:5020/1,2,2100,0,0m,P ,M ,X3,A ,R ");
  for (const std::string& line : lines) EXPECT_EQ(line, LibraryLine(AddressOf(line).c_str()));
}

TEST_F(OutboundListTest, AnOutboundWithoutNodesEmptiesTheList) {
  tree.Files("2:5020/1", 'c', {10});
  tree.Netmail("2:5020/2", 'o', 100);
  Start();
  ASSERT_EQ(Lines().size(), 2u);

  tree.Remove("2:5020/1");
  tree.Remove("2:5020/2");
  Command(kCmdRescan);
  EXPECT_EQ(Lines(), TextLines{});
}

TEST_F(OutboundListTest, SelectedNodeAddressIsTheAddressFieldOfTheSelectedLine) {
  tree.Files("2:5020/1", 'c', {10});
  tree.Netmail("2:5020/2", 'o', 100);
  tree.Poll("2:5020/2.1", 'd');
  Start();

  // The preset text shows whether a call without a selection writes to the buffer.
  char buffer[128] = "untouched";
  EXPECT_EQ(SelectedNodeAddress(buffer), nullptr);
  EXPECT_STREQ(buffer, "untouched");

  // Indexes start at 0, so 2 selects the third line, that of the point 2:5020/2.1.
  WinSendMsg(List(), LM_SELECTITEM, MPFROMSHORT(2), MPFROMSHORT(TRUE));
  EXPECT_EQ(SelectedNodeAddress(buffer), buffer);
  EXPECT_STREQ(buffer, "2:5020/2.1");
}

// Lines whose text contains 2:5020/1 without being its line stand before it.
const TextLines kLookalikes = {
    "2:5020/10,1,10,0,1m,P ,M ,X2,A ,R ",  "12:5020/1,1,10,0,1m,P ,M ,X2,A ,R ",
    "2:5020/1.5,1,10,0,1m,P ,M ,X2,A ,R ", "1:2/3@OtherNet,1,10,0,1m,P ,M3,X ,A ,R ",
    "2:5020/1,1,10,0,1m,P ,M ,X2,A ,R ",   "2:5020/100,1,10,0,1m,P ,M ,X2,A ,R ",
};

TEST_F(OutboundListTest, FindNodeLineMatchesTheWholeAddressFieldInAnyCase) {
  Start();
  // Set after Start, which fills the list from the tree, empty in this test.
  SetLines(kLookalikes);
  struct Row {
    const char* line;
    SHORT index;
  } rows[] = {
      {"2:5020/1,2,20,0,2m,P ,M3,X2,A ,R ", 4},
      {"2:5020/1", 4},
      {"2:5020/10,9,9,9,9m,P ,M ,X ,A ,R ", 0},
      {"12:5020/1,1,10,0,1m,P ,M ,X2,A ,R ", 1},
      {"2:5020/1.5,1,10,0,1m,P ,M ,X2,A ,R ", 2},
      {"1:2/3@othernet,1,10,0,1m,P ,M3,X ,A ,R ", 3},
      {"2:5020/100,1,10,0,1m,P ,M ,X2,A ,R ", 5},
      {"2:5020/2,1,10,0,1m,P ,M ,X2,A ,R ", LIT_NONE},
      {"2:5020,1,10,0,1m,P ,M ,X2,A ,R ", LIT_NONE},
      {"5020/1,1,10,0,1m,P ,M ,X2,A ,R ", LIT_NONE},
      {"", LIT_NONE},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.line);
    EXPECT_EQ(FindNodeLine(row.line), row.index);
  }
}

TEST_F(OutboundListTest, UpdateNodeLineReplacesOnlyTheNodesOwnLine) {
  Start();
  SetLines(kLookalikes);
  const std::string updated = "2:5020/1,3,3K,0,0m,P2,M ,X2,A ,R ";
  UpdateNodeLine(updated.c_str());
  TextLines expected = kLookalikes;
  expected[4] = updated;
  EXPECT_EQ(Lines(), expected);
}

TEST_F(OutboundListTest, UpdateNodeLineOfANodeWithoutALineInsertsItInTheLibrarysOrder) {
  tree.Files("2:5020/1", 'c', {10});
  tree.Files("2:5020/3", 'c', {10});
  Start();
  ASSERT_EQ(Lines().size(), 2u);

  // Written after the list was filled, so the node has items in the outbound but no line yet.
  tree.Netmail("2:5020/2", 'i', 500);
  std::string line = LibraryLine("2:5020/2");
  UpdateNodeLine(line.c_str());
  TextLines lines = Lines();
  EXPECT_EQ(AddressesOf(lines), (TextLines{"2:5020/1", "2:5020/2", "2:5020/3"}));
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[1], line);
}

TEST_F(OutboundListTest, RemoveNodeLineDeletesOnlyTheNodesOwnLine) {
  Start();
  SetLines(kLookalikes);
  // No line has this address, so nothing may go.
  RemoveNodeLine("2:5020/7,1,10,0,1m,P ,M ,X2,A ,R ");
  EXPECT_EQ(Lines(), kLookalikes);

  // The other fields differ from the stored line's, so the address alone must pick index 4.
  RemoveNodeLine("2:5020/1,0,0,0,-,P ,M ,X ,A ,R ");
  TextLines expected = kLookalikes;
  expected.erase(expected.begin() + 4);
  EXPECT_EQ(Lines(), expected);
}

}  // namespace
