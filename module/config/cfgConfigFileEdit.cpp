// Setters, structural edits and saving of configuration files.

#include <cmath>
#include <cstdio>
#include <initializer_list>

#include "cfgConfigFileClass.h"
#include "cfgNumberText.h"
#include "utlFormat.h"
#include "utlLog.h"
#include "utlModule.h"
#include "utlPath.h"
#include "utlPlatform.h"
#include "utlString.h"

namespace {

constexpr const char16_t* appendStringMessage = u"Unable to append string %s to the buffer!";
constexpr const char16_t* appendKeyNameMessage = u"Unable to append string key name %s to the buffer!";

// A real truncated toward zero, kept inside the 32-bit range (not a number gives 0).
int TruncateToInteger(float value) {
  if (std::isnan(value)) return 0;
  if (value >= 2147483647.0f) return INT32_MAX;
  if (value <= -2147483648.0f) return INT32_MIN;
  return static_cast<int>(value);
}

// Writes UTF-16LE through a buffer and remembers whether every write succeeded. Only the
// writer's own line ends are CR LF: the loader splits lines there and nowhere else, so a CR or
// LF inside a name or text is written as it is and reads back as part of it.
class cfgTextWriter {
 public:
  explicit cfgTextWriter(std::FILE* file) : file_(file) {}

  void PutUnit(char16_t c) {
    if (used_ + 2 > sizeof(buffer_)) Flush();
    buffer_[used_++] = static_cast<unsigned char>(c & 0xFF);
    buffer_[used_++] = static_cast<unsigned char>(c >> 8);
  }
  void Put(const char16_t* text) {
    for (const char16_t* p = text; p && *p; ++p) PutUnit(*p);
  }
  void EndLine() {
    PutUnit(u'\r');
    PutUnit(u'\n');
  }
  void Flush() {
    if (used_ && std::fwrite(buffer_, 1, used_, file_) != used_) failed_ = true;
    used_ = 0;
  }
  bool Failed() const { return failed_ || std::ferror(file_); }

 private:
  std::FILE* file_;
  unsigned char buffer_[8192];
  size_t used_ = 0;
  bool failed_ = false;
};

void WriteKey(cfgTextWriter& writer, const cfgKeyClass& key) {
  writer.Put(key.name);
  writer.Put(u"=");
  char16_t number[64];
  switch (key.kind) {
    case cfgValueInteger:
      utlFormat(number, 64, u"%d", key.integer);
      writer.Put(number);
      break;
    case cfgValueReal:
      cfgRealToText(number, 64, static_cast<double>(key.real));
      writer.Put(number);
      break;
    default:
      writer.Put(key.text);
      break;
  }
  writer.EndLine();
}

// A CR LF inside a name or text would end its line when the file is read again, and the rest
// of the line would be read as keys and sections of its own. Such texts are refused.
bool HoldsLineEnd(const char16_t* text) {
  for (const char16_t* p = text; p && *p; ++p)
    if (p[0] == u'\r' && p[1] == u'\n') return true;
  return false;
}

// 1, with a message for the first of them, when a name or text holds a line end.
int RefuseLineEnds(std::initializer_list<const char16_t*> texts) {
  for (const char16_t* text : texts)
    if (HoldsLineEnd(text)) {
      LogError(u"Unable to store %s: a name or text may not hold a line end!", text);
      return 1;
    }
  return 0;
}

}  // namespace

// ---- Setters ----------------------------------------------------------------------------------

// The pool copy of a key name, trimmed as the loader trims names; null (and the message) when
// the pool is full.
const char16_t* cfgConfigFileClass::AppendKeyName(const char16_t* key, const char16_t* message) {
  if (!textPool.Append(key)) {
    LogError(message, key);
    return nullptr;
  }
  return utlTrim(textPool.Current());
}

template <class Fill>
int cfgConfigFileClass::SetKey(const char16_t* section, const char16_t* key, const char16_t* nameMessage, Fill fill) {
  cfgKeyClass* record = FindKey(section, key);
  if (!record) {
    const char16_t* name = AppendKeyName(key, nameMessage);
    if (!name) return 0;
    record = FindKey(section, name);  // a name given with blanks may exist trimmed
    if (!record) {
      cfgKeyNode* created = cfgKeyNode::New();
      if (!created) return 0;
      created->record.name = name;
      fill(created->record, true);
      return AddKeyNode(section, created);
    }
  }
  fill(*record, false);
  return 1;
}

int cfgConfigFileClass::SetInteger(const char16_t* section, const char16_t* key, int value) {
  if (utlIsEmpty(section) || utlIsEmpty(key) || RefuseLineEnds({section, key})) return 0;
  return SetKey(section, key, appendStringMessage, [value](cfgKeyClass& record, bool isNew) {
    record.kind = cfgValueInteger;
    record.integer = value;
    if (isNew) record.real = static_cast<float>(value);
  });
}

int cfgConfigFileClass::SetReal(const char16_t* section, const char16_t* key, float value) {
  if (utlIsEmpty(section) || utlIsEmpty(key) || RefuseLineEnds({section, key})) return 0;
  return SetKey(section, key, appendStringMessage, [value](cfgKeyClass& record, bool isNew) {
    record.kind = cfgValueReal;
    record.real = value;
    if (isNew) record.integer = TruncateToInteger(value);
  });
}

// A text key: a new record also takes the numbers the text reads as; an existing one only the text.
int cfgConfigFileClass::SetTextKey(const char16_t* section, const char16_t* key, const char16_t* stored) {
  return SetKey(section, key, appendKeyNameMessage, [stored](cfgKeyClass& record, bool isNew) {
    if (isNew) {
      record.SetFromText(stored);
    } else {
      record.kind = cfgValueText;
      record.text = stored;
    }
  });
}

