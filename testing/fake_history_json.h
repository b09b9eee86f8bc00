#pragma once
// The answers of the fund-data service's JSON history service ("/f10/lsjz"),
// byte for byte in its own shape (UTF-8), for the fake service and for tests
// that hand-write a bad answer. Rows come newest first:
//
//   {"Data":{"LSJZList":[{"FSRQ":"2020-09-24","DWJZ":"4.8680",...}],
//    "FundType":"001","SYType":null,"isNewType":false,"Feature":"050"},
//    "ErrCode":0,"ErrMsg":null,"TotalCount":511,"Expansion":null,
//    "PageSize":20,"PageIndex":1}

#include <string>
#include <vector>

#include "testing/fake_fund_data.h"

namespace dalvex::testing_support {

// One LSJZList entry: FSRQ the date, DWJZ and LJJZ the net value with four
// decimals, JZZZL the day's change ("" when there is none), the other fields
// as the service fills them. A money-market fund's row carries "0.00" as its
// change whatever the day did.
std::string HistoryJsonRow(const FundDay& day, bool moneyMarket = false);

// A whole answer with these rows. `TotalCount`, `PageSize` and `PageIndex` are
// written as given, so a test can make them disagree with the rows. Data's
// FundType is "001", or "005" for a money-market fund (whose SYType then
// names its income per 10,000 shares).
std::string HistoryJsonBody(const std::vector<FundDay>& rows, long long totalCount, int pageSize,
                            int pageIndex, bool moneyMarket = false);

// The answer for a code the service does not know: ErrCode 0, an empty list,
// TotalCount 0.
std::string HistoryJsonUnknownCode(int pageSize, int pageIndex);

// The error object the service answers a request without a Referer naming
// one of its pages: ErrCode not 0, Data an empty string, TotalCount 0.
std::string HistoryJsonRefused();

// The answer the service gives a client it throttles: ErrCode 0 but Data
// null, TotalCount 0, PageSize and PageIndex 0.
std::string HistoryJsonThrottled();

// `json` wrapped as JSONP: "NAME(json)".
std::string Jsonp(const std::string& callback, const std::string& json);

// Answers that a sound client must survive, each built around `rows` (one
// page of a real fund) and `totalCount`.
enum class HistoryOddity {
  kNotJson,              // an HTML error page
  kStrangeCallback,      // JSONP under a callback nobody asked for
  kTruncated,            // valid JSON cut in the middle of a row
  kDataString,           // "Data":"..." with ErrCode 0
  kDataNull,             // "Data":null
  kListMissing,          // Data without LSJZList
  kListNotArray,         // "LSJZList":{}
  kRowsMistyped,         // FSRQ a number, JZZZL a number, a row that is a string
  kRowsMissingFields,    // rows without FSRQ or JZZZL
  kTotalCountString,     // "TotalCount":"511"
  kTotalCountMissing,    // no TotalCount
  kTotalCountNegative,   // "TotalCount":-5
  kTotalCountEnormous,   // "TotalCount":99999999999999999999
  kTotalCountFraction,   // "TotalCount":2.5e9
  kHundredThousandRows,  // one page of 100,000 rows (dated back from the first row)
};

// Every oddity, for a table of cases.
std::vector<HistoryOddity> AllHistoryOddities();
// "NotJson", "StrangeCallback", ... (a test name suffix).
const char* HistoryOddityName(HistoryOddity oddity);
std::string OddHistoryBody(HistoryOddity oddity, const std::vector<FundDay>& rows,
                           long long totalCount);

}  // namespace dalvex::testing_support
