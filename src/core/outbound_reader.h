// Reads the outbound on a thread of its own, so the window thread never waits for the disk.
// Requests queue up and merge: a whole rescan takes in every node asked for before it. The
// readings are taken in the order they were made.
//
// Threads: every member but the callbacks belongs to the owner's thread. The callbacks run on
// the reader's thread. The destructor waits for a reading under way to end.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/outbound_snapshot.h"

class OutboundReader {
 public:
  // ready: readings wait to be taken (called once until the next Take). watch: the directories
  // of the outbound's tree, just before a whole rescan reads them, so that nothing that changes
  // while it reads goes unnoticed.
  OutboundReader(std::function<void()> ready, std::function<void(const std::vector<std::string>&)> watch);
  ~OutboundReader();
  OutboundReader(const OutboundReader&) = delete;
  OutboundReader& operator=(const OutboundReader&) = delete;

  void RequestWhole(const std::string& path);
  void RequestNodes(const std::string& path, const std::set<std::string>& addresses);
  std::vector<OutboundSnapshot> Take();
  // A whole rescan was asked for and its reading is not taken yet.
  bool WholePending() const;

 private:
  struct Job {
    std::string path;
    bool whole = false;
    std::set<std::string> addresses;
  };

  void Run();

  std::function<void()> ready_;
  std::function<void(const std::vector<std::string>&)> watch_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::vector<Job> jobs_;
  std::vector<OutboundSnapshot> readings_;
  bool readingWhole_ = false;
  bool told_ = false;
  bool stopping_ = false;
  // Last: it starts once everything it uses is there.
  std::thread thread_;
};
