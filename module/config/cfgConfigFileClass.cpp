// Construction, loading, look-up, the typed getters and enumeration of configuration files.

#include "cfgConfigFileClass.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "cfgNameSetClass.h"
#include "cfgNumberText.h"
#include "utlFiles.h"
#include "utlFormat.h"
#include "utlLog.h"
#include "utlModule.h"
#include "utlPath.h"
#include "utlPlatform.h"
#include "utlString.h"

namespace {

// The include names collected while loading, waiting to be loaded in turn. A stack rather than
// recursion, so that a file including itself cannot exhaust the machine's stack: it only uses up
// the pool's room.
class cfgIncludeStack {
 public:
  cfgIncludeStack() = default;
  ~cfgIncludeStack() { MemFree(names); }
  cfgIncludeStack(const cfgIncludeStack&) = delete;
  cfgIncludeStack& operator=(const cfgIncludeStack&) = delete;

  int Count() const { return count; }
  // 0 when the stack cannot grow; the name is then dropped.
  int Push(const char16_t* name) {
    if (count == capacity && !Grow()) return 0;
    names[count++] = name;
    return 1;
  }
  const char16_t* Pop() { return count ? names[--count] : nullptr; }
  // Reverses the names pushed since from, so that the first of them is popped first.
  void ReverseFrom(int from) {
    for (int i = from, j = count - 1; i < j; ++i, --j) {
      const char16_t* name = names[i];
      names[i] = names[j];
      names[j] = name;
    }
  }

 private:
  const char16_t** names = nullptr;
  int count = 0;
  int capacity = 0;

  int Grow() {
    if (capacity >= (1 << 24)) return 0;
    const int newCapacity = capacity ? capacity * 2 : 16;
    auto* grown = static_cast<const char16_t**>(MemAlloc(static_cast<unsigned int>(newCapacity * sizeof(*names))));
    if (!grown) return 0;
    if (count) std::memcpy(grown, names, count * sizeof(*names));
    MemFree(names);
    names = grown;
    capacity = newCapacity;
    return 1;
  }
};

// A list search that also finds empty names (the look-up never does), for the duplicate rules
// when the name sets could not be had.
int ListHoldsName(const utlPtrListClass& list, const char16_t* name) {
  for (const utlPtrListNode* node = list.head; node; node = node->next)
    if (node->element && utlEqual(*static_cast<const char16_t* const*>(node->element), name, 0)) return 1;
  return 0;
}

int HoldsName(const cfgNameSetClass& set, const utlPtrListClass& list, const char16_t* name, uint32_t hash) {
  const int known = set.Contains(name, hash);
  return known >= 0 ? known : ListHoldsName(list, name);
}

// Skips leading white space and terminates the text [text, *end) after its last character that
// is not white space; returns the new start and moves *end to the new terminator.
char16_t* TrimInPlace(char16_t* text, char16_t** end) {
  while (text < *end && utlIsSpace(*text)) ++text;
  while (*end > text && utlIsSpace((*end)[-1])) --*end;
  **end = 0;
  return text;
}

void ApplyCase(char16_t* text, int caseMode) {
  if (caseMode == cfgCaseUpper) utlToUpper(text);
  else if (caseMode == cfgCaseLower) utlToLower(text);
}

// Where the line at p ends: at the CR of a CR LF pair, or at a zero character (the text ends at
// end with one).
char16_t* LineEnd(char16_t* p, const char16_t* end) {
  for (;; ++p) {
    // Four characters at a time while none of them is CR or below: subtracting 14 from each
    // sets the top bit of a character below 14 (and of none from 0x8000 up, which the mask of
    // the complement leaves out).
    while (end - p >= 4) {
      uint64_t four;
      std::memcpy(&four, p, sizeof(four));
      if ((four - 0x000E000E000E000Eull) & ~four & 0x8000800080008000ull) break;
      p += 4;
    }
    while (*p > u'\r') ++p;
    if (*p == 0 || (p[0] == u'\r' && p[1] == u'\n')) return p;
  }
}

// The largest pool: its block in bytes fits the allocation's 32-bit size and a read's count.
constexpr unsigned int cfgLargestPool = 0x3FFFFFFF;
// How much of the file manager's size is believed before the reads bear it out (in bytes; at
// least the spare room is taken on trust anyway).
constexpr unsigned int cfgTrustedClaim = 65536;

// The room for text to make, in bytes, when bytes have been read and the block is full (or
// nothing is read yet). Towards the claimed size it grows at most eightfold over what was read
// (or over the trusted first guess), in steps that land on the claim, so that an honest size
// costs a few small blocks and no copy at its end; past the claim it doubles. A file claimed
// empty is first read into the spare room alone, so an empty file costs no more than that.
unsigned int NextTextRoom(unsigned int bytes, unsigned int claimed, unsigned int trusted) {
  const uint64_t base = std::max(bytes, trusted);
  if (bytes == 0 && claimed == 0) return 0;
  if (bytes >= claimed) return static_cast<unsigned int>(std::min<uint64_t>(2 * base, UINT32_MAX));
  uint64_t room = claimed;
  while (room / 8 > base) room /= 8;
  return static_cast<unsigned int>(room);
}

// Characters of a pool for a text of that many bytes: one character per byte (enough in either
// encoding), the terminator and the spare room.
unsigned int PoolCharacters(unsigned int bytes, unsigned int spareRoom) {
  const uint64_t characters = static_cast<uint64_t>(bytes) + spareRoom + 1;
  return characters > cfgLargestPool ? cfgLargestPool : static_cast<unsigned int>(characters);
}

// The block a file is read into before it becomes the pool.
class cfgReadBlock {
 public:
  char16_t* characters = nullptr;
  unsigned int capacity = 0;  // in characters

