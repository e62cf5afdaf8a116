// Letter case of ASCII texts, independent of the locale (pipe names, patterns, search texts).
#pragma once

inline char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
inline char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

inline void LowerInPlace(char* text) {
  for (; *text != '\0'; ++text) *text = AsciiLower(*text);
}

inline void UpperInPlace(char* text) {
  for (; *text != '\0'; ++text) *text = AsciiUpper(*text);
}

// Whether text begins with word, case ignored.
inline bool StartsWithWord(const char* text, const char* word) {
  for (; *word != '\0'; ++text, ++word)
    if (AsciiLower(*text) != AsciiLower(*word)) return false;
  return true;
}
