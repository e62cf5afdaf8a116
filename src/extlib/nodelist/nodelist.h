// NODELIST: FidoNet nodelists (FTS-5000) and Boss point lists, read into an in-memory index
// when zones are added, and looked up by address. Plain C++: no window system.
//
//   fido::CNodeList list;                                  // usually the program's theNodeList
//   for (int zone = 1; zone <= 6; ++zone) list.AddZone(path, zone, fido::ownAddress.domain);
//   fido::Address address("2:5020/1");
//   if (fido::NodeListOperator(list).Find(address)) { /* address.info holds the entry */ }
//
// Which files are read, and how: list_files.h (the nodelist, archives, point lists),
// nodelist_index.h (addresses), nodelist_line.h (the entry), modem_table.h (modem types),
// nodelist_extras.h (costs and passwords from "orvexnl.ctl"), nodelist_search.h (finding
// entries by name), list_charset.h (code pages of the lists' texts).
//
// Contracts. Nothing here throws, and a missing, unreadable or damaged list only makes lookups
// fail. The objects may be built during the program's static initialisation: the library keeps
// no state that needs dynamic initialisation. AddZone is not thread-safe; once the zones are
// added, lookups are read-only and may run on any thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "address/address.h"

namespace fido {

namespace nodelist {
class LoadedList;
}

// One entry found by name: its address and texts, in UTF-8.
struct NodeSearchHit {
  Address address;  // valid; info is not filled (a Lookup of it does that)
  std::string sysop;
  std::string system;
  std::string location;
};

struct NodeSearchResult {
  std::vector<NodeSearchHit> hits;  // best first, at most the limit asked for
  std::size_t total = 0;            // every match, also those past the limit
  std::string problem;              // a text for the operator when the search text cannot be read
};

// The zones served and the lists that serve them.
class NodeList {
 public:
  NodeList();
  virtual ~NodeList();
  NodeList(const NodeList&) = delete;
  NodeList& operator=(const NodeList&) = delete;

  // Fills address.info with the entry of the address (its Addr part) and returns 1; returns 0
  // and leaves info as it was when no added zone holds the address. An address without a
  // domain matches any domain, and so does a zone added without one; domains are compared in
  // any case.
  int Lookup(Address& address) const;

  // Empty while every list read passed its checks; otherwise a short text for the operator
  // (a list whose check value does not match its header, an archive that cannot be unpacked,
  // a line of the extras file that cannot be read).
  const std::string& Warning() const { return warning_; }

  // Entries of the added zones by sysop, system or location (syntax in nodelist_search.h),
  // best first, at most limit of them. Never throws.
  NodeSearchResult Search(std::string_view text, std::size_t limit = 500) const;

  // The code page of the lists' texts (an iconv name); "cp866" unless set. Texts are shown
  // and matched in UTF-8, the entry keeps the list's bytes.
  void SetCharset(std::string charset) { charset_ = std::move(charset); }
  const std::string& Charset() const { return charset_; }

 protected:
  struct ZoneRoute {
    std::uint16_t zone;
    std::string domain;
    const nodelist::LoadedList* list;
  };

  std::vector<std::unique_ptr<nodelist::LoadedList>> lists_;
  std::vector<ZoneRoute> routes_;
  std::string warning_;
  std::string charset_ = "cp866";
};

// A NodeList read from FTS-5000 text nodelists.
class CNodeList : public NodeList {
 public:
  // Serves zone from the nodelist at path (a file or a directory, see list_files.h) for
  // addresses in domain. The list is read and indexed on the first call with a path; later
  // calls with the same path reuse it. Returns 1 when the list holds entries of the zone,
  // otherwise 0.
  int AddZone(const char* path, int zone, const char* domain);

  // Lists read from now on leave their check values (CRC) unchecked, so that start-up only
  // reads and indexes them; CheckValues then checks them, on any thread, while lookups go on.
  void DeferChecks(bool defer) { deferChecks_ = defer; }
  // The check-value problems of the lists read with deferred checks ("" when all pass). Does
  // not change Warning(): the caller shows the text when it is done.
  std::string CheckValues() const;

 private:
  const nodelist::LoadedList& Load(const std::string& path);

  bool deferChecks_ = false;
};

// One lookup in a NodeList; it must not outlive the list.
class NodeListOperator {
 public:
  explicit NodeListOperator(const NodeList& list) : list_(list) {}

  // Nonzero when found: address.info then holds the entry.
  int Find(Address& address) const { return list_.Lookup(address); }

 private:
  const NodeList& list_;
};

}  // namespace fido