  cfgReadBlock() = default;
  ~cfgReadBlock() { MemFree(characters); }
  cfgReadBlock(const cfgReadBlock&) = delete;
  cfgReadBlock& operator=(const cfgReadBlock&) = delete;

  // Replaces the block by one of newCapacity characters that begins with the first keptBytes
  // bytes of the old one; 0, keeping the old block, when it cannot be had.
  int Resize(unsigned int newCapacity, unsigned int keptBytes) {
    auto* resized = static_cast<char16_t*>(MemAlloc(newCapacity * static_cast<unsigned int>(sizeof(char16_t))));
    if (!resized) return 0;
    if (keptBytes) std::memcpy(resized, characters, keptBytes);
    MemFree(characters);
    characters = resized;
    capacity = newCapacity;
    return 1;
  }
  char16_t* Take() {
    char16_t* taken = characters;
    characters = nullptr;
    capacity = 0;
    return taken;
  }
};

// Turns the bytes read at the start of text into characters where they lie and clears the rest
// of the room they took (bytes + 1 characters); returns the text's length. UTF-16LE text begins
// with its byte-order mark, which becomes a blank; anything else is Windows-1252 text up to its
// first zero byte.
int DecodeInPlace(char16_t* text, int bytes) {
  int length = 0;
  if (bytes >= 2 && text[0] == 0xFEFF) {
    text[0] = u' ';
    length = bytes / 2;
  } else {
    const void* zero = std::memchr(text, 0, static_cast<size_t>(bytes));
    length = zero ? static_cast<int>(static_cast<const char*>(zero) - reinterpret_cast<const char*>(text)) : bytes;
    utlAnsiToUtf16InPlace(text, length);
  }
  std::memset(text + length, 0, (static_cast<size_t>(bytes) + 1 - length) * sizeof(char16_t));
  return length;
}

}  // namespace

// What one Load carries from line to line and from a file to its includes.
class cfgLoadState {
 public:
  cfgNameSetClass sectionNames;  // every section of the file object
  cfgNameSetClass keyNames;      // the keys of the section being read
  cfgSectionClass* section = nullptr;  // the section whose keys are being read, or null
  cfgIncludeStack includes;
  cfgKeyNodeSource keyNodes;
  // Set for the main file at construction: the pool is made from what its reads deliver, with
  // this spare room after it. The size the file manager gives is only a first guess.
  bool sizePoolFromRead = false;
  unsigned int claimedBytes = 0;
  unsigned int spareRoom = 0;
};

