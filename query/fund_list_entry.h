#pragma once
// A fund's own entry in the fund list script:
//
//   var r = [["000001","HXCZHH","华夏成长混合","混合型-灵活","HUAXIACHENGZHANGHUNHE"],...];
//
// code, abbreviation, name, type, pinyin. The window shows the design's name
// (the entry's Chinese text run together, which cannot tell an A class from
// a C class); the terminal also gives the name and the type as fields.

#include <optional>

#include "text/text_types.h"

namespace dalvex {

struct FundListEntry {
  Text name;  // e.g. "招商中证白酒指数(LOF)A" (code page 936)
  Text type;  // e.g. "指数型-股票"; the part before "-" is the broad type
};

// The entry that begins with the quoted `code` (the first such); nothing when
// the list holds no entry for it or the entry is cut short.
std::optional<FundListEntry> FindFundListEntry(const Text& list, const Text& code);

}  // namespace dalvex
