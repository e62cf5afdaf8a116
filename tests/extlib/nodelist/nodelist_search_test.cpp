// Finding entries by name: ranking, filters, code pages, and texts the search cannot read.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "nodelist/list_charset.h"
#include "nodelist_test_support.h"
#include "support/temp_dir.h"

namespace {

using nodelist_test::AddAllZones;
using nodelist_test::Find;
using nodelist_test::JoinLines;

// CP866 bytes of the Cyrillic names below.
constexpr const char* kIvanPetrov866 = "\x88\xA2\xA0\xAD_\x8F\xA5\xE2\xE0\xAE\xA2";      // Иван_Петров
constexpr const char* kNovosibirsk866 = "\x8D\xAE\xA2\xAE\xE1\xA8\xA1\xA8\xE0\xE1\xAA";  // Новосибирск
// Александр_Константинович_Ковалевский: 36 letters, 36 bytes in CP866, 71 in UTF-8.
constexpr const char* kLongName866 =
    "\x80\xAB\xA5\xAA\xE1\xA0\xAD\xA4\xE0_\x8A\xAE\xAD\xE1\xE2\xA0\xAD\xE2\xA8\xAD\xAE\xA2\xA8\xE7_\x8A\xAE\xA2\xA0"
    "\xAB\xA5\xA2\xE1\xAA\xA8\xA9";

// Lines that start with a comma are plain nodes of the net whose Host line stands above them, so
// ",7,Old_Net" is 2:5020/7 and ",5,Ivanhoe_BBS" is 3:640/5. The expected addresses in the tests
// below depend on these names, keywords and flags, so a new line containing "ivan" changes several
// of them.
std::string SearchList() {
  return JoinLines({
      ";A Nodelist for Friday, January 2, 2026 -- Day number 002 : 00000",
      "Zone,2,Europe,Somewhere,Zone_Op,-Unpublished-,300,CM,IBN",
      "Region,50,Russia,Moscow,Region_Op,-Unpublished-,300",
      "Host,5020,Moscow_Net,Moscow,Host_Op,7-495-1,9600,CM,IBN",
      "Hub,100,Hub_BBS,Moscow,Sivanova_Anna,7-495-100,9600,CM,IBN:hub.example.org",
      ",1042,Ivan_Station,Moscow,Ivan_Petrov,7-495-1042,9600,CM,IBN",
      ",7,Old_Net,Moscow,Petr_Ivanov,7-495-7,9600,V34",
      "Down,9,Gone_BBS,Moscow,Ivan_Gone,7-495-9,9600",
      "Host,5030,Siberia_Net,Novosibirsk,Siberia_Host,7-383-1,9600,CM,IBN",
      ",1," + std::string(kIvanPetrov866) + "," + kNovosibirsk866 + "," + kIvanPetrov866 + ",7-383-11,9600,IBN",
      ",2,Long,Tomsk," + std::string(kLongName866) + ",7-383-12,9600,UNEC",
      "Zone,3,Asia,Far_Away,Asia_Op,-Unpublished-,300",
      "Host,640,Oz_Net,Sydney,Oz_Host,61-2-1,9600",
      ",5,Ivanhoe_BBS,Sydney,Bruce_Smith,61-2-5,9600,CM",
  });
}

class NodelistSearchTest : public ::testing::Test {
 protected:
  // Zones 1 to 6 are tried although the list has just 2 and 3, so a search for zone 4 is valid and
  // finds nothing.
  void SetUp() override { AddAllZones(list_, dir_.Write("NODELIST.002", SearchList())); }

  // The addresses found, in order, as text without domain.
  std::vector<std::string> Addresses(const char* text) {
    // The check on problem keeps a refused search from passing as an empty result, which matters
    // for the rows that expect no hits.
    fido::NodeSearchResult result = list_.Search(text);
    EXPECT_EQ(result.problem, "");
    std::vector<std::string> addresses;
    for (const auto& hit : result.hits) {
      fido::Address address = hit.address;
      // An empty domain shortens the text, so the tables can say 2:5020/9 where the full form is
      // 2:5020/9@fidonet.
      address.addr.domain[0] = '\0';
      addresses.push_back(address.Text());
    }
    return addresses;
  }

