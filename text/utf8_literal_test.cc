/*
 * Checks that Utf8Literal gives the expected code-page-936 bytes. Calling it a second time tests
 * that the cached result matches. Other tests check that the cache is keyed by content rather than
 * address, and that it stays correct when shared by two threads across many clears.
 */
#include "text/utf8_literal.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <thread>

namespace dalvex {

namespace {

struct LiteralCase {
  const char* name;
  std::string_view utf8;
  std::string_view gbk;
};

// Each LiteralCase runs as its own named test, with the name taken from the case's name field.
class Utf8LiteralTest : public testing::TestWithParam<LiteralCase> {};

TEST_P(Utf8LiteralTest, GivesCodePage936Bytes) {
  const LiteralCase& c = GetParam();
  // Twice: the second answer comes from the cache and must be the same.
  EXPECT_EQ(Utf8Literal(c.utf8), Text(c.gbk));
  EXPECT_EQ(Utf8Literal(c.utf8), Text(c.gbk));
}

// The cases cover an empty literal and unchanged ASCII. They also cover characters the code page
// lacks and invalid UTF-8, both of which become "?", and a NUL inside the literal, which ends it.
INSTANTIATE_TEST_SUITE_P(
    Cases, Utf8LiteralTest,
    testing::Values(LiteralCase{"Empty", "", ""}, LiteralCase{"Ascii", "pages:", "pages:"},
                    LiteralCase{"Date", "日期", "\xC8\xD5\xC6\xDA"},
                    LiteralCase{"Query", "查询", "\xB2\xE9\xD1\xAF"},
                    LiteralCase{"Mixed", "a成立以来b",
                                "a\xB3\xC9\xC1\xA2\xD2\xD4\xC0\xB4"
                                "b"},
                    LiteralCase{"Euro", "€", "\x80"},
                    LiteralCase{"EmojiIsQuestionMark", "x😀y", "x?y"},
                    LiteralCase{"InvalidUtf8", "a\xC0z", "a?z"},
                    LiteralCase{"StopsAtNul", std::string_view("ab\0cd", 5), "ab"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Utf8LiteralCacheTest, SameContentAtAnotherAddressGivesItsOwnResult) {
  // Literals that share a buffer but differ in length must not be confused.
  const std::string buffer = "日期日";
  // Two views of the same buffer start at one address but have different lengths, so only a
  // content key tells them apart.
  EXPECT_EQ(Utf8Literal(std::string_view(buffer).substr(0, 6)), Text("\xC8\xD5\xC6\xDA"));
  EXPECT_EQ(Utf8Literal(std::string_view(buffer).substr(0, 3)), Text("\xC8\xD5"));
  std::string changing = "日";
  EXPECT_EQ(Utf8Literal(changing), Text("\xC8\xD5"));
  // The same std::string object, now holding new content, must not return the earlier result.
  changing = "期";
  EXPECT_EQ(Utf8Literal(changing), Text("\xC6\xDA"));
}

TEST(Utf8LiteralCacheTest, ManyDistinctTextsStayCorrect) {
  // More distinct texts than the cache keeps, converted on two threads.
  auto run = [] {
    // Each thread converts 2000 distinct texts, far more than the cache limit of 512, so the cache
    // is emptied many times while both threads contend for its lock.
    for (int i = 0; i < 2000; ++i) {
      const std::string number = std::to_string(i);
      // The expected bytes are the number's ASCII followed by the two bytes the single-character
      // literal gives above.
      ASSERT_EQ(Utf8Literal(number + "日"), Text(number.c_str()) + "\xC8\xD5");
    }
  };
  std::thread other(run);
  run();
  other.join();
}

}  // namespace

}  // namespace dalvex
