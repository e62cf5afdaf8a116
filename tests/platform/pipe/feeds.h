// Writer ends of the transports a PipeClient reads, for tests: a followed file, a FIFO, a Unix
// socket, and the last two under old-style "\PIPE\" names.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "pm/pipe.h"
#include "support/temp_dir.h"

enum class Transport { kFile, kFifo, kSocket, kOldStyleFifo, kOldStyleSocket };
std::string TransportName(Transport transport);
bool IsStream(Transport transport);

class Feed {
 public:
  virtual ~Feed() = default;
  // What the client opens.
  virtual std::string Name() const = 0;
  // Readies the writer's side once the client has opened.
  virtual void Connect() {}
  // Writes all bytes (appends them to a file, opening it for each call as binkd does).
  virtual void Send(std::string_view bytes) = 0;
  // Closes the writer's side (nothing for a file).
  virtual void End() {}
};

// Makes a feed inside dir. Old-style names need XDG_RUNTIME_DIR to point into dir.
std::unique_ptr<Feed> MakeFeed(Transport transport, const TempDir& dir);

// Points XDG_RUNTIME_DIR at a directory for the life of the object.
class RuntimeDirScope {
 public:
  explicit RuntimeDirScope(const std::string& directory);
  ~RuntimeDirScope();

 private:
  bool hadValue_ = false;
  std::string previous_;
};

// Wakes the client if the test has not finished within the limit, so a lost line fails the test
// instead of hanging it.
class Watchdog {
 public:
  Watchdog(PipeClient& client, std::chrono::seconds limit);
  ~Watchdog();
  bool Fired() const;

 private:
  mutable std::mutex mutex_;
  std::condition_variable done_;
  bool finished_ = false;
  bool fired_ = false;
  std::thread thread_;
};

// Runs a function in a thread that is joined when the object goes.
class Worker {
 public:
  explicit Worker(std::function<void()> body) : thread_(std::move(body)) {}
  ~Worker() { Join(); }
  void Join() {
    if (thread_.joinable()) thread_.join();
  }

 private:
  std::thread thread_;
};

// One ReadLine of up to max bytes as a string; "<rc=N>" for a result of 0 or less.
std::string ReadPiece(PipeClient& client, int max = 256);
