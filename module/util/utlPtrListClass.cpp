/*
 * Keeps a doubly linked list in which head, tail, count, cursor and cursorIndex change together.
 * Append allocates a node and leaves the linking to AppendNode, which also takes nodes made by the
 * caller. First, Next and FindByName only move the cursor; MoveToFront, RemoveCurrent and
 * UnlinkCurrent then act on the node it rests on.
 */
#include "utlPtrListClass.h"

#include "utlModule.h"
#include "utlString.h"

int utlPtrListClass::Append(void* element) {
  utlPtrListNode* node = static_cast<utlPtrListNode*>(MemAlloc(sizeof(utlPtrListNode)));
  if (!node) return 0;
  node->element = element;
  AppendNode(node);
  return 1;
}

void utlPtrListClass::AppendNode(utlPtrListNode* node) {
  node->next = nullptr;
  node->previous = tail;
  if (tail) tail->next = node;
  else head = node;
  tail = node;
  ++count;
  cursor = node;
  cursorIndex = count - 1;
}

// The name an element begins with.
static const char16_t* ElementName(const void* element) { return *static_cast<const char16_t* const*>(element); }

// name is not empty.
static bool HasName(const utlPtrListNode* node, const char16_t* name) {
  // A null element, or one whose name pointer is null, matches nothing.
  if (!node->element) return false;
  const char16_t* elementName = ElementName(node->element);
  return elementName && utlSameName(elementName, name);
}

int utlPtrListClass::FindByName(const char16_t* name) {
  if (count < 1 || utlIsEmpty(name)) return 0;
  if (!cursor) {
    cursor = head;
    cursorIndex = 0;
  }
  // Saved before the first loop advances cursorIndex, so that the second stops just short of the
  // starting node. With five nodes and the cursor at 3, the order is 3, 4, 0, 1, 2.
  const int start = cursorIndex;
  for (; cursor; cursor = cursor->next, ++cursorIndex)
    if (HasName(cursor, name)) return 1;
  cursorIndex = 0;
  for (cursor = head; cursor && cursorIndex < start; cursor = cursor->next, ++cursorIndex)
    if (HasName(cursor, name)) return 1;
  cursor = nullptr;
  cursorIndex = -1;
  return 0;
}

int utlPtrListClass::First() {
  cursor = head;
  cursorIndex = head ? 0 : -1;
  return head ? 0 : -1;
}

utlPtrListNode* utlPtrListClass::Next() {
  if (!cursor) return nullptr;
  cursor = cursor->next;
  ++cursorIndex;
  return cursor;
}

void utlPtrListClass::MoveToFront() {
  if (!cursor || cursor == head) return;
  utlPtrListNode* node = cursor;
  // The node is not the head here, so previous is not null.
  node->previous->next = node->next;
  if (node->next) node->next->previous = node->previous;
  else tail = node->previous;
  node->previous = nullptr;
  node->next = head;
  head->previous = node;
  head = node;
  cursorIndex = 0;
}

void utlPtrListClass::RemoveCurrent() { MemFree(UnlinkCurrent()); }

utlPtrListNode* utlPtrListClass::UnlinkCurrent() {
  if (!cursor) return nullptr;
  utlPtrListNode* node = cursor;
  if (node->previous) node->previous->next = node->next;
  else head = node->next;
  if (node->next) node->next->previous = node->previous;
  else tail = node->previous;
  --count;
  if (node->next) {
    cursor = node->next;  // same index
  } else {
    // Removing index 2 of three leaves the cursor at index 1; removing the only node clears it.
    cursor = tail;
    cursorIndex = tail ? cursorIndex - 1 : -1;
  }
  return node;
}

void utlPtrListClass::Clear() {
  utlPtrListNode* node = head;
  while (node) {
    // Read first, because the link goes with the freed node.
    utlPtrListNode* next = node->next;
    MemFree(node);
    node = next;
  }
  Forget();
}

void utlPtrListClass::Forget() {
  cursor = head = tail = nullptr;
  count = 0;
  cursorIndex = -1;
}
