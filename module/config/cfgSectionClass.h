#pragma once
// One section of a configuration file: a name and its keys in file order. The section owns its
// key records and frees them when it is destroyed.
//
// The record is shared with the host, so its fields keep their order and widths.

#include <cstddef>

#include "cfgKeyClass.h"
#include "utlPtrListClass.h"

struct cfgKeySlab;

// One node of a key list, with room for a key record after it. A record that the file makes
// itself lives in its node, so that a key costs no heap block of its own; a record made
// elsewhere (with utlNewObject, for AddKey) is the element of a node whose own record is left
// unused. The element is the node's own record exactly when its address is that of the record,
// since no other block can lie inside the node. The loader takes its nodes from slabs, many to a
// block; the setters give each node a block of its own. The key list never frees its nodes:
// the section releases them (cfgKeyNode::Release).
struct cfgKeyNode {
  utlPtrListNode link;
  cfgKeyClass record;
  cfgKeySlab* slab = nullptr;  // the slab the node lies in, or null for a block of its own

  // A node in a block of its own for element, or with element null for a record of its own
  // (zero, kind Text); not yet in a list. Null when it cannot be had (element is then still
  // the caller's).
  static cfgKeyNode* New(cfgKeyClass* element = nullptr);
  static cfgKeyNode* Of(utlPtrListNode* node) { return reinterpret_cast<cfgKeyNode*>(node); }
  cfgKeyClass* Key() const { return static_cast<cfgKeyClass*>(link.element); }
  bool HoldsOwnRecord() const { return link.element == &record; }
  // Destroys a record made elsewhere and gives the node's memory back: its own block is freed,
  // a slab is freed with its last node. For a node that is in no list.
  static void Release(cfgKeyNode* node);
};
static_assert(offsetof(cfgKeyNode, link) == 0, "list nodes and key nodes are the same address");

// Nodes for the keys of one load, taken in order. The slab is freed when every node taken from
// it is released and its source has moved on.
struct cfgKeySlab {
  static constexpr int capacity = 128;
  int32_t holders = 0;  // the nodes taken and not released, and the source while it takes from here
  int32_t taken = 0;
  alignas(cfgKeyNode) unsigned char room[capacity * sizeof(cfgKeyNode)];  // the nodes, made as they are taken

  cfgKeyNode* NodeRoom(int index) { return reinterpret_cast<cfgKeyNode*>(room + index * sizeof(cfgKeyNode)); }

  // Drops one holder and frees the slab with the last.
  static void Drop(cfgKeySlab* slab);
};

// Hands out the nodes of a load from slabs.
class cfgKeyNodeSource {
 public:
  cfgKeyNodeSource() = default;
  ~cfgKeyNodeSource() { cfgKeySlab::Drop(slab); }
  cfgKeyNodeSource(const cfgKeyNodeSource&) = delete;
  cfgKeyNodeSource& operator=(const cfgKeyNodeSource&) = delete;

  // A node with a record of its own, as cfgKeyNode::New(); null when no slab can be had.
  cfgKeyNode* Take();

 private:
  cfgKeySlab* slab = nullptr;
};

class cfgSectionClass {
 public:
  const char16_t* name = nullptr;  // in the file's text pool; not owned
  utlPtrListClass keys;            // of cfgKeyClass*; every node a cfgKeyNode, linked and freed by the section

  cfgSectionClass() = default;
  ~cfgSectionClass() { DestroyKeys(); }
  cfgSectionClass(const cfgSectionClass&) = delete;
  cfgSectionClass& operator=(const cfgSectionClass&) = delete;

  int KeyCount() const { return keys.Count(); }
  // Key cursor: 0 with the cursor on the first key, or -1 when there is none.
  int FirstKey() { return keys.First(); }
  // Moves the cursor to the next key: its node, or null past the end.
  utlPtrListNode* NextKey() { return keys.Next(); }
  cfgKeyClass* CurrentKey() const { return static_cast<cfgKeyClass*>(keys.CurrentElement()); }
  // Copies the name of the key under the cursor; nothing when the cursor is clear.
  void CurrentKeyName(char16_t* buffer, int size) const;

  // Looks a key up without regard to case, starting at the key cursor and wrapping around; the
  // cursor stays on the key found, or is cleared. An empty name is never found.
  cfgKeyClass* FindKey(const char16_t* keyName);
  int HasKey(const char16_t* keyName) { return FindKey(keyName) ? 1 : 0; }

  // Appends a key record: 1, or 0 when the section holds a key of that name already or the list
  // node cannot be had. The section owns the record only when it was added.
  int AddKey(cfgKeyClass* key);
  // Appends a key node whose name the section does not hold yet; the cursor moves to it and the
  // section owns it.
  void AppendKeyNode(cfgKeyNode* node) { keys.AppendNode(&node->link); }
  // Frees the key under the cursor, which moves to the following key.
  void RemoveCurrentKey();
  // Frees every key record.
  void DestroyKeys();
};

static_assert(offsetof(cfgSectionClass, name) == 0, "lists find records by the name pointer they begin with");
static_assert(offsetof(cfgSectionClass, keys) == sizeof(void*));
static_assert(sizeof(utlPtrListClass) == (sizeof(void*) == 8 ? 32 : 20));
static_assert(sizeof(cfgSectionClass) == sizeof(void*) + sizeof(utlPtrListClass));
