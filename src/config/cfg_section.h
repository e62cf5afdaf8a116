// Reader of the plain-text configuration file: sections opened by "[name]" header lines, holding
// "key=value" lines. Every request opens the file, reads it from the top and closes it again;
// nothing is kept between requests, so any thread may make requests at any time.
#pragma once

#include <string>

// The longest line the reader takes, in bytes. A longer line is refused whole (its key takes its
// default) and named on standard error once a run; a UTF-8 byte-order mark that opens the file
// is skipped.
inline constexpr unsigned kCfgLineMax = 4096;

// A configuration file's text, read once. Sections made on it answer from that text and never
// open the file again, so several requests open the file once and see one state of it. A file
// that cannot be opened answers as a missing file does.
class CfgText {
 public:
  explicit CfgText(const char* file);

 private:
  friend class CfgSection;
  std::string file_;
  bool opened_ = false;
  std::string text_;
};

class CfgSection {
 public:
  // Copies both texts (the section name cut to 127 bytes, the file name to 4095: it may be a
  // whole path); a null text counts as empty.
  CfgSection(const char* section, const char* file);
  // Answers from text, which must outlive the section, instead of opening the file.
  CfgSection(const char* section, const CfgText& text);

  // With a key: places the key's value (or defaultValue) in buffer. With a null key: places the
  // section's keys, each zero-terminated, the list closed by an empty text.
  // The whole buffer is zero-filled first. Result: 0 for a null buffer or a size of 0 (buffer left
  // untouched); otherwise the length of the text placed, or size itself when the text was cut to
  // size - 1 characters; in list mode the bytes the listed keys occupy with their zero bytes.
  int GetString(const char* key, char* buffer, unsigned size, const char* defaultValue) const;

  // The key's value as a decimal integer (leading white space, optional sign, digits); a value
  // without leading digits gives 0. An absent key, an empty value or a missing file give
  // defaultValue, and so does a null key, without reading the file.
  int GetInt(const char* key, int defaultValue) const;

 private:
  static constexpr unsigned kNameSize = 128;
  static constexpr unsigned kFileNameSize = 4096;
  char section_[kNameSize] = {};
  char file_[kFileNameSize] = {};
  const CfgText* text_ = nullptr;
};

// Names the first line of the file that is too long for the reader ("orvex.cfg: line 7 is
// longer than 4096 bytes and is ignored"), or "" when none is.
std::string CfgLongLineNotice(const char* file);
