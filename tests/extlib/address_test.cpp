/*
 * Checks how FidoNet address texts are parsed, printed and completed from the program's own
 * address. Tables of accepted and refused texts fix the grammar and the number ranges, and
 * separate tests cover printing into small buffers and changing the defaults. The short forms
 * depend on the global fido::ownAddress, so the fixture sets it to 2:5020/1@fidonet before a test
 * and puts the earlier value back afterwards.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "address/address.h"

namespace {

class AddressTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Saved before the defaults are set, as the global outlives the test and would otherwise leak
    // into later ones.
    saved_ = fido::ownAddress;
    fido::AddressSetDefaults(fido::Address("2:5020/1@fidonet"), 2, "fidonet");
  }
  void TearDown() override { fido::ownAddress = saved_; }

 private:
  fido::OwnAddress saved_;
};

// One accepted text with the parts it must yield. `canonical` is what Text() prints: the zone is
// filled in, leading zeros and a zero point go, and the domain is in lower case. A domain left out
// stays empty even though the own address has one, so "5020/1" becomes "2:5020/1" without
// "@fidonet".
struct ValidRow {
  const char* text;
  unsigned zone, net, node, point;
  const char* domain;
  const char* canonical;
};

TEST_F(AddressTest, AcceptsFidoNetForms) {
  const ValidRow rows[] = {
      {"2:5020/1", 2, 5020, 1, 0, "", "2:5020/1"},
      {"2:5020/1.3", 2, 5020, 1, 3, "", "2:5020/1.3"},
      {"2:5020/1@fidonet", 2, 5020, 1, 0, "fidonet", "2:5020/1@fidonet"},
      {"2:5020/1.3@FidoNet", 2, 5020, 1, 3, "fidonet", "2:5020/1.3@fidonet"},  // case ignored
      {"5020/1", 2, 5020, 1, 0, "", "2:5020/1"},                               // own zone
      {"5020/1.7@fidonet", 2, 5020, 1, 7, "fidonet", "2:5020/1.7@fidonet"},
      {"1:0/0", 1, 0, 0, 0, "", "1:0/0"},  // lowest
      {"4095:32767/32767.32767@abcdefgh", 4095, 32767, 32767, 32767, "abcdefgh",
       "4095:32767/32767.32767@abcdefgh"},            // highest
      {"2:5020/1.0", 2, 5020, 1, 0, "", "2:5020/1"},  // point 0 is the node
      {"2:05020/001", 2, 5020, 1, 0, "", "2:5020/1"},
      {"2:5020/1@a-b_9", 2, 5020, 1, 0, "a-b_9", "2:5020/1@a-b_9"},
      // Short forms relative to the own address 2:5020/1.
      {"/1", 2, 5020, 1, 0, "", "2:5020/1"},
      {"/1042", 2, 5020, 1042, 0, "", "2:5020/1042"},
      {"/1042.5@fidonet", 2, 5020, 1042, 5, "fidonet", "2:5020/1042.5@fidonet"},
      {".3", 2, 5020, 1, 3, "", "2:5020/1.3"},
      {".3@FidoNet", 2, 5020, 1, 3, "fidonet", "2:5020/1.3@fidonet"},
  };
  for (const ValidRow& row : rows) {
    SCOPED_TRACE(row.text);
    fido::Address address(row.text);
    ASSERT_TRUE(address.IsValid());
    EXPECT_EQ(address.Zone(), row.zone);
    EXPECT_EQ(address.Net(), row.net);
    EXPECT_EQ(address.Node(), row.node);
    EXPECT_EQ(address.Point(), row.point);
    EXPECT_STREQ(address.Domain(), row.domain);
    EXPECT_EQ(address.Text(), row.canonical);
    // The printed form must itself be accepted, so an address can be stored as text and read back.
    EXPECT_TRUE(fido::Address(address.Text().c_str()).IsValid());
  }
}

TEST_F(AddressTest, RefusesEverythingElse) {
  // These rows mark the edges of the accepted table: zone 4096 against 4095, 32768 against 32767
  // for net, node and point, and a nine-letter domain against eight. Blanks, signs, hexadecimal
  // and trailing characters are refused, not skipped.
  const char* rows[] = {
      "",
      "2",
      "2:",
      "2:5020",
      "2:5020/",
      "2:5020/1.",
      "2:5020/1@",
      ":5020/1",
      "/",
      ".",
      "/1042.",
      "/1042/1",
      "/1042.3.4",
      "/ 1042",
      "..3",
      "./3",
      ".3.4",
      ".3/1",
      "/-1",
      "/1:2",
      "0:5020/1",  // zone from 1
      "4096:1/1",  // binkd 1.1a overflows a buffer from zone 4096 on
      "65535:1/1",
      "2:32768/1",
      "2:5020/32768",
      "2:5020/1.32768",
      "2:5020/100000",
      "123456:1/1",
      " 2:5020/1",
      "2:5020/1 ",
      "2: 5020/1",
      "2:5020/1x",
      "2:5020/1,",
      "-2:5020/1",
      "+2:5020/1",
      "2:5020/-1",
      "2:0x10/1",
      "2:5020/1.2.3",
      "2:5020/1@fido.net",
      "2:5020/1@abcdefghi",
      "2:5020/1@fidonet@x",
      "2:5020/1@fido net",
      "fidonet",
      "2:5020/1/2",
  };
  for (const char* text : rows) {
    SCOPED_TRACE(text);
    fido::Address address(text);
    EXPECT_FALSE(address.IsValid());
  }
  // A null pointer and a default-made address must both count as invalid.
  EXPECT_FALSE(fido::Address(nullptr).IsValid());
  EXPECT_FALSE(fido::Address().IsValid());
}

TEST_F(AddressTest, TextWithoutZoneNeedsAnOwnZone) {
  // An empty own address offers no zone to borrow, so the short forms fail while a text with its
  // own zone still parses. TearDown undoes this.
  fido::ownAddress = {};
  EXPECT_FALSE(fido::Address("5020/1").IsValid());
  EXPECT_FALSE(fido::Address("/1042").IsValid());
  EXPECT_FALSE(fido::Address(".3").IsValid());
  EXPECT_TRUE(fido::Address("2:5020/1").IsValid());
}

TEST_F(AddressTest, ToTextCutsToTheBuffer) {
  fido::Address address("2:5020/1.3@fidonet");
  char buffer[8];
  // The filler makes a missing terminator visible. Eight bytes hold seven characters and the zero,
  // hence "2:5020/".
  std::memset(buffer, 'x', sizeof buffer);
  EXPECT_EQ(address.ToText(buffer, sizeof buffer), buffer);
  EXPECT_STREQ(buffer, "2:5020/");
  // Size 0 leaves no room even for a terminator; the call must still return the buffer pointer.
  EXPECT_EQ(address.ToText(buffer, 0), buffer);
}

TEST_F(AddressTest, ToTextShowsAFullNineByteDomain) {
  fido::Address address("2:5020/1");
  // Copies nine letters without their terminator, straight into the field because the parser stops
  // at eight. ToText must end the domain by the field's length, not by looking for a zero.
  std::memcpy(address.addr.domain, "ninechars", 9);
  char buffer[40];
  EXPECT_STREQ(address.ToText(buffer, sizeof buffer), "2:5020/1@ninechars");
}

TEST_F(AddressTest, SetDefaultsMakesTheOwnAddress) {
  fido::Address address("1:234/5.6@othernet");
  // Zone 1 differs from the fixture's zone 2, so the zoneless "100/7" below shows that the new
  // default is really used.
  ASSERT_EQ(fido::AddressSetDefaults(address, address.Zone(), address.Domain()), 1);
  EXPECT_EQ(fido::ownAddress.zone, 1);
  EXPECT_EQ(fido::ownAddress.net, 234);
  EXPECT_EQ(fido::ownAddress.node, 5);
  EXPECT_STREQ(fido::ownAddress.domain, "othernet");
  fido::Address zoneless("100/7");
  ASSERT_TRUE(zoneless.IsValid());
  EXPECT_EQ(zoneless.Zone(), 1);
}

}  // namespace
