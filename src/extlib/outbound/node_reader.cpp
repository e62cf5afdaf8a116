/*
 * Builds a node's item list and state from its files on disk. ListNodeFiles picks the files by
 * name; Read sorts them and passes each to one Reading, which turns lines, packets and empty flow
 * files into items and state files into fields of the node. Each item is stored twice at the same
 * index: in the list callers may change, and in a snapshot that NodeWriter later compares with it.
 * Request flavours depend on the other files, so they are settled last.
 */
#include "outbound/node_reader.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>
#include <tuple>

#include "outbound/file_util.h"
#include "outbound/line_text.h"
#include "outbound/node_snapshot.h"

namespace outbound_detail {

namespace {

// Starts at 1, so the default id 0 of a NodeSnapshot is not given to a read. Atomic, so that reads
// in different threads get different ids.
std::atomic<std::uint64_t> nextReadId{1};

// The reverse of ActionOf in the writer. Lines with kSkip are dropped before they get here.
int AfterOf(bso::FlowAction action) {
  switch (action) {
    case bso::FlowAction::kDelete:
      return kAfterDelete;
    case bso::FlowAction::kTruncate:
      return kAfterTruncate;
    default:
      return kAfterLeave;
  }
}

int KindOrder(bso::FileKind kind) {
  switch (kind) {
    case bso::FileKind::kNetmail:
      return 0;
    case bso::FileKind::kFlow:
      return 1;
    case bso::FileKind::kRequest:
      return 2;
    default:
      return 3;
  }
}

// A total order over kind, urgency, place and name, so the item order does not depend on how the
// system lists the directory. Since false sorts before true, binkd's own directory comes first
// among files of equal kind and urgency.
bool ListedBefore(const NodeReader::Entry& a, const NodeReader::Entry& b) {
  return std::tuple(KindOrder(a.parsed.kind), bso::Urgency(a.parsed.flavour), a.elsewhere, a.name, a.directory) <
         std::tuple(KindOrder(b.parsed.kind), bso::Urgency(b.parsed.flavour), b.elsewhere, b.name, b.directory);
}

// Calls f(offset, line) for each line of text.
template <typename F>
void ForEachLine(std::string_view text, bool request, F f) {
  for (const LineSpan& span : SplitLines(text, request)) f(span.start, text.substr(span.start, span.end - span.start));
}

// The cast keeps bytes from 0x80 up, which a signed char would make negative and so trim as if
// they were blanks.
std::string_view TrimRight(std::string_view text) {
  while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ') text.remove_suffix(1);
  return text;
}

}  // namespace

class NodeReader::Reading {
 public:
  explicit Reading(OutNode& node) : node_(node) { snapshot_->id = nextReadId++; }

  void Take(const NodeReader::Entry& entry) {
    std::string path = entry.directory + "/" + entry.name;
    // Set before the file is read, because Add and ReadState take it from here.
    elsewhere_ = entry.elsewhere;
    // The first file in sorted order that yields items names the directory; busy, call, try and
    // hold files do not count.
    if (elsewhere_ && node_.elsewhereDirectory_.empty() && entry.parsed.kind != bso::FileKind::kBusy &&
        entry.parsed.kind != bso::FileKind::kCalling && entry.parsed.kind != bso::FileKind::kTry &&
        entry.parsed.kind != bso::FileKind::kHoldUntil)
      node_.elsewhereDirectory_ = entry.directory;
    switch (entry.parsed.kind) {
      case bso::FileKind::kNetmail:
        ReadNetmail(path, entry.parsed.flavour);
        break;
      case bso::FileKind::kFlow:
        ReadFlow(path, entry.parsed.flavour);
        break;
      case bso::FileKind::kRequest:
        ReadRequest(path);
        break;
      default:
        ReadState(path, entry.parsed.kind);
        break;
    }
  }

