// The pipe analyser: each line entering a log list is tested against the patterns of section
// "pipe analyser"; a match plays a melody of section "melodies" or starts a program, each in a
// short-lived thread of its own. At most kMaxReactions melodies play at once, and apart from
// them at most kMaxReactions programs are being started. A reaction dropped at the limit, a
// program that cannot be started and a melody that was cut are said in the status line of the
// log window whose line started them.
#pragma once

#include "pm/pm.h"

inline constexpr int kMaxReactions = 16;
// A melody's notes: tones from 20 Hz to 20 kHz (another ends the melody), each at most 10 s
// (a longer one is cut to 10 s), the whole melody at most 60 s (cut there).
inline constexpr long kMinToneHz = 20;
inline constexpr long kMaxToneHz = 20000;
inline constexpr long kMaxNoteMs = 10000;
inline constexpr long kMaxMelodyMs = 60000;

// Window thread. The analyser works on the list of the log window it is handed.
void InstallAnalyser(HWND window);
void RemoveAnalyser(HWND window);
MRESULT AnalyserProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
// 1 when it started a reaction.
int AnalyseLine(const char* text);

// Reaction bodies. The argument points at the reaction's opening parenthesis, or is null.
void AnalyserAction(const char* key);
void PlayMelody(const char* argument);
void StartProgram(const char* argument);

// Reactions running now. For tests.
int RunningReactions();
