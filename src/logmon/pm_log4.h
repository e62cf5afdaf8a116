// The pipe analyser: each line entering a log list is tested against the patterns of section
// "pipe analyser"; a match plays a melody of section "melodies" or starts a program, each in a
// short-lived thread of its own. At most kMaxReactions run at once.
#pragma once

#include "pm/pm.h"

inline constexpr int kMaxReactions = 16;

// Window thread.
void InstallAnalyser(int log_num);
void RemoveAnalyser(int log_num);
MRESULT AnalyserProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
// 1 when it started a reaction.
int AnalyseLine(const char* text);

// Reaction bodies. The argument points at the reaction's opening parenthesis, or is null.
void AnalyserAction(const char* key);
void PlayMelody(const char* argument);
void StartProgram(const char* argument);

// Reactions running now. For tests.
int RunningReactions();
// Forgets the loaded patterns, as a new run would; no reaction may be running. For tests.
void ForgetAnalyserRules();
