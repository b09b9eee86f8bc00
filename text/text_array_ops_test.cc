#include "text/text_array_ops.h"

#include <gtest/gtest.h>

#include "testing/text_test_support.h"
#include "text/text_scan.h"

namespace dalvex {

namespace {

using testing_support::Array;
using testing_support::T;

TEST(ArrayAppendTest, AppendsCopiesOfAnotherArrayInOrder) {
  TextArray array = Array({"a", "b"});
  const TextArray more = Array({"c", "", "e"});
  ArrayAppend(array, more);
  EXPECT_EQ(array, Array({"a", "b", "c", "", "e"}));
  EXPECT_EQ(ArraySize(array), 5);
  EXPECT_EQ(more, Array({"c", "", "e"}));
}

TEST(ArrayAppendTest, AppendsATextEvenWhenEmpty) {
  TextArray array = Array({"a"});
  ArrayAppend(array, Text());
  ArrayAppend(array, T("b"));
  EXPECT_EQ(array, Array({"a", "", "b"}));
}

TEST(ArrayAppendTest, AppendingAnArrayToItselfDoublesIt) {
  TextArray array = Array({"x", "y", "a long element that does not fit in place"});
  ArrayAppend(array, array);
  EXPECT_EQ(array, Array({"x", "y", "a long element that does not fit in place", "x", "y",
                          "a long element that does not fit in place"}));
}

TEST(ArrayAppendTest, AnElementOfTheSameArrayIsCopiedSafely) {
  TextArray array = Array({"an element long enough to live on the heap"});
  for (int i = 0; i < 20; ++i) ArrayAppend(array, array.At(1));  // forces regrowth
  EXPECT_EQ(ArraySize(array), 21);
  EXPECT_EQ(testing_support::V(array.At(21)), "an element long enough to live on the heap");
}

// Gathering rows page by page: the array's block must grow geometrically, so
// the rows gathered so far move only a few times over the whole run, not
// once per page (which made gathering quadratic in the number of rows).
TEST(ArrayAppendTest, RepeatedAppendsMoveTheRowsOnlyLogarithmicallyOften) {
  const TextArray page = Array(
      {"row 1", "row 2", "row 3", "row 4", "row 5", "row 6", "row 7", "row 8", "row 9", "row 10"});
  TextArray rows;
  int moves = 0;
  for (int i = 0; i < 5000; ++i) {
    const int before = rows.Capacity();
    ArrayAppend(rows, page);
    if (rows.Capacity() != before) ++moves;
  }
  EXPECT_EQ(ArraySize(rows), 50000);
  // Doubling from 10 to 50,000 takes 13 steps; exact reservation took 5,000.
  EXPECT_LE(moves, 14);
  EXPECT_EQ(testing_support::V(rows.At(49991)), "row 1");
}

TEST(ArrayClearTest, EmptiesTheArray) {
  TextArray array = Array({"a", "b"});
  ArrayClear(array);
  EXPECT_EQ(ArraySize(array), 0);
  ArrayAppend(array, T("c"));
  EXPECT_EQ(array, Array({"c"}));
}

TEST(ArraySizeTest, AssigningASplitReplacesTheArray) {
  TextArray array = Array({"old"});
  array = SplitText(T("a;b"), T(";"));
  EXPECT_EQ(array, Array({"a", "b"}));
  EXPECT_EQ(ArraySize(TextArray()), 0);
}

}  // namespace

}  // namespace dalvex
