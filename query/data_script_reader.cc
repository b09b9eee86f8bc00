#include "query/data_script_reader.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>

#include "text/numbers.h"
#include "text/utf8_literal.h"

namespace dalvex {

namespace {

using Json = nlohmann::json;

constexpr std::string_view kNetWorthSeries = "Data_netWorthTrend";
// The seller's purchase fee in percent, a string: `var fund_Rate = "0.15";`.
constexpr std::string_view kFeeRate = "fund_Rate";
constexpr std::string_view kMoneyFundSeries = "Data_millionCopiesIncome";

// A point nests two deep (the array, then its object); anything far deeper
// is no history, and the reader stops there instead of following it.
constexpr int kDeepestNesting = 16;
// Parsed alone, an element's object is at depth 1.
constexpr int kPointDepth = 1;
// No point of a real series comes near this; a longer element is no point.
constexpr std::size_t kLongestElement = 64u << 10;
// Longer names are none of the two the reader looks for.
constexpr std::size_t kLongestName = 64;

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

bool IsIdentifierChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '$' || static_cast<unsigned char>(c) >= 0x80;
}

// nlohmann::json's event interface over one element of the series: an
// object is one point; of its members only "x" and "equityReturn" are read.
// Values nested deeper inside a point are skipped; an element that is no
// object is no point.
class PointReader {
 public:
  explicit PointReader(DataScriptSeries& out) : out_(out) {}

  bool null() { return Value(std::numeric_limits<double>::quiet_NaN()); }
  bool boolean(bool) { return Value(std::numeric_limits<double>::quiet_NaN()); }
  bool number_integer(Json::number_integer_t value) { return Value(static_cast<double>(value)); }
  bool number_unsigned(Json::number_unsigned_t value) { return Value(static_cast<double>(value)); }
  bool number_float(Json::number_float_t value, const Json::string_t&) { return Value(value); }
  bool string(Json::string_t& value) { return Value(DecimalInText(value)); }
  bool binary(Json::binary_t&) { return Value(std::numeric_limits<double>::quiet_NaN()); }

  bool start_object(std::size_t) {
    if (++depth_ > kDeepestNesting) return TooDeep();
    if (depth_ == kPointDepth) {
      inPoint_ = true;
      hasX_ = false;
      x_ = 0;
      change_ = std::numeric_limits<double>::quiet_NaN();
    }
    member_ = Member::kOther;
    return true;
  }
  bool key(Json::string_t& name) {
    if (depth_ == kPointDepth) {
      member_ = name == "x"              ? Member::kX
                : name == "equityReturn" ? Member::kChange
                                         : Member::kOther;
    }
    return true;
  }
  bool end_object() {
    if (depth_ == kPointDepth && inPoint_) FinishPoint();
    --depth_;
    return true;
  }
  bool start_array(std::size_t) {
    if (++depth_ > kDeepestNesting) return TooDeep();
    // An array as a point's member is skipped like any other nested value.
    member_ = Member::kOther;
    return true;
  }
  bool end_array() {
    --depth_;
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) {
    failed_ = true;
    return false;
  }

  bool failed() const { return failed_; }
  bool tooDeep() const { return tooDeep_; }

 private:
  enum class Member { kX, kChange, kOther };

  bool Value(double value) {
    if (depth_ != kPointDepth || !inPoint_) return true;
    if (member_ == Member::kX) {
      hasX_ = std::isfinite(value);
      x_ = value;
    } else if (member_ == Member::kChange) {
      change_ = value;
    }
    member_ = Member::kOther;
    return true;
  }

  void FinishPoint() {
    inPoint_ = false;
    ++out_.summary.points;
    std::int32_t day = 0;
    if (!hasX_ || !BeijingDayOf(x_, day)) {
      ++out_.summary.undatedPoints;
      return;
    }
    HistoryDay point;
    point.dayNumber = day;
    point.changePercent = change_;
    out_.points.push_back(point);
  }

  bool TooDeep() {
    tooDeep_ = true;
    return false;
  }

