// A singly linked list of items with keys: the registries of socket workers and the queue of
// chunks a worker has not delivered yet.
#pragma once

#include <cstdint>

template <typename Item>
class CKeyedList {
 public:
  CKeyedList() = default;
  CKeyedList(const CKeyedList&) = delete;
  CKeyedList& operator=(const CKeyedList&) = delete;
  ~CKeyedList() {
    while (head != nullptr) popFront();
  }

  std::int32_t getCount() const { return count; }
  bool isEmpty() const { return head == nullptr; }
  // The key of the first node, 0 when the list is empty: where a walk with next starts.
  std::uint32_t headKey() const { return head != nullptr ? head->key : 0; }
  Item* front() const { return head != nullptr ? head->item : nullptr; }

  std::uint32_t pushFront(Item* item) {
    Node* node = new Node{item, head, takeKey()};
    head = node;
    if (tail == nullptr) tail = node;
    ++count;
    return node->key;
  }

  std::uint32_t pushBack(Item* item) {
    Node* node = new Node{item, nullptr, takeKey()};
    if (tail != nullptr) {
      tail->next = node;
    } else {
      head = node;
    }
    tail = node;
    ++count;
    return node->key;
  }

  // The item whose key is given; the key becomes that of the following node (0 after the
  // last). A key that no node has gives no item and key 0.
  Item* next(std::uint32_t* key) {
    if (key == nullptr || *key == 0) {
      if (key != nullptr) *key = 0;
      return nullptr;
    }
    Node* node = (cursor != nullptr && cursor->key == *key) ? cursor : nullptr;
    for (Node* walk = head; node == nullptr && walk != nullptr; walk = walk->next) {
      if (walk->key == *key) node = walk;
    }
    if (node == nullptr) {
      *key = 0;
      return nullptr;
    }
    cursor = node->next;
    *key = node->next != nullptr ? node->next->key : 0;
    return node->item;
  }

  void removeByKey(std::uint32_t key) {
    Node* previous = nullptr;
    for (Node* node = head; node != nullptr; previous = node, node = node->next) {
      if (node->key == key) {
        unlink(previous, node);
        return;
      }
    }
  }

  // Removes every node that holds the item.
  void removeItem(const Item* item) {
    Node* previous = nullptr;
    Node* node = head;
    while (node != nullptr) {
      Node* following = node->next;
      if (node->item == item) {
        unlink(previous, node);
      } else {
        previous = node;
      }
      node = following;
    }
  }

  bool contains(const Item* item) const {
    for (Node* node = head; node != nullptr; node = node->next) {
      if (node->item == item) return true;
    }
    return false;
  }

  void popFront() {
    if (head != nullptr) unlink(nullptr, head);
  }

 private:
  struct Node {
    Item* item;
    Node* next;
    std::uint32_t key;
  };

  std::uint32_t takeKey() {
    if (head == nullptr) {
      nextKey = 1;
    } else {
      ++nextKey;
    }
    return nextKey;
  }

  void unlink(Node* previous, Node* node) {
    if (previous != nullptr) {
      previous->next = node->next;
    } else {
      head = node->next;
    }
    if (tail == node) tail = previous;
    if (cursor == node) cursor = head;
    --count;
    delete node;
  }

  std::int32_t count = 0;
  std::uint32_t nextKey = 0;
  Node* cursor = nullptr;
  Node* tail = nullptr;
  Node* head = nullptr;
};

class CSocketWorker;
struct SocketChunk;
using CSocketList = CKeyedList<CSocketWorker>;
using CReceiveQueue = CKeyedList<SocketChunk>;