// ---- Construction and life ------------------------------------------------------------------

cfgConfigFileClass::cfgConfigFileClass() { Construct(nullptr, 0, 1, cfgDefaultSpareRoom); }

cfgConfigFileClass::cfgConfigFileClass(const char16_t* name, int writeDefaultsFlag, int doNotLoad,
                                       unsigned int spareRoom) {
  Construct(name, writeDefaultsFlag, doNotLoad, spareRoom);
}

cfgConfigFileClass::~cfgConfigFileClass() { Destroy(); }

void cfgConfigFileClass::Construct(const char16_t* name, int writeDefaultsFlag, int doNotLoad,
                                   unsigned int spareRoom) {
  utlMakeFileName(fileName, nullptr, name, u"INI", cfgNameSize);
  notLoaded = 1;
  // The main file always fits: the pool is made from what its reads deliver (its bytes,
  // whichever encoding they turn out to be, a terminator and the spare room). Without a load,
  // or when the file gives nothing, the pool holds the spare room alone.
  if (!doNotLoad) {
    cfgLoadState state;
    state.sizePoolFromRead = true;
    const int size = utlIsEmpty(fileName) ? 0 : utlFileSize(fileName, fmgSourceAny);
    state.claimedBytes = size > 0 ? static_cast<unsigned int>(size) : 0;
    state.spareRoom = spareRoom;
    LoadWithIncludes(fileName, state);
  }
  if (!textPool.base) textPool.Reserve(spareRoom);
  emptyText = utlDuplicate(u"");
  trueText = utlDuplicate(u"TRUE");
  falseText = utlDuplicate(u"FALSE");
  writeDefaults = writeDefaultsFlag;
}

int cfgConfigFileClass::Open(const char16_t* name, int writeDefaultsFlag, unsigned int spareRoom) {
  Destroy();
  Construct(name, writeDefaultsFlag, 0, spareRoom);
  return IsLoaded();
}

int cfgConfigFileClass::Reload() {
  Clear();
  notLoaded = 1;
  return Load(fileName);
}

void cfgConfigFileClass::Clear() {
  DestroySections();
  textPool.Clear();
}

void cfgConfigFileClass::DestroySections() {
  for (utlPtrListNode* node = sections.head; node; node = node->next) {
    cfgSectionClass* section = static_cast<cfgSectionClass*>(node->element);
    utlDeleteObject(section);
  }
  sections.Clear();
}

void cfgConfigFileClass::Destroy() {
  // As Clear, but the pool is freed without being zeroed first.
  DestroySections();
  utlRelease(&emptyText);
  utlRelease(&trueText);
  utlRelease(&falseText);
  textPool.Release();
  notLoaded = 1;
}

int cfgConfigFileClass::SetWriteDefaults(int flag) {
  const int previous = writeDefaults;
  writeDefaults = flag;
  return previous;
}

// ---- Loading --------------------------------------------------------------------------------

int cfgConfigFileClass::Load(const char16_t* name) {
  cfgLoadState state;
  return LoadWithIncludes(name, state);
}

int cfgConfigFileClass::LoadWithIncludes(const char16_t* name, cfgLoadState& state) {
  for (const utlPtrListNode* node = sections.head; node; node = node->next) {
    const char16_t* sectionName = static_cast<const cfgSectionClass*>(node->element)->name;
    state.sectionNames.Add(sectionName, cfgNameSetClass::Hash(sectionName));
  }
  const int result = LoadOneFile(name, state);
  state.sizePoolFromRead = false;
  // Each include is loaded after its file and before the next include of that file's parent.
  while (const char16_t* include = state.includes.Pop()) LoadOneFile(include, state);
  if (result) notLoaded = 0;
  return result;
}

