/*
 * Tests ParseHistoryJsonPage by writing service answers as text, turning them into bytes and
 * checking the page it returns. Row and Page wrap the rows under test in a real page's shape, with
 * the unread fields around them, so each case changes only what it checks. Parameterized suites
 * cover how a JZZZL value classifies a day, which odd or refused bodies still count as a page and
 * with how many rows, and how TotalCount is bounded. Single tests cover the error text,
 * throttling, money funds and a page of 100,000 rows.
 */
#include "query/history_json_page.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "text/utf8_literal.h"

namespace dalvex {
namespace {

// Copies each char as one byte, so the UTF-8 of the source literals reaches the parser unchanged.
Bytes B(const std::string& text) { return Bytes(text.begin(), text.end()); }

// A real page's shape, with the fields the program does not read.
std::string Row(const std::string& date, const std::string& change) {
  // `date` and `change` are pasted into the JSON text as they are, so callers pass plain text
  // without quotes or backslashes; a `change` of "" gives a row whose JZZZL is the empty text.
  return R"({"FSRQ":")" + date +
         R"(","DWJZ":"4.8680","LJJZ":"4.8680","SDATE":null,"ACTUALSYI":"","NAVTYPE":"1","JZZZL":")" +
         change +
         R"(","SGZT":"开放申购","SHZT":"开放赎回","FHFCZ":"","FHFCBZ":"","DTYPE":null,"FHSP":""})";
}

// `rows` is pasted between the brackets of LSJZList ("" gives an empty list), and `total` becomes
// TotalCount's raw JSON value: "511" is a number, R"("511")" is a text and "null" is null.
std::string Page(const std::string& rows, const std::string& total = "511") {
  return R"({"Data":{"LSJZList":[)" + rows +
         R"(],"FundType":"001","SYType":null,"isNewType":false,"Feature":"211"},"ErrCode":0,"ErrMsg":null,"TotalCount":)" +
         total + R"(,"Expansion":null,"PageSize":20,"PageIndex":1})";
}

// Four rows, newest first: a fall, a rise, a flat "0.00" and an empty change. Dates must keep
// their order, and each dayNumber must give back its FSRQ through DateTextOf.
TEST(HistoryJsonPage, ReadsDatesAndChangesOfARealPageInOrder) {
  const HistoryJsonPage page =
      ParseHistoryJsonPage(B(Page(Row("2020-09-24", "-3.81") + "," + Row("2020-09-23", "1.25") +
                                  "," + Row("2020-09-22", "0.00") + "," + Row("2020-09-21", ""))));
  ASSERT_TRUE(page.ok) << page.error;
  EXPECT_EQ(page.totalCount, 511);
  ASSERT_EQ(page.days.size(), 4u);
  EXPECT_EQ(page.dateTexts[0], Text("2020-09-24"));
  EXPECT_EQ(DateTextOf(page.days[0].dayNumber), Text("2020-09-24"));
  EXPECT_TRUE(page.days[0].fall);
  EXPECT_FALSE(page.days[0].rise);
  EXPECT_DOUBLE_EQ(page.days[0].changePercent, -3.81);
  EXPECT_TRUE(page.days[1].rise);
  EXPECT_FALSE(page.days[1].fall);
  // A flat day and the first day (no change) are neither.
  for (int i : {2, 3}) {
    EXPECT_FALSE(page.days[i].rise) << i;
    EXPECT_FALSE(page.days[i].fall) << i;
  }
  EXPECT_DOUBLE_EQ(page.days[2].changePercent, 0.0);
  // The empty change leaves changePercent NaN rather than 0, which is what sets it apart from the
  // flat day above.
  EXPECT_TRUE(std::isnan(page.days[3].changePercent));
}

struct ChangeCase {
  const char* name;
  // Pasted raw, so R"("0.01")" is a JSON text and "-1.5" a JSON number.
  std::string jzzzl;  // the JSON value as written
  bool rise, fall;
};

class JzzzlTest : public ::testing::TestWithParam<ChangeCase> {};

