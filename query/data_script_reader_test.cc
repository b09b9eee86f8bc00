/*
 * Tests for the data script reader, which reads the script both whole and one byte per Feed. The
 * tests check that only the series' own statement is taken, that dates use a fixed +8 hours, that
 * each broken script gives a clear kind, and that the fee rate, every spelling of the change, the
 * day order and repeated dates are handled. A large series is read as well. Point, Script, Dates
 * and ByteByByte build the inputs and reduce the results, so each test states only the elements
 * that matter to it.
 */
#include "query/data_script_reader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "query/weekday_tally.h"
#include "testing/time_zone.h"
#include "text/utf8_literal.h"

namespace dalvex {
namespace {

// x of a Beijing midnight: 16:00 UTC of the day before.
constexpr long long k2020_09_24 = 1600876800000LL;  // 2020-09-24 00:00 +08:00
// Milliseconds in a day, 24 × 60 × 60 × 1000; adding it to a Beijing midnight gives the next
// midnight, so k2020_09_24 + kDay is 2020-09-25.
constexpr long long kDay = 86400000LL;

// One element shaped like the service's. The change is spliced in raw, so a caller can pass a
// number or JSON and non-JSON text such as null, "\"up\"" or NaN.
std::string Point(long long x, const std::string& change) {
  return R"({"x":)" + std::to_string(x) + R"(,"y":1.0,"equityReturn":)" + change +
         R"(,"unitMoney":""})";
}

// Wraps the series between other statements, with a later array after it, so a reader that ran
// past its own array would meet Data_ACWorthTrend. The Chinese name makes the script non-ASCII
// UTF-8.
std::string Script(const std::string& series) {
  return "var fS_name = \"测试混合\";var fS_code = \"000001\";var Data_netWorthTrend = " + series +
         ";var Data_ACWorthTrend = [];";
}

// The date text of each day in the order the reader gives them, which is newest first.
std::vector<std::string> Dates(const DataScriptHistory& history) {
  std::vector<std::string> dates;
  for (const HistoryDay& day : history.days) dates.emplace_back(DateTextOf(day.dayNumber).c_str());
  return dates;
}

// The script read a byte at a time, as a trickling answer would give it.
DataScriptSeries ByteByByte(const std::string& script) {
  DataScriptReader reader;
  // Each Feed gets a one-byte view of c, so any state must carry across a cut between any two
  // bytes, even inside a UTF-8 character or an escape.
  for (const char c : script) reader.Feed(std::string_view(&c, 1));
  return reader.Finish();
}

// A script shaped like the service's, with every trap a careless reader
// falls into: the name in a comment and in strings before the statement, a
// string holding "]" and ";", nested arrays on both sides, blanks and line
// breaks inside the objects, 0 and 0.0, and a later variable holding the
// same kind of x/y objects.
const char* const kTrappedScript = R"JS(/** * 测试数据 * @type {arry} */
/*2026-12-12 10:00:00*/
var ishb = false;
var fS_name = "测试成长混合";
var fund_note = "净值]; var Data_netWorthTrend = [{\"x\":0,\"equityReturn\":9}]";
var tip = 'Data_netWorthTrend = [1]';
// Data_netWorthTrend = [2]
var Data_fundSharesPositions = [[1595779200000, 19.800], [1595865600000, 19.8]];
/*单位净值走势 equityReturn-净值回报 unitMoney-每份派送金 [ ] { } Data_netWorthTrend = [3] */
var Data_netWorthTrend = [{"x": 1600790400000, "y": 1.0, "equityReturn": 0, "unitMoney": ""}, {
    "x": 1600876800000,
    "y": 1.01,
    "equityReturn": 1.0,
    "unitMoney": ""
}, {"x":1600963200000,"y":1.0,"equityReturn":-0.99,"unitMoney":"分红：每份派现金0.21元"},
  {"x":1601222400000,"y":1.0,"equityReturn":0.0,"unitMoney":""}];
var Data_ACWorthTrend = [[1600790400000, 1.0], [1600876800000, 1.01]];
var Data_rateInSimilarType = [{"x":1601308800000,"y":341,"sc":"365"},{"x":1601395200000,"y":3,"sc":"5"}];
var swithSameType = [['006030_南方昌元转债A_9.70','006031']];
/*2026-12-12*/)JS";

// The trapped script holds four real points; any taken from the comment, the strings or the later
// arrays would change the count or the dates.
TEST(DataScriptReader, TakesExactlyTheSeriesStatement) {
  const DataScriptHistory history = ReadDataScript(kTrappedScript);
  // A DataScriptSeries holds points rather than days, so the byte-by-byte read is compared by kind
  // and point count only.
  const DataScriptSeries trickled = ByteByByte(kTrappedScript);
  ASSERT_EQ(trickled.summary.kind, DataScriptKind::kHistory);
  EXPECT_EQ(trickled.points.size(), 4u);
  ASSERT_EQ(history.kind, DataScriptKind::kHistory) << history.error;
  EXPECT_EQ(history.points, 4);
  // The x values are 09-24 − kDay = 09-23, 09-24, 09-24 + kDay = 09-25, and 1601222400000 = 09-24
  // + 4 × kDay = 09-28, listed here newest first.
  EXPECT_EQ(Dates(history),
            (std::vector<std::string>{"2020-09-28", "2020-09-25", "2020-09-24", "2020-09-23"}));
  ASSERT_EQ(history.days.size(), 4u);
  // Newest first: 09-28 flat (0.0), 09-25 a fall, 09-24 a rise, 09-23 flat (0).
  EXPECT_FALSE(history.days[0].rise || history.days[0].fall);
  EXPECT_TRUE(history.days[1].fall);
  EXPECT_DOUBLE_EQ(history.days[1].changePercent, -0.99);
  EXPECT_TRUE(history.days[2].rise);
  EXPECT_FALSE(history.days[3].rise || history.days[3].fall);
  // The fund's first day has no day before it: its 0 is no measured change,
  // while a later flat day's 0.0 is.
  EXPECT_TRUE(std::isnan(history.days[3].changePercent));
  // The later flat day keeps its 0.0 as a real change, unlike the oldest day above.
  EXPECT_EQ(history.days[0].changePercent, 0.0);
}

// The date comes from a fixed +8 hours, whatever the machine's zone is.
TEST(DataScriptReader, DatesDoNotDependOnTheLocalTimeZone) {
  // Three points: midnight of 09-24, the last millisecond of 09-24, and one millisecond before
  // that midnight, which falls on 09-23.
  const std::string script =
      Script("[" + Point(k2020_09_24, "1") + "," + Point(k2020_09_24 + kDay - 1, "1") + "," +
             Point(k2020_09_24 - 1, "1") + "]");
  const struct {
    const char* zone;
    int offsetHours;  // in September, to show the zone took effect
  } zones[] = {{testing_support::kNewYorkZone, -4},
               {testing_support::kShanghaiZone, 8},
               {testing_support::kUtcZone, 0}};
  for (const auto& zone : zones) {
    const testing_support::ScopedTimeZone scoped(zone.zone);
    // The instant is turned from milliseconds into seconds for the local offset check.
    ASSERT_EQ(testing_support::LocalOffsetHours(k2020_09_24 / 1000), zone.offsetHours)
        << zone.zone;
    const DataScriptHistory history = ReadDataScript(script);
    // The last millisecond of the day is still that day; the one before
    // midnight is the day before.
    EXPECT_EQ(Dates(history), (std::vector<std::string>{"2020-09-24", "2020-09-23"})) << zone.zone;
    // The last millisecond of 09-24 repeats the first point's date, so it is counted here instead
    // of becoming a day.
    EXPECT_EQ(history.repeatedDates, 1) << zone.zone;
  }
}

// -28800000 ms is 1969-12-31 16:00 UTC, which is 1970-01-01 00:00 in Beijing; one millisecond
// earlier is 1969 there. 7258089600000 is 84006 days × 86400000 − 8 hours, which is 2200-01-01 in
// Beijing, so one millisecond less is 2199-12-31.
TEST(DataScriptReader, BeijingDateOfKnownInstants) {
  const struct {
    double x;
    bool ok;
    const char* date;
  } cases[] = {
      {1363708800000.0, true, "2013-03-20"},   // a real fund's first point
      {-28800000.0, true, "1970-01-01"},       // 1970-01-01 00:00 +08:00
      {-28800001.0, false, ""},                // before 1970 in Beijing
      {7258089600000.0, false, ""},            // 2200-01-01 00:00 +08:00
      {7258089599999.0, true, "2199-12-31"},
      {-62135596800000.0, false, ""},          // year 1
      {253402300799000.0, false, ""},          // year 9999
      {1.0e300, false, ""},
  };
  for (const auto& c : cases) {
    Text date;
    EXPECT_EQ(BeijingDateOf(c.x, date), c.ok) << c.x;
    if (c.ok) {
      EXPECT_EQ(std::string(date.c_str()), c.date) << c.x;
    }
  }
}

// A script and the outcome it must give; days and undatedPoints are checked only when the kind is
// kHistory.
struct BadScript {
  const char* name;
  std::string script;
  DataScriptKind kind;
  std::size_t days;           // when kHistory
  std::int64_t undatedPoints;  // when kHistory
};

class BadScriptTest : public ::testing::TestWithParam<BadScript> {};

// For kHistory the error must be empty; for every other kind there must be an error and no days.
TEST_P(BadScriptTest, GivesAClearOutcome) {
  const DataScriptHistory history = ReadDataScript(GetParam().script);
  // However the bytes are cut, the same outcome.
  const DataScriptSeries trickled = ByteByByte(GetParam().script);
  EXPECT_EQ(trickled.summary.kind, history.kind);
  EXPECT_EQ(trickled.points.size(), history.days.size());
  EXPECT_EQ(history.kind, GetParam().kind) << history.error;
  if (history.kind == DataScriptKind::kHistory) {
    EXPECT_EQ(history.days.size(), GetParam().days);
    EXPECT_EQ(history.undatedPoints, GetParam().undatedPoints);
    EXPECT_TRUE(history.error.empty());
  } else {
    EXPECT_FALSE(history.error.empty());
    EXPECT_TRUE(history.days.empty());
  }
}

// One valid point dated 2020-09-24 with a rise of 1.
const std::string kOne = Point(k2020_09_24, "1");

// A few outcomes are easy to mistake. An x written as a numeric string still dates the point,
// while "yesterday" leaves it undated. 1e999 and a NaN literal make the whole array unreadable,
// not just a point. Elements that are not objects are skipped without being counted as undated. A
// name with no value after it means no series, but a dangling "=" is unreadable. 100000 nested
// brackets end as kUnreadable.
INSTANTIATE_TEST_SUITE_P(
    Values, BadScriptTest,
    ::testing::Values(
        BadScript{"Empty", "", DataScriptKind::kEmpty, 0, 0},
        BadScript{"BlanksAndByteOrderMark", "\xEF\xBB\xBF \r\n\t", DataScriptKind::kEmpty, 0, 0},
        BadScript{"SeriesMissing", "var fS_name = \"x\";var Data_ACWorthTrend = [];",
                  DataScriptKind::kNoHistory, 0, 0},
        BadScript{"OnlyInAComment", "/* var Data_netWorthTrend = [" + kOne + "]; */",
                  DataScriptKind::kNoHistory, 0, 0},
        BadScript{"OnlyInAString", "var a = \"var Data_netWorthTrend = [" + kOne + "];\";",
                  DataScriptKind::kNoHistory, 0, 0},
        BadScript{"AComparisonIsNoStatement", "if (Data_netWorthTrend == [" + kOne + "]) {}",
                  DataScriptKind::kNoHistory, 0, 0},
        BadScript{"MoneyFund",
                  "var Data_millionCopiesIncome = [[1600876800000, 0.3117]];"
                  "var Data_sevenDaysYearIncome = [[1600876800000, 1.141]];",
                  DataScriptKind::kMoneyFund, 0, 0},
        BadScript{"ByteOrderMarkFirst", "\xEF\xBB\xBF" + Script("[" + kOne + "]"),
                  DataScriptKind::kHistory, 1, 0},
        BadScript{"EmptySeries", Script("[]"), DataScriptKind::kHistory, 0, 0},
        BadScript{"SeriesIsNull", Script("null"), DataScriptKind::kUnreadable, 0, 0},
        BadScript{"CutArray", "var Data_netWorthTrend = [" + kOne + ",{\"x\":16",
                  DataScriptKind::kUnreadable, 0, 0},
        BadScript{"CutBeforeTheNextStatement",
                  "var Data_netWorthTrend = [" + kOne + ",\nvar Data_ACWorthTrend = [];",
                  DataScriptKind::kUnreadable, 0, 0},
        BadScript{"NaNLiteral", Script("[" + kOne + "," + Point(k2020_09_24 + kDay, "NaN") + "]"),
                  DataScriptKind::kUnreadable, 0, 0},
        BadScript{"DeepNesting",
                  "var Data_netWorthTrend = " + std::string(100000, '[') + std::string(100000, ']'),
                  DataScriptKind::kUnreadable, 0, 0},
        BadScript{"XNull", Script(R"([{"x":null,"equityReturn":1},)" + kOne + "]"),
                  DataScriptKind::kHistory, 1, 1},
        BadScript{"XText", Script(R"([{"x":"1600876800000","equityReturn":1}])"),
                  DataScriptKind::kHistory, 1, 0},
        BadScript{"XWords", Script(R"([{"x":"yesterday","equityReturn":1}])"),
                  DataScriptKind::kHistory, 0, 1},
        BadScript{"XMissing", Script(R"([{"y":1.0,"equityReturn":1}])"), DataScriptKind::kHistory,
                  0, 1},
        BadScript{"XYearOne", Script("[" + Point(-62135596800000LL, "1") + "]"),
                  DataScriptKind::kHistory, 0, 1},
        BadScript{"XYear9999", Script("[" + Point(253402300799000LL, "1") + "]"),
                  DataScriptKind::kHistory, 0, 1},
        BadScript{"XHuge", Script(R"([{"x":1e999,"equityReturn":1}])"),
                  DataScriptKind::kUnreadable, 0, 0},
        BadScript{"ChangeNullTextAndAbsurd",
                  Script("[" + Point(k2020_09_24, "null") + "," + Point(k2020_09_24 + kDay, "\"up\"") +
                         "," + Point(k2020_09_24 + 2 * kDay, "1e300") + "]"),
                  DataScriptKind::kHistory, 3, 0},
        BadScript{"PointsThatAreNoObjects", Script("[1,\"a\",null,[1,2]," + kOne + "]"),
                  DataScriptKind::kHistory, 1, 0},
        BadScript{"NestedValuesInsideAPoint",
                  Script(R"([{"x":1600876800000,"more":{"x":1,"equityReturn":-5},"list":[1,{"x":2}],"equityReturn":1}])"),
                  DataScriptKind::kHistory, 1, 0},
        BadScript{"TrailingComma", Script("[" + kOne + ",]"), DataScriptKind::kUnreadable, 0, 0},
        BadScript{"MissingComma", Script("[" + kOne + " " + kOne + "]"), DataScriptKind::kUnreadable,
                  0, 0},
        BadScript{"ClosedByABrace", Script("[" + kOne + "}"), DataScriptKind::kUnreadable, 0, 0},
        BadScript{"StringsHoldingBrackets",
                  Script(R"(["]",{"x":1600876800000,"equityReturn":1,"unitMoney":"],[{"}])"),
                  DataScriptKind::kHistory, 1, 0},
        BadScript{"NameRightAtTheEnd", "var Data_netWorthTrend", DataScriptKind::kNoHistory, 0, 0},
        BadScript{"ValueMissingAtTheEnd", "var Data_netWorthTrend = ", DataScriptKind::kUnreadable,
                  0, 0},
        BadScript{"BinaryGarbage", std::string("\x00\xff\xfe var Data_netWorthTrend = \x01", 30),
                  DataScriptKind::kUnreadable, 0, 0}),
    [](const ::testing::TestParamInfo<BadScript>& info) { return std::string(info.param.name); });

// Only fund_Rate assigned a quoted number from 0 to 100 sets the fee. A bare number, an empty or
// non-numeric string, a value out of range, fund_sourceRate, or a mention inside a comment or
// string leaves NaN. The series must still be read in every case.
TEST(DataScriptReader, ReadsTheSellersPurchaseFee) {
  const std::string series = "[" + Point(k2020_09_24, "0") + "]";
  const struct {
    const char* head;  // what comes before the series
    double fee;        // NaN: none
  } cases[] = {
      {R"(var fund_sourceRate = "1.50";var fund_Rate = "0.15";)", 0.15},
      {R"(var fund_Rate="0.00";)", 0.0},
      {"var fund_Rate =\n  \"1.2\" ;", 1.2},
      {R"(var fund_Rate = "";)", NAN},
      {R"(var fund_Rate = "一折";)", NAN},
      {R"(var fund_Rate = "150";)", NAN},
      {R"(var fund_Rate = "-1";)", NAN},
      {R"(var fund_Rate = 0.15;)", NAN},
      {R"(var fund_sourceRate = "1.50";)", NAN},
      {R"(/* var fund_Rate = "9"; */ var note = 'fund_Rate = "8"';)", NAN},
      // Too long to be a rate, or escaped: the string is skipped whole.
      {R"(var fund_Rate = "0.1234567890123456789012345678901234567];";)", NAN},
      {R"(var fund_Rate = "0.1\";[";)", NAN},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.head);
    const std::string script = std::string(c.head) + "var Data_netWorthTrend = " + series + ";";
    // Each case is checked on both the whole-script read and the byte-by-byte read.
    for (const DataScriptSeries& read : {ReadDataScriptSeries(script), ByteByByte(script)}) {
      EXPECT_EQ(read.summary.kind, DataScriptKind::kHistory);
      if (std::isnan(c.fee)) {
        EXPECT_TRUE(std::isnan(read.summary.feePercent)) << read.summary.feePercent;
      } else {
        EXPECT_DOUBLE_EQ(read.summary.feePercent, c.fee);
      }
    }
  }
}

