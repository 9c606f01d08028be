#include "cfgSectionClass.h"

#include "utlModule.h"
#include "utlString.h"

void cfgSectionClass::CurrentKeyName(char16_t* buffer, int size) const {
  const cfgKeyClass* key = CurrentKey();
  if (key && buffer) utlCopy(buffer, key->name, size);
}

cfgKeyClass* cfgSectionClass::FindKey(const char16_t* keyName) {
  return keys.FindByName(keyName) ? CurrentKey() : nullptr;
}

int cfgSectionClass::AddKey(cfgKeyClass* key) {
  if (!key || HasKey(key->name)) return 0;
  return keys.Append(key);
}

void cfgSectionClass::DestroyKeys() {
  for (utlPtrListNode* node = keys.head; node; node = node->next) {
    cfgKeyClass* key = static_cast<cfgKeyClass*>(node->element);
    utlDeleteObject(key);
  }
  keys.Clear();
}