TEST_P(JzzzlTest, ClassifiesTheDay) {
  const HistoryJsonPage page =
      ParseHistoryJsonPage(B(Page(R"({"FSRQ":"2020-09-24","JZZZL":)" + GetParam().jzzzl + "}")));
  ASSERT_TRUE(page.ok) << page.error;
  ASSERT_EQ(page.days.size(), 1u);
  EXPECT_EQ(page.days[0].rise, GetParam().rise);
  EXPECT_EQ(page.days[0].fall, GetParam().fall);
}

// A change is read from a text or a number alike. "-0.00" is zero, so that day is neither. A text
// with anything after the number, such as "1.5%", counts as no number, not as 1.5. "1e999", which
// is out of range, and a value that is neither text nor number, such as null or {}, are neither.
INSTANTIATE_TEST_SUITE_P(Values, JzzzlTest,
                         ::testing::Values(ChangeCase{"Positive", R"("0.01")", true, false},
                                           ChangeCase{"PlusSign", R"("+2.5")", true, false},
                                           ChangeCase{"Negative", R"("-0.01")", false, true},
                                           ChangeCase{"Zero", R"("0")", false, false},
                                           ChangeCase{"NegativeZero", R"("-0.00")", false, false},
                                           ChangeCase{"Empty", R"("")", false, false},
                                           ChangeCase{"NotANumber", R"("--")", false, false},
                                           ChangeCase{"TrailingJunk", R"("1.5%")", false, false},
                                           ChangeCase{"NaNText", R"("nan")", false, false},
                                           ChangeCase{"Infinity", R"("1e999")", false, false},
                                           ChangeCase{"Null", "null", false, false},
                                           ChangeCase{"NumberNotText", "-1.5", false, true},
                                           ChangeCase{"Object", "{}", false, false}),
                         [](const ::testing::TestParamInfo<ChangeCase>& info) {
                           // Each case's name becomes its test name, so names must be unique and
                           // made only of letters, digits and underscores.
                           return std::string(info.param.name);
                         });

struct BadCase {
  const char* name;
  std::string body;
  bool ok;           // still a page (with whatever rows it has)
  std::size_t rows;  // when ok
};

class BadInputTest : public ::testing::TestWithParam<BadCase> {};

// A body that is not a page must leave an error text and no days, so a parse that fails partway
// keeps none of the rows it had read.
TEST_P(BadInputTest, GivesAClearOutcome) {
  const HistoryJsonPage page = ParseHistoryJsonPage(B(GetParam().body));
  EXPECT_EQ(page.ok, GetParam().ok) << page.error;
  if (page.ok) {
    EXPECT_EQ(page.days.size(), GetParam().rows);
  } else {
    EXPECT_FALSE(page.error.empty());
    EXPECT_TRUE(page.days.empty());
  }
}

