/*
 * Turns requests into queued jobs that one thread works off front to back. The Request methods add
 * to jobs_ and wake Run, which takes a job under mutex_, reads the disk with the mutex released
 * and appends the result to readings_ for Take. told_ ties Run to Take: once ready_ is due for a
 * reading, it is not called again until a Take.
 */
#include "core/outbound_reader.h"

#include <algorithm>
#include <utility>

#include "outbound/outbound.h"

OutboundReader::OutboundReader(std::function<void()> ready,
                               std::function<void(const std::vector<std::string>&)> watch)
    : ready_(std::move(ready)), watch_(std::move(watch)), thread_([this] { Run(); }) {}

OutboundReader::~OutboundReader() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  // Run tests stopping_ before it takes a job, so queued jobs are dropped and only the one in hand
  // is waited for.
  thread_.join();
}

void OutboundReader::RequestWhole(const std::string& path) {
  {
    std::lock_guard lock(mutex_);
    // It reads every node asked for before it, and stands for the rescans still waiting.
    std::erase_if(jobs_, [&](const Job& job) { return job.path == path; });
    jobs_.push_back({path, true, {}});
  }
  wake_.notify_all();
}

void OutboundReader::RequestNodes(const std::string& path, const std::set<std::string>& addresses) {
  if (addresses.empty()) return;
  {
    std::lock_guard lock(mutex_);
    // With jobs for paths A and B waiting, nodes of A become a third job, which keeps the order of
    // requests.
    if (!jobs_.empty() && jobs_.back().path == path) {
      // Merged into the job that waits last, a whole rescan included.
      if (!jobs_.back().whole) jobs_.back().addresses.insert(addresses.begin(), addresses.end());
    } else {
      jobs_.push_back({path, false, addresses});
    }
  }
  wake_.notify_all();
}

std::vector<OutboundSnapshot> OutboundReader::Take() {
  std::lock_guard lock(mutex_);
  // Reset under the lock that empties readings_, or a later reading could wait unannounced.
  told_ = false;
  std::vector<OutboundSnapshot> taken = std::move(readings_);
  readings_.clear();
  return taken;
}

bool OutboundReader::WholePending() const {
  std::lock_guard lock(mutex_);
  auto whole = [](const auto& item) { return item.whole; };
  // readingWhole_ covers the gap between the job leaving jobs_ and its reading reaching readings_.
  return readingWhole_ || std::any_of(jobs_.begin(), jobs_.end(), whole) ||
         std::any_of(readings_.begin(), readings_.end(), whole);
}

void OutboundReader::Run() {
  for (;;) {
    Job job;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
      if (stopping_) return;
      job = std::move(jobs_.front());
      jobs_.erase(jobs_.begin());
      readingWhole_ = job.whole;
    }
    OutboundSnapshot reading;
    if (job.whole) {
      if (watch_) watch_(Out(job.path.c_str()).TreeDirectories());
      reading = ReadWholeOutbound(job.path);
    } else {
      reading = ReadOutboundNodes(job.path, job.addresses);
    }
    bool tell = false;
    {
      std::lock_guard lock(mutex_);
      if (stopping_) return;
      readings_.push_back(std::move(reading));
      readingWhole_ = false;
      tell = !told_;
      told_ = true;
    }
    if (tell && ready_) ready_();
  }
}