// Four spellings of the change: null, a quoted "0.5", 1e300 and -0.0.
TEST(DataScriptReader, ReadsTheChangeWhateverItsSpelling) {
  const DataScriptHistory history = ReadDataScript(Script(
      "[" + Point(k2020_09_24, "null") + "," + Point(k2020_09_24 + kDay, "\"0.5\"") + "," +
      Point(k2020_09_24 + 2 * kDay, "1e300") + "," + Point(k2020_09_24 + 3 * kDay, "-0.0") + "]"));
  ASSERT_EQ(history.days.size(), 4u);
  // Newest first: -0.0 is no fall, 1e300 a rise, "0.5" a rise, null neither.
  EXPECT_FALSE(history.days[0].rise || history.days[0].fall);
  EXPECT_TRUE(history.days[1].rise);
  EXPECT_TRUE(history.days[2].rise);
  EXPECT_DOUBLE_EQ(history.days[2].changePercent, 0.5);
  EXPECT_FALSE(history.days[3].rise || history.days[3].fall);
}

// The script writes 09-25, 09-24 (−1), 09-26, then 09-24 (+1). The days come out sorted newest
// first whatever the script's order, and the second 09-24 is dropped.
TEST(DataScriptReader, OrdersDaysNewestFirstAndKeepsTheFirstOfARepeatedDate) {
  const DataScriptHistory history = ReadDataScript(
      Script("[" + Point(k2020_09_24 + kDay, "1") + "," + Point(k2020_09_24, "-1") + "," +
             Point(k2020_09_24 + 2 * kDay, "1") + "," + Point(k2020_09_24, "1") + "]"));
  EXPECT_EQ(Dates(history),
            (std::vector<std::string>{"2020-09-26", "2020-09-25", "2020-09-24"}));
  EXPECT_EQ(history.repeatedDates, 1);
  ASSERT_EQ(history.days.size(), 3u);
  EXPECT_TRUE(history.days[2].fall);  // the first 09-24 the script wrote
}

