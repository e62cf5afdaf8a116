// The pipe analyser: which lines start which reaction, melodies through the tone seam, programs
// observed by a real child that records its arguments and environment, and the limit of 16.
#include <sys/stat.h>

#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "log_fixture.h"
#include "core/settings.h"
#include "logmon/log_window.h"
#include "logmon/pipe_analyser.h"
#include "pm/testing.h"

namespace {

using Tones = std::vector<std::pair<ULONG, ULONG>>;

// Replaces the sound output with a sink that notes each tone. Reactions call it from threads of
// their own, which is why the sink and Played take the mutex.
class AnalyserTest : public LogWindowTest {
 protected:
  void SetUp() override {
    LogWindowTest::SetUp();
    PmSetToneSink([this](ULONG frequency, ULONG duration) {
      std::lock_guard lock(mutex);
      tones.emplace_back(frequency, duration);
    });
  }
  Tones Played() {
    std::lock_guard lock(mutex);
    return tones;
  }
  // Opens a log window under the configuration, lets the lines in and waits for the reactions.
  void Feed(const std::string& config, const std::vector<std::string>& lines) {
    WriteConfig(config);
    // Patterns are read once and kept, so without this a second Feed in the same test would still
    // match those of the first configuration.
    settings::ForgetAnalyserPatterns();
    HWND window = Open(1);
    for (const std::string& line : lines) Append(List(window), line);
    EXPECT_TRUE(PumpUntil([] { return RunningReactions() == 0; }));
    Close(window);
  }