// A JSONP callback is read with blanks around it and a trailing ";", but not after other code
// ("alert(1);x(") or without its parenthesis. A byte order mark is skipped. A Data that is no
// object fails, and so does an LSJZList that is an object; a missing LSJZList is a page without
// rows. Rows that are not objects are skipped: of five here, one is left. A row without fields, or
// with a numeric date, is still a day. 100,000 nested brackets must fail, not crash; brackets
// inside a text are not nesting.
INSTANTIATE_TEST_SUITE_P(
    Values, BadInputTest,
    ::testing::Values(
        BadCase{"Empty", "", false, 0}, BadCase{"Html404", "<html>404 Not Found</html>", false, 0},
        BadCase{"CutShort", Page(Row("2020-09-24", "1")).substr(0, 60), false, 0},
        BadCase{"Jsonp",
                "jQuery18303_1600000({\"Data\":{\"LSJZList\":[{\"FSRQ\":\"2020-09-24\"}]}," +
                    std::string("\"ErrCode\":0,\"TotalCount\":1});"),
                true, 1},
        BadCase{"JsonpWithBlanks", "  cb ( " + Page(Row("2020-09-24", "1")) + " ) ;\n", true, 1},
        BadCase{"StrangeCallback", "alert(1);x(" + Page(Row("2020-09-24", "1")) + ")", false, 0},
        BadCase{"CallbackWithoutParenthesis", "cb" + Page(""), false, 0},
        BadCase{"ByteOrderMark", "\xEF\xBB\xBF" + Page(Row("2020-09-24", "1")), true, 1},
        BadCase{"ArrayRoot", "[1,2,3]", false, 0}, BadCase{"NumberRoot", "42", false, 0},
        BadCase{"DataIsAString", R"({"Data":"none","ErrCode":0,"TotalCount":3})", false, 0},
        BadCase{"DataIsNull", R"({"Data":null,"ErrCode":0,"TotalCount":0})", false, 0},
        BadCase{"DataMissing", R"({"ErrCode":0})", false, 0},
        BadCase{"ListIsAnObject", R"({"Data":{"LSJZList":{}},"ErrCode":0})", false, 0},
        BadCase{"ListMissing", R"({"Data":{},"ErrCode":0})", true, 0},
        BadCase{"RowsThatAreNoObjects",
                Page(R"(1,"x",null,[])" + std::string(",") + Row("2020-09-24", "1")), true, 1},
        BadCase{"RowWithoutFields", Page("{}"), true, 1},
        BadCase{"DateIsANumber", Page(R"({"FSRQ":20200924,"JZZZL":"1"})"), true, 1},
        BadCase{"ErrorObject",
                R"({"Data":"","ErrCode":-999,"ErrMsg":"无权限","TotalCount":0,"PageSize":20})",
                false, 0},
        BadCase{"ErrorCodeAsText", R"({"Data":{"LSJZList":[]},"ErrCode":"5"})", false, 0},
        BadCase{"DeepNesting", std::string(100000, '[') + std::string(100000, ']'), false, 0},
        BadCase{
            "BracketsInsideStringsAreNotNesting",
            Page(R"({"FSRQ":"2020-09-24","JZZZL":"1","X":")" + std::string(1000, '[') + R"("})"),
            true, 1},
        BadCase{"BinaryGarbage", std::string("\x00\xff\xfe{\x01", 5), false, 0}),
    [](const ::testing::TestParamInfo<BadCase>& info) { return std::string(info.param.name); });

struct CountCase {
  const char* name;
  std::string total;
  std::int64_t expected;
};

class TotalCountTest : public ::testing::TestWithParam<CountCase> {};

TEST_P(TotalCountTest, StaysWithinBounds) {
  const HistoryJsonPage page = ParseHistoryJsonPage(B(Page("", GetParam().total)));
  ASSERT_TRUE(page.ok) << page.error;
  EXPECT_EQ(page.totalCount, GetParam().expected);
}

// The bound is 2^53 = 9007199254740992: a 23-digit integer, 1e300 and the largest unsigned 64-bit
// value all read as it. "10.7" is cut to 10, "-5" reads 0, and "511" in quotes is a text, so 0.
INSTANTIATE_TEST_SUITE_P(
    Values, TotalCountTest,
    ::testing::Values(CountCase{"Plain", "511", 511}, CountCase{"Negative", "-5", 0},
                      CountCase{"Fraction", "10.7", 10}, CountCase{"Text", R"("511")", 0},
                      CountCase{"Null", "null", 0},
                      CountCase{"Enormous", "99999999999999999999999", 9007199254740992},
                      CountCase{"HugeFloat", "1e300", 9007199254740992},
                      CountCase{"Largest64", "18446744073709551615", 9007199254740992}),
    [](const ::testing::TestParamInfo<CountCase>& info) { return std::string(info.param.name); });

// The error holds both ErrCode and ErrMsg; the message is looked for through Utf8Literal, since
// the error is a Text.
TEST(HistoryJsonPage, AnErrorObjectSaysTheCodeAndMessage) {
  const HistoryJsonPage page =
      ParseHistoryJsonPage(B(R"({"Data":"","ErrCode":-999,"ErrMsg":"无权限","TotalCount":0})"));
  ASSERT_FALSE(page.ok);
  EXPECT_NE(page.error.find("-999"), Text::npos);
  EXPECT_NE(page.error.find(Utf8Literal("无权限")), Text::npos);
}

