#pragma once
// A fund's days packed into one byte string, as the history store keeps
// them in one BLOB per fund.
//
// Layout (format 1). The first byte is the format number, 1. Then one
// record per day, in the order given:
//
//   flags  one byte
//     bit 0     rise
//     bit 1     fall
//     bits 2-4  weekdayIndex + 1 (0 a weekend day, 1 Monday ... 5 Friday;
//               6 and 7 are refused)
//     bit 5     dated: a day-number field follows. Clear for kUndated,
//               which then has no day field.
//     bits 6-7  how the change is kept:
//               0  NaN, no change field follows
//               1  a change field follows in hundredths of a percent, for
//                  a change with at most two decimals (-3.81% is -381)
//               2  a change field follows in ten-thousandths of a percent,
//                  rounded to the nearest (-3.8125% is -38125)
//               3  eight bytes follow: the change as an IEEE 754 double,
//                  little-endian, for what the scaled forms cannot hold
//                  (infinities, magnitudes of 1e9 % and more)
//   day    if dated: the day number minus the previous dated day's number
//          (0 before the first), zigzag-coded, as an unsigned LEB128
//          varint (7 bits a byte, low bits first, high bit = more follow)
//   change if bits 6-7 are 1 or 2: the scaled change, zigzag-coded, as a
//          varint the same way
//
// A scaled change is given back as the integer divided by 100 or 10000,
// which is the same double as the decimal literal: two- and four-decimal
// changes come back exactly.
//
// A run of consecutive trading days with two-decimal changes within
// +-81.91% takes at most 4 bytes a day (flags, one byte of delta, up to two
// of change; a change within +-0.63% takes one).
// The worst a day can take is 1 + 5 + 8 bytes.
//
// Decoding trusts nothing: a record cut short, a varint longer than ten
// bytes or past 64 bits, a refused code, a day number outside int32 (or
// equal to kUndated), or a record count other than the one expected is an
// error, never a read past the end.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "query/history_day.h"

namespace dalvex {

using PackedDays = std::vector<std::uint8_t>;

PackedDays PackDays(const HistoryDays& days);

struct UnpackedDays {
  HistoryDays days;
  // Empty when the bytes decoded; else what was wrong and at which byte.
  std::string error;
};

// The days of `packed`, which must hold exactly `expectedCount` records.
UnpackedDays UnpackDays(std::span<const std::uint8_t> packed, std::int64_t expectedCount);

// The change as the packing gives it back: rounded to ten-thousandths of a
// percent, NaN kept, values beyond the scaled form's range exact.
double StoredChangePercent(double changePercent);

// The latest day number among the dated days, or kUndated when none is.
std::int32_t NewestDayOf(const HistoryDays& days);

}  // namespace dalvex