int cfgConfigFileClass::SetString(const char16_t* section, const char16_t* key, const char16_t* value) {
  if (utlIsEmpty(section) || utlIsEmpty(key) || RefuseLineEnds({section, key, value})) return 0;
  const char16_t* stored = emptyText;
  if (!utlIsEmpty(value)) {
    if (!textPool.Append(value)) {
      LogError(appendStringMessage, value);
      return 0;
    }
    stored = textPool.Current();
  }
  return SetTextKey(section, key, stored);
}

int cfgConfigFileClass::SetBoolean(const char16_t* section, const char16_t* key, int value) {
  if (utlIsEmpty(section) || utlIsEmpty(key) || RefuseLineEnds({section, key})) return 0;
  const char16_t* stored = value ? trueText : falseText;
  if (!stored) return 0;  // the file's own strings could not be had
  return SetKey(section, key, appendKeyNameMessage, [stored](cfgKeyClass& record, bool) {
    record.kind = cfgValueText;
    record.text = stored;
  });
}

int cfgConfigFileClass::SetHexadecimal(const char16_t* section, const char16_t* key, uint32_t value) {
  if (utlIsEmpty(section) || utlIsEmpty(key) || RefuseLineEnds({section, key})) return 0;
  char16_t text[16];
  utlFormat(text, 16, u"0x%08lx", static_cast<unsigned long>(value));
  if (!textPool.Append(text)) {
    LogError(appendStringMessage, text);
    return 0;
  }
  return SetTextKey(section, key, textPool.Current());
}

// ---- Structure --------------------------------------------------------------------------------

int cfgConfigFileClass::AddKey(const char16_t* section, cfgKeyClass* key) {
  if (!key) return 0;
  cfgKeyNode* node = nullptr;
  const bool refused = utlIsEmpty(section) || utlIsEmpty(key->name) || RefuseLineEnds({section, key->name, key->text});
  if (!refused) node = cfgKeyNode::New(key);
  if (!node) {
    utlDeleteObject(key);
    return 0;
  }
  return AddKeyNode(section, node);
}

int cfgConfigFileClass::AddKeyNode(const char16_t* section, cfgKeyNode* node) {
  cfgSectionClass* record = FindSection(section);
  if (!record) {
    if (!textPool.Append(section)) {
      LogError(appendStringMessage, section);
      cfgKeyNode::Release(node);
      return 0;
    }
    record = utlNewObject<cfgSectionClass>();
    if (!record) {
      cfgKeyNode::Release(node);
      return 0;
    }
    record->name = textPool.Current();
    if (!sections.Append(record)) {
      LogError(u"Unable to append section %s to the list!", section);
      utlDeleteObject(record);
      cfgKeyNode::Release(node);
      return 0;
    }
  }
  if (record->HasKey(node->Key()->name)) {
    cfgKeyNode::Release(node);
    return 1;
  }
  record->AppendKeyNode(node);
  return 1;
}

void cfgConfigFileClass::RemoveKey(const char16_t* section, const char16_t* key) {
  cfgSectionClass* record = FindSection(section);
  if (record && record->FindKey(key)) record->RemoveCurrentKey();
}

void cfgConfigFileClass::RemoveSection(const char16_t* section) {
  cfgSectionClass* record = FindSection(section);
  if (!record) return;
  utlDeleteObject(record);
  sections.RemoveCurrent();
}

const char16_t* cfgConfigFileClass::RenameSection(const char16_t* newName, const char16_t* oldName) {
  cfgSectionClass* record = FindSection(oldName);
  if (!record || utlIsEmpty(newName) || RefuseLineEnds({newName}) || !textPool.Append(newName)) return nullptr;
  record->name = textPool.Current();
  return record->name;
}

void cfgConfigFileClass::MoveSectionToFront(const char16_t* section) {
  if (FindSection(section)) sections.MoveToFront();
}

int cfgConfigFileClass::CopySection(cfgConfigFileClass* destination, cfgConfigFileClass* source,
                                    const char16_t* section) {
  if (!destination || !source) return 0;
  cfgSectionClass* record = source->FindSection(section);
  if (!record) return 0;
  int result = 1;
  for (utlPtrListNode* node = record->keys.head; node; node = node->next) {
    cfgKeyClass* key = static_cast<cfgKeyClass*>(node->element);
    key->kind = cfgValueText;  // read as a string
    if (!destination->SetString(section, key->name, key->text)) result = 0;
  }
  return result;
}

// ---- Saving -----------------------------------------------------------------------------------

int cfgConfigFileClass::Save(const char16_t* name) {
  if (name) utlMakeFileName(fileName, nullptr, name, u"INI", cfgNameSize);
  std::FILE* file = utlOpenFile(fileName, "wb");
  if (!file) {
    LogError(u"Unable to create %s!", fileName);
    return 0;
  }

  cfgTextWriter writer(file);
  writer.PutUnit(0xFEFF);
  for (const utlPtrListNode* node = sections.head; node; node = node->next) {
    const cfgSectionClass* section = static_cast<const cfgSectionClass*>(node->element);
    writer.Put(u"[");
    writer.Put(section->name);
    writer.Put(u"]");
    writer.EndLine();
    for (const utlPtrListNode* keyNode = section->keys.head; keyNode; keyNode = keyNode->next)
      WriteKey(writer, *static_cast<const cfgKeyClass*>(keyNode->element));
    writer.EndLine();
  }
  writer.Flush();
  const bool written = !writer.Failed();
  const bool closed = std::fclose(file) == 0;
  if (!written || !closed) {
    LogError(u"Unable to write %s completely!", fileName);
    return 0;
  }
  return 1;
}
