// Works out a node's reason (core/node_reason.h) on a thread of its own: it reads the node's
// flow files, binkd's configuration and /proc, which on a hub's node takes longer than a window
// may wait. Only the latest question counts: one asked while another waits replaces it, and the
// answer to a question asked before the latest is dropped.
//
// Threads: every member belongs to the owner's thread; ready and the computation run on the
// reader's. The destructor waits for a reason under way (one node's reading) to end.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

class ReasonReader {
 public:
  struct Question {
    std::string address;
    std::string outboundPath;
    std::string configPath;  // binkd's configuration, "" for none
  };
  struct Answer {
    unsigned serial = 0;
    std::string address;
    std::string reason;
  };
  using Computation = std::function<std::string(const Question&)>;

  // ready: an answer waits to be taken. compute: the reason for a question (NodeReasonAt unless
  // told otherwise).
  explicit ReasonReader(std::function<void()> ready, Computation compute = {});
  ~ReasonReader();
  ReasonReader(const ReasonReader&) = delete;
  ReasonReader& operator=(const ReasonReader&) = delete;

  // The question's serial; a later question has a greater one.
  unsigned Ask(Question question);
  // The answer to the latest question, once, when it is ready.
  std::optional<Answer> Take();
  // The answer to the latest question is not taken yet.
  bool Pending() const;

 private:
  void Run();

  std::function<void()> ready_;
  Computation compute_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  unsigned asked_ = 0;
  std::optional<Question> waiting_;
  std::optional<Answer> answer_;
  unsigned computing_ = 0;  // the serial being worked out, 0 for none
  bool stopping_ = false;
  // Last: it starts once everything it uses is there.
  std::thread thread_;
};
