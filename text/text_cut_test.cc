/*
 * Table-driven checks of the byte cuts, CharFromCode, BlankText and ConcatText. Cases include
 * counts and starts that are zero, negative, past the end or INT_MAX, and cuts through the middle
 * of a two-byte character.
 */
#include "text/text_cut.h"

#include <gtest/gtest.h>

#include <string_view>

#include "testing/text_test_support.h"

namespace dalvex {

namespace {

using testing_support::T;
using testing_support::V;

// One shape serves all three cuts. The Left and Right tables set start to 0, and those calls
// ignore it.
struct CutCase {
  std::string_view text;
  int start;  // TextMid only
  int count;
  std::string_view expected;
};

// Start counts from 1, so start 3 with count 2 on "abcdef" gives "cd". A start past the length, or
// below 1, gives the empty Text.
TEST(TextMidTest, CutsByBytesWithinTheText) {
  const CutCase cases[] = {
      {"abcdef", 3, 2, "cd"},
      {"abc", 3, 10, "c"},
      {"abc", 4, 1, ""},
      {"abc", 0, 2, ""},
      {"abc", -1, 2, ""},
      {"abc", 2, 0, ""},
      {"abc", 2, -3, ""},
      {"abc", 1, 3, "abc"},
      {"", 1, 1, ""},
      {"\xD6\xD0"
       "a",
       2, 2,
       "\xD0"
       "a"},  // may cut a character in half
      {"abc", 1, 2147483647, "abc"},
      {"abc", 2147483647, 1, ""},
  };
  for (const auto& c : cases) {
    // Puts the failing case's text, start and count into the test output, since the loop hides
    // which row failed.
    SCOPED_TRACE(testing::Message() << c.text << " " << c.start << " " << c.count);
    EXPECT_EQ(V(TextMid(T(c.text), c.start, c.count)), c.expected);
  }
}

TEST(TextLeftRightTest, CutByBytesFromEitherEnd) {
  const CutCase left[] = {
      {"abc", 0, -2, ""},  {"abc", 0, 10, "abc"},      {"abc", 0, 0, ""},
      {"abc", 0, 2, "ab"}, {"\xD6\xD0", 0, 1, "\xD6"},
  };
  // A count at or below zero gives "", and a count past the end gives the whole text. Count 1 on a
  // two-byte character keeps only its lead byte.
  for (const auto& c : left) {
    EXPECT_EQ(V(TextLeft(T(c.text), c.count)), c.expected) << c.text << " " << c.count;
  }
  const CutCase right[] = {
      {"abc", 0, 0, ""},  {"x=deleted", 0, 8, "=deleted"}, {"abc", 0, 10, "abc"},
      {"abc", 0, -1, ""}, {"\xD6\xD0", 0, 1, "\xD0"},
  };
  // TextRight counts back from the end, so "x=deleted" with 8 drops only the first byte.
  for (const auto& c : right) {
    EXPECT_EQ(V(TextRight(T(c.text), c.count)), c.expected) << c.text << " " << c.count;
  }
}

TEST(CharFromCodeTest, KeepsTheLowEightBits) {
  EXPECT_EQ(V(CharFromCode(0)), "");
  EXPECT_EQ(V(CharFromCode(65)), "A");
  // 0x141 keeps its low byte 0x41 and gives the same "A" as 65.
  EXPECT_EQ(V(CharFromCode(0x141)), "A");
  // 256 has a low byte of 0, so the result is empty, as for code 0.
  EXPECT_EQ(V(CharFromCode(256)), "");
  // Only the low 8 bits of the two's-complement value count, which here is 0x41.
  EXPECT_EQ(V(CharFromCode(-191)), "A");  // -191 is ...FF41
  EXPECT_EQ(V(CharFromCode(0xB0)), "\xB0");
}

TEST(BlankTextTest, MakesSpaces) {
  EXPECT_EQ(V(BlankText(3)), "   ");
  EXPECT_EQ(V(BlankText(0)), "");
  EXPECT_EQ(V(BlankText(-4)), "");
}

TEST(ConcatTextTest, JoinsInOrderAndSkipsEmptyParts) {
  EXPECT_EQ(V(ConcatText(T("ab"), Text(), T("c"), T("\xD6\xD0"))), "abc\xD6\xD0");
  EXPECT_EQ(V(ConcatText(Text(), Text())), "");
  // TextLength counts bytes, so a two-byte character adds 2: "ab" plus two bytes gives 4.
  EXPECT_EQ(TextLength(ConcatText(T("ab"), T("\xD6\xD0"))), 4);
  EXPECT_EQ(TextLength(Text()), 0);
}

}  // namespace

}  // namespace dalvex