// One read into the pool's free room, as much as it holds less one character: the room taken is
// bytes + 1 characters, enough for the text in either encoding and its terminator.
int cfgConfigFileClass::ReadIntoFreeRoom(fmgIFileManagerClass* files, int handle) {
  const unsigned int room = textPool.FreeCharacters();
  if (room < 2) return 0;
  const int wanted = room - 1 > INT_MAX ? INT_MAX : static_cast<int>(room - 1);
  const int bytes = files->Read(handle, textPool.WritePosition(), wanted);
  return bytes > wanted ? wanted : bytes;
}

// Reads everything the handle delivers into a block that grows with it, and makes that block the
// pool: the file's bytes, a terminator and the spare room. The claimed size is believed only as
// far as the reads bear it out, so a file that claims a gigabyte and holds a few bytes costs
// little more than the spare room.
int cfgConfigFileClass::ReadIntoNewPool(fmgIFileManagerClass* files, int handle, const cfgLoadState& state) {
  const unsigned int spare = state.spareRoom;
  const unsigned int trusted = std::max(spare, cfgTrustedClaim);
  cfgReadBlock block;
  if (!block.Resize(PoolCharacters(NextTextRoom(0, state.claimedBytes, trusted), spare), 0)) return 0;
  unsigned int bytes = 0;
  for (;;) {
    const unsigned int room = block.capacity - 1 - bytes;  // bytes that fit before the terminator
    if (room == 0) {
      // Full, and the file may hold more.
      const unsigned int grown = PoolCharacters(NextTextRoom(bytes, state.claimedBytes, trusted), spare);
      if (grown <= block.capacity || !block.Resize(grown, bytes)) break;  // the rest is not seen
      continue;
    }
    const int wanted = room > INT_MAX ? INT_MAX : static_cast<int>(room);
    const int got = files->Read(handle, reinterpret_cast<char*>(block.characters) + bytes, wanted);
    if (got <= 0) break;
    bytes += got > wanted ? wanted : got;
  }
  if (bytes < 1) return 0;
  // Exactly the bytes read and the spare room: a file that gave less than it claimed gives the
  // room back, one that gave more keeps its spare room. Should the exact block not be had, the
  // larger one serves, or the text eats into the spare room.
  const unsigned int needed = PoolCharacters(bytes, spare);
  if (needed != block.capacity) block.Resize(needed, bytes);
  const unsigned int capacity = std::min(needed, block.capacity);
  // The spare room starts zero, as in a reserved pool; the text's own room is cleared as it is
  // decoded.
  std::memset(block.characters + bytes + 1, 0, (static_cast<size_t>(capacity) - bytes - 1) * sizeof(char16_t));
  textPool.Adopt(block.Take(), capacity);
  return static_cast<int>(bytes);
}

int cfgConfigFileClass::LoadOneFile(const char16_t* name, cfgLoadState& state) {
  fmgIFileManagerClass* files = utlFiles();
  if (!files || utlIsEmpty(name)) return 0;
  const int handle = files->Open(name, fmgSourceAny);
  if (handle == -1) return 0;
  const int bytes = state.sizePoolFromRead ? ReadIntoNewPool(files, handle, state) : ReadIntoFreeRoom(files, handle);
  if (bytes < 1) {
    files->Close(handle);
    return 0;
  }
  char16_t* start = textPool.WritePosition();
  const int length = DecodeInPlace(start, bytes);
  textPool.AdvanceWritePosition(static_cast<unsigned int>(bytes) + 1);

  // CR LF ends a line: the CR becomes the terminator and the LF starts the next line, where
  // trimming removes it. A CR or LF alone stays in its line; a zero character ends one too.
  char16_t* end = start + length;
  state.section = nullptr;
  const int firstInclude = state.includes.Count();
  for (char16_t* line = start; line < end;) {
    char16_t* lineEnd = LineEnd(line, end);
    *lineEnd = 0;
    ReadLine(line, lineEnd, state);
    line = lineEnd + 1;
  }
  state.section = nullptr;
  files->Close(handle);
  state.includes.ReverseFrom(firstInclude);
  return 1;
}

