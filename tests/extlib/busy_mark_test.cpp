// Who holds a node's busy mark, and clearing a stale one: only when no process here holds it
// and nobody touched it for two minutes (binkd touches its own every minute).
#include <sys/wait.h>

#include "outbound_fixture.h"

namespace {

// The id of a process that has ended.
pid_t DeadProcess() {
  // The child leaves through _exit, so it runs none of the exit handlers and flushes none of the
  // buffers it inherited from the test process. The waitpid matters as much as the exit: until it
  // is reaped, an ended child stays a zombie whose id still counts as existing, and a check for a
  // running process would find it.
  pid_t child = fork();
  if (child == 0) _exit(0);
  waitpid(child, nullptr, 0);
  return child;
}

using BusyMarkTest = OutboundTest;

TEST_F(BusyMarkTest, NamesTheHolderAndJudgesStaleness) {
  const std::string self = std::to_string(getpid());
  const std::string dead = std::to_string(DeadProcess());
  struct Row {
    const char* what;
    const char* name;
    std::string content;
    // Seconds since the mark was last touched, counted back from now; a negative value puts the
    // touch in the future.
    long age;
    bool stale;
    std::string description;
  } rows[] = {
      {"a live holder, however old", "139c0002.bsy", self + "\n", 600, false,
       "pid " + self + " running, touched 10 min ago"},
      {"a gone holder, touched lately", "139c0002.bsy", dead + "\n", 10, false,
       "pid " + dead + " gone, touched 10 s ago"},
      {"a gone holder, just under two minutes", "139c0002.bsy", dead + "\n", 110, false,
       "pid " + dead + " gone, touched 110 s ago"},
      {"a gone holder, two minutes untouched", "139c0002.bsy", dead + "\n", 130, true,
       "pid " + dead + " gone, untouched 2 min: stale"},
      {"binkd's calling flag in upper case", "139C0002.CSY", dead + "\n", 7200, true,
       "pid " + dead + " gone, untouched 2 h: stale"},
      {"an empty mark (crashmail's), old", "139c0002.bsy", "", 3 * 86400, true, "empty mark, untouched 3 d: stale"},
      {"an empty mark, young", "139c0002.bsy", "", 30, false, "empty mark, touched 30 s ago"},
      {"no number inside, judged by age", "139c0002.bsy", "binkd\n", 600, true, "empty mark, untouched 10 min: stale"},
      {"pid 0 is nobody's", "139c0002.bsy", "0\n", 600, true, "empty mark, untouched 10 min: stale"},
      {"touched in the future (clock skew)", "139c0002.bsy", dead + "\n", -300, false,
       "pid " + dead + " gone, touched 0 s ago"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // Start each row with an empty outbound. A .bsy left by the row before would be a second
    // holder beside the .csy row's file, and the count of one below would fail.
    std::filesystem::remove_all(dir / "outb");
    Write(std::string("outb/") + row.name, row.content);
    Age(std::string("outb/") + row.name, row.age);
    Out out(outbound.c_str());
    // The file names in the table belong to this address: net 5020 is 139c in hex and node 2 is
    // 0002, which gives 139c0002.
    std::vector<BusyHolder> holders = out.BusyHolders(OutNode("2:5020/2"));
    // This has to be an ASSERT, because the lines after it read holders[0].
    ASSERT_EQ(holders.size(), 1u);
    EXPECT_EQ(holders[0].path, Path(std::string("outb/") + row.name));
    EXPECT_EQ(holders[0].stale, row.stale);
    EXPECT_EQ(holders[0].Describe(), row.description);
  }
}

TEST_F(BusyMarkTest, ClearsOnlyWhenEveryMarkIsStale) {
  const std::string dead = std::to_string(DeadProcess()) + "\n";
  Write("outb/139c0002.clo", "");
  Out out(outbound.c_str());
  OutNode node("2:5020/2");
  // A flow file alone is not a busy mark, so there is nothing to clear and the answer differs from
  // a refusal.
  EXPECT_EQ(out.ClearStaleBusy(node).outcome, BusyClearing::kNotBusy);

  // A stale .bsy beside a live .csy: binkd is calling, nothing may go.
  Write("outb/139c0002.bsy", dead);
  Age("outb/139c0002.bsy", 600);
  Write("outb/139c0002.csy", std::to_string(getpid()) + "\n");
  BusyClearing refused = out.ClearStaleBusy(node);
  EXPECT_EQ(refused.outcome, BusyClearing::kNotStale);
  // The reason must name the mark that blocks the clearing, here the live .csy and not the stale
  // .bsy beside it.
  EXPECT_NE(refused.reason.find("139c0002.csy"), std::string::npos) << refused.reason;
  EXPECT_TRUE(Exists("outb/139c0002.bsy"));
  EXPECT_TRUE(Exists("outb/139c0002.csy"));

  // Both stale: both go, and the node can be taken again.
  Write("outb/139c0002.csy", "");
  // Age comes after Write, since writing the file again gives it a fresh modification time.
  Age("outb/139c0002.csy", 600);
  EXPECT_EQ(out.ClearStaleBusy(node).outcome, BusyClearing::kCleared);
  EXPECT_FALSE(Exists("outb/139c0002.bsy"));
  EXPECT_FALSE(Exists("outb/139c0002.csy"));
  EXPECT_TRUE(out.BusyHolders(node).empty());
  // Taking the mark and giving it back both answer 1, so the second argument selects the action
  // and the result tells of success.
  EXPECT_EQ(out.SetBusy(node, 1), 1);
  EXPECT_EQ(out.SetBusy(node, 0), 1);
  EXPECT_EQ(std::filesystem::directory_iterator(dir / "outb")->path().filename(), "139c0002.clo")
      << "nothing left beside the flow file";
}

TEST_F(BusyMarkTest, OurOwnMarkIsNeverStale) {
  Out out(outbound.c_str());
  OutNode node("2:5020/2");
  ASSERT_EQ(out.SetBusy(node, 1), 1);
  // An hour is far beyond the two-minute limit, so only the running process id inside the mark can
  // keep it from being cleared.
  Age("outb/139c0002.bsy", 3600);
  EXPECT_EQ(out.ClearStaleBusy(node).outcome, BusyClearing::kNotStale);
  EXPECT_TRUE(Exists("outb/139c0002.bsy"));
  EXPECT_EQ(out.SetBusy(node, 0), 1);
}

}  // namespace
