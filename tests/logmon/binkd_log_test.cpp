// A log window on the log of a real binkd: the lines of a session between two binkd on
// loopback appear while it runs, and the analyser reacts to the end of the session.
#include <algorithm>
#include <fstream>
#include <cstdio>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "log_fixture.h"
#include "logmon/log_window.h"
#include "logmon/pipe_monitor.h"
#include "logmon/pipe_analyser.h"
#include "pm/testing.h"
#include "support/binkd_pair.h"

namespace {

using BinkdLogTest = LogWindowTest;

bool Shows(HWND list, const std::string& text) {
  std::vector<std::string> lines = Lines(list);
  return std::any_of(lines.begin(), lines.end(),
                     [&](const std::string& line) { return line.find(text) != std::string::npos; });
}

// "16 Dec 15:27:13 [12777] text": a binkd line without its mark.
bool LooksLikeBinkdLine(const std::string& line) {
  int day = 0, hours = 0, minutes = 0, seconds = 0, used = 0;
  unsigned pid = 0;
  char month[4] = {};
  return std::sscanf(line.c_str(), "%2d %3[A-Za-z] %2d:%2d:%2d [%u] %n", &day, month, &hours, &minutes, &seconds, &pid,
                     &used) == 6 &&
         used > 0 && static_cast<std::size_t>(used) < line.size();
}

TEST_F(BinkdLogTest, ALogWindowOnBinkdsLogShowsTheSessionLive) {
  if (!binkd_test::Available()) GTEST_SKIP() << "binkd is not installed";
  binkd_test::BinkdPair pair(dir.Path());
  binkd_test::Binkd& a = pair.a;
  binkd_test::Binkd& b = pair.b;
  const std::filesystem::path hello = a.Files() / "hello.txt";
  std::ofstream(hello) << "hello from A\n";
  // 5020 = 0x139c: crash flow file of 2:5020/2, the file deleted once sent.
  std::ofstream(a.Outbound() / "139c0002.clo") << "^" << hello.string() << "\n";

  std::mutex tonesMutex;
  std::vector<std::pair<ULONG, ULONG>> tones;
  PmSetToneSink([&](ULONG frequency, ULONG duration) {
    std::lock_guard lock(tonesMutex);
    tones.emplace_back(frequency, duration);
  });
  WriteConfig("[log]\npipe1=" + (a.Root() / "binkd.log").string() +
              "\n[pipe analyser]\nDone (to 2:5020/2@fidonet, OK=melody(sent)\n[melodies]\nsent=880 50\n");
  // Until binkd writes its log there is nothing to follow: the reader tries again soon.
  SetPipeRetryPace(100);
  HWND window = Open(1);
  HWND list = List(window);
  // A log that is there at the first open is followed from its end; this one comes later and
  // is read from its start.
  ASSERT_TRUE(PumpUntil([&] { return WindowText(Status(window)).starts_with("Can't open pipe"); }));

  ASSERT_TRUE(b.Start());
  ASSERT_TRUE(a.Start());
  ASSERT_TRUE(PumpUntil([&] { return Shows(list, "call to 2:5020/2@fidonet"); }, 30000))
      << WindowText(Status(window)) << "\n"
      << a.Log();
  EXPECT_EQ(WindowText(Status(window)), "Pipe opened successfully");
  ASSERT_TRUE(PumpUntil([&] { return Shows(list, "done (to 2:5020/2@fidonet, OK"); }, 30000));
  EXPECT_TRUE(Shows(list, "sent: " + hello.string()));
  EXPECT_TRUE(std::filesystem::exists(b.Inbound() / "hello.txt"));

  // Each line as binkd wrote it, without its mark: "16 Dec 15:27:13 [pid] text".
  for (const std::string& line : Lines(list)) {
    if (line.empty()) continue;  // binkd starts each process's lines with an empty one
    EXPECT_TRUE(LooksLikeBinkdLine(line)) << line;
  }
  ASSERT_TRUE(PumpUntil([] { return RunningReactions() == 0; }));
  std::lock_guard lock(tonesMutex);
  EXPECT_EQ(tones, (std::vector<std::pair<ULONG, ULONG>>{{880, 50}}));
}

}  // namespace