  TempDir dir_;
  fido::CNodeList list_;
};

// The order of expected is part of the check, since the vectors are compared element by element.
struct SearchRow {
  const char* text;
  std::vector<std::string> expected;  // addresses, best first
};

// Hits are ordered by how well the name matches, then by address as numbers: 9 comes before 1042,
// and 3:640/5 comes before 2:5020/100 because a word start beats a match inside a word. Petr
// Ivanov is no hit for "petrov ivan", since "petrov" is missing from his entry. The Host line
// answers as node 0 of its net.
TEST_F(NodelistSearchTest, FindsByNameBestFirst) {
  const SearchRow rows[] = {
      // Whole word "Ivan" (9, 1042), word starts "Ivanov" (7) and "Ivanhoe" (3:640/5), inside a
      // word "Sivanova" (100).
      {"ivan", {"2:5020/9", "2:5020/1042", "2:5020/7", "3:640/5", "2:5020/100"}},
      {"IVAN", {"2:5020/9", "2:5020/1042", "2:5020/7", "3:640/5", "2:5020/100"}},
      {"ivan_petrov", {"2:5020/1042"}},    // underscore is a blank: one phrase
      {"petrov ivan", {"2:5020/1042"}},    // every word, any order
      {"etro", {"2:5020/1042"}},           // inside a word
      {"station", {"2:5020/1042"}},        // system name
      {"sydney", {"3:640/0", "3:640/5"}},  // location, then by address
      {"novosibirsk", {"2:5030/0"}},       // Latin only; the Cyrillic one is below
      {"nobody here", {}},
  };
  for (const SearchRow& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(Addresses(row.text), row.expected);
  }
}

// Filters are combined with the words and with each other. Of the four entries "ivan" finds in
// zone 2, nodes 9 and 7 lack CM, so adding +CM leaves 1042 and 100. A plus sign takes either a
// flag or the line's keyword, in upper or lower case, and a search may consist of filters with no
// word at all.
TEST_F(NodelistSearchTest, FiltersNarrowTheSearch) {
  const SearchRow rows[] = {
      {"ivan 2:", {"2:5020/9", "2:5020/1042", "2:5020/7", "2:5020/100"}},
      {"ivan 3:", {"3:640/5"}},
      {"ivan 2:5020 +CM", {"2:5020/1042", "2:5020/100"}},
      {"ivan +ibn", {"2:5020/1042", "2:5020/100"}},  // IBN:host counts as IBN
      {"+Hub", {"2:5020/100"}},                      // keyword, filters alone
      {"+Down 2:5020", {"2:5020/9"}},
      {"+Host 2:", {"2:5020/0", "2:5030/0"}},
      {"+NEC", {"2:5030/2"}},  // old-style user flag UNEC
      {"+V34 ivan", {"2:5020/7"}},
      {"ivan 4:", {}},
  };
  for (const SearchRow& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(Addresses(row.text), row.expected);
  }
}

// The search text is UTF-8 and the list is CP866, so a hit proves that both were brought to one
// encoding. Upper and lower case must match for Cyrillic letters as well as for Latin ones.
TEST_F(NodelistSearchTest, CyrillicInCp866IsFoundAndShownAsUtf8) {
  const SearchRow rows[] = {
      {"иван", {"2:5030/1"}},    {"ИВАН петров", {"2:5030/1"}}, {"новосиб", {"2:5030/1"}},  // location, prefix
      {"ковалев", {"2:5030/2"}}, {"ович", {"2:5030/2"}},                                    // inside a word
  };
  for (const SearchRow& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(Addresses(row.text), row.expected);
  }
  // Hits carry converted text with blanks for underscores, unlike the entry looked up by address
  // below, whose sysop field is still in CP866.
  fido::NodeSearchResult result = list_.Search("иван_петров");
  ASSERT_EQ(result.hits.size(), 1u);
  EXPECT_EQ(result.hits[0].sysop, "Иван Петров");
  EXPECT_EQ(result.hits[0].system, "Иван Петров");
  EXPECT_EQ(result.hits[0].location, "Новосибирск");

  // The entry keeps the list's bytes: the 36-letter name is whole, not cut to 19 letters.
  auto info = Find(list_, "2:5030/2");
  ASSERT_TRUE(info.has_value());
  // The two underscores sit at offsets 9 and 24: nine letters, a separator, then fourteen letters.
  // Each is replaced by one blank, so the length stays 36 bytes.
  EXPECT_EQ(std::string(info->sysop), std::string(kLongName866).replace(9, 1, " ").replace(24, 1, " "));
  EXPECT_EQ(fido::nodelist::FieldToUtf8(info->sysop, list_.Charset()), "Александр Константинович Ковалевский");
}

// The code page is set before the zones are added. The sysop's bytes are KOI8-R, and reading them
// under another code page would give different letters, so neither the search nor the shown name
// would match.
TEST_F(NodelistSearchTest, AnotherCodePageIsReadAsConfigured) {
  TempDir dir;
  fido::CNodeList list;
  list.SetCharset("koi8-r");
  AddAllZones(list,
              dir.Write("NODELIST.002", JoinLines({"Zone,2,Europe,Somewhere,Zone_Op,-Unpublished-,300",
                                                   "Host,5020,Net,Moscow,Host_Op,7-495-1,9600",
                                                   ",1,Bbs,Moscow,\xE9\xD7\xC1\xCE_\xF0\xC5\xD4\xD2\xCF\xD7,7,9600"})));
  fido::NodeSearchResult result = list.Search("петров");
  ASSERT_EQ(result.hits.size(), 1u);
  EXPECT_EQ(result.hits[0].sysop, "Иван Петров");
}

// Bytes that cannot be converted become question marks instead of making the conversion fail. With
// an unknown code page four bytes give four marks; in the cut UTF-8 text the first letter survives
// and the single leftover byte gives one.
TEST(NodelistCharsetTest, TextsBecomeUtf8) {
  struct Row {
    const char* bytes;
    const char* charset;
    const char* utf8;
  };
  const Row rows[] = {
      {"Plain ASCII", "cp866", "Plain ASCII"},
      {"\x88\xA2\xA0\xAD", "cp866", "Иван"},
      {"\x88\xA2\xA0\xAD", "no-such-charset", "????"},  // unknown code page: marked, still UTF-8
      {"\xD0\x98\xD0", "utf-8", "И?"},                  // a cut sequence
      {"", "cp866", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.charset);
    EXPECT_EQ(fido::nodelist::ListTextToUtf8(row.bytes, row.charset), row.utf8);
  }
  EXPECT_TRUE(fido::nodelist::IsKnownCharset("cp866"));
  EXPECT_FALSE(fido::nodelist::IsKnownCharset("no-such-charset"));
}

// One unreadable piece refuses the whole search, even when "ivan" beside it is a good word, and
// the message quotes that piece as typed. Underscores count as blanks, so "___" is as empty as
// spaces. Zone 0 is refused, and so is net 99999, which does not fit in 16 bits.
TEST_F(NodelistSearchTest, UnreadableTextsSayWhy) {
  struct Row {
    const char* text;
    const char* problem;
  };
  const Row rows[] = {
      {"", "Nothing to search for"},
      {"   ", "Nothing to search for"},
      {"___", "Nothing to search for"},
      {"ivan +", "\"+\" needs a flag, as in +IBN"},
      {"ivan 0:", "\"0:\" is no zone or zone:net filter"},
      {"ivan 2:99999", "\"2:99999\" is no zone or zone:net filter"},
      {"ivan 2:x", "\"2:x\" is no zone or zone:net filter"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    fido::NodeSearchResult result = list_.Search(row.text);
    EXPECT_EQ(result.problem, row.problem);
    EXPECT_TRUE(result.hits.empty());
  }
}

// The limit cuts after ranking: total still reports the five matches, while the two kept are the
// whole-word ones.
TEST_F(NodelistSearchTest, LimitKeepsTheBestAndCountsAll) {
  fido::NodeSearchResult result = list_.Search("ivan", 2);
  EXPECT_EQ(result.total, 5u);
  ASSERT_EQ(result.hits.size(), 2u);
  EXPECT_EQ(result.hits[0].address.Text(), "2:5020/9@fidonet");
  EXPECT_EQ(result.hits[1].address.Text(), "2:5020/1042@fidonet");
  EXPECT_EQ(result.hits[1].sysop, "Ivan Petrov");
  EXPECT_EQ(result.hits[1].system, "Ivan Station");
  EXPECT_EQ(result.hits[1].location, "Moscow");
}

// The file holds both zones, but zone 3 alone is added, so the four zone 2 entries that match
// "ivan" are neither listed nor counted.
TEST(NodelistSearchZonesTest, OnlyAddedZonesAreSearched) {
  TempDir dir;
  fido::CNodeList list;
  ASSERT_EQ(list.AddZone(dir.Write("NODELIST.002", SearchList()).c_str(), 3, "fidonet"), 1);
  fido::NodeSearchResult result = list.Search("ivan");
  ASSERT_EQ(result.hits.size(), 1u);
  EXPECT_EQ(result.hits[0].address.Text(), "3:640/5@fidonet");
  EXPECT_EQ(result.total, 1u);
}

}  // namespace
