/*
 * Checks the byte buffer helpers on empty input, on buffers holding zero bytes and on counts that
 * are zero, negative or past the end. Each result is compared against a buffer that B builds from
 * a literal list of byte values.
 */
#include "text/bytes_ops.h"

#include <gtest/gtest.h>

#include <vector>

#include "testing/text_test_support.h"

namespace dalvex {

namespace {

using testing_support::T;
using testing_support::V;

// Turns a brace list into Bytes so that expected buffers can be written inline.
Bytes B(std::vector<std::uint8_t> bytes) { return Bytes(bytes.begin(), bytes.end()); }

TEST(BytesToTextTest, StopsAtTheFirstNul) {
  EXPECT_EQ(V(BytesToText(B({0x41, 0x42, 0x00, 0x43}))), "AB");
  EXPECT_EQ(V(BytesToText(B({0x41, 0xD6, 0xD0}))), "A\xD6\xD0");
  // A zero byte in first place gives empty text even though more bytes follow.
  EXPECT_EQ(V(BytesToText(B({0x00, 0x41}))), "");
  EXPECT_EQ(V(BytesToText(Bytes())), "");
}

TEST(ToBytesTest, CopiesTheBytesWithoutATerminator) {
  EXPECT_TRUE(ToBytes(Text()).empty());
  EXPECT_EQ(ToBytes(T("a\xD6\xD0")), B({0x61, 0xD6, 0xD0}));
}

TEST(ConcatBytesTest, JoinsInOrder) {
  EXPECT_TRUE(ConcatBytes(Bytes(), Bytes()).empty());
  // Zero bytes inside a part are kept, and an empty part adds nothing between its neighbours.
  EXPECT_EQ(ConcatBytes(B({1, 0}), Bytes(), B({0, 2})), B({1, 0, 0, 2}));
  EXPECT_EQ(BytesLength(ConcatBytes(B({1}), B({2, 3}))), 3);
  EXPECT_EQ(BytesLength(Bytes()), 0);
}

TEST(BytesLeftTest, CutsByCount) {
  const Bytes bytes = B({1, 0, 3});
  EXPECT_EQ(BytesLeft(bytes, 2), B({1, 0}));
  // A count past the end returns the whole buffer rather than failing.
  EXPECT_EQ(BytesLeft(bytes, 10), bytes);
  EXPECT_TRUE(BytesLeft(bytes, 0).empty());
  EXPECT_TRUE(BytesLeft(bytes, -1).empty());
}

TEST(BlankBytesTest, MakesZeroBytes) {
  EXPECT_EQ(BlankBytes(3), B({0, 0, 0}));
  EXPECT_TRUE(BlankBytes(0).empty());
  EXPECT_TRUE(BlankBytes(-2).empty());
}

TEST(PointerToBytesTest, CopiesTheBytesAtTheAddress) {
  std::uint8_t buffer[] = {7, 0, 9, 4};
  Bytes copy = PointerToBytes(buffer, 3);
  EXPECT_EQ(copy, B({7, 0, 9}));
  // The source is changed after the copy was taken, so the next check shows that the result does
  // not share storage with buffer.
  buffer[0] = 1;  // the copy owns its bytes
  EXPECT_EQ(copy[0], 7);
  EXPECT_TRUE(PointerToBytes(buffer, 0).empty());
  EXPECT_TRUE(PointerToBytes(buffer, -5).empty());
  // A null address gives an empty result even with a positive length.
  EXPECT_TRUE(PointerToBytes(nullptr, 5).empty());
}

}  // namespace

}  // namespace dalvex
