/*
 * Answers service and registration calls from maps keyed by tag; the four calls are journalled
 * before their arguments are checked, so refused ones appear too.
 */
#include "appApplicationShellClass.h"

// A null tag gives empty text; each UTF-16 unit from 0x80 up becomes one '?'.
std::string hstTagText(const char16_t* tag) {
  std::string text;
  for (; tag && *tag; ++tag) text.push_back(*tag < 0x80 ? static_cast<char>(*tag) : '?');
  return text;
}

int appApplicationShellClass::Register(const char16_t* tag, void* object, int hostValue) {
  journal_.Add("register " + hstTagText(tag));
  if (!tag) return 0;
  // Registering a tag again replaces its object and host value.
  registrations_[tag] = {object, hostValue};
  return 1;
}

int appApplicationShellClass::Unregister(const char16_t* tag) {
  journal_.Add("unregister " + hstTagText(tag));
  return tag && registrations_.erase(tag) ? 1 : 0;
}

int appApplicationShellClass::AcquireService(const char16_t* tag, void** service) {
  journal_.Add("acquire " + hstTagText(tag));
  if (!service) return 0;
  auto found = tag ? services_.find(tag) : services_.end();
  *service = found == services_.end() ? nullptr : found->second;
  if (!*service) return 0;
  // The tag cannot be null here, since a null one finds no service above.
  ++holds_[tag];
  return 1;
}

int appApplicationShellClass::ReleaseService(const char16_t* tag, void** service) {
  journal_.Add("release " + hstTagText(tag));
  if (service) *service = nullptr;
  if (!tag) return 0;
  auto held = holds_.find(tag);
  // Surplus releases leave the count at 0; a failing result set for the tag still lowers it.
  if (held != holds_.end() && held->second > 0) --held->second;
  auto result = releaseResults_.find(tag);
  return result == releaseResults_.end() ? 1 : result->second;
}

// The pointer stays valid until the tag is unregistered.
const appApplicationShellClass::Registration* appApplicationShellClass::Find(const std::u16string& tag) const {
  auto found = registrations_.find(tag);
  return found == registrations_.end() ? nullptr : &found->second;
}

int appApplicationShellClass::HoldCount(const std::u16string& tag) const {
  auto found = holds_.find(tag);
  return found == holds_.end() ? 0 : found->second;
}
