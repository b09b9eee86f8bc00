#pragma once
// One answer of the fund-data service's JSON history service, read into days.
//
//   {"Data":{"LSJZList":[{"FSRQ":"2020-09-24","JZZZL":"-3.81",...},...],...},
//    "ErrCode":0,"ErrMsg":null,"TotalCount":511,...}
//
// plain or wrapped as JSONP ("name({...})"). Only FSRQ (the date) and JZZZL
// (the day's change in percent) are read from a row; every other field is
// optional. Parsing is nlohmann::json's; nothing here throws.

#include <cstdint>

#include "query/history_day.h"
#include "text/text_types.h"

namespace dalvex {

struct HistoryJsonPage {
  bool ok = false;  // the answer is a history page (its rows may be none)
  Text error;       // why not, in Chinese (code page 936), when !ok
  // The service refused to answer this time: ErrCode other than 0, or Data
  // null, missing or not an object. It does so to clients that ask fast (and
  // without the Referer it asks for); asked again later, it answers.
  bool throttled = false;
  // Data.FundType "005": a money-market fund, whose value does not rise and
  // fall daily; its rows carry no change to count.
  bool moneyFund = false;
  // TotalCount as sent, limited to 0 .. 2^53 (a count below 0, fractional
  // or not a number reads as 0).
  std::int64_t totalCount = 0;
  // The rows in the order sent (newest first). A row's date is FSRQ as sent
  // (empty when it is missing or not a text); it rises when JZZZL is above
  // 0, falls when below 0, and is neither when JZZZL is 0, empty, missing or
  // not a number.
  HistoryDays days;
  // Each row's FSRQ as sent, beside its day: rows are told apart by it.
  std::vector<Text> dateTexts;
};

// `body` is the answer's bytes as they arrived (UTF-8).
HistoryJsonPage ParseHistoryJsonPage(const Bytes& body);

}  // namespace dalvex
