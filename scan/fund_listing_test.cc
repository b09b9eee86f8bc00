#include "scan/fund_listing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace dalvex {
namespace {

const std::string kList =
    "var r = [[\"000001\",\"HXCZHH\",\"华夏成长混合\",\"混合型-偏股\",\"HUAXIA\"],"
    "[\"110020\",\"YFD\",\"易方达沪深300ETF联接A\",\"指数型-股票\",\"YFD\"],"
    "[\"bad code!\",\"X\",\"坏\",\"股票型\",\"X\"],[\"000003\",\"short\"],"
    "[\"161725\",\"ZS\",\"招商中证白酒指数(LOF)A\",\"指数型-股票\",\"ZS\"],"
    "[\"000009\",\"YF\",\"易方达天天理财货币A\",\"货币型-普通货币\",\"YF\"]];";

std::vector<std::string> Codes(const FundListings& funds) {
  std::vector<std::string> codes;
  for (std::size_t i = 0; i < funds.size(); ++i) codes.emplace_back(funds.Code(i));
  return codes;
}

TEST(FundListing, ReadsEveryWholeEntryAndSkipsBrokenOnes) {
  const auto listing = ReadFundListing(kList);
  ASSERT_TRUE(listing);
  EXPECT_EQ(Codes(*listing), (std::vector<std::string>{"000001", "110020", "161725", "000009"}));
  EXPECT_EQ((*listing)[1].name, "易方达沪深300ETF联接A");
  EXPECT_EQ((*listing)[1].type, "指数型-股票");
}

// What the reader meets in an entry besides strings: every value counts as
// a field, nested ones too, so the fields after them keep their places.
TEST(FundListing, EntriesWithOtherValuesKeepTheirFieldsInPlace) {
  const auto listing = ReadFundListing(
      "var r = [[\"000011\",[\"x\",[\"y\"]],\"嵌套\",\"股票型\"],"
      "[\"000012\",{\"k\":\"v\"},\"对象\",\"债券型\",\"P\",\"extra\",7],"
      "[\"000013\",null,\"名\",5],[\"000014\",1,[\"名\"],\"股票型\"],"
      "{\"0\":\"000015\",\"1\":\"a\",\"2\":\"b\",\"3\":\"c\"},\"000016\",17,"
      "[\"000017\",\"S\",\"末\",\"混合型\"]];");
  ASSERT_TRUE(listing);
  EXPECT_EQ(Codes(*listing), (std::vector<std::string>{"000011", "000012", "000017"}));
  EXPECT_EQ((*listing)[0].name, "嵌套");
  EXPECT_EQ((*listing)[1].type, "债券型");
  EXPECT_EQ((*listing)[2].name, "末");
}

TEST(FundListing, WhatIsNoFundListIsToldAsSuch) {
  for (const std::string& bad :
       {std::string(), std::string("<html>busy</html>"), std::string("var r = [[\"000001\""),
        std::string("var r = 5;"), std::string("var x = [];"), std::string("\0\1\2var r = [];", 13),
        std::string("var r = {\"a\": []};"), std::string("var r = [] [];"),
        std::string("var r = [[\"000001\",\"a\",\"b\",\"c\"]] x;")}) {
    EXPECT_FALSE(ReadFundListing(bad)) << bad;
  }
  // Arrays nested 100,000 deep are read without running out of stack: a
  // list, with no entry in it.
  const std::string deep = "var r = " + std::string(100'000, '[') + std::string(100'000, ']') + ";";
  const auto nested = ReadFundListing(deep);
  ASSERT_TRUE(nested);
  EXPECT_TRUE(nested->empty());
  // An empty list is a list.
  ASSERT_TRUE(ReadFundListing(" \xEF\xBB\xBFvar r = [];\r\n"));
}

TEST(FundListing, ChoosesByTypeCodesAndLimit) {
  const FundListings all = *ReadFundListing(kList);
  const struct {
    const char* name;
    FundChoice choice;
    std::vector<std::string> expected;
    std::vector<std::string> notListed = {};
  } cases[] = {
      {"all", {}, {"000001", "110020", "161725", "000009"}},
      {"whole type", {"指数型-股票", std::nullopt, 0}, {"110020", "161725"}},
      {"broad type", {"指数型", std::nullopt, 0}, {"110020", "161725"}},
      {"no partial word", {"指数", std::nullopt, 0}, {}},
      {"limit", {"", std::nullopt, 3}, {"000001", "110020", "161725"}},
      // In the file's order; a code the list lacks is set apart.
      {"codes",
       {"", std::vector<std::string>{"161725", "999999", "000001"}, 0},
       {"161725", "000001"},
       {"999999"}},
      // A code set apart counts towards the limit, as the user named it.
      {"unlisted code and limit",
       {"", std::vector<std::string>{"999999", "161725", "000001"}, 2},
       {"161725"},
       {"999999"}},
      {"codes of a type",
       {"货币型", std::vector<std::string>{"000009", "999999", "000001"}, 0},
       {"000009"}},
      {"codes and limit", {"", std::vector<std::string>{"161725", "000001"}, 1}, {"161725"}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> notListed;
    EXPECT_EQ(Codes(ChooseFunds(all, c.choice, &notListed)), c.expected) << c.name;
    EXPECT_EQ(notListed, c.notListed) << c.name;
  }
  // Each type once, with its number of funds, in byte order.
  const std::vector<std::pair<std::string, std::size_t>> types = ListedTypes(all);
  ASSERT_EQ(types.size(), 3u);
  EXPECT_EQ(types[0].first, "指数型-股票");
  EXPECT_EQ(types[0].second, 2u);
  // The chosen entries keep their own texts, the last one's type too.
  const FundListings chosen =
      ChooseFunds(all, {"", std::vector<std::string>{"000009", "110020"}, 0});
  ASSERT_EQ(chosen.size(), 2u);
  EXPECT_EQ(chosen[0].name, "易方达天天理财货币A");
  EXPECT_EQ(chosen[0].type, "货币型-普通货币");
  EXPECT_EQ(chosen[1].name, "易方达沪深300ETF联接A");
  EXPECT_EQ(chosen[1].type, "指数型-股票");
}

TEST(FundListing, ACodesFileIsOneCodeALine) {
  const CodesRead read = ReadCodesText("# mine\n110020\r\n  000001  \n\n110020\n161725");
  ASSERT_TRUE(read.error.ok()) << read.error.detail;
  EXPECT_EQ(read.codes, (std::vector<std::string>{"110020", "000001", "161725"}));
  const CodesRead tooLong = ReadCodesText("110020\n1100200\n");
  EXPECT_EQ(tooLong.error.kind, FileErrorKind::kBadContent);
  EXPECT_TRUE(tooLong.codes.empty());
  EXPECT_NE(tooLong.error.detail.find("line 2"), std::string::npos) << tooLong.error.detail;
  EXPECT_EQ(ReadCodesText("110 020\n").error.kind, FileErrorKind::kBadContent);
  const CodesRead empty = ReadCodesText("");
  EXPECT_TRUE(empty.error.ok() && empty.codes.empty());
}

}  // namespace
}  // namespace dalvex
