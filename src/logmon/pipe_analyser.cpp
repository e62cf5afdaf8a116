// The pipe analyser: the hook on the log lists, the test of each line, and the reactions.
#include "logmon/pipe_analyser.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <exception>
#include <thread>
#include <vector>

#include "core/settings.h"
#include "logmon/log_controls.h"
#include "pm/start_app.h"
#include "base/message_table.h"
#include "base/window_helpers.h"
#include "text/case_fold.h"
#include "text/pattern_set.h"
#include "text/tokens.h"
#include "text/utf8.h"

namespace {

constexpr std::size_t kLineCopySize = 257;
constexpr std::size_t kProgramTextMax = 259;

// The kept patterns case-folded, all of them in one automaton, so a line is read once whatever
// the number of patterns; built by the window thread from the list it names.
struct FoldedPatterns {
  std::shared_ptr<const std::vector<std::string>> patterns;
  text::PatternSet automaton;
};
FoldedPatterns folded;
// All log lists are list boxes of one class: the procedure each had before its hook.
PFNWP savedListProc = nullptr;
// Melodies and program starts count apart, so playing melodies never hold a program back.
std::atomic<int> runningMelodies{0};
std::atomic<int> runningPrograms{0};

void FoldPatterns(std::shared_ptr<const std::vector<std::string>> patterns) {
  std::vector<std::string> foldedPatterns;
  for (const std::string& pattern : *patterns) foldedPatterns.push_back(text::FoldCase(pattern));
  folded = {std::move(patterns), text::PatternSet(foldedPatterns)};
}

// Most log lines are ASCII, whose folded form is their lower case; the others go through the
// full folding. Every log line passes here, so the common case stays cheap.
std::string FoldLine(std::string_view line) {
  if (std::ranges::any_of(line, [](char c) { return static_cast<unsigned char>(c) >= 0x80; }))
    return text::FoldCase(line);
  std::string lower(line);
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return lower;
}

// The line being inserted, for AnalyseLine to report into the window it goes to.
HWND insertingInto = NULLHANDLE;

MRESULT AnalyseInsert(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  try {
    insertingInto = WinQueryWindow(hwnd, QW_PARENT);
    if (const char* text = PVOIDFROMMP<const char>(mp2)) AnalyseLine(text);
  } catch (...) {
    // The line goes into the list whatever became of its test.
  }
  insertingInto = NULLHANDLE;
  return savedListProc(hwnd, msg, mp1, mp2);
}

const MessageTable kAnalyserTable[] = {
    {LM_INSERTITEM, AnalyseInsert},
    {0, nullptr},
};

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

// Plays the melody; what it had to leave out is said in the window's status line.
void PlayMelodyFor(HWND window, const char* argument) {
  std::string name;
  if (!ParenthesisedText(argument, &name)) return;
  std::string notes = settings::MelodyNotes(name.c_str());
  const char* next = notes.c_str();
  long frequency = 0;
  long duration = 0;
  long played = 0;
  bool noteCut = false;
  while (NextNumber(next, &frequency) && NextNumber(next, &duration)) {
    // 0 ends the melody; so does a negative number, which no tone has.
    if (frequency <= 0 || duration <= 0) break;
    if (frequency < kMinToneHz || frequency > kMaxToneHz) {
      ShowStatus(window, "Melody %s cut: %ld Hz is not between %ld and %ld Hz", name.c_str(), frequency, kMinToneHz,
                 kMaxToneHz);
      return;
    }
    if (duration > kMaxNoteMs) {
      duration = kMaxNoteMs;
      noteCut = true;
    }
    if (played + duration > kMaxMelodyMs) {
      if (played < kMaxMelodyMs) DosBeep(static_cast<ULONG>(frequency), static_cast<ULONG>(kMaxMelodyMs - played));
      ShowStatus(window, "Melody %s cut after %ld s", name.c_str(), kMaxMelodyMs / 1000);
      return;
    }
    DosBeep(static_cast<ULONG>(frequency), static_cast<ULONG>(duration));
    played += duration;
  }
  if (noteCut) ShowStatus(window, "Melody %s cut: notes play at most %ld s", name.c_str(), kMaxNoteMs / 1000);
}

void StartProgramFor(HWND window, const char* argument) {
  std::string text;
  if (!ParenthesisedText(argument, &text)) return;
  // The program's path may be written in double quotes when it holds blanks.
  text::Tokenizer words(text, text::kBlanks);
  std::string program = words.Next().value_or("");
  std::string parameters(words.Rest());
  std::ranges::replace(program, '\\', '/');
  program.resize(std::min(program.size(), kProgramTextMax));
  parameters.resize(std::min(parameters.size(), kProgramTextMax));
  int rc = PmStartProgram(program, parameters, PmCurrentEnvironment());
  if (rc < 0) ShowStatus(window, "Can't start %s: %s", program.c_str(), std::strerror(-rc));
}

enum class ReactionKind { kNone, kMelody, kProgram };

ReactionKind KindOf(const char* value) {
  // Only the words and the melody name ignore case: a program's path and parameters keep it.
  if (text::StartsWithIgnoringCase(value, "melody")) return ReactionKind::kMelody;
  if (text::StartsWithIgnoringCase(value, "exec")) return ReactionKind::kProgram;
  return ReactionKind::kNone;
}

void RunReaction(HWND window, ReactionKind kind, const char* value) {
  if (kind == ReactionKind::kMelody) PlayMelodyFor(window, std::strchr(value, '('));
  else if (kind == ReactionKind::kProgram) StartProgramFor(window, std::strchr(value, '('));
}

// Runs the reaction of a pattern in a thread of its own; false when it has none, when its kind
// has reached its limit or when no thread could be made (both said in the window's status line).
bool StartReaction(const char* key, HWND window) {
  std::string value = settings::AnalyserReaction(key);
  ReactionKind kind = KindOf(value.c_str());
  if (kind == ReactionKind::kNone) return false;
  std::atomic<int>& running = kind == ReactionKind::kMelody ? runningMelodies : runningPrograms;
  if (running.fetch_add(1) >= kMaxReactions) {
    running.fetch_sub(1);
    ShowStatus(window, "Reaction to \"%s\" dropped: %d %s", key, kMaxReactions,
               kind == ReactionKind::kMelody ? "melodies are playing" : "programs are starting");
    return false;
  }
  try {
    std::thread([window, kind, &running, reaction = std::move(value)] {
      try {
        RunReaction(window, kind, reaction.c_str());
      } catch (const std::exception& e) {
        ShowStatus(window, "Reaction failed: %s", e.what());
      } catch (...) {
        ShowStatus(window, "Reaction failed");
      }
      running.fetch_sub(1);
    }).detach();
  } catch (const std::exception& e) {
    running.fetch_sub(1);
    ShowStatus(window, "Reaction to \"%s\" dropped: %s", key, e.what());
    return false;
  }
  return true;
}

}  // namespace

