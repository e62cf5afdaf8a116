/*
 * Hands one question at a time to a worker thread: Ask fills the single slot waiting_, Run empties
 * it, computes with mutex_ released and leaves the result in answer_ for Take. Serials decide
 * whether a finished answer still counts.
 */
#include "core/reason_reader.h"

#include <utility>

#include "core/node_reason.h"

ReasonReader::ReasonReader(std::function<void()> ready, Computation compute)
    : ready_(std::move(ready)), compute_(std::move(compute)), thread_([this] { Run(); }) {}

ReasonReader::~ReasonReader() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

unsigned ReasonReader::Ask(Question question) {
  unsigned serial = 0;
  {
    std::lock_guard lock(mutex_);
    serial = ++asked_;
    waiting_ = std::move(question);
    // An untaken answer belongs to an earlier question and must not be taken for this one's.
    answer_.reset();
  }
  wake_.notify_all();
  return serial;
}

std::optional<ReasonReader::Answer> ReasonReader::Take() {
  std::lock_guard lock(mutex_);
  return std::exchange(answer_, std::nullopt);
}

bool ReasonReader::Pending() const {
  std::lock_guard lock(mutex_);
  // The test against 0 matters before the first Ask, when computing_ and asked_ are both 0.
  return waiting_.has_value() || answer_.has_value() || (computing_ != 0 && computing_ == asked_);
}

void ReasonReader::Run() {
  for (;;) {
    Question question;
    unsigned serial = 0;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || waiting_.has_value(); });
      if (stopping_) return;
      question = std::move(*waiting_);
      waiting_.reset();
      // Ask sets asked_ and waiting_ under one lock, so this is the serial of the question just
      // taken.
      serial = asked_;
      computing_ = serial;
    }
    std::string reason =
        compute_ ? compute_(question) : NodeReasonAt(question.outboundPath, question.configPath, question.address);
    {
      std::lock_guard lock(mutex_);
      computing_ = 0;
      if (stopping_) return;
      // A later question waits or was answered: this answer is stale.
      if (serial != asked_) continue;
      answer_ = Answer{serial, question.address, std::move(reason)};
    }
    if (ready_) ready_();
  }
}
