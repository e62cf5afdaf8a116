// Pipe text on its way into a log list: the pipe's line splitter cuts the byte stream (read in
// chunks of changing size) into pieces of at most 256 bytes, and each piece is appended to a
// list, as the pipe reader does. The first input byte picks the list's state beforehand (empty,
// short, nearly full; which line is selected), the rest is the stream.
// Checks: the pieces are the stream (less only the line end of a cut line), a line is one line
// of the piece without line ends or trailing blanks, the selection follows the newest line only
// while the last line was selected, and a full list starts again empty.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "logmon/log_window.h"
#include "platform/posix/line_splitter.h"
#include "support/fuzz_check.h"

namespace {

constexpr int kPipeReadSize = 256;  // the pipe reader's piece
constexpr std::size_t kChunks[] = {1, 3, 256, 17, 4096, 2};

// A list box reduced to what the appending sees: its count, its selection, its newest line.
struct FakeList {
  int count = 0;
  int selected = LIT_NONE;
  std::string last;
  bool inserted = false;
};
FakeList list;
constexpr HWND kList = 201;

int StartCount(std::uint8_t choice) {
  constexpr int kCounts[] = {0, 1, 5, kListBoxCapacity - 2, kListBoxCapacity - 1, kListBoxCapacity};
  return kCounts[choice % std::size(kCounts)];
}

int StartSelection(std::uint8_t choice, int count) {
  switch ((choice / 8) % 3) {
    case 0:
      return LIT_NONE;
    case 1:
      return count > 0 ? count - 1 : LIT_NONE;
    default:
      return count > 0 ? 0 : LIT_NONE;
  }
}

void Append(char* piece) {
  FakeList before = list;
  std::string original = piece;
  list.inserted = false;
  AppendLogLine(kList, piece);
  if (before.count >= kListBoxCapacity) {
    FUZZ_CHECK(list.count == 0 && list.selected == LIT_NONE);
    return;
  }
  FUZZ_CHECK(list.inserted && list.count == before.count + 1);
  std::string_view line = list.last;
  FUZZ_CHECK(line.find_first_of("\r\n") == std::string_view::npos);
  FUZZ_CHECK(original.find(line) != std::string::npos);
  FUZZ_CHECK(line.size() <= 1 || line.back() != ' ');
  bool lastWasSelected = before.selected == before.count - 1;
  if (lastWasSelected) FUZZ_CHECK(list.selected == before.count);
  else FUZZ_CHECK(list.selected == before.selected);
}

// The stream through the splitter; checks that the pieces are the stream.
void Feed(std::string_view stream) {
  LineSplitter splitter;
  std::size_t fed = 0;
  std::size_t matched = 0;  // of the stream, by the pieces and dropped line ends
  std::size_t chunk = 0;
  char piece[kPipeReadSize + 1];
  bool cut = false;  // the last piece was a cut line: its line end, when it comes, is dropped
  auto takeAll = [&](bool atEnd) {
    while (int count = splitter.Take(piece, kPipeReadSize, atEnd)) {
      FUZZ_CHECK(count > 0 && count <= kPipeReadSize);
      std::string_view taken(piece, static_cast<std::size_t>(count));
      if (cut) {
        std::string_view rest = stream.substr(matched);
        matched += rest.starts_with("\r\n") ? 2 : rest.starts_with('\n') ? 1 : 0;
      }
      FUZZ_CHECK(taken == stream.substr(matched, taken.size()));
      matched += taken.size();
      cut = taken.size() == kPipeReadSize && taken.back() != '\n';
      piece[count] = '\0';
      Append(piece);
    }
  };
  while (fed < stream.size()) {
    std::size_t room = 0;
    char* space = splitter.Space(&room);
    FUZZ_CHECK(room > 0);
    std::size_t count = std::min({room, kChunks[chunk++ % std::size(kChunks)], stream.size() - fed});
    std::memcpy(space, stream.data() + fed, count);
    splitter.Commit(count);
    fed += count;
    takeAll(false);
  }
  takeAll(true);
  // Only the line end of a cut last line may be left over.
  std::string_view rest = stream.substr(matched);
  FUZZ_CHECK(rest.empty() || (cut && (rest == "\n" || rest == "\r" || rest == "\r\n")));
}

}  // namespace

MRESULT WinSendMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  FUZZ_CHECK(hwnd == kList);
  switch (msg) {
    case LM_QUERYITEMCOUNT:
      return list.count;
    case LM_QUERYSELECTION:
      FUZZ_CHECK(static_cast<SHORT>(SHORT1FROMMP(mp1)) == LIT_FIRST);
      return list.selected;
    case LM_INSERTITEM:
      FUZZ_CHECK(static_cast<SHORT>(SHORT1FROMMP(mp1)) == LIT_END);
      if (list.count >= kListBoxCapacity) return LIT_MEMERROR;
      list.last = PVOIDFROMMP<const char>(mp2);
      list.inserted = true;
      return list.count++;
    case LM_SELECTITEM: {
      int row = static_cast<SHORT>(SHORT1FROMMP(mp1));
      FUZZ_CHECK(SHORT1FROMMP(mp2) == TRUE);
      if (row < 0 || row >= list.count) return FALSE;
      list.selected = row;
      return TRUE;
    }
    case LM_DELETEALL:
      list = FakeList{};
      return TRUE;
    default:
      FUZZ_CHECK(false);
      return 0;
  }
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  list = FakeList{};
  list.count = StartCount(data[0]);
  list.selected = StartSelection(data[0], list.count);
  Feed(std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));
  return 0;
}