  DataScriptSeries& out_;
  int depth_ = 0;
  bool inPoint_ = false;
  Member member_ = Member::kOther;
  bool hasX_ = false;
  double x_ = 0;
  double change_ = std::numeric_limits<double>::quiet_NaN();
  bool failed_ = false;
  bool tooDeep_ = false;
};

// Newest first, one point per date: a later point with a date already seen
// is dropped (the first one the service wrote stands). The service writes
// the series oldest first, so it is reversed in place unless it is out of
// order, which alone needs the sort.
void OrderAndDeduplicate(DataScriptSeries& series) {
  HistoryDays& points = series.points;
  const auto older = [](const HistoryDay& a, const HistoryDay& b) {
    return a.dayNumber < b.dayNumber;
  };
  if (std::is_sorted(points.begin(), points.end(), older)) {
    // Equal dates stay in the order written once the run of each is
    // reversed back after the reversal of the whole.
    std::reverse(points.begin(), points.end());
    for (auto run = points.begin(); run != points.end();) {
      const auto end = std::find_if(
          run, points.end(), [&](const HistoryDay& p) { return p.dayNumber != run->dayNumber; });
      std::reverse(run, end);
      run = end;
    }
  } else {
    std::stable_sort(points.begin(), points.end(), [](const HistoryDay& a, const HistoryDay& b) {
      return a.dayNumber > b.dayNumber;
    });
  }
  const auto kept = std::unique(
      points.begin(), points.end(),
      [](const HistoryDay& a, const HistoryDay& b) { return a.dayNumber == b.dayNumber; });
  series.summary.repeatedDates = static_cast<std::int64_t>(points.end() - kept);
  points.erase(kept, points.end());
  // The series is the whole history: its oldest point is the fund's first
  // day, which has no day before it. The service writes 0 there; that is no
  // change measured, so the day carries none (as the JSON history's empty
  // change on that day).
  if (!points.empty() && points.back().changePercent == 0) {
    points.back().changePercent = std::numeric_limits<double>::quiet_NaN();
  }
}

constexpr double kMillisecondsPerDay = 86'400'000.0;
constexpr double kBeijingOffset = 8 * 3'600'000.0;
constexpr std::int32_t kFirstDay = 0;  // 1970-01-01
constexpr std::int32_t kLastDay =
    std::chrono::sys_days{std::chrono::year{2199} / std::chrono::December / 31}
        .time_since_epoch()
        .count();

}  // namespace

bool BeijingDayOf(double milliseconds, std::int32_t& dayNumber) {
  if (!std::isfinite(milliseconds)) return false;
  const double day = std::floor((milliseconds + kBeijingOffset) / kMillisecondsPerDay);
  if (day < kFirstDay || day > kLastDay) return false;
  dayNumber = static_cast<std::int32_t>(day);
  return true;
}

bool BeijingDateOf(double milliseconds, Text& dateText) {
  std::int32_t day = 0;
  if (!BeijingDayOf(milliseconds, day)) return false;
  dateText = DateTextOf(day);
  return true;
}

void DataScriptReader::Fail(DataScriptKind kind, const char* utf8Reason) {
  if (state_ == State::kFailed) return;
  state_ = State::kFailed;
  series_.summary.kind = kind;
  series_.summary.error = Utf8Literal(utf8Reason);
  series_.points.clear();
  element_.clear();
}

void DataScriptReader::FinishElement() {
  PointReader points(series_);
  const bool read = Json::sax_parse(element_.begin(), element_.end(), &points,
                                    Json::input_format_t::json, /*strict=*/true);
  element_.clear();
  if (points.tooDeep()) return Fail(DataScriptKind::kUnreadable, "单位净值走势嵌套过深");
  if (!read || points.failed()) {
    return Fail(DataScriptKind::kUnreadable, "单位净值走势不完整或不是有效的 JSON");
  }
}

void DataScriptReader::Feed(std::string_view bytes) {
  static constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";
  for (const char c : bytes) {
    // A byte order mark opening the script is no part of it.
    if (offset_ < 3 && leadingMark_ && c == kByteOrderMark[offset_]) {
      ++offset_;
      continue;
    }
    leadingMark_ = false;
    ++offset_;
    if (!IsBlank(c)) onlyBlanks_ = false;
    Step(c);
  }
}

