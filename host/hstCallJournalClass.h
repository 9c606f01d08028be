#pragma once
// The order of the calls a host saw: tests and the selftest read it.

#include <string>
#include <vector>

class hstCallJournalClass {
 public:
  void Add(std::string entry) { entries_.push_back(std::move(entry)); }
  const std::vector<std::string>& Entries() const { return entries_; }
  void Clear() { entries_.clear(); }

 private:
  std::vector<std::string> entries_;
};
