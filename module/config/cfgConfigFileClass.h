#pragma once
// A sectioned configuration file, loaded whole into memory and answered from there.
//
//   [Section]            a section header; names compare without regard to the case of A-Z
//   Key = value          a key of the section above; name and value are trimmed
//   ; comment            ignored inside a section's keys
//   #include "x.ini"     includes another file (also #INCLUDE, also without quotes); any line
//                        that begins with "#" ends the keys of the section above it
//
// Files are UTF-16LE with a byte-order mark, or Windows-1252 text; lines end with CR LF (a file
// with LF alone reads as one line). The first section or key of a name wins; later ones are
// dropped with a log message. Included files are read after the including file, into the same
// spare room, so the including file's sections win.
//
// Typical use, as every loader of the engine does it:
//
//   cfgConfigFileClass file(u"maps\\terrain.ini");          // loads at once; spare room 61440
//   if (!file.IsLoaded()) return 0;                          // missing, unreadable or empty
//   const int width = file.GetInteger(u"Map", u"Width", 0); // 0 when the key is missing
//   char16_t name[260];
//   file.GetString(u"Map", u"Name", u"none", name, 260);
//   const int seasons = file.CountNumberedSections(u"Season%03d");  // Season001, Season002, ...
//
// Enumeration:
//
//   for (int more = file.FirstSection() == 0; more; more = file.NextSection() != nullptr) {
//     cfgSectionClass* section = file.CurrentSection();     // section->name, section->keys
//     ...   // section->FindKey(u"Width"), or look-ups by this section's name: a look-up of
//   }       // another section moves the cursor that the loop walks on
//
// Every heap block comes from the module's memory service. Getters never fail: a missing
// section or key, an empty name or a file that did not load give the caller's default. Look-ups
// start where the last one ended (the section list's cursor, each section's key cursor), so
// reading keys in file order costs one comparison per key; the cursors are shared by look-ups
// and enumeration, and every look-up moves them.
//
// The object is shared with the host: the graphics service reads material sections from it
// directly. Its fields, and those of the section and key records, the pointer list and the
// string pool, keep their order and widths.

#include <cstddef>
#include <cstdint>

#include "cfgKeyClass.h"
#include "cfgSectionClass.h"
#include "utlPtrListClass.h"
#include "utlStringPoolClass.h"

// The room for included files and for every name and text added by the setters, in characters,
// that every loader of the engine gives.
constexpr unsigned int cfgDefaultSpareRoom = 61440;
// Size of the name buffers, in characters with the terminator.
constexpr int cfgNameSize = 260;

// Case mode of GetString and GetStringCopy: applied to a stored value only, never to the default.
enum cfgCaseMode : int {
  cfgCaseKeep = 0,
  cfgCaseUpper = 1,
  cfgCaseLower = 2,
};

class cfgLoadState;
class fmgIFileManagerClass;

class cfgConfigFileClass {
 public:
  char16_t fileName[cfgNameSize] = {};  // made at construction: ".\" and ".INI" added as needed
  utlPtrListClass sections;             // of cfgSectionClass*, in file order; owns the records
  utlStringPoolClass textPool;          // the text of the file and its includes, and every added text
  int32_t writeDefaults = 0;            // getters store the default of a missing key
  int32_t notLoaded = 1;                // 1 until a load succeeded
  char16_t* emptyText = nullptr;        // "" (heap), the text of a key set to an empty value
  char16_t* trueText = nullptr;         // "TRUE" (heap), the text of a key set to true
  char16_t* falseText = nullptr;        // "FALSE" (heap), the text of a key set to false

  // ---- Construction and life --------------------------------------------------------------

  // An empty file without a name, not loaded, with the default spare room: for building a file
  // with the setters (save it with Save(name)) or for Open later.
  cfgConfigFileClass();
  // The file name is name with the path rules of the module: a bare name gets ".\" in front,
  // and ".INI" is added when it has no extension ("terrain" is ".\terrain.INI"). Unless
  // doNotLoad is set, the file is loaded; IsLoaded() tells whether that worked. The text pool
  // takes what the file's reads deliver (one character per byte, and a terminator) plus
  // spareRoom characters: the size the file manager announces is only a first guess, so the
  // memory a load takes follows the bytes the file really holds. Without a load, or when the
  // file gives nothing, the pool holds the spare room alone.
  explicit cfgConfigFileClass(const char16_t* name, int writeDefaults = 0, int doNotLoad = 0,
                              unsigned int spareRoom = cfgDefaultSpareRoom);
  ~cfgConfigFileClass();
  cfgConfigFileClass(const cfgConfigFileClass&) = delete;
  cfgConfigFileClass& operator=(const cfgConfigFileClass&) = delete;