// The service's refusals are throttling, to be asked again later; a page
// that is merely malformed or a history without rows is not.
TEST(HistoryJsonPage, TellsAThrottledAnswerFromOtherFailures) {
  // Throttled when ErrCode is not 0, whether sent as the number -999 or the text "5", or when Data
  // is null, missing or not an object (an array too). An empty list, a list that is an object, or
  // an HTML body is a failure of another kind, or no failure at all.
  const struct {
    const char* body;
    bool throttled;
  } cases[] = {
      {R"({"Data":null,"ErrCode":0,"TotalCount":0})", true},
      {R"({"ErrCode":0,"TotalCount":0})", true},
      {R"({"Data":"","ErrCode":-999,"ErrMsg":"","TotalCount":0})", true},
      {R"({"Data":{"LSJZList":[]},"ErrCode":"5"})", true},
      {R"({"Data":[],"ErrCode":0})", true},
      {R"({"Data":{"LSJZList":[]},"ErrCode":0,"TotalCount":0})", false},
      {R"({"Data":{"LSJZList":{}},"ErrCode":0})", false},
      {"<html>busy</html>", false},
  };
  for (const auto& c : cases) {
    const HistoryJsonPage page = ParseHistoryJsonPage(B(c.body));
    EXPECT_EQ(page.throttled, c.throttled) << c.body;
    if (page.throttled) {
      EXPECT_FALSE(page.ok) << c.body;
    }
  }
}

// With ErrMsg empty, the error still names the code but carries no ": ", which comes only before a
// message.
TEST(HistoryJsonPage, NamesTheRefusalWithoutADanglingColon) {
  const HistoryJsonPage page =
      ParseHistoryJsonPage(B(R"({"Data":"","ErrCode":-999,"ErrMsg":"","TotalCount":0})"));
  EXPECT_NE(page.error.find("-999"), Text::npos);
  EXPECT_EQ(page.error.find(": "), Text::npos);
}

// Only FundType "005" marks a money fund; "002" does not. The money fund's "0.00" rows still make
// an ok page.
TEST(HistoryJsonPage, KnowsAMoneyFundByItsType) {
  const HistoryJsonPage money = ParseHistoryJsonPage(B(
      R"({"Data":{"LSJZList":[{"FSRQ":"2026-09-14","JZZZL":"0.00"}],"FundType":"005"},"ErrCode":0,"TotalCount":1})"));
  ASSERT_TRUE(money.ok) << money.error;
  EXPECT_TRUE(money.moneyFund);
  const HistoryJsonPage mixed = ParseHistoryJsonPage(B(
      R"({"Data":{"LSJZList":[{"FSRQ":"2026-09-14","JZZZL":"1.00"}],"FundType":"002"},"ErrCode":0,"TotalCount":1})"));
  EXPECT_FALSE(mixed.moneyFund);
}

// Even rows fall ("-1") and odd rows rise. Each row is 35 bytes with its comma, so reserving 40
// per row holds the whole list in one allocation.
TEST(HistoryJsonPage, AHundredThousandRowsAreRead) {
  std::string rows;
  rows.reserve(100000 * 40);
  for (int i = 0; i < 100000; ++i) {
    if (i > 0) rows += ',';
    rows += R"({"FSRQ":"2020-09-24","JZZZL":")" + std::string(i % 2 ? "1" : "-1") + "\"}";
  }
  const HistoryJsonPage page = ParseHistoryJsonPage(B(Page(rows, "100000")));
  ASSERT_TRUE(page.ok) << page.error;
  EXPECT_EQ(page.days.size(), 100000u);
  EXPECT_EQ(page.totalCount, 100000);
}

}  // namespace
}  // namespace dalvex
