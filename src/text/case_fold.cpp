/*
 * Compares UTF-8 texts without regard to case by folding both sides through ICU and then comparing
 * plain bytes. FoldCase and UpperCase share Map, which owns the buffer handling and takes the ICU
 * function as a parameter. The comparisons build on FoldCase and allocate new strings on each
 * call, so a caller with one needle for many texts folds it once and uses ContainsFolded.
 */
#include "text/case_fold.h"

#include <unicode/ucasemap.h>
#include <unicode/uchar.h>

#include <memory>

namespace text {
namespace {

struct CaseMapClose {
  void operator()(UCaseMap* map) const { ucasemap_close(map); }
};

// One map for the whole run: ICU's mapping functions only read it, so threads may share it.
const UCaseMap* RootCaseMap() {
  static const std::unique_ptr<UCaseMap, CaseMapClose> map = [] {
    UErrorCode status = U_ZERO_ERROR;
    return std::unique_ptr<UCaseMap, CaseMapClose>(ucasemap_open("", U_FOLD_CASE_DEFAULT, &status));
  }();
  return map.get();
}

using MapFunction = int32_t (*)(const UCaseMap*, char*, int32_t, const char*, int32_t, UErrorCode*);

// ICU copies bytes that are not UTF-8 unchanged; a map that failed leaves the text as it was.
std::string Map(MapFunction function, std::string_view text) {
  const UCaseMap* map = RootCaseMap();
  if (map == nullptr || text.empty()) return std::string(text);
  // Case mapping can lengthen a text, so 16 spare bytes let most short texts finish in the first
  // attempt.
  std::string result(text.size() + 16, '\0');
  for (int attempt = 0; attempt < 2; ++attempt) {
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = function(map, result.data(), static_cast<int32_t>(result.size()), text.data(),
                              static_cast<int32_t>(text.size()), &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
      // On overflow ICU returns the length it needs, so the second attempt fits. Five "ΐ" take 10
      // bytes and get a buffer of 26, but fold to 30; the retry has 31, with room for the
      // terminating zero.
      result.assign(static_cast<std::size_t>(length) + 1, '\0');
      continue;
    }
    if (U_FAILURE(status)) return std::string(text);
    result.resize(static_cast<std::size_t>(length));
    return result;
  }
  return std::string(text);
}

int32_t Fold(const UCaseMap* map, char* out, int32_t size, const char* in, int32_t length, UErrorCode* status) {
  return ucasemap_utf8FoldCase(map, out, size, in, length, status);
}

}  // namespace

std::string FoldCase(std::string_view text) { return Map(Fold, text); }

std::string UpperCase(std::string_view text) { return Map(ucasemap_utf8ToUpper, text); }

bool EqualIgnoringCase(std::string_view a, std::string_view b) { return FoldCase(a) == FoldCase(b); }

bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix) {
  // The prefix may end inside an expanded letter: "Straße" folds to "strasse", so it starts with
  // "STRAS".
  return FoldCase(text).starts_with(FoldCase(prefix));
}

bool ContainsFolded(std::string_view text, std::string_view foldedNeedle) {
  return FoldCase(text).find(foldedNeedle) != std::string::npos;
}

bool ContainsIgnoringCase(std::string_view text, std::string_view needle) {
  return ContainsFolded(text, FoldCase(needle));
}

}  // namespace text
