#include "query/data_script_reader.h"

#include <algorithm>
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
constexpr std::string_view kMoneyFundSeries = "Data_millionCopiesIncome";

// A point nests two deep (the array, then its object); anything far deeper
// is no history, and the reader stops there instead of following it.
constexpr int kDeepestNesting = 16;

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

bool IsIdentifierChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '$' || static_cast<unsigned char>(c) >= 0x80;
}

std::size_t SkipBlanks(std::string_view text, std::size_t at) {
  while (at < text.size() && IsBlank(text[at])) ++at;
  return at;
}

// The end of the string literal opened by the quote at `at` (the offset
// after its closing quote). A line break also ends a "..." or '...' literal,
// as JavaScript allows none inside them.
std::size_t SkipStringLiteral(std::string_view text, std::size_t at) {
  const char quote = text[at];
  for (std::size_t i = at + 1; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\\') {
      ++i;
    } else if (c == quote || (quote != '`' && c == '\n')) {
      return i + 1;
    }
  }
  return text.size();
}

// The offset just after the "=" of the statement assigning to `name`
// (`var name = ...` or `name = ...`, never `name == ...`), looking only at
// code: comments and string literals are stepped over whole, so a mention of
// the name inside them is not taken. npos when there is no such statement.
std::size_t FindAssignment(std::string_view script, std::string_view name) {
  std::size_t i = 0;
  while (i < script.size()) {
    const char c = script[i];
    const char next = i + 1 < script.size() ? script[i + 1] : '\0';
    if (c == '/' && next == '*') {
      const std::size_t end = script.find("*/", i + 2);
      i = end == std::string_view::npos ? script.size() : end + 2;
    } else if (c == '/' && next == '/') {
      const std::size_t end = script.find('\n', i + 2);
      i = end == std::string_view::npos ? script.size() : end + 1;
    } else if (c == '"' || c == '\'' || c == '`') {
      i = SkipStringLiteral(script, i);
    } else if (IsIdentifierChar(c)) {
      std::size_t end = i;
      while (end < script.size() && IsIdentifierChar(script[end])) ++end;
      if (script.substr(i, end - i) == name) {
        const std::size_t equals = SkipBlanks(script, end);
        if (equals < script.size() && script[equals] == '=' &&
            (equals + 1 >= script.size() || script[equals + 1] != '=')) {
          return equals + 1;
        }
      }
      i = end;
    } else {
      ++i;
    }
  }
  return std::string_view::npos;
}