// Trimming in place moves the start past leading white space and terminates after the last
// character that is not white space: names and values are not copied.
void cfgConfigFileClass::ReadLine(char16_t* line, char16_t* end, cfgLoadState& state) {
  line = TrimInPlace(line, &end);
  if (line == end) return;
  if (line[0] == u'[') {
    ReadHeader(line, end, state);
  } else if (line[0] == u'#') {
    // Also the end of the keys of the section above: key lines up to the next header belong
    // to no section.
    state.section = nullptr;
    ReadDirective(line, state);
  } else if (state.section) {
    ReadKey(line, end, state);
  }
}

void cfgConfigFileClass::ReadHeader(char16_t* line, char16_t* end, cfgLoadState& state) {
  state.section = nullptr;
  if (end[-1] == u']') end[-1] = 0;
  const char16_t* name = line + 1;  // not trimmed again: "[ Map ]" names " Map "
  const uint32_t hash = cfgNameSetClass::Hash(name);
  if (HoldsName(state.sectionNames, sections, name, hash)) {
    LogWarning(u"Deleting duplicate section %s from %s...", name, fileName);
    return;
  }
  cfgSectionClass* section = utlNewObject<cfgSectionClass>();
  if (!section) {
    LogError(u"Unable to allocate memory for section %s, file %s!", name, fileName);
    return;
  }
  section->name = name;
  if (!sections.Append(section)) {
    LogError(u"Unable to append section %s to the list, file %s!", name, fileName);
    utlDeleteObject(section);
    return;
  }
  state.sectionNames.Add(name, hash);
  state.keyNames.Reset();
  state.section = section;
}

void cfgConfigFileClass::ReadDirective(char16_t* line, cfgLoadState& state) {
  char16_t* word = line + 1;
  char16_t* blank = word;
  while (*blank && *blank != u' ') ++blank;
  if (!*blank) return;  // a comment
  if (blank - word != 7 || !utlEqualFirst(word, u"include", 7, 0)) return;
  char16_t* name = blank + 1;
  const char16_t stop = *name == u'"' ? u'"' : u' ';
  if (*name == u'"') ++name;
  char16_t* p = name;
  while (*p && *p != stop) ++p;
  *p = 0;
  if (*name) state.includes.Push(name);
}

void cfgConfigFileClass::ReadKey(char16_t* line, char16_t* end, cfgLoadState& state) {
  if (line[0] == u';') return;
  char16_t* equals = line;
  while (equals < end && *equals != u'=') ++equals;
  if (equals == end) return;
  char16_t* nameEnd = equals;
  const char16_t* name = TrimInPlace(line, &nameEnd);
  const char16_t* value = TrimInPlace(equals + 1, &end);

  cfgSectionClass* section = state.section;
  const uint32_t hash = cfgNameSetClass::Hash(name);
  if (HoldsName(state.keyNames, section->keys, name, hash)) {
    LogNotice(u"Deleting duplicate key %s from %s...", name, fileName);
    return;
  }
  cfgKeyNode* node = state.keyNodes.Take();
  if (!node) {
    LogError(u"Unable to allocate memory for key %s, file %s!", name, fileName);
    return;
  }
  node->record.name = name;
  node->record.SetFromText(value);
  section->AppendKeyNode(node);
  state.keyNames.Add(name, hash);
}

// ---- Look-up ----------------------------------------------------------------------------------

cfgSectionClass* cfgConfigFileClass::FindSection(const char16_t* section) {
  return sections.FindByName(section) ? CurrentSection() : nullptr;
}

cfgKeyClass* cfgConfigFileClass::FindKey(const char16_t* section, const char16_t* key) {
  cfgSectionClass* record = FindSection(section);
  return record ? record->FindKey(key) : nullptr;
}

// ---- Typed getters ----------------------------------------------------------------------------

int cfgConfigFileClass::GetInteger(const char16_t* section, const char16_t* key, int defaultValue) {
  if (cfgKeyClass* record = FindKey(section, key)) {
    record->kind = cfgValueInteger;
    return record->integer;
  }
  if (writeDefaults) SetInteger(section, key, defaultValue);
  return defaultValue;
}

