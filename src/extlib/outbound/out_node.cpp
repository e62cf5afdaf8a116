/*
 * Holds one node's items in memory between reading and writing, and decides which changes to them
 * are accepted. PutFile and AddFile send each item through Admit, which keeps an item from the
 * last read as it is and checks and normalizes any other as new. The snapshot of that read is what
 * tells the two apart, so it has to stay in step with the items. The remaining code turns address,
 * call state and items into the short texts shown to the operator.
 */
#include "outbound/out_node.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>
#include <ctime>
#include <optional>

#include "outbound/bso.h"
#include "outbound/line_text.h"
#include "outbound/node_snapshot.h"

namespace {

// binkd reads flow lines with fgets into a buffer of this size.
constexpr std::size_t kMaxName = 4000;

// The cast matters where char is signed: bytes from 0x80 up, as in UTF-8 names, would be negative
// and pass for control characters.
bool HasControlCharacter(std::string_view text) {
  return std::any_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) < ' ' || c == '\x7f'; });
}

// Ignores case. The loop stops at the shorter end, so the last comparison is true only if both
// ended: "fidonet" against "fidonet.org" compares a zero with "." and fails.
bool SameDomain(const char* a, const char* b) {
  for (; *a != '\0' && *b != '\0'; ++a, ++b)
    if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b))) return false;
  return *a == *b;
}

// binkd opens relative names against its own working directory, so they are stored absolute.
std::string Absolute(const std::string& name) {
  // The name must not be empty, which Admit has checked before the call.
  if (name.front() == '/') return name;
  char directory[PATH_MAX];
  if (getcwd(directory, sizeof directory) == nullptr) return name;
  std::string path = directory;
  if (path.back() != '/') path += '/';
  // In /home/ftn, "./out/a.zip" becomes "/home/ftn/out/a.zip"; a leading "../" is kept as it is.
  std::string_view rest = name;
  while (rest.starts_with("./")) rest.remove_prefix(2);
  return path + std::string(rest);
}

// The flavour digit of the most urgent item that passes the filter, or a space.
template <typename Filter>
char CellDigit(const std::vector<OutboundFile>& files, Filter filter) {
  // 0 means no matching item yet. Flavours run from 1 to 5, so the result is one character.
  int flavour = 0;
  for (const OutboundFile& file : files)
    if (filter(file) && bso::IsFlavour(file.flavour)) flavour = bso::MoreUrgent(flavour, file.flavour);
  return flavour == 0 ? ' ' : static_cast<char>('0' + flavour);
}

}  // namespace

OutNode::OutNode(const char* address) { SetAddress(address); }

void OutNode::SetAddress(const char* address) {
  text_ = address != nullptr ? address : "";
  address_ = fido::Address(text_.c_str());
  Clear();
}

void OutNode::Clear() {
  files_.clear();
  // Without the snapshot, copies of items from an earlier read count as new ones in Admit.
  snapshot_.reset();
  failedCalls_ = 0;
  holdUntil_ = 0;
  busy_ = false;
  elsewhereDirectory_.clear();
  readProblem_.clear();
  SetPosition(0);
}

std::string OutNode::Warning() const {
  if (!elsewhereDirectory_.empty()) return "binkd will not send the items in " + elsewhereDirectory_;
  if (!readProblem_.empty()) return "Can't read " + readProblem_;
  return {};
}

int OutNode::IsValidAddress() const {
  if (!address_.IsValid()) return 0;
  const char* own = fido::ownAddress.domain;
  // A missing domain on either side counts as the own one; only two different names make the
  // address foreign.
  return *address_.Domain() == '\0' || *own == '\0' || SameDomain(address_.Domain(), own);
}

std::string OutNode::AddressText() const {
  if (!IsValidAddress()) {
    // Text that is no address is cut to 40 bytes, and "-" replaces an empty result because a field
    // of the node line must not be empty.
    std::string text = outbound_detail::FieldText(text_.substr(0, 40));
    return text.empty() ? "-" : text;
  }
  char text[32];
  const fido::Addr& a = address_.addr;
  int length = std::snprintf(text, sizeof text, "%u:%u/%u", unsigned{a.zone}, unsigned{a.net}, unsigned{a.node});
  // Appends at the end of the first part. The longest case, "65535:65535/65535" with ".65535",
  // takes 23 characters and fits.
  if (a.point != 0) std::snprintf(text + length, sizeof text - length, ".%u", unsigned{a.point});
  return text;
}

// busy beats hold, hold beats the count: each tells why binkd will not call now.
std::string OutNode::TryText() const {
  if (busy_) return "busy";
  if (holdUntil_ > std::time(nullptr)) return "hold";
  return std::to_string(failedCalls_);
}

