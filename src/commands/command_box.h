// The command box (combination box 110 of the main dialog) with its history and word
// completion, and the hot keys of the outbound list (list box 101). The main dialog subclasses
// both controls with the procedures below, keeping their previous procedures here.
#pragma once

#include <cstddef>

#include "pm/pm.h"

inline constexpr std::size_t kCompletionTextSize = 256;

// Two groups closed by an empty word: the command words, then the flavour words, in the order
// completion tries them.
extern const char* const CompletionWords[10];
// The command box's text while a space is being completed.
extern char CompletionText[kCompletionTextSize];

// The keys of section "commands history" of orvex.cfg into the box's list, up to the first
// empty key; the last key ends up on top.
void LoadCommandHistory();
// Puts the text on top of the history unless an entry equal but for case exists; empties the box.
void AddHistoryLine(const char* text);

// WM_CHAR of the command box: a space typed at the end completes a command or flavour word.
MRESULT CommandBoxKey(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
// Completes the word before the text's end when it is the first or the second word; 1 when it
// set the box's text.
int CompleteWord(char* text);
// Spaces followed by something other than a space, a run of spaces not counted.
int CountWordBreaks(const char* text);
// WM_CHAR of the outbound list: "n" opens the nodelist browser, "v" the node viewer, for the
// selected node.
MRESULT OutboundListKey(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

MRESULT CommandBoxProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT OutboundListProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
extern PFNWP previousCommandBoxProc;
extern PFNWP previousOutboundListProc;
