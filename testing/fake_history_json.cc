/*
 * Builds the fund-data service's JSON history answers as strings: rows are formatted one by one,
 * wrapped in a Data object, then in the outer envelope with ErrCode, TotalCount and paging fields.
 * HistoryJsonBody chains these three steps, while the fixed answers (unknown code, refused,
 * throttled) are written whole. OddHistoryBody reuses the same pieces but feeds them deliberately
 * wrong parts, so every malformed answer keeps the real shape wherever it is not meant to differ.
 */
#include "testing/fake_history_json.h"

#include <cstdio>

namespace dalvex::testing_support {
namespace {

// Formats with exactly four decimals, e.g. 4.868 becomes "4.8680", matching the DWJZ and LJJZ
// fields.
std::string FourDecimals(double value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.4f", value);
  return buffer;
}

// Joins the rows with commas but adds no brackets; callers wrap the result in "[...]". No rows
// give "", so the list becomes "[]".
std::string Rows(const std::vector<FundDay>& rows, bool moneyMarket = false) {
  std::string out;
  for (const FundDay& day : rows) {
    if (!out.empty()) out += ",";
    out += HistoryJsonRow(day, moneyMarket);
  }
  return out;
}

// TotalCount arrives as ready-made text, so oddities can write it as a quoted string, a negative
// number, a 20-digit number or "2.5e9" verbatim. PageSize and PageIndex are always plain integers,
// and ErrCode is always 0 here.
std::string Envelope(const std::string& data, const std::string& totalCount, int pageSize,
                     int pageIndex) {
  return "{\"Data\":" + data + ",\"ErrCode\":0,\"ErrMsg\":null,\"TotalCount\":" + totalCount +
         ",\"Expansion\":null,\"PageSize\":" + std::to_string(pageSize) +
         ",\"PageIndex\":" + std::to_string(pageIndex) + "}";
}

// The list is spliced in unchecked, so a caller can put an object or mistyped rows where the array
// belongs. Only the fund type fields change with moneyMarket.
std::string DataWithList(const std::string& list, bool moneyMarket = false) {
  const std::string typeFields = moneyMarket ? "\"FundType\":\"005\",\"SYType\":\"每万份收益\""
                                             : "\"FundType\":\"001\",\"SYType\":null";
  return "{\"LSJZList\":" + list + "," + typeFields + ",\"isNewType\":false,\"Feature\":\"050\"}";
}

}  // namespace

// Both net-value fields carry the same four-decimal value. A money-market row writes "0.00"
// instead of the day's change text.
std::string HistoryJsonRow(const FundDay& day, bool moneyMarket) {
  const std::string value = FourDecimals(day.netValue);
  return "{\"FSRQ\":\"" + day.DateText() + "\",\"DWJZ\":\"" + value + "\",\"LJJZ\":\"" + value +
         "\",\"SDATE\":null,\"ACTUALSYI\":\"\",\"NAVTYPE\":\"1\",\"JZZZL\":\"" +
         (moneyMarket ? std::string("0.00") : day.ChangeText()) +
         "\",\"SGZT\":\"开放申购\",\"SHZT\":\"开放赎回\",\"FHFCZ\":\"\",\"FHFCBZ\":\"\","
         "\"DTYPE\":null,\"FHSP\":\"\"}";
}

// Composition of the row, list and envelope helpers. totalCount is written through std::to_string,
// and OddHistoryBody's kTotalCountMissing case depends on that exact spelling.
std::string HistoryJsonBody(const std::vector<FundDay>& rows, long long totalCount, int pageSize,
                            int pageIndex, bool moneyMarket) {
  return Envelope(DataWithList("[" + Rows(rows, moneyMarket) + "]", moneyMarket),
                  std::to_string(totalCount), pageSize, pageIndex);
}

// Same envelope as a normal answer, but every Data field except isNewType is null or empty, and
// TotalCount is the literal "0".
std::string HistoryJsonUnknownCode(int pageSize, int pageIndex) {
  return Envelope(
      "{\"LSJZList\":[],\"FundType\":null,\"SYType\":null,\"isNewType\":false,\"Feature\":null}",
      "0", pageSize, pageIndex);
}

// Fixed text that ignores any request detail. Data is an empty string rather than an object.
std::string HistoryJsonRefused() {
  return "{\"Data\":\"\",\"ErrCode\":-999,\"ErrMsg\":\"无访问权限\",\"TotalCount\":0,"
         "\"Expansion\":null,\"PageSize\":0,\"PageIndex\":0}";
}

// Fixed text with ErrCode 0, so only the null Data and the zero counts set it apart from an
// ordinary answer.
std::string HistoryJsonThrottled() {
  return "{\"Data\":null,\"ErrCode\":0,\"ErrMsg\":null,\"TotalCount\":0,\"Expansion\":null,"
         "\"PageSize\":0,\"PageIndex\":0}";
}

// The callback is not checked, so any expression can be placed before the parenthesis.
std::string Jsonp(const std::string& callback, const std::string& json) {
  return callback + "(" + json + ")";
}

// Fifteen entries in the enum's declaration order, one per enumerator.
std::vector<HistoryOddity> AllHistoryOddities() {
  return {HistoryOddity::kNotJson,
          HistoryOddity::kStrangeCallback,
          HistoryOddity::kTruncated,
          HistoryOddity::kDataString,
          HistoryOddity::kDataNull,
          HistoryOddity::kListMissing,
          HistoryOddity::kListNotArray,
          HistoryOddity::kRowsMistyped,
          HistoryOddity::kRowsMissingFields,
          HistoryOddity::kTotalCountString,
          HistoryOddity::kTotalCountMissing,
          HistoryOddity::kTotalCountNegative,
          HistoryOddity::kTotalCountEnormous,
          HistoryOddity::kTotalCountFraction,
          HistoryOddity::kHundredThousandRows};
}

// Each name is the enumerator without its leading "k".
const char* HistoryOddityName(HistoryOddity oddity) {
  switch (oddity) {
    case HistoryOddity::kNotJson:
      return "NotJson";
    case HistoryOddity::kStrangeCallback:
      return "StrangeCallback";
    case HistoryOddity::kTruncated:
      return "Truncated";
    case HistoryOddity::kDataString:
      return "DataString";
    case HistoryOddity::kDataNull:
      return "DataNull";
    case HistoryOddity::kListMissing:
      return "ListMissing";
    case HistoryOddity::kListNotArray:
      return "ListNotArray";
    case HistoryOddity::kRowsMistyped:
      return "RowsMistyped";
    case HistoryOddity::kRowsMissingFields:
      return "RowsMissingFields";
    case HistoryOddity::kTotalCountString:
      return "TotalCountString";
    case HistoryOddity::kTotalCountMissing:
      return "TotalCountMissing";
    case HistoryOddity::kTotalCountNegative:
      return "TotalCountNegative";
    case HistoryOddity::kTotalCountEnormous:
      return "TotalCountEnormous";
    case HistoryOddity::kTotalCountFraction:
      return "TotalCountFraction";
    case HistoryOddity::kHundredThousandRows:
      return "HundredThousandRows";
  }
  // Reached only for a value outside the enumerators, such as an integer cast to HistoryOddity.
  return "Unknown";
}

// Answers that wrap a page claim PageSize equal to the row count and PageIndex 1. Their list is
// always formatted as a non-money fund.
std::string OddHistoryBody(HistoryOddity oddity, const std::vector<FundDay>& rows,
                           long long totalCount) {
  const int size = static_cast<int>(rows.size());
  const std::string count = std::to_string(totalCount);
  const std::string list = "[" + Rows(rows) + "]";
  switch (oddity) {
    case HistoryOddity::kNotJson:
      return "<html><head><title>502 Bad Gateway</title></head><body>502 Bad Gateway</body></html>";
    case HistoryOddity::kStrangeCallback:
      // The trailing semicolon follows the JSONP call, as in a script statement.
      return Jsonp("window[\"x\"]&&alert", HistoryJsonBody(rows, totalCount, size, 1)) + ";";
    case HistoryOddity::kTruncated: {
      const std::string whole = HistoryJsonBody(rows, totalCount, size, 1);
      // Keeps the first half of the bytes, e.g. a 1000-byte body gives its first 500.
      return whole.substr(0, whole.size() / 2);
    }
    case HistoryOddity::kDataString:
      // Data is a JSON string whose text itself looks like a Data object, so a client must not
      // parse it as one.
      return Envelope("\"{\\\"LSJZList\\\":[]}\"", count, size, 1);
    case HistoryOddity::kDataNull:
      return Envelope("null", count, size, 1);
    case HistoryOddity::kListMissing:
      return Envelope("{\"FundType\":\"001\",\"SYType\":null}", count, size, 1);
    case HistoryOddity::kListNotArray:
      return Envelope(DataWithList("{\"FSRQ\":\"2020-09-24\",\"JZZZL\":\"1.00\"}"), count, size, 1);
    case HistoryOddity::kRowsMistyped:
      // Mixes a numeric date, numeric, array, object and boolean changes, a bare string, null and
      // a number where row objects belong.
      return Envelope(DataWithList("[{\"FSRQ\":20200924,\"JZZZL\":1.5},{\"FSRQ\":\"2020-09-23\","
                                   "\"JZZZL\":[1]},\"2020-09-22\",null,7,{\"FSRQ\":null,"
                                   "\"JZZZL\":{\"v\":\"1\"}},{\"FSRQ\":\"2020-09-21\","
                                   "\"JZZZL\":true}]"),
                      count, size, 1);
    case HistoryOddity::kRowsMissingFields:
      // The first row lacks FSRQ, the second has only FSRQ, and the third is empty.
      return Envelope(DataWithList("[{\"DWJZ\":\"1.0000\",\"JZZZL\":\"1.00\"},{\"FSRQ\":"
                                   "\"2020-09-23\"},{}]"),
                      count, size, 1);
    case HistoryOddity::kTotalCountString:
      return Envelope(DataWithList(list), "\"" + count + "\"", size, 1);
    case HistoryOddity::kTotalCountMissing: {
      std::string body = HistoryJsonBody(rows, totalCount, size, 1);
      const std::string field = ",\"TotalCount\":" + count;
      // The erased text is exactly what HistoryJsonBody wrote for TotalCount, comma included, so
      // the remaining JSON stays well formed.
      body.erase(body.find(field), field.size());
      return body;
    }
    case HistoryOddity::kTotalCountNegative:
      return Envelope(DataWithList(list), "-5", size, 1);
    case HistoryOddity::kTotalCountEnormous:
      return Envelope(DataWithList(list), "99999999999999999999", size, 1);
    case HistoryOddity::kTotalCountFraction:
      return Envelope(DataWithList(list), "2.5e9", size, 1);
    case HistoryOddity::kHundredThousandRows: {
      // Dated back from the page's newest row (or 2020-09-24).
      const bool dated = !rows.empty();
      const std::vector<FundDay> many =
          MakeTradingDays(100'000, dated ? rows.front().year : 2020, dated ? rows.front().month : 9,
                          dated ? rows.front().day : 24, 1);
      // TotalCount and PageSize both state 100,000 regardless of the totalCount argument.
      return HistoryJsonBody(many, 100'000, 100'000, 1);
    }
  }
  // Reached only for a value outside the enumerators.
  return "";
}

}  // namespace dalvex::testing_support
