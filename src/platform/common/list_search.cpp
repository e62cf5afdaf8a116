#include "list_search.h"

#include "text/case_fold.h"

namespace pm {
namespace {

// Case is ignored through the system's own folding, so a list search agrees with every other
// comparison that ignores case.
bool Matches(const std::string& item, const std::string& wanted, USHORT flags) {
  std::string text = (flags & LSS_CASESENSITIVE) ? item : text::FoldCase(item);
  if (flags & LSS_SUBSTRING) return text.find(wanted) != std::string::npos;
  if (flags & LSS_PREFIX) return text.starts_with(wanted);
  return text == wanted;
}

}  // namespace

MRESULT SearchListItems(MPARAM mp1, MPARAM mp2, int count, const std::function<std::string(int)>& textOf) {
  USHORT flags = SHORT1FROMMP(mp1);
  auto start = static_cast<SHORT>(SHORT2FROMMP(mp1));
  const char* asked = PVOIDFROMMP<const char>(mp2);
  std::string wanted = asked ? asked : "";
  if (!(flags & LSS_CASESENSITIVE)) wanted = text::FoldCase(wanted);
  if (count == 0) return LIT_NONE;
  if (start != LIT_FIRST && (start < 0 || start >= count)) return LIT_ERROR;
  int first = start == LIT_FIRST ? 0 : start + 1;
  for (int i = 0; i < count; ++i) {
    int row = (first + i) % count;
    if (Matches(textOf(row), wanted, flags)) return row;
  }
  return LIT_NONE;
}

}  // namespace pm
