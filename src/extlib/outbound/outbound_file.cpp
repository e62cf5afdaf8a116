/*
 * Turns one outbound item into the comma-separated line shown for it: name, size, flavour digit
 * joined to the kind, and what happens after sending. GetLine gathers these from Kind, AfterText
 * and the item's fields, and builds everything behind the name first, so that the name gets the
 * room that is left.
 */
#include "outbound/outbound_file.h"

#include <cstdio>
#include <cstring>

#include "outbound/bso.h"
#include "outbound/line_text.h"

namespace {

// A netmail packet reads "delete" whatever its after_ holds, and a value other than 0 or 1 reads
// "leave".
const char* AfterText(const OutboundFile& file) {
  if (file.Type() != kOutSend) return "-";
  if (file.IsNetmail()) return "delete";
  switch (file.After()) {
    case kAfterDelete:
      return "delete";
    case kAfterTruncate:
      return "truncate";
    default:
      return "leave";
  }
}

}  // namespace

OutboundFile::OutboundFile(const char* name, int type, int flavourNumber, int after, long size, long time)
    : flavour(flavourNumber),
      name_(name != nullptr ? name : ""),
      type_(type),
      after_(after),
      size_(size),
      time_(time) {}

bool OutboundFile::IsEchomail() const { return type_ == kOutSend && !netmail_ && bso::IsEchomailName(name_); }

const char* OutboundFile::Kind() const {
  switch (type_) {
    case kOutGet:
      return "get";
    case kOutPoll:
      return "poll";
    default:
      return netmail_ ? "mail" : IsEchomail() ? "echo" : "send";
  }
}

char* OutboundFile::GetLine(char* buffer) const {
  std::string size = type_ != kOutSend || missing_ ? "-" : outbound_detail::SizeText(size_);
  char what[16];
  // A flavour outside the range gives the digit 0; flavour 3 on a plain file gives "3send".
  std::snprintf(what, sizeof what, "%c%s", bso::IsFlavour(flavour) ? '0' + flavour : '0', Kind());
  std::string tail = "," + size + "," + what + "," + AfterText(*this);
  // A request's password is nobody's business on the screen.
  std::string shown = type_ == kOutGet ? bso::MaskRequestPassword(name_) : name_;
  std::string name = outbound_detail::FieldText(shown.empty() ? "-" : shown);
  // A name too long for the line keeps its end, where the file's own name is.
  std::size_t room = kItemLineLength - tail.size();
  // With a tail of 20 characters the name has 491: a longer one keeps its last 488 behind the
  // dots, and the line is exactly 511.
  if (name.size() > room) name = "..." + name.substr(name.size() - (room - 3));
  std::string line = name + tail;
  std::memcpy(buffer, line.c_str(), line.size() + 1);
  return buffer;
}
