/*
 * Checks TextArray's 1-based indexing, that an out-of-range index on either At overload gives the
 * empty Text, and that Append stores an independent copy.
 */
#include "text/text_types.h"

#include <gtest/gtest.h>

#include "testing/text_test_support.h"

namespace dalvex {

namespace {

using testing_support::Array;
using testing_support::V;

TEST(TextArrayTest, IndexesFromOne) {
  const TextArray array = Array({"a", "b"});
  EXPECT_EQ(V(array.At(1)), "a");
  EXPECT_EQ(V(array.At(2)), "b");
}

TEST(TextArrayTest, AnIndexOutsideTheArrayGivesTheEmptyText) {
  TextArray array = Array({"a", "b"});
  const TextArray& constArray = array;
  // 1 << 30 checks that a far index goes through the range check rather than the vector.
  for (int index : {0, -1, 3, 1 << 30}) {
    EXPECT_EQ(V(constArray.At(index)), "") << index;
    EXPECT_EQ(V(array.At(index)), "") << index;
  }
  // Writing through an outside index changes nothing that can be read back.
  array.At(5) = "written";
  // The writable At clears its shared scratch on every outside access, so the earlier write is
  // gone.
  EXPECT_EQ(V(array.At(5)), "");
  // Neither element was touched by the outside write.
  EXPECT_EQ(array, Array({"a", "b"}));
}

TEST(TextArrayTest, ElementsAreCopies) {
  Text item = "x";
  TextArray array;
  array.Append(item);
  // Changing the original afterwards shows that Append stored a copy.
  item = "changed";
  EXPECT_EQ(V(array.At(1)), "x");
}

TEST(TextTest, AnUnassignedTextEqualsTheEmptyText) {
  Text unassigned;
  EXPECT_EQ(unassigned, Text(""));
  EXPECT_TRUE(DateTime{} == DateTime{0.0});
}

}  // namespace

}  // namespace dalvex