// nlohmann::json's event interface over the series array: each object
// directly inside the array is one point; of its members only "x" and
// "equityReturn" are read. Values nested deeper inside a point are skipped.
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
    if (depth_ == 2) {
      inPoint_ = true;
      hasX_ = false;
      x_ = 0;
      change_ = std::numeric_limits<double>::quiet_NaN();
    }
    member_ = Member::kOther;
    return true;
  }
  bool key(Json::string_t& name) {
    if (depth_ == 2) {
      member_ = name == "x"              ? Member::kX
                : name == "equityReturn" ? Member::kChange
                                         : Member::kOther;
    }
    return true;
  }
  bool end_object() {
    if (depth_ == 2 && inPoint_) FinishPoint();
    --depth_;
    return true;
  }
  bool start_array(std::size_t) {
    if (++depth_ > kDeepestNesting) return TooDeep();
    // The series itself is the one array at depth 1; an array as a point's
    // member is skipped like any other nested value.
    if (depth_ == 2) member_ = Member::kOther;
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
    if (depth_ != 2 || !inPoint_) return true;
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
    out_.points.push_back({day, change_});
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

bool OnlyBlanks(std::string_view script) {
  if (script.substr(0, 3) == "\xEF\xBB\xBF") script.remove_prefix(3);
  return SkipBlanks(script, 0) == script.size();
}

// Newest first, one point per date: a later point with a date already seen
// is dropped (the first one the service wrote stands). The service writes
// the series oldest first, so it is reversed in place unless it is out of
// order, which alone needs the sort.
void OrderAndDeduplicate(DataScriptSeries& series) {
  std::vector<DataScriptPoint>& points = series.points;
  const auto older = [](const DataScriptPoint& a, const DataScriptPoint& b) { return a.day < b.day; };
  if (std::is_sorted(points.begin(), points.end(), older)) {
    // Equal dates stay in the order written once the run of each is
    // reversed back after the reversal of the whole.
    std::reverse(points.begin(), points.end());
    for (auto run = points.begin(); run != points.end();) {
      const auto end = std::find_if(run, points.end(),
                                    [&](const DataScriptPoint& p) { return p.day != run->day; });
      std::reverse(run, end);
      run = end;
    }
  } else {
    std::stable_sort(points.begin(), points.end(),
                     [](const DataScriptPoint& a, const DataScriptPoint& b) { return a.day > b.day; });
  }
  const auto kept = std::unique(points.begin(), points.end(),
                                [](const DataScriptPoint& a, const DataScriptPoint& b) {
                                  return a.day == b.day;
                                });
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

// 0 Monday ... 4 Friday, -1 Saturday or Sunday.
std::int8_t WeekdayIndexOf(std::int32_t dayNumber) {
  const unsigned iso = std::chrono::weekday{std::chrono::sys_days{std::chrono::days{dayNumber}}}
                           .iso_encoding();  // 1 Monday ... 7 Sunday
  return iso <= 5 ? static_cast<std::int8_t>(iso - 1) : std::int8_t{-1};
}

Text DateTextOf(std::int32_t dayNumber) {
  using namespace std::chrono;
  const year_month_day date{sys_days{days{dayNumber}}};
  const int y = static_cast<int>(date.year());
  const unsigned m = static_cast<unsigned>(date.month());
  const unsigned d = static_cast<unsigned>(date.day());
  const char text[10] = {static_cast<char>('0' + y / 1000),    static_cast<char>('0' + y / 100 % 10),
                         static_cast<char>('0' + y / 10 % 10), static_cast<char>('0' + y % 10),
                         '-',
                         static_cast<char>('0' + m / 10),      static_cast<char>('0' + m % 10),
                         '-',
                         static_cast<char>('0' + d / 10),      static_cast<char>('0' + d % 10)};
  return Text(text, sizeof text);
}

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

HistoryDays DaysOfSeries(const DataScriptSeries& series, std::int32_t firstDay,
                         std::int32_t lastDay) {
  HistoryDays days;
  // Newest first: the range is one run of the points.
  const auto newest = std::find_if(series.points.begin(), series.points.end(),
                                   [&](const DataScriptPoint& p) { return p.day <= lastDay; });
  const auto pastOldest = std::find_if(newest, series.points.end(),
                                       [&](const DataScriptPoint& p) { return p.day < firstDay; });
  days.reserve(static_cast<std::size_t>(pastOldest - newest));
  for (auto point = newest; point != pastOldest; ++point) {
    HistoryDay day;
    day.dateText = DateTextOf(point->day);
    day.weekdayIndex = WeekdayIndexOf(point->day);
    day.changePercent = point->changePercent;
    day.rise = point->changePercent > 0;
    day.fall = point->changePercent < 0;
    days.push_back(std::move(day));
  }
  return days;
}

DataScriptSeries ReadDataScriptSeries(std::string_view script) {
  DataScriptSeries series;
  DataScriptHistory& summary = series.summary;
  const auto without = [&](DataScriptKind kind, const char* utf8Reason) {
    summary.kind = kind;
    summary.error = Utf8Literal(utf8Reason);
    series.points.clear();
    return std::move(series);
  };
  if (OnlyBlanks(script)) return without(DataScriptKind::kEmpty, "数据脚本是空的");
  const std::size_t value = FindAssignment(script, kNetWorthSeries);
  if (value == std::string_view::npos) {
    if (FindAssignment(script, kMoneyFundSeries) != std::string_view::npos) {
      return without(DataScriptKind::kMoneyFund, "货币基金没有单位净值走势");
    }
    return without(DataScriptKind::kNoHistory, "数据脚本中没有单位净值走势");
  }
  const std::size_t open = SkipBlanks(script, value);
  if (open >= script.size() || script[open] != '[') {
    return without(DataScriptKind::kUnreadable, "单位净值走势不是数组");
  }

  summary.kind = DataScriptKind::kHistory;
  PointReader reader(series);
  // strict = false: the parser stops at the array's own closing "]", so the
  // statements after it are never read.
  const std::string_view rest = script.substr(open);
  const bool read = Json::sax_parse(rest.begin(), rest.end(), &reader, Json::input_format_t::json,
                                    /*strict=*/false);
  if (reader.tooDeep()) return without(DataScriptKind::kUnreadable, "单位净值走势嵌套过深");
  if (!read || reader.failed()) {
    return without(DataScriptKind::kUnreadable, "单位净值走势不完整或不是有效的 JSON");
  }
  OrderAndDeduplicate(series);
  return series;
}

DataScriptHistory ReadDataScript(std::string_view script) {
  DataScriptSeries series = ReadDataScriptSeries(script);
  DataScriptHistory history = std::move(series.summary);
  if (history.kind == DataScriptKind::kHistory) {
    history.days = DaysOfSeries(series, kFirstDay, kLastDay);
  }
  return history;
}

}  // namespace dalvex