  // Destroys what the object holds and does what the constructor does with these arguments
  // (loading always). Returns IsLoaded().
  int Open(const char16_t* name, int writeDefaults = 0, unsigned int spareRoom = cfgDefaultSpareRoom);
  // 1 after a successful load, 0 when the object was made without loading or the load failed.
  int IsLoaded() const { return notLoaded ? 0 : 1; }
  // Reads a file (the name exactly as given) and its includes into the pool and adds their
  // sections: 1 when the file gave at least one byte, 0 when it cannot be opened, is empty or
  // finds the pool full. Only what fits in the pool's free room is read.
  int Load(const char16_t* name);
  // Clear, then Load of the file name; IsLoaded() follows the result.
  int Reload();
  // Destroys every section and key and empties the pool, which keeps its capacity.
  void Clear();
  // Clear, then frees the three strings and the pool's block. The object is left empty.
  void Destroy();
  // Returns the previous flag.
  int SetWriteDefaults(int flag);

  // ---- Look-up ------------------------------------------------------------------------------

  int HasSection(const char16_t* section) { return FindSection(section) ? 1 : 0; }
  int HasKey(const char16_t* section, const char16_t* key) { return FindKey(section, key) ? 1 : 0; }
  // The record, or null. The section cursor stays on the section found (cleared when missing).
  cfgSectionClass* FindSection(const char16_t* section);
  cfgKeyClass* FindKey(const char16_t* section, const char16_t* key);

  // ---- Typed getters ------------------------------------------------------------------------
  // A key that is found takes the kind of the getter (GetInteger: Integer, GetReal: Real, the
  // others: Text), which decides how Save writes it. A key that is missing gives the default,
  // and with write defaults on the default is stored with the matching setter.

  // The value's leading decimal integer ("12.5" gives 12).
  int GetInteger(const char16_t* section, const char16_t* key, int defaultValue);
  // The value's leading real number ("1e3" gives 1000).
  float GetReal(const char16_t* section, const char16_t* key, float defaultValue);
  // Copies the text (at most size - 1 characters, then a terminator; an empty value gives "")
  // into buffer, upper- or lower-cased by caseMode; a missing key copies defaultText (null: "")
  // unchanged. Nothing for a null buffer.
  void GetString(const char16_t* section, const char16_t* key, const char16_t* defaultText, char16_t* buffer,
                 int size, int caseMode = cfgCaseKeep);
  // The text (at most 259 characters), cased, as a new heap string (MemAlloc) that the caller
  // frees with utlRelease or MemFree; null when the value is empty or missing.
  char16_t* GetStringCopy(const char16_t* section, const char16_t* key, int caseMode = cfgCaseKeep);
  // 1 for "TRUE" and 0 for "FALSE" (any case); any other text gives 1 when its integer is not 0
  // (then the key counts as an integer), so "1" is true and "yes" false. A missing key gives the
  // default. With write defaults on, a key that was not "TRUE" or "FALSE" is stored as one of them.
  int GetBoolean(const char16_t* section, const char16_t* key, int defaultValue);
  // The text read in C notation: "0x1F" is 31, "017" is 15, "42" is 42, "-1" is 4294967295.
  uint32_t GetUnsigned(const char16_t* section, const char16_t* key, uint32_t defaultValue);

  // ---- Enumeration of sections (on the section cursor) ----------------------------------------

  int SectionCount() const { return sections.Count(); }
  // 0 with the cursor on the first section, or -1 when there is none.
  int FirstSection() { return sections.First(); }
  // Moves the cursor to the next section: its node, or null past the end.
  utlPtrListNode* NextSection() { return sections.Next(); }
  cfgSectionClass* CurrentSection() const { return static_cast<cfgSectionClass*>(sections.CurrentElement()); }
  // Copies the name of the section under the cursor; nothing when the cursor is clear.
  void CurrentSectionName(char16_t* buffer, int size) const;
  // The cursor's index, or -1 when it is clear.
  int CurrentSectionIndex() const { return sections.CurrentIndex(); }
  // nameFormat holds one integer conversion ("Season%03d"): the largest n such that the
  // sections formatted with 1 to n all exist (with 1, 2 and 4 present: 2).
  int CountNumberedSections(const char16_t* nameFormat);