  std::mutex mutex;
  Tones tones;
};

// Numbers are read in pairs of frequency and duration, with any run of blanks and commas as one
// separator: 440,100 , 880,,200 1320 ,50 gives three tones. A lone last number is dropped, and a
// zero in either place, or a piece that is no number, ends the melody there, so 440 100 880 0 1000
// 300 plays one tone. Patterns are tried in the order of the section and may match in the middle
// of the line, without regard to case, Cyrillic and accented letters included.
TEST_F(AnalyserTest, MelodiesPlayForTheFirstMatchingPattern) {
  struct Row {
    const char* probe;
    std::string rules;
    std::string melodies;
    std::string line;
    Tones expected;
  };
  const std::string ring = "ring=440 100\n";
  const std::vector<Row> rows = {
      {"pattern in capitals, line in small letters", "CALL TO=melody(ring)", ring, "+ call to 2:5020/2", {{440, 100}}},
      {"pattern in small letters, line in capitals",
       "incoming session=melody(ring)",
       ring,
       "+ INCOMING SESSION with 127.0.0.1",
       {{440, 100}}},
      {"first pattern of the section wins",
       "call=melody(one)\nto 2:5020=melody(two)",
       "one=100 10\ntwo=200 20\n",
       "+ call to 2:5020/2",
       {{100, 10}}},
      {"a later pattern when the first is not there",
       "call=melody(one)\nto 2:5020=melody(two)",
       "one=100 10\ntwo=200 20\n",
       "+ session to 2:5020/2",
       {{200, 20}}},
      {"a blank after the equals sign starts nothing", "call= melody(ring)", ring, "+ call", {}},
      {"two tones and a lone number",
       "call=melody(ring)",
       "ring=440 100 880 200 1000\n",
       "+ call",
       {{440, 100}, {880, 200}}},
      {"0 ends the melody at its pair", "call=melody(ring)", "ring=440 100 880 0 1000 300\n", "+ call", {{440, 100}}},
      {"a frequency of 0 plays nothing", "call=melody(ring)", "ring=0 100 880 200\n", "+ call", {}},
      {"commas and blanks mixed",
       "call=melody(ring)",
       "ring=440,100 , 880,,200   1320 ,50\n",
       "+ call",
       {{440, 100}, {880, 200}, {1320, 50}}},
      {"a piece that is no number reads as 0", "call=melody(ring)", "ring=440 100 x 200\n", "+ call", {{440, 100}}},
      {"words and melody name in any case", "call=MELODY(RING)", "Ring=440 100\n", "+ call", {{440, 100}}},
      {"no closing parenthesis", "call=melody(ring", ring, "+ call", {}},
      {"no parenthesis", "call=melody ring", ring, "+ call", {}},
      {"a melody that is not there", "call=melody(nothing)", ring, "+ call", {}},
      {"neither melody nor exec", "call=beep(ring)", ring, "+ call", {}},
      {"no pattern in the line", "call=melody(ring)", ring, "+ done", {}},
      {"Cyrillic pattern, line in capitals",
       "получен файл=melody(ring)",
       ring,
       "+ ПОЛУЧЕН ФАЙЛ отчёт.zip",
       {{440, 100}}},
      {"accented pattern in capitals", "CAFÉ=melody(ring)", ring, "+ sent café.txt", {{440, 100}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.probe);
    tones.clear();
    Feed("[pipe analyser]\n" + row.rules + "\n[melodies]\n" + row.melodies, {row.line});
    EXPECT_EQ(Played(), row.expected);
  }
}

// Two matching lines give two reactions even though the pattern is the same, and the window shows
// the line between them as well. The leading mark is not part of the shown text.
TEST_F(AnalyserTest, EveryLineIsTestedAndShown) {
  WriteConfig("[pipe analyser]\ncall=melody(ring)\n[melodies]\nring=440 100\n");
  HWND window = Open(1);
  for (const char* line : {"+ call one", "- nothing", "+ call two"}) Append(List(window), line);
  ASSERT_TRUE(PumpUntil([] { return RunningReactions() == 0; }));
  EXPECT_EQ(Played(), (Tones{{440, 100}, {440, 100}}));
  EXPECT_EQ(Lines(List(window)), (std::vector<std::string>{"call one", "nothing", "call two"}));
}

TEST_F(AnalyserTest, AReactionChangedWhileRunningTakesEffectButNewPatternsWaitForARestart) {
  WriteConfig("[pipe analyser]\ncall=melody(one)\n[melodies]\none=100 10\ntwo=200 20\n");
  HWND window = Open(1);
  Append(List(window), "+ call");
  ASSERT_TRUE(PumpUntil([] { return RunningReactions() == 0; }));

  // The patterns are already loaded, but what a pattern does is looked up at each match: call now
  // plays two, while later is unknown and its melody one is not heard a second time.
  WriteConfig("[pipe analyser]\ncall=melody(two)\nlater=melody(one)\n[melodies]\none=100 10\ntwo=200 20\n");
  Append(List(window), "+ call");
  Append(List(window), "+ later");
  ASSERT_TRUE(PumpUntil([] { return RunningReactions() == 0; }));
  EXPECT_EQ(Played(), (Tones{{100, 10}, {200, 20}}));
}

TEST_F(AnalyserTest, AFloodStartsAtMostSixteenReactions) {
  std::mutex gate;
  std::condition_variable released;
  bool release = false;
  int played = 0;
  // Holds every reaction inside its first tone until release is set, so none can finish and free
  // its slot during the flood. Each melody is a single tone, which makes played the number of
  // reactions that ran.
  PmSetToneSink([&](ULONG, ULONG) {
    std::unique_lock lock(gate);
    ++played;
    released.wait(lock, [&] { return release; });
  });
  WriteConfig("[pipe analyser]\ncall=melody(long)\n[melodies]\nlong=440 60000\n");
  HWND window = Open(1);
  for (int i = 0; i < 200; ++i) Append(List(window), "+ call " + std::to_string(i));
  // No wait comes before this check, so a reaction has to count as running from the moment it is
  // started, not from its first tone. From the seventeenth line on there is no slot, and
  // AnalyseLine reports that with 0.
  EXPECT_EQ(RunningReactions(), kMaxReactions);
  EXPECT_EQ(AnalyseLine("call once more"), 0);
  EXPECT_EQ(Count(List(window)), 200);  // every line is shown all the same

  {
    // The lock ends with this block, since the woken threads need the gate to leave their wait.
    // The flag stays true, so the reaction started further down passes without stopping.
    std::lock_guard lock(gate);
    release = true;
  }
  released.notify_all();
  ASSERT_TRUE(PumpUntil([] { return RunningReactions() == 0; }));
  EXPECT_EQ(played, kMaxReactions);

  // With the reactions done, the next match starts one again.
  EXPECT_EQ(AnalyseLine("call again"), 1);
  ASSERT_TRUE(PumpUntil([] { return RunningReactions() == 0; }));
  std::lock_guard lock(gate);
  EXPECT_EQ(played, kMaxReactions + 1);
}

// Adds a real program to start: a shell script that writes what it was given next to itself. The
// variable set here shows whether the child gets the environment, with the case of the value kept.
class AnalyserExecTest : public AnalyserTest {
 protected:
  void SetUp() override {
    AnalyserTest::SetUp();
    // Records its arguments (count first) and its environment, each file complete once there.
    std::filesystem::path script = dir.Write("Bin/Record.sh",
                                             "#!/bin/sh\n"
                                             "d=$(dirname \"$0\")\n"
                                             "printf '%s\\n' \"$#\" \"$@\" > \"$d/argv.part\"\n"
                                             "env > \"$d/env.part\"\n"
                                             "mv \"$d/env.part\" \"$d/env.txt\"\n"
                                             "mv \"$d/argv.part\" \"$d/argv.txt\"\n");
    chmod(script.c_str(), 0755);
    program = script.string();
    setenv("ORVEX_ANALYSER_MARK", "Kept Case", 1);
  }
  void TearDown() override {
    unsetenv("ORVEX_ANALYSER_MARK");
    AnalyserTest::TearDown();
  }
  std::vector<std::string> RecordedArguments() {
    std::vector<std::string> words;
    std::string text = dir.Read("Bin/argv.txt");
    for (std::size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1)
      words.push_back(text.substr(at, end - at));
    return words;
  }
  std::string program;
};

// Runs of blanks between parameters count as one, and blanks after the program path add no empty
// parameter. Pattern and keyword ignore case, but the parameters must arrive as written.
TEST_F(AnalyserExecTest, ProgramsStartWithTheirParametersInTheirOwnCase) {
  struct Row {
    const char* probe;
    std::string reaction;
    std::vector<std::string> arguments;  // count first
  };
  const std::vector<Row> rows = {
      {"without parameters", "exec(" + program + ")", {"0"}},
      {"several blanks between parameters", "Exec(" + program + " One  Two   Three)", {"3", "One", "Two", "Three"}},
      {"blanks right after the program", "EXEC(" + program + "   Alone)", {"1", "Alone"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.probe);
    // Files of the previous row would satisfy the wait below at once.
    std::filesystem::remove(dir / "Bin/argv.txt");
    std::filesystem::remove(dir / "Bin/env.txt");
    Feed("[pipe analyser]\nCall To=" + row.reaction + "\n", {"+ call to 2:5020/2"});
    // The script puts env.txt in place before argv.txt, so once argv.txt exists both can be read.
    ASSERT_TRUE(PumpUntil([&] { return std::filesystem::exists(dir / "Bin/argv.txt"); }));
    EXPECT_EQ(RecordedArguments(), row.arguments);
    EXPECT_NE(dir.Read("Bin/env.txt").find("\nORVEX_ANALYSER_MARK=Kept Case\n"), std::string::npos);
  }
}

// A program whose path holds blanks is written in double quotes, as parameters with blanks are.
TEST_F(AnalyserExecTest, AQuotedProgramPathMayHoldBlanks) {
  std::filesystem::create_directories(dir / "My Tools");
  // The copy keeps the execute permission and records beside itself, so argv.txt appears in My
  // Tools and not in Bin.
  std::filesystem::copy_file(program, dir / "My Tools/Record.sh");
  Feed("[pipe analyser]\ncall=exec(\"" + (dir / "My Tools/Record.sh").string() + "\" \"один два\" три)\n", {"+ call"});
  ASSERT_TRUE(PumpUntil([&] { return std::filesystem::exists(dir / "My Tools/argv.txt"); }));
  EXPECT_EQ(dir.Read("My Tools/argv.txt"), "2\nодин два\nтри\n");
}

// First the parenthesis is opened and never closed, then there is none; neither may fall back to
// running the rest of the line.
TEST_F(AnalyserExecTest, AnExecWithoutClosingParenthesisStartsNothing) {
  Feed("[pipe analyser]\ncall=exec(" + program + " one\n", {"+ call"});
  Feed("[pipe analyser]\ncall=exec " + program + "\n", {"+ call"});
  EXPECT_FALSE(std::filesystem::exists(dir / "Bin/argv.txt"));
}

}  // namespace

namespace {

// Frequencies from 20 to 20000 Hz are played, a note lasts at most 10 s and a melody 60 s. A
// frequency out of range ends the melody, so the good note after it is not heard, while a note
// that is too long is shortened. Seven notes of 9 s would take 63 s: six make 54, leaving 6000 ms
// for the last.
TEST_F(AnalyserTest, AbsurdMelodiesAreCutAndSaidSo) {
  struct Row {
    const char* probe;
    std::string notes;
    Tones expected;
    std::string status;  // "" for none
  };
  // The blank at the end keeps the numbers apart when the note is repeated; seven make 70 s, so
  // six play and the last is dropped.
  const std::string tenSeconds = "440 10000 ";
  const std::vector<Row> rows = {
      {"a billion hertz", "1000000000 100 440 100", {}, "Melody m cut: 1000000000 Hz is not between 20 and 20000 Hz"},
      {"below hearing, after a good note",
       "440 100 10 100",
       {{440, 100}},
       "Melody m cut: 10 Hz is not between 20 and 20000 Hz"},
      {"the limits themselves", "20 100 20000 100", {{20, 100}, {20000, 100}}, ""},
      {"a note of four billion ms", "440 4000000000", {{440, 10000}}, "Melody m cut: notes play at most 10 s"},
      {"a number beyond any integer",
       "440 99999999999999999999999",
       {{440, 10000}},
       "Melody m cut: notes play at most 10 s"},
      {"seven notes of ten seconds",
       tenSeconds + tenSeconds + tenSeconds + tenSeconds + tenSeconds + tenSeconds + tenSeconds, Tones(6, {440, 10000}),
       "Melody m cut after 60 s"},
      {"the last note shortened to the 60 s", "440 9000 440 9000 440 9000 440 9000 440 9000 440 9000 440 9000",
       Tones{{440, 9000}, {440, 9000}, {440, 9000}, {440, 9000}, {440, 9000}, {440, 9000}, {440, 6000}},
       "Melody m cut after 60 s"},
      {"a negative frequency ends it quietly", "-5 100 440 100", {}, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.probe);
    tones.clear();
    StatusRecorder recorder;
    Feed("[pipe analyser]\ncall=melody(m)\n[melodies]\nm=" + row.notes + "\n", {"+ call"});
    EXPECT_EQ(Played(), row.expected);
    if (row.status.empty()) EXPECT_EQ(recorder.CountStartingWith("Melody"), 0);
    else EXPECT_EQ(recorder.CountOf(row.status), 1);
  }
}

// The exception has to be caught on the reaction's own thread, where letting it out would end the
// whole program. The wait for zero shows that the slot is given back, and the second line that
// matching goes on.
TEST_F(AnalyserTest, AnExceptionInAReactionEndsOnlyThatReaction) {
  PmSetToneSink([](ULONG, ULONG) { throw std::runtime_error("no sound device"); });
  StatusRecorder recorder;
  WriteConfig("[pipe analyser]\ncall=melody(m)\n[melodies]\nm=440 100\n");
  HWND window = Open(1);
  Append(List(window), "+ call one");
  ASSERT_TRUE(PumpUntil([] { return RunningReactions() == 0; }));
  EXPECT_EQ(recorder.CountOf("Reaction failed: no sound device"), 1);
  Append(List(window), "+ call two");
  ASSERT_TRUE(PumpUntil([] { return RunningReactions() == 0; }));
  EXPECT_EQ(recorder.CountOf("Reaction failed: no sound device"), 2);
  EXPECT_EQ(Count(List(window)), 2);
}

TEST_F(AnalyserExecTest, MelodiesHoldingEverySlotNeverHoldBackAProgram) {
  std::mutex gate;
  std::condition_variable released;
  bool release = false;
  PmSetToneSink([&](ULONG, ULONG) {
    std::unique_lock lock(gate);
    released.wait(lock, [&] { return release; });
  });
  StatusRecorder recorder;
  WriteConfig("[pipe analyser]\ncall=melody(long)\nfailed=exec(" + program + " started)\n[melodies]\nlong=440 10000\n");
  HWND window = Open(1);
  // The loop runs to kMaxReactions inclusive, one line more than there are slots: sixteen melodies
  // start and the seventeenth is dropped with a message naming its pattern.
  for (int i = 0; i <= kMaxReactions; ++i) Append(List(window), "+ call " + std::to_string(i));
  EXPECT_EQ(RunningReactions(), kMaxReactions);
  EXPECT_EQ(recorder.CountOf("Reaction to \"call\" dropped: 16 melodies are playing"), 1);

  // Every melody is still playing when the line that starts a program comes.
  Append(List(window), "? connection to 2:5020/3@fidonet failed");
  // EXPECT rather than ASSERT, because leaving here would skip the release, and the sink threads
  // would go on waiting on gate and released, which belong to this function.
  EXPECT_TRUE(PumpUntil([&] { return std::filesystem::exists(dir / "Bin/argv.txt"); }));
  EXPECT_EQ(RecordedArguments(), (std::vector<std::string>{"1", "started"}));
  {
    std::lock_guard lock(gate);
    release = true;
  }
  released.notify_all();
  EXPECT_TRUE(PumpUntil([] { return RunningReactions() == 0; }));
}

// The message has to be out by the time Feed returns, with the path and the system's text but
// without the parameter x. The second file exists but was never made executable.
TEST_F(AnalyserExecTest, AProgramThatCannotStartIsSaidWithTheSystemsReason) {
  struct Row {
    const char* probe;
    std::string program;
    std::string status;
  };
  std::filesystem::path plain = dir.Write("Bin/NotExecutable", "just text\n");
  const std::vector<Row> rows = {
      {"no such program", (dir / "Bin/Missing").string(),
       "Can't start " + (dir / "Bin/Missing").string() + ": No such file or directory"},
      {"not executable", plain.string(), "Can't start " + plain.string() + ": Permission denied"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.probe);
    StatusRecorder recorder;
    Feed("[pipe analyser]\ncall=exec(" + row.program + " x)\n", {"+ call"});
    EXPECT_EQ(recorder.CountOf(row.status), 1);
  }
}

// The layer's own tone code, not its seam: without a sound server a tone still takes its time
// and returns; a tone of an absurd frequency is no error either.
TEST(Tone, TheRealToneCodeReturnsWhenTheToneIsDone) {
  // Without a sink DosBeep goes to the real tone code.
  PmSetToneSink(nullptr);
  const char* server = std::getenv("PULSE_SERVER");
  // Copies the value, as setenv may invalidate what getenv returned; the pointer itself is later
  // only compared with null, to tell an unset variable from an empty one.
  std::string saved = server != nullptr ? server : "";
  setenv("PULSE_SERVER", "unix:/nonexistent/orvex-test-pulse", 1);
  EXPECT_EQ(DosBeep(440, 20), NO_ERROR);
  EXPECT_EQ(DosBeep(4000000000u, 20), NO_ERROR);
  if (server != nullptr) setenv("PULSE_SERVER", saved.c_str(), 1);
  else unsetenv("PULSE_SERVER");
}

}  // namespace
