/*
 * Finds the numbered texture sections of a data file by set index and reads typed values from
 * them. The constructor walks the file's sections once and files each under its number, so later
 * look-ups need no search by name; without memory for that table, each look-up searches by name
 * instead. The getters go through Section, so a missing section and a missing key give the same
 * result. The data file must outlive the object, which holds a reference to it and pointers to its
 * sections.
 */
#include "terTextureSectionsClass.h"

#include <cstring>

#include "cfgConfigFileClass.h"
#include "utlFormat.h"
#include "utlModule.h"
#include "utlString.h"

namespace {

// "Texture", the ten digits of the largest int and the terminator take 18 characters, so the
// formatted name fits.
constexpr int sectionNameSize = 32;
constexpr const char16_t* prefix = u"Texture";
constexpr int prefixLength = 7;

// The set number (from 1) that a section name stands for: n when the name is "Texture%03d"
// formatted with n, without regard to case, and n <= limit; otherwise 0.
int SetNumberOf(const char16_t* name, int limit) {
  if (!utlEqualFirst(name, prefix, prefixLength, 0)) return 0;
  const char16_t* digit = name + prefixLength;
  int number = 0;
  for (; *digit >= u'0' && *digit <= u'9'; ++digit) {
    number = number * 10 + (*digit - u'0');
    // Stopping here also keeps a long run of digits from growing the number further. With a limit
    // of 12, "Texture013" gives 0.
    if (number > limit) return 0;
  }
  if (number < 1 || *digit) return 0;
  char16_t formatted[sectionNameSize];
  // Formatting the number back rejects other spellings of it: "Texture1" and "Texture0001" both
  // parse as 1 but differ from "Texture001".
  terTextureSectionName(formatted, sectionNameSize, number - 1);
  return utlEqual(name, formatted, 0) ? number : 0;
}

}  // namespace

void terTextureSectionName(char16_t* buffer, int size, int index) { utlFormat(buffer, size, u"Texture%03d", index + 1); }

terTextureSectionsClass::terTextureSectionsClass(cfgConfigFileClass& dataFile) : dataFile_(dataFile) {
  const int total = dataFile.SectionCount();
  if (total < 1) return;
  // One entry per section in the file is enough: a run without gaps cannot reach a number above
  // the total.
  const size_t bytes = static_cast<size_t>(total) * sizeof(cfgSectionClass*);
  // The allocator takes a 32-bit size; a table too large for it is treated like a failed
  // allocation.
  sections_ = bytes <= UINT32_MAX ? static_cast<cfgSectionClass**>(MemAlloc(static_cast<unsigned int>(bytes))) : nullptr;
  if (!sections_) {
    count_ = dataFile.CountNumberedSections(u"Texture%03d");
    return;
  }
  // A null entry means "no section of this number". Both the first-wins test and the final count
  // rely on it: sections 001, 002 and 004 give a count of 2.
  std::memset(sections_, 0, bytes);
  for (const utlPtrListNode* node = dataFile.sections.head; node; node = node->next) {
    cfgSectionClass* section = static_cast<cfgSectionClass*>(node->element);
    const int number = section ? SetNumberOf(section->name, total) : 0;
    // The first section of a name wins, as in a look-up by name.
    if (number && !sections_[number - 1]) sections_[number - 1] = section;
  }
  while (count_ < total && sections_[count_]) ++count_;
}

// Frees the table alone; the sections it points to belong to the data file.
terTextureSectionsClass::~terTextureSectionsClass() { MemFree(sections_); }

cfgSectionClass* terTextureSectionsClass::Section(int index) const {
  if (index < 0 || index >= count_) return nullptr;
  if (sections_) return sections_[index];
  char16_t name[sectionNameSize];
  terTextureSectionName(name, sectionNameSize, index);
  return dataFile_.FindSection(name);
}

int terTextureSectionsClass::GetInteger(int index, const char16_t* key, int defaultValue) const {
  cfgSectionClass* section = Section(index);
  cfgKeyClass* record = section ? section->FindKey(key) : nullptr;
  if (!record) return defaultValue;
  // Although the method is const, it changes the data file's record: the kind follows the type
  // last asked for.
  record->kind = cfgValueInteger;
  return record->integer;
}

float terTextureSectionsClass::GetReal(int index, const char16_t* key, float defaultValue) const {
  cfgSectionClass* section = Section(index);
  cfgKeyClass* record = section ? section->FindKey(key) : nullptr;
  if (!record) return defaultValue;
  record->kind = cfgValueReal;
  return record->real;
}

void terTextureSectionsClass::GetString(int index, const char16_t* key, const char16_t* defaultText,
                                        char16_t* buffer, int size) const {
  // Without a buffer nothing is done; otherwise a missing key gives the default text, or an empty
  // string when that is null.
  if (!buffer) return;
  cfgSectionClass* section = Section(index);
  cfgKeyClass* record = section ? section->FindKey(key) : nullptr;
  if (record) record->CopyText(buffer, size);
  else utlCopy(buffer, defaultText ? defaultText : u"", size);
}

const char16_t* terTextureSectionsClass::Text(int index, const char16_t* key) const {
  cfgSectionClass* section = Section(index);
  cfgKeyClass* record = section ? section->FindKey(key) : nullptr;
  if (!record) return nullptr;
  record->kind = cfgValueText;
  // An empty value counts as missing. The pointer leads into the data file's record, not to a
  // copy, so it must not be kept beyond that record.
  return utlIsEmpty(record->text) ? nullptr : record->text;
}