void DataScriptReader::Step(char c) {
  for (;;) {
    switch (state_) {
      case State::kCode:
      case State::kSlash:
      case State::kLineComment:
      case State::kBlockComment:
      case State::kString:
        if (TakeInCode(c)) return;
        break;
      case State::kName:
      case State::kAfterName:
      case State::kAfterEquals:
      case State::kBeforeArray:
        if (TakeInAssignment(c)) return;
        break;
      case State::kBeforeRate:
      case State::kRate:
        if (TakeFeeRate(c)) return;
        break;
      case State::kArray:
        return StepInArray(c);
      case State::kDone:
      case State::kFailed:
        return;
    }
  }
}

bool DataScriptReader::TakeInCode(char c) {
  switch (state_) {
    case State::kCode:
      if (c == '/') {
        state_ = State::kSlash;
      } else if (c == '"' || c == '\'' || c == '`') {
        quote_ = c;
        escaped_ = false;
        state_ = State::kString;
      } else if (IsIdentifierChar(c)) {
        name_.assign(1, c);
        state_ = State::kName;
      }
      return true;
    case State::kSlash:
      if (c == '*') {
        starSeen_ = false;
        state_ = State::kBlockComment;
        return true;
      }
      if (c == '/') {
        state_ = State::kLineComment;
        return true;
      }
      state_ = State::kCode;
      return false;  // the "/" was code; so may this be
    case State::kLineComment:
      if (c == '\n') state_ = State::kCode;
      return true;
    case State::kBlockComment:
      if (starSeen_ && c == '/') state_ = State::kCode;
      starSeen_ = c == '*';
      return true;
    case State::kString:
      // A line break also ends a "..." or '...' literal, as JavaScript
      // allows none inside them.
      if (escaped_) {
        escaped_ = false;
      } else if (c == '\\') {
        escaped_ = true;
      } else if (c == quote_ || (quote_ != '`' && c == '\n')) {
        state_ = State::kCode;
      }
      return true;
    default:
      return true;
  }
}

bool DataScriptReader::TakeInAssignment(char c) {
  switch (state_) {
    case State::kName:
      if (IsIdentifierChar(c)) {
        if (name_.size() <= kLongestName) name_ += c;
        return true;
      }
      target_ = name_ == kNetWorthSeries    ? Target::kNetWorth
                : name_ == kMoneyFundSeries ? Target::kMoneyFund
                : name_ == kFeeRate         ? Target::kFeeRate
                                            : Target::kNone;
      state_ = target_ == Target::kNone ? State::kCode : State::kAfterName;
      return false;
    case State::kAfterName:
      if (IsBlank(c)) return true;
      if (c == '=') {
        state_ = State::kAfterEquals;
        return true;
      }
      state_ = State::kCode;
      return false;
    case State::kAfterEquals:
      if (c == '=') {  // a comparison, no statement
        state_ = State::kCode;
        return true;
      }
      if (target_ == Target::kMoneyFund) {
        moneyFund_ = true;
        state_ = State::kCode;
      } else if (target_ == Target::kFeeRate) {
        state_ = State::kBeforeRate;
      } else {
        state_ = State::kBeforeArray;
      }
      return false;
    case State::kBeforeArray:
      if (IsBlank(c)) return true;
      if (c != '[') {
        Fail(DataScriptKind::kUnreadable, "单位净值走势不是数组");
        return true;
      }
      state_ = State::kArray;
      depth_ = 1;
      afterComma_ = false;
      return true;
    default:
      return true;
  }
}

// After `fund_Rate =`: the string's text, read as a percentage when the
// string closes. Anything else leaves the fee unknown.
bool DataScriptReader::TakeFeeRate(char c) {
  if (state_ == State::kBeforeRate) {
    if (IsBlank(c)) return true;
    state_ = State::kCode;
    if (c != '"') return false;
    state_ = State::kRate;
    rate_.clear();
    return true;
  }
  if (c == '"') {
    double rate = 0;
    const auto [end, error] = std::from_chars(rate_.data(), rate_.data() + rate_.size(), rate);
    if (error == std::errc() && end == rate_.data() + rate_.size() && rate >= 0 && rate <= 100) {
      series_.summary.feePercent = rate;
    }
    state_ = State::kCode;
  } else if (c == '\n') {
    state_ = State::kCode;  // a line break ends a string literal
  } else if (c == '\\' || rate_.size() >= 32) {
    // No rate after all: the rest is an ordinary string literal.
    quote_ = '"';
    escaped_ = c == '\\';
    state_ = State::kString;
  } else {
    rate_ += c;
  }
  return true;
}