// Point i lies i days before 2020-09-24. The Beijing midnight of 1970-01-01 is reached at i =
// (1600876800000 + 28800000) / 86400000 = 18529, so 18530 points are dated and the other 81470 are
// undated.
TEST(DataScriptReader, AHundredThousandPointsAreRead) {
  std::string series = "[";
  series.reserve(100000 * 60);
  for (long long i = 0; i < 100000; ++i) {
    if (i > 0) series += ",";
    series += Point(k2020_09_24 - i * kDay, i % 2 ? "-0.5" : "0.5");
  }
  series += "]";
  const DataScriptHistory history = ReadDataScript(Script(series));
  ASSERT_EQ(history.kind, DataScriptKind::kHistory);
  // 100,000 days back from 2020 passes 1970: those points are undated.
  const std::int64_t dated = history.points - history.undatedPoints;
  EXPECT_EQ(history.points, 100000);
  // Each dated point has its own date here, so none is lost as a repeat.
  EXPECT_EQ(static_cast<std::int64_t>(history.days.size()), dated);
  EXPECT_EQ(DateTextOf(history.days.front().dayNumber), Text("2020-09-24"));
  EXPECT_EQ(DateTextOf(history.days.back().dayNumber), Text("1970-01-01"));
  // The weekday the reader gives each day is the one its date text has, as
  // a table row or a JSON row with that date would be counted.
  for (const HistoryDay& day : history.days) {
    const Text dateText = DateTextOf(day.dayNumber);
    const HistoryDay byText = DayDatedBy(dateText);
    ASSERT_EQ(day.weekdayIndex, byText.weekdayIndex) << dateText.c_str();
    ASSERT_EQ(day.dayNumber, byText.dayNumber) << dateText.c_str();
  }
}

}  // namespace
}  // namespace dalvex