  // ---- Enumeration of a section's keys (on its key cursor; the section is looked up first) --

  // 0 when the section is missing.
  int KeyCount(const char16_t* section);
  // 0 with the key cursor on the first key; -1 when there is none or the section is missing.
  int FirstKey(const char16_t* section);
  // The next key's node, or null past the end or when the section is missing.
  utlPtrListNode* NextKey(const char16_t* section);
  // Copies the name of the key under the section's key cursor; nothing when there is none.
  void CurrentKeyName(const char16_t* section, char16_t* buffer, int size);
  // As CountNumberedSections, over the section's keys; 0 when the section is missing.
  int CountNumberedKeys(const char16_t* section, const char16_t* nameFormat);

  // ---- Setters ------------------------------------------------------------------------------
  // 1 on success, 0 on failure. A missing section or key is created (at the end); every new
  // name and text goes into the pool's spare room, which is never reclaimed: when it is used
  // up the setters fail with a log message. A setter changes only the value of its own kind
  // and the kind. Empty section or key names are refused, and so is a name or text that holds
  // CR LF (with a log message): saved, it would end its line and start keys of its own.

  int SetInteger(const char16_t* section, const char16_t* key, int value);
  int SetReal(const char16_t* section, const char16_t* key, float value);
  // An empty or null value makes the key's text the file's empty text.
  int SetString(const char16_t* section, const char16_t* key, const char16_t* value);
  // The text "TRUE" or "FALSE".
  int SetBoolean(const char16_t* section, const char16_t* key, int value);
  // The text "0x" and eight lower-case hexadecimal digits.
  int SetHexadecimal(const char16_t* section, const char16_t* key, uint32_t value);

  // ---- Structure ----------------------------------------------------------------------------

  // Adds a key record (made with utlNewObject<cfgKeyClass>(); its name and text must live as
  // long as the file, e.g. in its pool), creating the section when needed. The file takes the
  // record in every case: a record that is not added is destroyed. 1 when the record was added
  // or the section already holds a key of that name (the existing key stays); 0 on failure.
  int AddKey(const char16_t* section, cfgKeyClass* key);
  // Nothing when the section or key is missing. The key cursor moves to the following key.
  void RemoveKey(const char16_t* section, const char16_t* key);
  void RemoveSection(const char16_t* section);
  // The stored new name, or null when the old section is missing or the pool is full. A name
  // that another section has already is not refused: look-ups then find whichever comes first.
  const char16_t* RenameSection(const char16_t* newName, const char16_t* oldName);
  void MoveSectionToFront(const char16_t* section);
  // Sets every key of the source's section, in order, as a string in the destination (same
  // section and key names); the source's keys become Text keys. 1 when every key was set, 0
  // when the source lacks the section or a setter failed.
  static int CopySection(cfgConfigFileClass* destination, cfgConfigFileClass* source, const char16_t* section);

  // ---- Saving -------------------------------------------------------------------------------

  // Writes the model as UTF-16LE with a byte-order mark and CR LF line ends: "[name]", then
  // "key=value" by kind (Integer "%d", Real "%f", Text the text), then a blank line, for every
  // section. Comments, includes and the way numbers were written are not kept. A lone CR or LF
  // inside a name or text is written as it is and reads back as part of it. With a name,
  // the file name is first replaced by it (made as at construction). 1 when the whole file was
  // written and closed; 0, with a log message, when it could not be created or written.
  int Save(const char16_t* name = nullptr);

