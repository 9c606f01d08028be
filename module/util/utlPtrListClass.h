#pragma once
// A doubly linked list of untyped pointers with one cursor. The list owns its nodes (MemAlloc),
// never the elements: whoever puts an element in frees it.
//
// The fields are shared with the host (they are part of the configuration file object), so
// their order and widths stay as they are.

#include <cstdint>

struct utlPtrListNode {
  utlPtrListNode* next;
  utlPtrListNode* previous;
  void* element;
};

class utlPtrListClass {
 public:
  utlPtrListNode* cursor = nullptr;  // the current node, or null
  utlPtrListNode* head = nullptr;
  utlPtrListNode* tail = nullptr;
  int32_t count = 0;
  int32_t cursorIndex = -1;  // position of the cursor from 0; -1 when the cursor is clear

  utlPtrListClass() = default;
  ~utlPtrListClass() { Clear(); }
  utlPtrListClass(const utlPtrListClass&) = delete;
  utlPtrListClass& operator=(const utlPtrListClass&) = delete;

  // Adds element after the tail and puts the cursor on it; 0 (list unchanged) when the node
  // cannot be allocated.
  int Append(void* element);
  // Links a node that the caller made with MemAlloc (its element set, and possibly more room of
  // the caller's after it) after the tail and puts the cursor on it. The list owns the node from
  // then on and frees it with MemFree like its own.
  void AppendNode(utlPtrListNode* node);
  // Looks for the element whose name equals name without regard to case, from the cursor to the
  // tail and then from the head up to where it started. Each element must begin with a pointer
  // to its name. 1 with the cursor on the element, or 0 with the cursor clear.
  int FindByName(const char16_t* name);

  // Puts the cursor on the head: 0, or -1 (cursor clear) when the list is empty.
  int First();
  // Moves the cursor to the next node and returns it (null past the end); nothing when clear.
  utlPtrListNode* Next();
  void* CurrentElement() const { return cursor ? cursor->element : nullptr; }
  int CurrentIndex() const { return cursor ? cursorIndex : -1; }
  int Count() const { return count; }

  // Makes the cursor's node the head; the cursor stays on it.
  void MoveToFront();
  // Unlinks and frees the cursor's node (not its element). The cursor moves to the following
  // node at the same index, or to the new tail when the tail was removed.
  void RemoveCurrent();
  // As RemoveCurrent, but the node is handed to the caller instead of being freed; null when the
  // cursor is clear.
  utlPtrListNode* UnlinkCurrent();
  // Frees every node (not the elements).
  void Clear();
  // Empties the list without freeing its nodes, for a caller that owns them.
  void Forget();
};
