// CPointerArray<T>: the program's growable array. Every element lives in a heap cell of its own,
// so growing moves only cell pointers and an element never moves once made. Cells at or below
// top may be empty; an access by index makes the cell. When T is a pointer type the array holds
// the pointer only and never frees what it points to.
#pragma once

#include <cstdint>

#include "core/byte_string.h"

template <typename T>
class CPointerArray {
 public:
  static constexpr std::int32_t INITIAL_CAPACITY = 50;
  static constexpr std::int32_t GROWTH = 10;
  // Far beyond any list the program keeps; an index past it is refused rather than wrapping.
  static constexpr std::int32_t MAX_CAPACITY = 1 << 26;

  CPointerArray() : items(new T*[INITIAL_CAPACITY]()), cells(INITIAL_CAPACITY) {}
  // A copy has the same capacity, top and empty cells; each element is copy-constructed.
  CPointerArray(const CPointerArray& other)
      : items(new T*[other.cells]()), cells(other.cells), highest(other.highest) {
    for (std::int32_t i = 0; i <= highest; ++i) {
      if (other.items[i] != nullptr) items[i] = new T(*other.items[i]);
    }
  }
  CPointerArray& operator=(const CPointerArray& other) {
    if (this != &other) {
      CPointerArray copy(other);
      swap(copy);
    }
    return *this;
  }
  ~CPointerArray() {
    for (std::int32_t i = 0; i < cells; ++i) delete items[i];
    delete[] items;
    delete spare;
  }

  std::int32_t top() const { return highest; }
  std::int32_t capacity() const { return cells; }

  // The element at i, growing the array and making the cell as needed; top covers i. A negative
  // index gets a stand-alone element that belongs to no cell.
  T& at(std::int32_t i) {
    if (i < 0) return outside();
    if (i >= cells) resize(i);
    if (i >= cells) return outside();
    if (i > highest) highest = i;
    return cellAt(i);
  }
  // The element in cell i, making the cell when empty, without growing and without moving top.
  T& cellAt(std::int32_t i) {
    if (i < 0 || i >= cells) return outside();
    if (items[i] == nullptr) items[i] = new T();
    return *items[i];
  }
  // The element in cell i, or null when the cell is empty or outside the array; makes nothing.
  const T* cell(std::int32_t i) const { return (i < 0 || i >= cells) ? nullptr : items[i]; }
  T* cell(std::int32_t i) { return (i < 0 || i >= cells) ? nullptr : items[i]; }

  // Copies value into a new last cell (by the element's assignment, with its cuts); returns
  // the new top.
  template <typename U>
  std::int32_t append(const U& value) {
    if (highest >= cells - 1) resize(highest + 1);
    if (highest >= cells - 1) return highest;
    ++highest;
    if (items[highest] == nullptr) items[highest] = new T();
    *items[highest] = value;
    return highest;
  }
  std::int32_t append(const T& value) { return append<T>(value); }

  // Appends every element of other from 0 to its top; an empty cell counts as a default T.
  void appendAll(const CPointerArray& other) {
    const std::int32_t last = other.highest;
    for (std::int32_t i = 0; i <= last; ++i) {
      if (other.items[i] != nullptr) {
        append(*other.items[i]);
      } else {
        append(T());
      }
    }
  }

  // n at or beyond the capacity grows it in steps of 10 until n fits; a smaller n frees the
  // cells from n up, so resize(0) empties the array.
  void resize(std::int32_t n) {
    if (n < 0) return;
    if (n >= cells) {
      if (n > MAX_CAPACITY - GROWTH) return;
      std::int32_t grown = cells;
      while (n >= grown) grown += GROWTH;
      T** table = new T*[grown]();
      for (std::int32_t i = 0; i < cells; ++i) table[i] = items[i];
      delete[] items;
      items = table;
      cells = grown;
      return;
    }
    if (highest >= n) {
      for (std::int32_t i = n; i <= highest; ++i) {
        delete items[i];
        items[i] = nullptr;
      }
      highest = n - 1;
    }
  }

  // Frees cell i and closes the gap; returns the new top (unchanged when i is not in use).
  std::int32_t removeAt(std::int32_t i) {
    if (i < 0 || i > highest) return highest;
    delete items[i];
    for (std::int32_t j = i; j < highest; ++j) items[j] = items[j + 1];
    items[highest] = nullptr;
    --highest;
    return highest;
  }

 private:
  void swap(CPointerArray& other) {
    T** t = items;
    items = other.items;
    other.items = t;
    std::int32_t c = cells;
    cells = other.cells;
    other.cells = c;
    std::int32_t h = highest;
    highest = other.highest;
    other.highest = h;
  }
  T& outside() {
    delete spare;
    spare = new T();
    return *spare;
  }

  T** items;
  std::int32_t cells;
  std::int32_t highest = -1;
  T* spare = nullptr;
};

// The chat window's and add-contact dialog's list of texts; append cuts at 128 bytes.
using CStrArray = CPointerArray<CByteStringBuf<128>>;
