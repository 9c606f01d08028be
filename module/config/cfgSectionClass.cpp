#include "cfgSectionClass.h"

#include <new>

#include "utlModule.h"
#include "utlString.h"

cfgKeyNode* cfgKeyNode::New(cfgKeyClass* element) {
  void* block = MemAlloc(sizeof(cfgKeyNode));
  if (!block) return nullptr;
  cfgKeyNode* node = new (block) cfgKeyNode();
  node->link.element = element ? element : &node->record;
  return node;
}

void cfgKeyNode::DestroyForeignRecord() {
  if (HoldsOwnRecord()) return;
  cfgKeyClass* foreign = Key();
  utlDeleteObject(foreign);
  link.element = nullptr;
}

void cfgKeyNode::Delete(cfgKeyNode* node) {
  if (!node) return;
  node->DestroyForeignRecord();
  MemFree(node);
}

void cfgSectionClass::CurrentKeyName(char16_t* buffer, int size) const {
  const cfgKeyClass* key = CurrentKey();
  if (key && buffer) utlCopy(buffer, key->name, size);
}

cfgKeyClass* cfgSectionClass::FindKey(const char16_t* keyName) {
  // Key names are unique in a section, so the key after the cursor, when it has the name, is
  // what the search from the cursor finds as well; reading keys in file order, it is the one
  // wanted, and the search is spared the comparison with the key read before.
  const utlPtrListNode* following = keys.cursor ? keys.cursor->next : nullptr;
  if (following && !utlIsEmpty(keyName)) {
    const cfgKeyClass* key = static_cast<const cfgKeyClass*>(following->element);
    if (key && key->name && utlSameName(key->name, keyName)) {
      keys.Next();
      return CurrentKey();
    }
  }
  return keys.FindByName(keyName) ? CurrentKey() : nullptr;
}

int cfgSectionClass::AddKey(cfgKeyClass* key) {
  if (!key || HasKey(key->name)) return 0;
  cfgKeyNode* node = cfgKeyNode::New(key);
  if (!node) return 0;
  AppendKeyNode(node);
  return 1;
}

void cfgSectionClass::RemoveCurrentKey() {
  if (!keys.cursor) return;
  cfgKeyNode::Of(keys.cursor)->DestroyForeignRecord();
  keys.RemoveCurrent();
}

void cfgSectionClass::DestroyKeys() {
  for (utlPtrListNode* node = keys.head; node; node = node->next) cfgKeyNode::Of(node)->DestroyForeignRecord();
  keys.Clear();
}