 private:
  void Construct(const char16_t* name, int writeDefaults, int doNotLoad, unsigned int spareRoom);
  void DestroySections();
  int LoadWithIncludes(const char16_t* name, cfgLoadState& state);
  int LoadOneFile(const char16_t* name, cfgLoadState& state);
  int ReadIntoFreeRoom(fmgIFileManagerClass* files, int handle);
  int ReadIntoNewPool(fmgIFileManagerClass* files, int handle, const cfgLoadState& state);
  void ReadLine(char16_t* line, char16_t* end, cfgLoadState& state);
  void ReadHeader(char16_t* line, char16_t* end, cfgLoadState& state);
  void ReadDirective(char16_t* line, cfgLoadState& state);
  void ReadKey(char16_t* line, char16_t* end, cfgLoadState& state);
  const char16_t* AppendKeyName(const char16_t* key, const char16_t* message);
  // Finds the key or adds a new one, and has fill set its value (fill(record, isNew)).
  int SetTextKey(const char16_t* section, const char16_t* key, const char16_t* stored);
  template <class Fill>
  int SetKey(const char16_t* section, const char16_t* key, const char16_t* nameMessage, Fill fill);
  // AddKey for a key block, which the file takes in every case.
  int AddKeyNode(const char16_t* section, cfgKeyNode* node);
  int CountNumbered(utlPtrListClass& list, const char16_t* nameFormat);
};

static_assert(offsetof(cfgConfigFileClass, sections) == cfgNameSize * sizeof(char16_t));
static_assert(offsetof(cfgConfigFileClass, textPool) ==
              offsetof(cfgConfigFileClass, sections) + sizeof(utlPtrListClass));
static_assert(sizeof(utlStringPoolClass) == (sizeof(void*) == 8 ? 32 : 16));
static_assert(offsetof(cfgConfigFileClass, writeDefaults) ==
              offsetof(cfgConfigFileClass, textPool) + sizeof(utlStringPoolClass));
static_assert(offsetof(cfgConfigFileClass, notLoaded) == offsetof(cfgConfigFileClass, writeDefaults) + 4);
static_assert(offsetof(cfgConfigFileClass, emptyText) == offsetof(cfgConfigFileClass, notLoaded) + 4);
static_assert(offsetof(cfgConfigFileClass, falseText) == offsetof(cfgConfigFileClass, emptyText) + 2 * sizeof(void*));
static_assert(sizeof(cfgConfigFileClass) == (sizeof(void*) == 8 ? 616 : 576));

#if defined(_WIN32) && defined(__i386__)
// The object as the graphics service of a 32-bit Windows host reads it (Microsoft layout).
static_assert(sizeof(utlPtrListNode) == 12);
static_assert(offsetof(utlPtrListNode, next) == 0);
static_assert(offsetof(utlPtrListNode, previous) == 4);
static_assert(offsetof(utlPtrListNode, element) == 8);
static_assert(sizeof(utlPtrListClass) == 20);
static_assert(offsetof(utlPtrListClass, cursor) == 0);
static_assert(offsetof(utlPtrListClass, head) == 4);
static_assert(offsetof(utlPtrListClass, tail) == 8);
static_assert(offsetof(utlPtrListClass, count) == 12);
static_assert(offsetof(utlPtrListClass, cursorIndex) == 16);
static_assert(sizeof(utlStringPoolClass) == 16);
static_assert(offsetof(utlStringPoolClass, base) == 0);
static_assert(offsetof(utlStringPoolClass, writePosition) == 4);
static_assert(offsetof(utlStringPoolClass, cursor) == 8);
static_assert(offsetof(utlStringPoolClass, capacity) == 12);
static_assert(sizeof(cfgKeyClass) == 20);
static_assert(offsetof(cfgKeyClass, name) == 0);
static_assert(offsetof(cfgKeyClass, kind) == 4);
static_assert(offsetof(cfgKeyClass, text) == 8);
static_assert(offsetof(cfgKeyClass, integer) == 12);
static_assert(offsetof(cfgKeyClass, real) == 16);
static_assert(sizeof(cfgSectionClass) == 24);
static_assert(offsetof(cfgSectionClass, name) == 0);
static_assert(offsetof(cfgSectionClass, keys) == 4);
static_assert(sizeof(cfgConfigFileClass) == 576);
static_assert(offsetof(cfgConfigFileClass, fileName) == 0);
static_assert(offsetof(cfgConfigFileClass, sections) == 520);
static_assert(offsetof(cfgConfigFileClass, textPool) == 540);
static_assert(offsetof(cfgConfigFileClass, writeDefaults) == 556);
static_assert(offsetof(cfgConfigFileClass, notLoaded) == 560);
static_assert(offsetof(cfgConfigFileClass, emptyText) == 564);
static_assert(offsetof(cfgConfigFileClass, trueText) == 568);
static_assert(offsetof(cfgConfigFileClass, falseText) == 572);
#endif
