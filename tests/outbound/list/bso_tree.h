// An outbound tree written as binkd and its tossers leave it (own zone 2): flow files, netmail
// packets, requests and binkd's .try and .hld, under a directory of the test's own.
#pragma once

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

class BsoTree {
 public:
  // outbound: the own zone's directory; other zones go beside it as outbound.zzz.
  explicit BsoTree(std::filesystem::path outbound);

  const std::filesystem::path& Outbound() const { return outbound_; }

  // Files to send: a flow file ?lo of the flavour letter (i c d f h) listing new files of the
  // given sizes with "^" (delete after sending).
  void Files(const std::string& address, char letter, std::initializer_list<std::size_t> sizes);
  // Echomail bundles (ARCmail names) listed in the flow file, as a tosser queues them.
  void Bundles(const std::string& address, char letter, int count);
  // A netmail packet ?ut (i c d o h) of the given size.
  void Netmail(const std::string& address, char letter, std::size_t size);
  // A poll: a flow file with nothing to send.
  void Poll(const std::string& address, char letter);
  // File requests (.req lines).
  void Request(const std::string& address, std::initializer_list<const char*> names);
  // binkd's connect statistics: calls that went well and failed in a row.
  void Try(const std::string& address, std::uint16_t good, std::uint16_t bad, const std::string& comment);
  // binkd's hold: no calls before the Unix time.
  void Hold(const std::string& address, long long until);
  // Removes every file of the node.
  void Remove(const std::string& address);
  // Path of the node's file with the extension ("clo", "bsy", ...).
  std::filesystem::path NodeFile(const std::string& address, const std::string& extension) const;

 private:
  std::filesystem::path NewFile(std::size_t size);
  void Append(const std::filesystem::path& file, const std::string& text) const;

  std::filesystem::path outbound_;
  std::filesystem::path files_;
  int fileCount_ = 0;
};
