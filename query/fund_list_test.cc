/*
 * Checks LooksLikeFundList against list shapes, with and without a byte order mark, and against
 * empty, blank, cut, error-page and wrongly named bodies.
 */
#include "query/fund_list.h"

#include <gtest/gtest.h>

#include <string>

namespace dalvex {
namespace {

TEST(FundList, ToldFromWhatIsNoFundList) {
  const struct {
    std::string script;
    bool list;
  } cases[] = {
      {R"(var r = [["000001","HXCZHH","华夏成长混合","混合型-灵活","HUAXIA"]];)", true},
      {"\xEF\xBB\xBFvar r = [[\"000001\"]];\r\n", true},  // byte order mark, line end
      {"var r = [];", true},
      {"", false},
      {"   \r\n", false},
      {"<html><body>502 Bad Gateway</body></html>", false},
      {R"(var r = [["000001","HXCZHH","华夏成长)", false},  // cut
      {std::string("\x00\xff\xfe\x01var r = [];", 15), false},
      {"var r = [", false},
      {"var x = [];", false},
  };
  for (const auto& c : cases) {
    // c_str() hands over a C string, so the case whose first byte is zero arrives cut at that
    // byte.
    EXPECT_EQ(LooksLikeFundList(Text(c.script.c_str())), c.list) << c.script;
  }
}

}  // namespace
}  // namespace dalvex