void InstallAnalyser(HWND window) {
  std::shared_ptr<const std::vector<std::string>> patterns = settings::KeptAnalyserPatterns();
  if (patterns != folded.patterns) FoldPatterns(std::move(patterns));
  PFNWP previous = WinSubclassWindow(WinWindowFromID(window, kLogListId), AnalyserProc);
  if (previous != nullptr && previous != AnalyserProc) savedListProc = previous;
}

void RemoveAnalyser(HWND window) {
  HWND list = WinWindowFromID(window, kLogListId);
  if (savedListProc != nullptr) WinSubclassWindow(list, savedListProc);
}

MRESULT AnalyserProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  return TableDispatch(kAnalyserTable, savedListProc, hwnd, msg, mp1, mp2);
}

int AnalyseLine(const char* text) {
  // Patterns forgotten since the analyser was installed match nothing.
  std::shared_ptr<const std::vector<std::string>> patterns = settings::PeekAnalyserPatterns();
  if (patterns == nullptr || patterns != folded.patterns || patterns->empty()) return 0;
  char line[kLineCopySize];
  text::CopyUtf8(text, line, sizeof line);
  std::string foldedLine = FoldLine(line);
  // The first pattern in the configured order found in the line wins: one line starts at most
  // one reaction.
  std::optional<std::size_t> found = folded.automaton.FirstMatch(foldedLine);
  if (!found) return 0;
  return StartReaction((*patterns)[*found].c_str(), insertingInto) ? 1 : 0;
}

void AnalyserAction(const char* key) {
  std::string value = settings::AnalyserReaction(key);
  RunReaction(NULLHANDLE, KindOf(value.c_str()), value.c_str());
}

void PlayMelody(const char* argument) { PlayMelodyFor(NULLHANDLE, argument); }

void StartProgram(const char* argument) { StartProgramFor(NULLHANDLE, argument); }

int RunningReactions() { return runningMelodies.load() + runningPrograms.load(); }
