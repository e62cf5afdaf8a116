/*
 * Puts history, word completion and hot keys in front of two controls of the main dialog by
 * subclassing them. Each window procedure here goes through a message table that names a handler
 * for WM_CHAR, and the handlers give the keys they do not consume to the control's previous
 * procedure. A key in the command box refills the shared CompletionText from the box; after a
 * space, the number of words already typed picks the group of CompletionWords that is searched.
 */
#include "commands/command_box.h"

#include <cstring>
#include <vector>

#include "core/settings.h"
#include "nodelist/nodelist_browser.h"
#include "outbound/node_viewer.h"
#include "outbound/outbound_list.h"
#include "base/window_handles.h"
#include "base/message_table.h"

PFNWP previousCommandBoxProc = nullptr;
PFNWP previousOutboundListProc = nullptr;

const char* const CompletionWords[10] = {"poll",   "send",   "get",  "",          "crash",
                                         "direct", "normal", "hold", "immediate", ""};
char CompletionText[kCompletionTextSize];

namespace {

constexpr ULONG kCommandBoxControl = 110;
constexpr std::size_t kSelectedAddressSize = 132;

HWND CommandBox() { return WinWindowFromID(MainDialogWindow, kCommandBoxControl); }

// Steps over one closing empty word per group: group 0 starts at "poll", group 1 at "crash".
// Callers must pass 0 or 1, as group 2 would already start behind the array.
const char* const* CompletionGroup(int group) {
  const char* const* word = CompletionWords;
  for (; group > 0; --group)
    while (**word++ != '\0') {}
  return word;
}

MRESULT Previous(PFNWP proc, HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  return proc != nullptr ? proc(hwnd, msg, mp1, mp2) : 0;
}

bool IsCharacter(MPARAM mp1) { return (SHORT1FROMMP(mp1) & (KC_CHAR | KC_SCANCODE)) != 0; }

USHORT AsciiLower(USHORT c) { return c >= 'A' && c <= 'Z' ? static_cast<USHORT>(c - 'A' + 'a') : c; }

const MessageTable kCommandBoxTable[] = {{WM_CHAR, CommandBoxKey}, {0, nullptr}};
const MessageTable kOutboundListTable[] = {{WM_CHAR, OutboundListKey}, {0, nullptr}};

}  // namespace

void AddHistoryLine(const char* text) {
  HWND box = CommandBox();
  auto found = static_cast<SHORT>(
      WinSendMsg(box, LM_SEARCHSTRING, MPFROM2SHORT(0, static_cast<USHORT>(LIT_FIRST)), MPFROMP(text)));
  if (found == LIT_NONE || found == LIT_ERROR) WinSendMsg(box, LM_INSERTITEM, MPFROMSHORT(0), MPFROMP(text));
  WinSetWindowText(box, "");
}

void LoadCommandHistory() {
  for (const std::string& line : settings::CommandHistory()) AddHistoryLine(line.c_str());
}

// "send crash" gives 1 and so does "send " with its single space at the end, but "send  crash"
// with two spaces gives 0, because the search resumes behind the whole run.
int CountWordBreaks(const char* text) {
  int breaks = 0;
  const char* space = std::strchr(text, ' ');
  while (space != nullptr) {
    if (space[1] != ' ') {
      ++breaks;
      space = std::strchr(space + 1, ' ');
    } else {
      space = std::strchr(space + std::strspn(space, " "), ' ');
    }
  }
  return breaks;
}

// Writes into text, which must therefore be a buffer of kCompletionTextSize bytes. For "send cr"
// there is one break, typed points at "cr" and the text becomes "send crash ". Case counts here,
// and "send " has an empty prefix, which matches the first flavour.
int CompleteWord(char* text) {
  int breaks = CountWordBreaks(text);
  if (breaks > 1) return 0;
  char* typed = breaks == 0 ? text : std::strchr(text, ' ') + 1;
  std::size_t typedLength = std::strlen(typed);
  for (const char* const* word = CompletionGroup(breaks); **word != '\0'; ++word) {
    if (std::strncmp(*word, typed, typedLength) != 0) continue;
    // A completion that would not fit the buffer is not made.
    if (static_cast<std::size_t>(typed - text) + std::strlen(*word) + 1 >= kCompletionTextSize) return 0;
    std::strcpy(typed, *word);
    std::strcat(typed, " ");
    WinSetWindowText(CommandBox(), text);  // the box puts the cursor at the end
    return 1;
  }
  return 0;
}

MRESULT CommandBoxKey(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  HWND box = CommandBox();
  WinQueryWindowText(box, sizeof CompletionText, CompletionText);
  // The entry field has already put the space into the text; it is taken out again.
  bool space = IsCharacter(mp1) && (SHORT1FROMMP(mp2) & 0xFF) == ' ';
  // A longer text was cut when it was read, so its last character would not be the space just
  // typed.
  bool fits = WinQueryWindowTextLength(box) < static_cast<LONG>(sizeof CompletionText);
  if (space && fits && CompletionText[0] != '\0') {
    CompletionText[std::strlen(CompletionText) - 1] = '\0';
    CompleteWord(CompletionText);
  }
  return Previous(previousCommandBoxProc, hwnd, msg, mp1, mp2);
}

MRESULT OutboundListKey(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  // With Alt the letter is a button's mnemonic (Alt+N the Nodelist button, also without a
  // selected line), which the dialog handles.
  if (IsCharacter(mp1) && (SHORT1FROMMP(mp1) & KC_ALT) == 0) {
    USHORT key = AsciiLower(SHORT1FROMMP(mp2));
    char address[kSelectedAddressSize];
    if (key == 'n') {
      // The key is consumed even when no node is selected, so the list box never sees it.
      if (SelectedNodeAddress(address) != nullptr) OpenNodelistBrowser(address);
      return TRUE;
    }
    if (key == 'v') {
      if (SelectedNodeAddress(address) != nullptr) OpenNodeViewer(address);
      return TRUE;
    }
  }
  return Previous(previousOutboundListProc, hwnd, msg, mp1, mp2);
}

MRESULT CommandBoxProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  return TableDispatch(kCommandBoxTable, previousCommandBoxProc, hwnd, msg, mp1, mp2);
}

MRESULT OutboundListProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  return TableDispatch(kOutboundListTable, previousOutboundListProc, hwnd, msg, mp1, mp2);
}
