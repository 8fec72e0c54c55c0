/*
 * Exercises a growable array that stores each element behind its own pointer, so a cell can be
 * empty. Three accessors differ in side effects: cell() only looks and may return null, at()
 * creates the cell, raises top and grows the table, and cellAt() creates a cell but changes
 * neither top nor capacity. Top is the highest used index, -1 when there is none. A counting
 * element type shows which cells really exist, and the fixture checks after each test that all of
 * them were freed.
 */
#include "core/pointer_array.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/core/string_printers.h"

namespace {

// Counts live elements, so a test sees which cells exist and that none leaks.
struct Counted {
  static inline int alive = 0;
  int value = 0;
  Counted() { ++alive; }
  Counted(const Counted& other) : value(other.value) { ++alive; }
  Counted& operator=(const Counted& other) = default;
  ~Counted() { --alive; }
};

class PointerArrayTest : public testing::Test {
 protected:
  // Runs after the test body has returned, so its local arrays are already destroyed.
  void TearDown() override { EXPECT_EQ(Counted::alive, 0); }
};

TEST_F(PointerArrayTest, StartsWithFiftyEmptyCells) {
  CPointerArray<Counted> array;
  EXPECT_EQ(array.capacity(), 50);
  EXPECT_EQ(array.top(), -1);
  EXPECT_EQ(array.cell(0), nullptr);
  EXPECT_EQ(Counted::alive, 0);
}

TEST_F(PointerArrayTest, AtBeyondTheCapacityGrowsInStepsOfTenAndMakesOneCell) {
  CPointerArray<Counted> array;
  // Index 75 needs three steps of ten: 50, 60, 70, 80.
  array.at(75).value = 7;
  EXPECT_EQ(array.capacity(), 80);
  EXPECT_EQ(array.top(), 75);
  EXPECT_EQ(Counted::alive, 1);
  for (int i = 0; i < 75; ++i) EXPECT_EQ(array.cell(i), nullptr) << i;
  EXPECT_EQ(array.cell(75)->value, 7);

  // Exactly at the capacity grows too (the index must be below it).
  CPointerArray<int> exact;
  exact.at(50) = 1;
  EXPECT_EQ(exact.capacity(), 60);
  exact.at(59) = 2;
  EXPECT_EQ(exact.capacity(), 60);
  exact.at(60) = 3;
  EXPECT_EQ(exact.capacity(), 70);
}

TEST_F(PointerArrayTest, AppendGrowsWhenFullAndElementsNeverMove) {
  CPointerArray<Counted> array;
  Counted c;
  const Counted* firstCell = nullptr;
  for (int i = 0; i < 120; ++i) {
    c.value = i;
    EXPECT_EQ(array.append(c), i);
    if (i == 0) firstCell = array.cell(0);
  }
  EXPECT_EQ(array.top(), 119);
  EXPECT_EQ(array.capacity(), 120);
  // Growth replaces only the table of pointers, so an element's address stays valid.
  EXPECT_EQ(array.cell(0), firstCell);
  for (int i = 0; i < 120; ++i) ASSERT_EQ(array.at(i).value, i);
}

TEST_F(PointerArrayTest, RemoveAtShiftsDownAndIgnoresUnusedIndexes) {
  CPointerArray<int> array;
  for (int v : {10, 11}) array.append(v);
  // removeAt() returns the new top; an index above top or below 0 changes nothing, so it stays 1.
  EXPECT_EQ(array.removeAt(2), 1);
  EXPECT_EQ(array.removeAt(-1), 1);
  EXPECT_EQ(array.top(), 1);

  for (int v : {12, 13}) array.append(v);
  EXPECT_EQ(array.removeAt(1), 2);
  EXPECT_EQ(array.at(0), 10);
  EXPECT_EQ(array.at(1), 12);
  EXPECT_EQ(array.at(2), 13);
  EXPECT_EQ(array.cell(3), nullptr);
}

TEST_F(PointerArrayTest, RemoveAtFreesTheElementAndKeepsEmptyCellsInPlace) {
  CPointerArray<Counted> array;
  array.at(0).value = 1;
  array.at(3).value = 4;  // cells 1 and 2 stay empty
  EXPECT_EQ(Counted::alive, 2);
  // Cells 1 to 3 each move down one place, the empty ones included, so the 4 ends up in cell 2 and
  // top drops from 3 to 2.
  array.removeAt(0);
  EXPECT_EQ(Counted::alive, 1);
  EXPECT_EQ(array.top(), 2);
  EXPECT_EQ(array.cell(0), nullptr);
  EXPECT_EQ(array.cell(2)->value, 4);
}

TEST_F(PointerArrayTest, ResizeDownFreesCellsFromTheGivenIndex) {
  CPointerArray<Counted> array;
  for (int i = 0; i < 5; ++i) array.at(i).value = i;
  array.resize(7);  // nothing above top
  EXPECT_EQ(array.top(), 4);
  // Cells 2 to 4 are freed, leaving top at 1; the capacity never shrinks.
  array.resize(2);
  EXPECT_EQ(array.top(), 1);
  EXPECT_EQ(Counted::alive, 2);
  EXPECT_EQ(array.capacity(), 50);
  array.resize(0);
  EXPECT_EQ(array.top(), -1);
  EXPECT_EQ(Counted::alive, 0);
  array.resize(-5);
  EXPECT_EQ(array.top(), -1);
}

// Top stays -1 although cell 15 now holds a value, so top alone does not tell which cells exist.
TEST_F(PointerArrayTest, CellAtMakesACellWithoutMovingTopOrGrowing) {
  CPointerArray<std::uint32_t> words;
  words.cellAt(15) = 0xABCD;
  EXPECT_EQ(words.top(), -1);
  EXPECT_EQ(words.capacity(), 50);
  EXPECT_EQ(*words.cell(15), 0xABCDu);
  // Outside the table: a stand-alone element, the array unchanged.
  words.cellAt(50) = 9;
  words.at(-1) = 9;
  words.at(INT32_MAX) = 9;
  EXPECT_EQ(words.capacity(), 50);
  EXPECT_EQ(words.top(), -1);
}

// The array holds only the addresses, so destroying it leaves the count at 1, for the local
// element.
TEST_F(PointerArrayTest, PointerElementsAreNeverFreedByTheArray) {
  Counted owned;
  {
    CPointerArray<Counted*> array;
    array.append(&owned);
    array.at(3);  // an empty cell made by index holds a null pointer
    EXPECT_EQ(array.at(3), nullptr);
  }
  EXPECT_EQ(Counted::alive, 1);
}

// The source has top 2 with a gap at 1. All three positions are appended after the one existing
// element, giving top 3, and the gap becomes a null pointer at index 2.
TEST_F(PointerArrayTest, AppendAllCountsEmptyCellsAsDefaults) {
  int a = 1, b = 2;
  CPointerArray<int*> source;
  source.at(0) = &a;
  source.at(2) = &b;
  CPointerArray<int*> target;
  target.append(&b);
  target.appendAll(source);
  ASSERT_EQ(target.top(), 3);
  EXPECT_EQ(target.at(1), &a);
  EXPECT_EQ(target.at(2), nullptr);
  EXPECT_EQ(target.at(3), &b);
}

TEST_F(PointerArrayTest, CopiesAreDeep) {
  CPointerArray<Counted> array;
  array.at(1).value = 5;
  CPointerArray<Counted> copy(array);
  EXPECT_EQ(copy.top(), 1);
  // Gaps are copied as gaps; no element is made for them.
  EXPECT_EQ(copy.cell(0), nullptr);
  array.at(1).value = 6;
  EXPECT_EQ(copy.at(1).value, 5);
  copy = array;
  EXPECT_EQ(copy.at(1).value, 6);
  // One element in each array: the assignment leaves no extra one behind from the copy's earlier
  // content.
  EXPECT_EQ(Counted::alive, 2);
}

// Each text is stored in at most 128 bytes, so the 200-byte one loses its last 72.
TEST_F(PointerArrayTest, StrArrayCutsAppendedTextsAt128Bytes) {
  CStrArray texts;
  const std::string longText(200, 'x');
  texts.append(CByteString::fromChars(longText.data(), 200));
  texts.append("short"_bs);
  EXPECT_EQ(texts.at(0).length(), 128);
  EXPECT_EQ(toStdString(texts.at(1)), "short");
}

}  // namespace
