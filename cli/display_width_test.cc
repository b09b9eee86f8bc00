#include "cli/display_width.h"

#include <gtest/gtest.h>

namespace dalvex {

namespace {

TEST(DisplayWidthTest, ColumnsPerCharacter) {
  struct Case {
    const char* text;
    int width;
  };
  const Case cases[] = {
      {"", 0},
      {"58.33%", 6},
      {"周一", 4},                       // CJK ideographs: 2 each
      {"招商中证白酒指数（LOF）A", 24},  // full-width parentheses 2, ASCII 1
      {"ＡＢ", 4},                       // full-width letters
      {"e\xCC\x81", 1},                  // e + combining acute accent
      {"a\xE2\x80\x8B"
       "b",
       2},              // zero-width space is a format character
      {"\xFF\xFE", 2},  // malformed bytes: one column each
      {"\xE5\x91", 1},  // a character cut short
  };
  for (const Case& c : cases) EXPECT_EQ(DisplayWidth(c.text), c.width) << c.text;
}

TEST(DisplayWidthTest, PadsByColumnsNotBytes) {
  EXPECT_EQ(PadToWidth("周一", 6, Align::kRight), "  周一");
  EXPECT_EQ(PadToWidth("周一", 6, Align::kLeft), "周一  ");
  EXPECT_EQ(PadToWidth("58.33%", 6, Align::kRight), "58.33%");
  EXPECT_EQ(PadToWidth("天数：", 4, Align::kLeft), "天数：");  // wider: unchanged
}

}  // namespace

}  // namespace dalvex