float cfgConfigFileClass::GetReal(const char16_t* section, const char16_t* key, float defaultValue) {
  if (cfgKeyClass* record = FindKey(section, key)) {
    record->kind = cfgValueReal;
    return record->real;
  }
  if (writeDefaults) SetReal(section, key, defaultValue);
  return defaultValue;
}

void cfgConfigFileClass::GetString(const char16_t* section, const char16_t* key, const char16_t* defaultText,
                                   char16_t* buffer, int size, int caseMode) {
  if (!buffer) return;
  if (cfgKeyClass* record = FindKey(section, key)) {
    record->CopyText(buffer, size);
    if (size > 0) ApplyCase(buffer, caseMode);
    return;
  }
  if (writeDefaults) SetString(section, key, defaultText);
  utlCopy(buffer, defaultText ? defaultText : u"", size);
}

char16_t* cfgConfigFileClass::GetStringCopy(const char16_t* section, const char16_t* key, int caseMode) {
  char16_t text[cfgNameSize];
  GetString(section, key, u"", text, cfgNameSize, caseMode);
  return text[0] ? utlDuplicate(text) : nullptr;
}

int cfgConfigFileClass::GetBoolean(const char16_t* section, const char16_t* key, int defaultValue) {
  int result = defaultValue;
  if (cfgKeyClass* record = FindKey(section, key)) {
    char16_t text[cfgNameSize];
    record->CopyText(text, cfgNameSize);
    if (utlEqual(text, u"TRUE", 0)) return 1;
    if (utlEqual(text, u"FALSE", 0)) return 0;
    record->kind = cfgValueInteger;
    result = record->integer != 0 ? 1 : 0;
  }
  if (writeDefaults) SetString(section, key, result ? u"TRUE" : u"FALSE");
  return result;
}

uint32_t cfgConfigFileClass::GetUnsigned(const char16_t* section, const char16_t* key, uint32_t defaultValue) {
  if (cfgKeyClass* record = FindKey(section, key)) {
    char16_t text[cfgNameSize];
    record->CopyText(text, cfgNameSize);
    return cfgTextToUnsigned(text);
  }
  if (writeDefaults) SetHexadecimal(section, key, defaultValue);
  return defaultValue;
}

// ---- Enumeration ------------------------------------------------------------------------------

void cfgConfigFileClass::CurrentSectionName(char16_t* buffer, int size) const {
  const cfgSectionClass* section = CurrentSection();
  if (section && buffer) utlCopy(buffer, section->name, size);
}

int cfgConfigFileClass::CountNumberedSections(const char16_t* nameFormat) { return CountNumbered(sections, nameFormat); }

int cfgConfigFileClass::KeyCount(const char16_t* section) {
  cfgSectionClass* record = FindSection(section);
  return record ? record->KeyCount() : 0;
}

int cfgConfigFileClass::FirstKey(const char16_t* section) {
  cfgSectionClass* record = FindSection(section);
  return record ? record->FirstKey() : -1;
}

utlPtrListNode* cfgConfigFileClass::NextKey(const char16_t* section) {
  cfgSectionClass* record = FindSection(section);
  return record ? record->NextKey() : nullptr;
}

void cfgConfigFileClass::CurrentKeyName(const char16_t* section, char16_t* buffer, int size) {
  if (cfgSectionClass* record = FindSection(section)) record->CurrentKeyName(buffer, size);
}

int cfgConfigFileClass::CountNumberedKeys(const char16_t* section, const char16_t* nameFormat) {
  cfgSectionClass* record = FindSection(section);
  return record ? CountNumbered(record->keys, nameFormat) : 0;
}

// Names are unique in a list, so no more than its count of numbers can be found; the bound also
// ends the count for a format without a conversion.
int cfgConfigFileClass::CountNumbered(utlPtrListClass& list, const char16_t* nameFormat) {
  if (!nameFormat) return 0;
  const int count = list.Count();
  char16_t name[cfgNameSize];
  for (int n = 1; n <= count; ++n) {
    utlFormat(name, cfgNameSize, nameFormat, n);
    if (!list.FindByName(name)) return n - 1;
  }
  return count;
}