  std::shared_ptr<const NodeSnapshot> Finish() {
    // A request goes out with whatever session the node's other files cause.
    int requestFlavour = sessionFlavour_ != 0 ? sessionFlavour_ : bso::kHold;
    // An unreadable item of type kOutGet can only come from ReadRequest, so it is treated as a
    // request too. With no netmail or flow file taken, the flavour is hold.
    for (SourceItem& item : snapshot_->items) {
      bool request =
          item.source == Source::kRequest || (item.source == Source::kUnreadable && item.item.type_ == kOutGet);
      if (!request) continue;
      item.item.flavour = requestFlavour;
      // Both copies must change together: NodeWriter::Plan would take a difference for a change of
      // flavour by the user.
      files_[item.item.readIndex_].flavour = requestFlavour;
    }
    return snapshot_;
  }

  std::vector<OutboundFile>& Files() { return files_; }

 private:
  void Add(SourceItem item) {
    item.elsewhere = elsewhere_;
    item.item.elsewhere_ = elsewhere_;
    item.item.readId_ = snapshot_->id;
    // The index is the size before the push, so it must be set before either copy is stored.
    item.item.readIndex_ = snapshot_->items.size();
    files_.push_back(item.item);
    snapshot_->items.push_back(std::move(item));
  }

  void ReadNetmail(const std::string& path, int flavour) {
    // The packet is not opened. Its size and time go into the snapshot, where RemovePacket uses
    // them to tell whether it has changed since.
    std::optional<FileStat> info = StatFile(path);
    if (!info) return;
    SourceItem item{Source::kNetmail, {}, path, 0, {}, info->size, info->mtime};
    item.item.name_ = path;
    item.item.type_ = kOutSend;
    item.item.flavour = flavour;
    item.item.after_ = kAfterDelete;
    item.item.size_ = info->size;
    item.item.time_ = info->mtime;
    item.item.netmail_ = true;
    Add(std::move(item));
    sessionFlavour_ = bso::MoreUrgent(sessionFlavour_, flavour);
  }

  // A file that is there but cannot be read is listed as one item with the reason, so that its
  // node does not vanish from the list.
  void AddUnreadable(const std::string& path, int type, int flavour) {
    // The text is made before StatFile below, which may overwrite errno.
    std::string reason = path + ": " + std::strerror(errno != 0 ? errno : EIO);
    SourceItem item{Source::kUnreadable, {}, path, 0, {}, 0, 0};
    item.item.name_ = path;
    item.item.type_ = type;
    item.item.flavour = flavour;
    item.item.missing_ = true;
    item.item.problem_ = reason;
    if (std::optional<FileStat> info = StatFile(path)) item.item.time_ = info->mtime;
    if (node_.readProblem_.empty()) node_.readProblem_ = reason;
    Add(std::move(item));
  }

  void ReadFlow(const std::string& path, int flavour) {
    std::optional<FileStat> info = StatFile(path);
    // Gone since the directory was listed, or a FIFO or device: no flow file at all.
    if (!info || !S_ISREG(info->mode)) return;
    // Cleared so that a failure that sets no errno is reported as EIO and not as some earlier
    // error.
    errno = 0;
    std::optional<std::string> content = ReadFile(path);
    if (!content) {
      AddUnreadable(path, kOutSend, flavour);
      sessionFlavour_ = bso::MoreUrgent(sessionFlavour_, flavour);
      return;
    }
    bool anyToSend = false;
    ForEachLine(*content, false, [&](std::size_t offset, std::string_view line) {
      bso::FlowLine flow = bso::ParseFlowLine(line);
      if (flow.action == bso::FlowAction::kSkip) return;
      anyToSend = true;
      // Offset and untouched line let the writer find this line again: in "one\ntwo\n" the second
      // line has offset 4.
      SourceItem item{Source::kFlowLine, {},         path,       static_cast<std::int64_t>(offset),
                      std::string(line), info->size, info->mtime};
      item.item.name_ = flow.path;
      item.item.type_ = kOutSend;
      item.item.flavour = flavour;
      item.item.after_ = AfterOf(flow.action);
      item.item.time_ = info->mtime;
      // The size is that of the file to be sent, 0 if it is missing, while the time is that of the
      // flow file.
      std::optional<FileStat> sent = StatFile(item.item.name_);
      item.item.missing_ = !sent;
      item.item.size_ = sent ? sent->size : 0;
      Add(std::move(item));
    });
    // A flow file with nothing to send still asks for a call, so it becomes one poll item.
    if (!anyToSend) {
      SourceItem item{Source::kPoll, {}, path, 0, {}, info->size, info->mtime};
      item.item.name_ = path;
      item.item.type_ = kOutPoll;
      item.item.flavour = flavour;
      item.item.time_ = info->mtime;
      Add(std::move(item));
    }
    sessionFlavour_ = bso::MoreUrgent(sessionFlavour_, flavour);
  }

