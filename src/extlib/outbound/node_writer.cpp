#include "outbound/node_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "outbound/file_util.h"
#include "outbound/line_text.h"

namespace outbound_detail {

namespace {

constexpr std::size_t kPacketHeader = 58;
constexpr std::string_view kPacketEnd{"\0\0", 2};

bso::FlowAction ActionOf(int after) {
  switch (after) {
    case kAfterDelete:
      return bso::FlowAction::kDelete;
    case kAfterTruncate:
      return bso::FlowAction::kTruncate;
    default:
      return bso::FlowAction::kLeave;
  }
}

std::string Lower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

std::string_view TrimRight(std::string_view text) {
  while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ') text.remove_suffix(1);
  return text;
}

std::string_view LineAt(std::string_view text, const LineSpan& span) {
  return text.substr(span.start, span.end - span.start);
}

bool HasSendableLine(std::string_view text) {
  for (const LineSpan& span : SplitLines(text, false))
    if (bso::ParseFlowLine(LineAt(text, span)).action != bso::FlowAction::kSkip) return true;
  return false;
}

bool HasRequestLine(std::string_view text) {
  for (const LineSpan& span : SplitLines(text, true))
    if (!TrimRight(LineAt(text, span)).empty()) return true;
  return false;
}

// The line end a file already uses: CR LF when its first line ends so.
std::string LineEndOf(std::string_view text, bool request) {
  std::size_t newline = text.find('\n');
  if (newline == std::string_view::npos) return request ? "\r\n" : "\n";
  return newline > 0 && text[newline - 1] == '\r' ? "\r\n" : "\n";
}

std::string Joined(const std::vector<std::string>& lines, std::string_view lineEnd) {
  std::string text;
  for (const std::string& line : lines) text += line + std::string(lineEnd);
  return text;
}

// The line of text that removal names: normally where it was read, since others only append
// and binkd only marks lines in place; otherwise its first copy still there not yet taken.
// lines.size() when it is gone (binkd sent it meanwhile).
std::size_t FindLine(std::string_view text, const std::vector<LineSpan>& lines, const std::vector<bool>& taken,
                     std::int64_t offset, std::string_view line) {
  auto matches = [&](std::size_t i) { return !taken[i] && LineAt(text, lines[i]) == line; };
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (lines[i].start == static_cast<std::size_t>(offset) && matches(i)) return i;
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (matches(i)) return i;
  return lines.size();
}

bool IsPacket(std::string_view data) {
  return data.size() >= kPacketHeader + kPacketEnd.size() && data.ends_with(kPacketEnd);
}

}  // namespace

NodeWriter::NodeWriter(const bso::NodeLocation& location, const OutNode& node) : location_(location) {
  for (DirEntry& entry : ListDirectory(location_.directory))
    if (!entry.directory) names_.push_back(std::move(entry.name));
  std::sort(names_.begin(), names_.end());
  Plan(node);
}

void NodeWriter::Plan(const OutNode& node) {
  const NodeSnapshot* snapshot = node.snapshot_.get();
  std::vector<bool> claimed(snapshot != nullptr ? snapshot->items.size() : 0);
  for (const OutboundFile& file : node.files_) {
    if (node.IsReadItem(file) && !claimed[file.readIndex_]) {
      claimed[file.readIndex_] = true;
      const SourceItem& read = snapshot->items[file.readIndex_];
      if (file.flavour == read.item.flavour && !read.elsewhere) Keep(read, file.flavour);
      else Move(read, file.flavour);
    } else {
      Add(file);
    }
  }
  for (std::size_t i = 0; i < claimed.size(); ++i)
    if (!claimed[i]) Remove(snapshot->items[i]);
  for (int flavour : pollFlavours_) {
    FileEdit& edit = edits_[FlowFile(flavour)];
    edit.flavour = flavour;
    edit.create = true;
  }
}

// A kept item stays where it is. A kept poll binkd took since the read is gone for good: the
// call it asked for has been made.
void NodeWriter::Keep(const SourceItem&, int) {}

void NodeWriter::Move(const SourceItem& read, int flavour) {
  switch (read.source) {
    case Source::kFlowLine:
      lineMoves_.push_back({read, flavour});
      Remove(read);
      break;
    case Source::kPoll:
      pollMoves_.push_back({flavour, read.file});
      Remove(read);
      break;
    case Source::kNetmail:
      packetMoves_.push_back({read, flavour});
      break;
    case Source::kRequest:
      if (read.elsewhere) {
        edits_[RequestFile()].appends.push_back(read.item.Name());
        Remove(read);
      }
      // A request has no flavour of its own; it needs a session of the new one.
      pollFlavours_.insert(flavour);
      break;
    case Source::kUnreadable:
      break;  // what it holds is unknown: it stays as it is
  }
}

void NodeWriter::Remove(const SourceItem& read) {
  switch (read.source) {
    case Source::kFlowLine:
    case Source::kRequest: {
      FileEdit& edit = edits_[read.file];
      edit.flavour = read.source == Source::kRequest ? 0 : read.item.flavour;
      edit.elsewhere = read.elsewhere;
      edit.removals.push_back({read.offset, read.line});
      break;
    }
    case Source::kPoll: {
      FileEdit& edit = edits_[read.file];
      edit.flavour = read.item.flavour;
      edit.elsewhere = read.elsewhere;
      edit.dropPoll = true;
      break;
    }
    case Source::kNetmail:
      packetRemovals_.push_back(read);
      break;
    case Source::kUnreadable:
      break;  // cannot be edited; it is listed again at the next read
  }
}

void NodeWriter::Add(const OutboundFile& item) {
  switch (item.Type()) {
    case kOutSend: {
      if (item.IsNetmail()) return;  // a packet is never made from a name
      FileEdit& edit = edits_[FlowFile(item.flavour)];
      edit.flavour = item.flavour;
      edit.appends.push_back(bso::MakeFlowLine(ActionOf(item.After()), item.Name()));
      break;
    }
    case kOutGet:
      edits_[RequestFile()].appends.push_back(item.Name());
      pollFlavours_.insert(item.flavour);
      break;
    case kOutPoll:
      pollFlavours_.insert(item.flavour);
      break;
    default:
      break;
  }
}

std::string NodeWriter::ExistingFile(bso::FileKind kind, int flavour) const {
  std::string found;
  for (const std::string& name : names_) {
    std::optional<bso::NodeFileName> parsed = bso::ParseNodeFileName(name);
    if (!parsed || parsed->kind != kind || parsed->flavour != flavour) continue;
    std::string lower = Lower(name);
    if (lower.compare(0, 8, location_.base) != 0) continue;
    // Where other software left an upper-case file, binkd sends both: add to ours.
    if (found.empty() || lower == name) found = name;
  }
  return found.empty() ? std::string() : location_.directory + "/" + found;
}

std::string NodeWriter::FlowFile(int flavour) {
  std::string existing = ExistingFile(bso::FileKind::kFlow, flavour);
  return existing.empty() ? location_.Path(std::string(1, bso::FlowLetter(flavour)) + "lo") : existing;
}

std::string NodeWriter::PacketFile(int flavour) {
  std::string existing = ExistingFile(bso::FileKind::kNetmail, flavour);
  return existing.empty() ? location_.Path(std::string(1, bso::NetmailLetter(flavour)) + "ut") : existing;
}

std::string NodeWriter::RequestFile() {
  std::string existing = ExistingFile(bso::FileKind::kRequest, 0);
  return existing.empty() ? location_.Path("req") : existing;
}

// A line is moved only while it is still to be sent: a line binkd sent since the node was
// read must not be queued again.
void NodeWriter::PlanLineMoves() {
  std::map<std::string, std::pair<std::string, std::vector<bool>>> sources;
  for (const ItemMove& move : lineMoves_) {
    auto [at, fresh] = sources.try_emplace(move.item.file);
    auto& [text, taken] = at->second;
    if (fresh) text = ReadFile(move.item.file).value_or("");
    std::vector<LineSpan> lines = SplitLines(text, false);
    taken.resize(lines.size());
    std::size_t index = FindLine(text, lines, taken, move.item.offset, move.item.line);
    if (index == lines.size()) continue;
    taken[index] = true;
    FileEdit& target = edits_[FlowFile(move.flavour)];
    target.flavour = move.flavour;
    target.appends.push_back(bso::MakeFlowLine(ActionOf(move.item.item.After()), move.item.item.Name()));
  }
}

void NodeWriter::PlanPollMoves() {
  for (const auto& [flavour, source] : pollMoves_) {
    if (!StatFile(source)) continue;
    FileEdit& edit = edits_[FlowFile(flavour)];
    edit.flavour = flavour;
    edit.create = true;
  }
}

bool NodeWriter::Apply() {
  RemoveTemporaryFiles();
  PlanLineMoves();
  PlanPollMoves();
  // A line leaves its old file only once its new place holds it.
  bool ok = true;
  for (const auto& [path, edit] : edits_)
    if (ok && !edit.Loses()) ok = Append(path, edit);
  for (const ItemMove& move : packetMoves_)
    if (ok) ok = MovePacket(move);
  for (const auto& [path, edit] : edits_)
    if (ok && edit.Loses()) ok = ApplyEdit(path, edit);
  for (const SourceItem& packet : packetRemovals_)
    if (ok) ok = RemovePacket(packet);
  if (!ok) Rollback();
  return ok;
}

bool NodeWriter::Fail(const std::string& path) {
  error_ = path + ": " + std::strerror(errno != 0 ? errno : EIO);
  return false;
}

// Newest first, so that each file comes back as it was before this write.
void NodeWriter::Rollback() {
  FaultsOff faultsOff;
  for (auto undo = journal_.rbegin(); undo != journal_.rend(); ++undo) {
    switch (undo->kind) {
      case Undo::kTruncate:
        if (truncate(undo->path.c_str(), static_cast<off_t>(undo->size)) != 0) {}
        break;
      case Undo::kRemove:
        unlink(undo->path.c_str());
        break;
      case Undo::kRenameBack:
        RenameNoReplace(undo->path, undo->other);
        break;
      case Undo::kRestore:
        ReplaceFile(undo->path, undo->content);
        break;
    }
  }
  journal_.clear();
}

// Only additions: one O_APPEND write when it stays within the file's last page, since the
// kernel can cut a write only between pages; otherwise a replacement.
bool NodeWriter::Append(const std::string& path, const FileEdit& edit) {
  bool request = edit.flavour == 0;
  UniqueFd fd(open(path.c_str(), O_RDWR | O_APPEND | O_CLOEXEC));
  if (!fd.Valid()) {
    if (errno != ENOENT) return Fail(path);
    if (edit.appends.empty() && !edit.create) return true;
    std::string text = Joined(edit.appends, request ? "\r\n" : "\n");
    if (CreateFileAtomically(path, text)) {
      journal_.push_back({Undo::kRemove, path});
      return true;
    }
    if (errno != EEXIST) return Fail(path);
    fd = UniqueFd(open(path.c_str(), O_RDWR | O_APPEND | O_CLOEXEC));
    if (!fd.Valid()) return Fail(path);
  }
  if (edit.appends.empty()) return true;  // a poll never truncates a flow file
  struct stat info;
  if (fstat(fd.Get(), &info) != 0) return Fail(path);
  std::string head(static_cast<std::size_t>(std::min<off_t>(info.st_size, 4096)), '\0');
  if (pread(fd.Get(), head.data(), head.size(), 0) != static_cast<ssize_t>(head.size())) return Fail(path);
  char last = '\n';
  if (info.st_size > 0 && pread(fd.Get(), &last, 1, info.st_size - 1) != 1) return Fail(path);
  std::string lineEnd = LineEndOf(head, request);
  bool ended = last == '\n' || (request && last == '\r');
  std::string block = (ended ? "" : lineEnd) + Joined(edit.appends, lineEnd);
  journal_.push_back({Undo::kTruncate, path, {}, info.st_size});
  long page = sysconf(_SC_PAGESIZE);
  if (info.st_size % page + static_cast<off_t>(block.size()) <= page) {
    if (Faulted(path)) return Fail(path);
    ssize_t written = write(fd.Get(), block.data(), block.size());
    if (written == static_cast<ssize_t>(block.size())) return true;
    if (written >= 0) errno = ENOSPC;  // a short write: the disk is full
    return Fail(path);
  }
  std::optional<std::string> content = ReadFile(path);
  if (!content || !ReplaceFile(path, *content + block)) return Fail(path);
  return true;
}

bool NodeWriter::ApplyEdit(const std::string& path, const FileEdit& edit) {
  errno = 0;
  std::optional<std::string> content = ReadFile(path);
  if (!content) {
    int error = errno;
    if (error != ENOENT && StatFile(path)) {
      errno = error != 0 ? error : EINVAL;
      return Fail(path);
    }
    // Gone since it was read (binkd sent it all): nothing left to remove.
    return (edit.appends.empty() && !edit.create) || Append(path, edit);
  }
  const std::string& text = *content;
  bool request = edit.flavour == 0;
  std::vector<LineSpan> lines = SplitLines(text, request);
  std::vector<bool> removed(lines.size());
  for (const LineRef& removal : edit.removals) {
    std::size_t index = FindLine(text, lines, removed, removal.offset, removal.line);
    if (index < lines.size()) removed[index] = true;
  }
  std::string kept;
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (!removed[i]) kept.append(text, lines[i].start, lines[i].next - lines[i].start);
  if (!edit.appends.empty()) {
    std::string lineEnd = LineEndOf(text, request);
    bool ended = kept.empty() || kept.back() == '\n' || (request && kept.back() == '\r');
    if (!ended) kept += lineEnd;
    kept += Joined(edit.appends, lineEnd);
  }
  bool idle = request ? !HasRequestLine(kept) : !HasSendableLine(kept);
  bool keep = !idle || (!request && !edit.elsewhere && pollFlavours_.count(edit.flavour) != 0);
  if (!keep) {
    if (Faulted(path) || (unlink(path.c_str()) != 0 && errno != ENOENT)) return Fail(path);
    journal_.push_back({Undo::kRestore, path, {}, 0, text});
    return true;
  }
  if (kept == text) return true;
  if (!ReplaceFile(path, kept)) return Fail(path);
  journal_.push_back({Undo::kRestore, path, {}, 0, text});
  return true;
}

bool NodeWriter::MovePacket(const ItemMove& move) {
  const std::string& source = move.item.file;
  std::string target = PacketFile(move.flavour);
  if (RenameNoReplace(source, target)) {
    journal_.push_back({Undo::kRenameBack, target, source});
    return true;
  }
  if (errno == ENOENT) return true;  // sent meanwhile
  if (errno != EEXIST) return Fail(source + " -> " + target);
  // Another packet of that flavour is waiting: its messages come first, then ours, as a
  // tosser appends them (our header dropped, its terminator overwritten).
  std::optional<std::string> first = ReadFile(target);
  if (!first) return Fail(target);
  std::optional<std::string> second = ReadFile(source);
  if (!second) return Fail(source);
  if (!IsPacket(*first) || !IsPacket(*second)) {
    error_ = (IsPacket(*first) ? source : target) + ": no netmail packet, so the two cannot be joined";
    return false;
  }
  std::string merged = first->substr(0, first->size() - kPacketEnd.size()) + second->substr(kPacketHeader);
  if (!ReplaceFile(target, merged)) return Fail(target);
  journal_.push_back({Undo::kRestore, target, {}, 0, *first});
  if (Faulted(source) || unlink(source.c_str()) != 0) return Fail(source);
  journal_.push_back({Undo::kRestore, source, {}, 0, *second});
  return true;
}

// A packet that grew since it was read holds mail that nobody asked to remove: it stays.
bool NodeWriter::RemovePacket(const SourceItem& packet) {
  std::optional<FileStat> now = StatFile(packet.file);
  if (!now) return true;
  if (now->size != packet.fileSize || now->mtime != packet.fileTime) return true;
  // Kept until the write is through, to be put back if a later step fails.
  std::optional<std::string> content = ReadFile(packet.file);
  if (!content) return Fail(packet.file);
  if (Faulted(packet.file) || (unlink(packet.file.c_str()) != 0 && errno != ENOENT)) return Fail(packet.file);
  journal_.push_back({Undo::kRestore, packet.file, {}, 0, *content});
  return true;
}

void NodeWriter::RemoveTemporaryFiles() const {
  for (const std::string& name : names_)
    if (IsTemporaryNameOf(name, location_.base)) unlink((location_.directory + "/" + name).c_str());
}

}  // namespace outbound_detail
