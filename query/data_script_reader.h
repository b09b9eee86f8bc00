#pragma once
// The fund's data script ("/pingzhongdata/<code>.js"): JavaScript, UTF-8, a
// series of `var NAME = VALUE;` statements. One of them holds the whole
// net-value history, oldest day first:
//
//   var Data_netWorthTrend = [{"x":1363708800000,"y":1.0,"equityReturn":0,
//                              "unitMoney":""},...];
//
// `x` is midnight of the day in Beijing time (UTC+8) in milliseconds since
// 1970; `equityReturn` is the day's dividend-adjusted change in percent. The
// reader finds the statement itself (never a mention of the name inside a
// comment or a string), takes exactly its array and reads it with
// nlohmann::json's event parser, so no other variable's numbers are read and
// no tree of the whole array is built. Nothing here throws.

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "query/history_day.h"
#include "text/text_types.h"

namespace dalvex {

enum class DataScriptKind {
  kHistory,     // the net-value series was read (it may hold no day)
  kMoneyFund,   // no net-value series, but a money fund's income series
  kNoHistory,   // neither series: not the data script of a fund we can count
  kUnreadable,  // the series is there but is no readable JSON array
  kEmpty,       // nothing but blanks: the service's answer to a client it throttles
};

struct DataScriptHistory {
  DataScriptKind kind = DataScriptKind::kEmpty;
  // Why the script gave no history, in Chinese (code page 936); empty for
  // kHistory.
  Text error;
  // One day per date, newest first as the other sources list them; the date
  // as "YYYY-MM-DD" and the change from equityReturn (a rise when above 0, a
  // fall when below, neither when 0, null or not a number). The oldest day,
  // the fund's first, has no change when the service wrote 0 for it.
  HistoryDays days;
  // Points of the array that were objects.
  std::int64_t points = 0;
  // Points left out because their `x` was missing, not a number or outside
  // the years 1970 to 2199.
  std::int64_t undatedPoints = 0;
  // Points left out because an earlier point had the same date.
  std::int64_t repeatedDates = 0;
  // The purchase fee the seller charges, in percent (`fund_Rate = "0.15"`);
  // NaN when the script names none or names no number from 0 to 100.
  double feePercent = std::numeric_limits<double>::quiet_NaN();
};

// The series as read, before its days are made: `days` of the result stay
// empty, `points` holds one point per date, newest first, each with only
// its Beijing date (dayNumber) and its change (NaN when none) set. They are
// already days, so that making the days takes no second copy.
struct DataScriptSeries {
  DataScriptHistory summary;  // kind, error and the point counts
  HistoryDays points;
};

// Reads the script as its bytes arrive, so its body is never held whole:
// Feed every chunk in order, then Finish once. It follows the script's
// comments and string literals to find the series' own statement
// (`var Data_netWorthTrend = [` or `Data_netWorthTrend = [`), then gathers
// each element of exactly that array and reads it with nlohmann::json.
class DataScriptReader {
 public:
  void Feed(std::string_view bytes);
  // Nothing but blanks (after a byte order mark) so far.
  bool SawOnlyBlanks() const { return onlyBlanks_; }
  // The series, or why there is none. Call once, after the last Feed.
  DataScriptSeries Finish();

 private:
  enum class State {
    kCode,
    kSlash,
    kLineComment,
    kBlockComment,
    kString,
    kName,
    kAfterName,
    kAfterEquals,
    kBeforeArray,
    kBeforeRate,
    kRate,
    kArray,
    kDone,
    kFailed,
  };
  enum class Target { kNone, kNetWorth, kMoneyFund, kFeeRate };

  void Step(char c);
  // Each takes the character (true) or leaves it to the state it moved to
  // (false): the code outside any assignment, with its comments and strings;
  // an assignment to a series' name up to its "[".
  bool TakeInCode(char c);
  bool TakeInAssignment(char c);
  bool TakeFeeRate(char c);
  void StepInArray(char c);
  void FinishElement();
  void Fail(DataScriptKind kind, const char* utf8Reason);

  DataScriptSeries series_;
  State state_ = State::kCode;
  Target target_ = Target::kNone;
  std::string name_;     // the identifier being read
  std::string element_;  // the array element being gathered
  std::string rate_;     // the fee rate's text being gathered
  char quote_ = '"';
  bool escaped_ = false;
  bool starSeen_ = false;
  bool inElementString_ = false;
  bool afterComma_ = false;
  int depth_ = 0;
  bool moneyFund_ = false;
  bool arrayRead_ = false;
  bool onlyBlanks_ = true;
  bool leadingMark_ = true;
  std::uint64_t offset_ = 0;
};

// The whole script at once: one Feed and the Finish.
DataScriptSeries ReadDataScriptSeries(std::string_view script);

// The days of `series` from `firstDay` to `lastDay` inclusive (days since
// 1970-01-01), newest first. The series' points become the days.
HistoryDays DaysOfSeries(DataScriptSeries&& series, std::int32_t firstDay, std::int32_t lastDay);

// ReadDataScriptSeries, then every day of the series.
DataScriptHistory ReadDataScript(std::string_view script);

// The day of a point's `x` as days since 1970-01-01 (a Beijing date), read
// with a fixed +8 hours; false outside the years 1970 to 2199.
bool BeijingDayOf(double milliseconds, std::int32_t& dayNumber);

// The date of a point's `x`: milliseconds since 1970 at a Beijing midnight,
// read with a fixed +8 hours (never the machine's own time zone). False when
// the date falls outside the years 1970 to 2199.
bool BeijingDateOf(double milliseconds, Text& dateText);

}  // namespace dalvex