  // FTS-0006 ends request lines with CR; others write LF or CR LF.
  void ReadRequest(const std::string& path) {
    std::optional<FileStat> info = StatFile(path);
    if (!info || !S_ISREG(info->mode)) return;
    errno = 0;
    std::optional<std::string> content = ReadFile(path);
    if (!content) {
      // Flavour 0 is a placeholder until Finish.
      AddUnreadable(path, kOutGet, 0);
      return;
    }
    ForEachLine(*content, true, [&](std::size_t offset, std::string_view line) {
      std::string_view name = TrimRight(line);
      if (name.empty()) return;
      // The snapshot keeps the line with its trailing blanks, since FindLine compares whole lines;
      // only the shown name is trimmed.
      SourceItem item{Source::kRequest,  {},         path,       static_cast<std::int64_t>(offset),
                      std::string(line), info->size, info->mtime};
      item.item.name_ = name;
      item.item.type_ = kOutGet;
      item.item.time_ = info->mtime;
      Add(std::move(item));
    });
  }

  void ReadState(const std::string& path, bso::FileKind kind) {
    // Busy marks count in either directory, unlike the files below. A try or hold file that cannot
    // be read or parsed leaves the node's value as it was.
    if (kind == bso::FileKind::kBusy || kind == bso::FileKind::kCalling) {
      node_.busy_ = true;
    } else if (elsewhere_) {
      // binkd keeps its call counts and holds only in its own directory.
    } else if (kind == bso::FileKind::kTry) {
      if (std::optional<std::string> bytes = ReadFile(path))
        if (std::optional<bso::TryRecord> record = bso::ParseTry(*bytes)) node_.failedCalls_ = record->bad;
    } else if (kind == bso::FileKind::kHoldUntil) {
      if (std::optional<std::string> text = ReadFile(path))
        if (std::optional<std::int64_t> until = bso::ParseHld(*text)) node_.holdUntil_ = *until;
    }
  }

  OutNode& node_;
  bool elsewhere_ = false;
  std::shared_ptr<NodeSnapshot> snapshot_ = std::make_shared<NodeSnapshot>();
  std::vector<OutboundFile> files_;
  // Combined by MoreUrgent from the netmail and flow files taken so far; 0 while there are none.
  int sessionFlavour_ = 0;
};

std::vector<NodeReader::Entry> NodeReader::ListNodeFiles(const std::string& directory, const std::string& base,
                                                         bool elsewhere) {
  std::vector<Entry> entries;
  for (DirEntry& entry : ListDirectory(directory)) {
    if (entry.directory) continue;
    std::optional<bso::NodeFileName> parsed = bso::ParseNodeFileName(entry.name);
    if (!parsed) continue;
    bool same = true;
    // Only the name is lowered, so base must be lower case already: "0000000A.FLO" matches base
    // "0000000a". A name shorter than base stops the loop at its terminating zero, before the
    // index runs past the string.
    for (std::size_t i = 0; i < base.size() && same; ++i) {
      char c = entry.name[i];
      same = (c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) == base[i];
    }
    if (same) entries.push_back({directory, std::move(entry.name), *parsed, elsewhere});
  }
  return entries;
}

void NodeReader::Read(OutNode& node, std::vector<Entry> entries) {
  node.Clear();
  std::sort(entries.begin(), entries.end(), ListedBefore);
  Reading reading(node);
  for (const Entry& entry : entries) reading.Take(entry);
  // Finish must come before the list is moved out, as it still writes request flavours into it.
  node.snapshot_ = reading.Finish();
  node.files_ = std::move(reading.Files());
}

}  // namespace outbound_detail
