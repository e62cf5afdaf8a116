// The pipe analyser: the hook on the log lists, the test of each line, and the reactions.
#include "logmon/pm_log4.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "config/cfg_section.h"
#include "logmon/pm_log1.h"
#include "pm/start_app.h"
#include "shell/message_table.h"
#include "text/case_fold.h"
#include "text/utf8.h"
#include "text/tokens.h"

namespace {

constexpr std::size_t kRulesSize = 32768;
constexpr std::size_t kValueSize = 256;
constexpr std::size_t kLineCopySize = 257;
constexpr std::size_t kProgramTextMax = 259;

// Loaded once by the window thread while empty, afterwards only read (reactions keep pointers
// to their pattern in it for as long as they run).
char analyserRules[kRulesSize];
// The patterns case-folded, in the order of analyserRules; loaded and read with it.
std::vector<std::string> foldedRules;
// All log lists are list boxes of one class: the procedure each had before its hook.
PFNWP savedListProc = nullptr;
std::atomic<int> runningReactions{0};

void LoadAnalyserRules() {
  CfgSection("pipe analyser", "orvex.cfg").GetString(nullptr, analyserRules, sizeof analyserRules, "");
  foldedRules.clear();
  for (const char* key = analyserRules; *key != '\0'; key += std::strlen(key) + 1) foldedRules.push_back(text::FoldCase(key));
}

HWND LogList(int log_num) { return WinWindowFromID(GetLogWindow(log_num), kLogListId); }

MRESULT AnalyseInsert(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  try {
    if (const char* text = PVOIDFROMMP<const char>(mp2)) AnalyseLine(text);
  } catch (...) {
    // The line goes into the list whatever became of its test.
  }
  return savedListProc(hwnd, msg, mp1, mp2);
}

const MessageTable kAnalyserTable[] = {
    {LM_INSERTITEM, AnalyseInsert},
    {0, nullptr},
};

// Runs one reaction in a thread of its own; false when the limit is reached or no thread
// could be made.
bool StartReaction(const char* key) {
  if (runningReactions.fetch_add(1) >= kMaxReactions) {
    runningReactions.fetch_sub(1);
    return false;
  }
  try {
    std::thread([key] {
      AnalyserAction(key);
      runningReactions.fetch_sub(1);
    }).detach();
  } catch (const std::exception&) {
    runningReactions.fetch_sub(1);
    return false;
  }
  return true;
}

bool IsNoteSeparator(char c) { return c == ' ' || c == ','; }

// The next number of a melody, read as a decimal integer (a piece that does not begin with a
// number reads as 0); false at the end of the notes.
bool NextNumber(const char*& notes, long* number) {
  while (IsNoteSeparator(*notes)) ++notes;
  if (*notes == '\0') return false;
  *number = std::strtol(notes, nullptr, 10);
  while (*notes != '\0' && !IsNoteSeparator(*notes)) ++notes;
  return true;
}

// The text between the opening parenthesis at argument and the next closing one, or false.
bool ParenthesisedText(const char* argument, std::string* text) {
  if (argument == nullptr) return false;
  const char* close = std::strchr(argument + 1, ')');
  if (close == nullptr) return false;
  text->assign(argument + 1, close);
  return true;
}

}  // namespace

void InstallAnalyser(int log_num) {
  if (analyserRules[0] == '\0') LoadAnalyserRules();
  PFNWP previous = WinSubclassWindow(LogList(log_num), AnalyserProc);
  if (previous != nullptr && previous != AnalyserProc) savedListProc = previous;
}

void RemoveAnalyser(int log_num) {
  HWND list = LogList(log_num);
  if (savedListProc != nullptr) WinSubclassWindow(list, savedListProc);
}

MRESULT AnalyserProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  return TableDispatch(kAnalyserTable, savedListProc, hwnd, msg, mp1, mp2);
}

int AnalyseLine(const char* text) {
  char line[kLineCopySize];
  text::CopyUtf8(text, line, sizeof line);
  std::string folded = text::FoldCase(line);
  const char* key = analyserRules;
  for (std::size_t i = 0; *key != '\0' && i < foldedRules.size(); key += std::strlen(key) + 1, ++i) {
    // The first pattern found wins: one line starts at most one reaction.
    if (folded.find(foldedRules[i]) != std::string::npos) return StartReaction(key) ? 1 : 0;
  }
  return 0;
}

void AnalyserAction(const char* key) {
  char value[kValueSize];
  CfgSection("pipe analyser", "orvex.cfg").GetString(key, value, sizeof value, "");
  // Only the words and the melody name ignore case: a program's path and parameters keep it.
  if (text::StartsWithIgnoringCase(value, "melody")) PlayMelody(std::strchr(value, '('));
  else if (text::StartsWithIgnoringCase(value, "exec")) StartProgram(std::strchr(value, '('));
}

void PlayMelody(const char* argument) {
  std::string name;
  if (!ParenthesisedText(argument, &name)) return;
  char notes[kValueSize];
  CfgSection("melodies", "orvex.cfg").GetString(name.c_str(), notes, sizeof notes, "");
  const char* next = notes;
  long frequency = 0;
  long duration = 0;
  while (NextNumber(next, &frequency) && NextNumber(next, &duration)) {
    // 0 ends the melody; so does a negative number, which no tone has.
    if (frequency <= 0 || duration <= 0) return;
    DosBeep(static_cast<ULONG>(frequency), static_cast<ULONG>(duration));
  }
}

void StartProgram(const char* argument) {
  std::string text;
  if (!ParenthesisedText(argument, &text)) return;
  // The program's path may be written in double quotes when it holds blanks.
  text::Tokenizer words(text, text::kBlanks);
  std::string program = words.Next().value_or("");
  std::string parameters(words.Rest());
  std::ranges::replace(program, '\\', '/');
  program.resize(std::min(program.size(), kProgramTextMax));
  parameters.resize(std::min(parameters.size(), kProgramTextMax));
  PmStartProgram(program, parameters, PmCurrentEnvironment());
}

int RunningReactions() { return runningReactions.load(); }

void ForgetAnalyserRules() {
  analyserRules[0] = '\0';
  foldedRules.clear();
}