// Inside the series: each element directly inside the array is gathered
// (strings and nesting followed) and read on its own when its "," or the
// array's "]" comes.
void DataScriptReader::StepInArray(char c) {
  if (inElementString_) {
    if (escaped_) {
      escaped_ = false;
    } else if (c == '\\') {
      escaped_ = true;
    } else if (c == '"') {
      inElementString_ = false;
    }
  } else if (depth_ == 1 && (c == ',' || c == ']')) {
    const bool missing = element_.empty() && (c == ',' || afterComma_);
    if (missing) return Fail(DataScriptKind::kUnreadable, "单位净值走势不完整或不是有效的 JSON");
    if (!element_.empty()) FinishElement();
    if (state_ == State::kFailed) return;
    afterComma_ = c == ',';
    if (c == ']') {
      state_ = State::kDone;
      arrayRead_ = true;
    }
    return;
  } else if (depth_ == 1 && element_.empty() && IsBlank(c)) {
    return;
  } else if (c == '"') {
    inElementString_ = true;
    escaped_ = false;
  } else if (c == '[' || c == '{') {
    if (++depth_ > kDeepestNesting)
      return Fail(DataScriptKind::kUnreadable, "单位净值走势嵌套过深");
  } else if (c == ']' || c == '}') {
    if (--depth_ < 1)
      return Fail(DataScriptKind::kUnreadable, "单位净值走势不完整或不是有效的 JSON");
  }
  if (element_.size() >= kLongestElement) {
    return Fail(DataScriptKind::kUnreadable, "单位净值走势不完整或不是有效的 JSON");
  }
  element_ += c;
  afterComma_ = false;
}

DataScriptSeries DataScriptReader::Finish() {
  DataScriptHistory& summary = series_.summary;
  switch (state_) {
    case State::kFailed:
      return std::move(series_);
    case State::kBeforeArray:
      Fail(DataScriptKind::kUnreadable, "单位净值走势不是数组");
      return std::move(series_);
    case State::kArray:
      Fail(DataScriptKind::kUnreadable, "单位净值走势不完整或不是有效的 JSON");
      return std::move(series_);
    default:
      break;
  }
  if (arrayRead_) {
    summary.kind = DataScriptKind::kHistory;
    OrderAndDeduplicate(series_);
    return std::move(series_);
  }
  if (moneyFund_) {
    Fail(DataScriptKind::kMoneyFund, "货币基金没有单位净值走势");
  } else if (onlyBlanks_) {
    Fail(DataScriptKind::kEmpty, "数据脚本是空的");
  } else {
    Fail(DataScriptKind::kNoHistory, "数据脚本中没有单位净值走势");
  }
  return std::move(series_);
}

HistoryDays DaysOfSeries(DataScriptSeries&& series, std::int32_t firstDay, std::int32_t lastDay) {
  HistoryDays days = std::move(series.points);
  // Newest first: the range is one run of the points, moved to the front.
  const auto newest = std::find_if(days.begin(), days.end(),
                                   [&](const HistoryDay& p) { return p.dayNumber <= lastDay; });
  const auto pastOldest =
      std::find_if(newest, days.end(), [&](const HistoryDay& p) { return p.dayNumber < firstDay; });
  days.erase(pastOldest, days.end());
  days.erase(days.begin(), newest);
  for (HistoryDay& day : days) {
    day.weekdayIndex = WeekdayIndexOf(day.dayNumber);
    day.rise = day.changePercent > 0;
    day.fall = day.changePercent < 0;
  }
  // A range of a few days out of a long series gives back the rest.
  if (days.capacity() > 2 * days.size() + 64) days.shrink_to_fit();
  return days;
}

DataScriptSeries ReadDataScriptSeries(std::string_view script) {
  DataScriptReader reader;
  reader.Feed(script);
  return reader.Finish();
}

DataScriptHistory ReadDataScript(std::string_view script) {
  DataScriptSeries series = ReadDataScriptSeries(script);
  DataScriptHistory history = std::move(series.summary);
  if (history.kind == DataScriptKind::kHistory) {
    history.days = DaysOfSeries(std::move(series), kFirstDay, kLastDay);
  }
  return history;
}

}  // namespace dalvex
