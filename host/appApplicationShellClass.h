#pragma once
// The host's application shell: services by tag, registrations by tag, and a journal of the
// calls in order ("acquire MEM", "register TER", ...).

#include <map>
#include <string>

#include "appServices.h"
#include "hstCallJournalClass.h"

class appApplicationShellClass : public appIApplicationShellClass {
 public:
  explicit appApplicationShellClass(hstCallJournalClass& journal) : journal_(journal) {}

  int Register(const char16_t* tag, void* object, int hostValue) override;
  int Unregister(const char16_t* tag) override;
  int AcquireService(const char16_t* tag, void** service) override;
  int ReleaseService(const char16_t* tag, void** service) override;

  // The services the shell hands out; an unknown tag gives null.
  void ProvideService(const std::u16string& tag, void* service) { services_[tag] = service; }
  void WithdrawService(const std::u16string& tag) { services_.erase(tag); }
  // What ReleaseService answers for a tag (1 unless set).
  void SetReleaseResult(const std::u16string& tag, int result) { releaseResults_[tag] = result; }

  struct Registration {
    void* object = nullptr;
    int hostValue = 0;
  };
  const Registration* Find(const std::u16string& tag) const;
  // How often a service is held now (acquisitions minus releases).
  int HoldCount(const std::u16string& tag) const;

 private:
  hstCallJournalClass& journal_;
  std::map<std::u16string, void*> services_;
  std::map<std::u16string, int> releaseResults_;
  std::map<std::u16string, Registration> registrations_;
  std::map<std::u16string, int> holds_;
};

// UTF-16 tag to printable text (tags are ASCII).
std::string hstTagText(const char16_t* tag);
