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

void cfgKeyNode::Release(cfgKeyNode* node) {
  if (!node) return;
  if (!node->HoldsOwnRecord()) {
    cfgKeyClass* foreign = node->Key();
    utlDeleteObject(foreign);
  }
  if (node->slab) cfgKeySlab::Drop(node->slab);
  else MemFree(node);
}

void cfgKeySlab::Drop(cfgKeySlab* slab) {
  if (slab && --slab->holders == 0) MemFree(slab);
}

cfgKeyNode* cfgKeyNodeSource::Take() {
  if (!slab || slab->taken == cfgKeySlab::capacity) {
    void* block = MemAlloc(sizeof(cfgKeySlab));
    if (!block) return nullptr;
    cfgKeySlab::Drop(slab);
    slab = new (block) cfgKeySlab;  // the room is left as it is: nodes are made in it as taken
    slab->holders = 1;  // this source
  }
  cfgKeyNode* node = new (slab->NodeRoom(slab->taken++)) cfgKeyNode();
  node->link.element = &node->record;
  node->slab = slab;
  ++slab->holders;
  return node;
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
  if (utlPtrListNode* node = keys.UnlinkCurrent()) cfgKeyNode::Release(cfgKeyNode::Of(node));
}

void cfgSectionClass::DestroyKeys() {
  for (utlPtrListNode* node = keys.head; node;) {
    utlPtrListNode* next = node->next;
    cfgKeyNode::Release(cfgKeyNode::Of(node));
    node = next;
  }
  keys.Forget();
}
