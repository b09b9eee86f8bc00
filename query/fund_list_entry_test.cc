/*
 * Checks that FindFundListEntry takes a code only where it opens an entry, and reads the entry's
 * third and fourth quoted fields as its name and type.
 */
#include "query/fund_list_entry.h"

#include <gtest/gtest.h>

#include "text/utf8_literal.h"

namespace dalvex {
namespace {

// The last entry has only two fields: its code and closing bracket are found, but too few fields
// are read to give a name and type.
const Text kList = Utf8Literal(
    "var r = [[\"000001\",\"HXCZHH\",\"华夏成长混合\",\"混合型-灵活\",\"HUAXIACHENGZHANGHUNHE\"],"
    "[\"161725\",\"ZSZZBJZSLOFA\",\"招商中证白酒指数(LOF)A\",\"指数型-股票\",\"ZHAOSHANG\"],"
    "[\"012414\",\"ZSZZBJZSC\",\"招商中证白酒指数C\",\"指数型-股票\",\"ZHAOSHANG\"],"
    "[\"999999\",\"CUT\"]];");

TEST(FundListEntry, ReadsNameAndTypeOfTheCodesOwnEntry) {
  const struct {
    const char* code;
    bool found;
    const char* name;
    const char* type;
  } cases[] = {
      {"161725", true, "招商中证白酒指数(LOF)A", "指数型-股票"},
      {"012414", true, "招商中证白酒指数C", "指数型-股票"},
      {"000001", true, "华夏成长混合", "混合型-灵活"},
      {"1725", false, "", ""},    // only inside another code
      {"HXCZHH", false, "", ""},  // a field, not a code
      {"999999", false, "", ""},  // an entry cut short
      {"", false, "", ""},
  };
  // Presence is asserted first, so a wrong find stops the case before its fields are compared.
  for (const auto& c : cases) {
    const auto entry = FindFundListEntry(kList, c.code);
    ASSERT_EQ(entry.has_value(), c.found) << c.code;
    if (!entry) continue;
    EXPECT_EQ(entry->name, Utf8Literal(c.name)) << c.code;
    EXPECT_EQ(entry->type, Utf8Literal(c.type)) << c.code;
  }
}

// With no "]" after the code the search gives up before any field is read, though four fields are
// there.
TEST(FundListEntry, AnEntryWithoutItsClosingBracketIsNotRead) {
  EXPECT_FALSE(FindFundListEntry(Utf8Literal("var r = [[\"000001\",\"A\",\"名\",\"型\""), "000001"));
}

}  // namespace
}  // namespace dalvex