char* OutNode::GetLine(char* buffer) const {
  std::size_t items = 0;
  std::int64_t bytes = 0;
  std::int64_t oldest = 0;
  for (const OutboundFile& file : files_) {
    if (file.Type() != kOutPoll) ++items;
    // A missing file still counts as an item but adds no bytes.
    if (file.Type() == kOutSend && !file.missing_) bytes += file.Size();
    // A time of 0 means unknown and must not win as the oldest.
    if (file.Time() > 0 && (oldest == 0 || file.Time() < oldest)) oldest = file.Time();
  }
  std::int64_t age = oldest == 0 ? 0 : std::time(nullptr) - oldest;
  auto isPoll = [](const OutboundFile& f) { return f.Type() == kOutPoll; };
  auto isMail = [](const OutboundFile& f) { return f.IsNetmail(); };
  // Bundles and packets are also of type kOutSend, so the kind is compared here to keep them out
  // of the X column.
  auto isFile = [](const OutboundFile& f) { return f.Kind() == std::string_view("send"); };
  auto isEcho = [](const OutboundFile& f) { return f.IsEchomail(); };
  auto isGet = [](const OutboundFile& f) { return f.Type() == kOutGet; };
  std::snprintf(buffer, kNodeLineLength + 1, "%s,%zu,%s,%s,%s,P%c,M%c,X%c,A%c,R%c", AddressText().c_str(),
                std::min<std::size_t>(items, 99999), outbound_detail::SizeText(bytes).c_str(), TryText().c_str(),
                files_.empty() ? "-" : outbound_detail::AgeText(age).c_str(), CellDigit(files_, isPoll),
                CellDigit(files_, isMail), CellDigit(files_, isFile), CellDigit(files_, isEcho),
                CellDigit(files_, isGet));
  return buffer;
}

int OutNode::SetCurrent(unsigned short position) {
  if (position >= files_.size()) return 0;
  SetPosition(position);
  return 1;
}

int OutNode::GetFile(OutboundFile& file) const {
  if (!HasCurrent()) return 0;
  file = files_[Position()];
  return 1;
}

// Copies carry the id of their read and their index in it, so they are recognised even after the
// list has shifted. Flavour is left out of the comparison because a new flavour only moves an
// item; a change to any compared field makes it a new one.
bool OutNode::IsReadItem(const OutboundFile& file) const {
  if (!snapshot_ || file.readId_ != snapshot_->id || file.readIndex_ >= snapshot_->items.size()) return false;
  const OutboundFile& read = snapshot_->items[file.readIndex_].item;
  return read.name_ == file.name_ && read.type_ == file.type_ && read.after_ == file.after_ &&
         read.netmail_ == file.netmail_;
}

std::optional<OutboundFile> OutNode::Admit(const OutboundFile& file) const {
  if (!bso::IsFlavour(file.flavour)) return std::nullopt;
  // Returned before the checks below, which would refuse a packet that was read from disk.
  if (IsReadItem(file)) return file;
  // Anything else is a new item; a packet cannot be made from a name.
  OutboundFile item = file;
  item.readId_ = 0;
  bool named = !item.name_.empty() && item.name_.size() <= kMaxName && !HasControlCharacter(item.name_);
  switch (item.type_) {
    case kOutPoll:
      item.name_.clear();
      break;
    case kOutSend:
      // binkd drops trailing blanks from flow lines.
      if (!named || item.netmail_ || std::isspace(static_cast<unsigned char>(item.name_.back())) ||
          item.after_ < kAfterDelete || item.after_ > kAfterLeave)
        return std::nullopt;
      item.name_ = Absolute(item.name_);
      // The flag described the file this item was copied from, not the one now named.
      item.missing_ = false;
      break;
    // The name stays as given, since it is requested from the other system and has no path here.
    case kOutGet:
      if (!named) return std::nullopt;
      break;
    default:
      return std::nullopt;
  }
  return item;
}

// Needs a current item, and leaves the list unchanged when it returns zero.
int OutNode::PutFile(const OutboundFile& file) {
  std::optional<OutboundFile> item = Admit(file);
  if (!HasCurrent() || !item) return 0;
  files_[Position()] = std::move(*item);
  return 1;
}

int OutNode::RemoveFile(unsigned short position) {
  if (position >= files_.size()) return 0;
  files_.erase(files_.begin() + position);
  // The position is an index and does not follow its item: after the current item is removed, the
  // next one is current. Only a position past the end needs correcting: with 3 items and position
  // 3, a removal leaves 2 items and the position becomes 2, again past the end.
  if (Position() > files_.size()) SetPosition(files_.size());
  return 1;
}

// Leaves the position alone, so the first item added to an empty node becomes the current one.
int OutNode::AddFile(const OutboundFile& file) {
  std::optional<OutboundFile> item = Admit(file);
  if (!item) return 0;
  files_.push_back(std::move(*item));
  return 1;
}
