// Values kept after their first read: later changes to orvex.cfg are not seen, except that 0 or
// an empty text means "not read yet" and is read again.
#include "core/settings.h"

#include <gtest/gtest.h>

#include <string>

#include "support/temp_dir.h"

namespace {

class KeptSettings : public ::testing::Test {
 protected:
  // Kept values belong to the process and outlive a test, so they are dropped here. Otherwise a
  // number read by an earlier test would hide the file the next one writes.
  void SetUp() override {
    dir.Enter();
    settings::ForgetLogSettings();
    settings::ForgetRescanMinutes();
  }
  TempDir dir;
};

TEST_F(KeptSettings, NumbersAreKeptUnlessZero) {
  dir.Write("orvex.cfg", "[outbound]\nrescan=0\n[log]\nquantity=0\n");
  EXPECT_EQ(settings::RescanMinutes(), 0);
  EXPECT_EQ(settings::LogQuantity(), 0);
  dir.Write("orvex.cfg", "[outbound]\nrescan=5\n[log]\nquantity=2\n");
  // Set by LogQuantity to tell whether that very call read the file: true when the kept 0 forces a
  // new reading, false once 2 is kept.
  bool readNow = false;
  EXPECT_EQ(settings::RescanMinutes(), 5);
  EXPECT_EQ(settings::LogQuantity(&readNow), 2);
  EXPECT_TRUE(readNow);
  dir.Write("orvex.cfg", "[outbound]\nrescan=7\n[log]\nquantity=400\n");
  EXPECT_EQ(settings::RescanMinutes(), 5);
  EXPECT_EQ(settings::LogQuantity(&readNow), 2);
  EXPECT_FALSE(readNow);
  EXPECT_STREQ(settings::LogQuantityNotice(), "");

  // The file already says 400, but that is seen only after forgetting. The number is then lowered
  // to the maximum, and the notice, empty for the accepted 2, explains it.
  settings::ForgetLogSettings();
  EXPECT_EQ(settings::LogQuantity(), settings::kMaxLogNumber);
  EXPECT_STREQ(settings::LogQuantityNotice(), "Log quantity 400 is too large: 19 log windows");
}

TEST_F(KeptSettings, TextsAreKeptUnlessEmpty) {
  dir.Write("orvex.cfg", "[log]\nconnect=\n[mailer]\ntaskname=\n");
  EXPECT_STREQ(settings::ConnectText(), "");
  EXPECT_EQ(settings::KeptMailerTaskName(), "");
  // The quotes and the remark after them are not part of the text that is kept.
  dir.Write("orvex.cfg", "[log]\nconnect=\"Вызов узла\" ; quoted\n[mailer]\ntaskname=binkd\n");
  EXPECT_STREQ(settings::ConnectText(), "Вызов узла");
  EXPECT_EQ(settings::KeptMailerTaskName(), "binkd");
  dir.Write("orvex.cfg", "[log]\nconnect=\"other\"\n[mailer]\ntaskname=other\n");
  EXPECT_STREQ(settings::ConnectText(), "Вызов узла");
  EXPECT_EQ(settings::KeptMailerTaskName(), "binkd");
  // The plain accessor reads at every call.
  EXPECT_EQ(settings::MailerTaskName(), "other");
}

TEST_F(KeptSettings, AnalyserPatternsAreKeptUnlessNone) {
  settings::ForgetAnalyserPatterns();
  // Peeking does not read the file: it gives null until KeptAnalyserPatterns has kept something.
  EXPECT_EQ(settings::PeekAnalyserPatterns(), nullptr);
  dir.Write("orvex.cfg", "[pipe analyser]\n");
  // An empty list is returned but not kept, so the next call reads the file again.
  EXPECT_TRUE(settings::KeptAnalyserPatterns()->empty());
  dir.Write("orvex.cfg", "[pipe analyser]\nСоединение=melody(a)\nDone=exec(x)\n[melodies]\na=440 100\n");
  auto kept = settings::KeptAnalyserPatterns();
  EXPECT_EQ(*kept, (std::vector<std::string>{"Соединение", "Done"}));
  dir.Write("orvex.cfg", "[pipe analyser]\nother=melody(b)\n[melodies]\na=880 50\n");
  // Compares the pointers, not the lists: the same object has to come back although the file now
  // names another pattern.
  EXPECT_EQ(settings::KeptAnalyserPatterns(), kept);
  EXPECT_EQ(settings::PeekAnalyserPatterns(), kept);
  // Reactions and melodies are read when they are used.
  EXPECT_EQ(settings::AnalyserReaction("OTHER"), "melody(b)");
  EXPECT_EQ(settings::MelodyNotes("a"), "880 50");
  settings::ForgetAnalyserPatterns();
  EXPECT_EQ(*settings::KeptAnalyserPatterns(), std::vector<std::string>{"other"});
}

TEST_F(KeptSettings, OutboundSettingsComeFromOneReading) {
  dir.Write("orvex.cfg", "[outbound]\npath=/var/spool/outb\naddress=2:5020/1\n");
  settings::OutboundSettings read = settings::ReadOutboundSettings();
  EXPECT_EQ(read.path, "/var/spool/outb");
  EXPECT_EQ(read.ownAddress, "2:5020/1");
  // Unlike the kept settings, these are read at each call, so the emptied file shows at once: no
  // path, and the default own address.
  dir.Write("orvex.cfg", "");
  read = settings::ReadOutboundSettings();
  EXPECT_EQ(read.path, "");
  EXPECT_EQ(read.ownAddress, kDefaultOwnAddress);
}

}  // namespace
