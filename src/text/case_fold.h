// Letter case of UTF-8 texts, for every comparison that ignores case (command words, history
// lines, log search, analyser patterns, list searches of the window layer). Unicode full case
// folding through ICU: "ФАЙЛ" matches "файл", "Straße" matches "STRASSE". Bytes that are not
// UTF-8 are kept as they are, so they still match themselves. Any thread may call these.
#pragma once

#include <string>
#include <string_view>

namespace text {

// The case-folded form of text; equal folded forms mean equal texts but for case.
std::string FoldCase(std::string_view text);
// The upper-case form of text (root locale, no Turkish dotted I).
std::string UpperCase(std::string_view text);

bool EqualIgnoringCase(std::string_view a, std::string_view b);
bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix);
// Whether folded text holds the already folded needle (FoldCase of it).
bool ContainsFolded(std::string_view text, std::string_view foldedNeedle);
bool ContainsIgnoringCase(std::string_view text, std::string_view needle);

}  // namespace text
