#include "store/day_packing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "testing/stored_days.h"

namespace dalvex {
namespace {

using testing_support::DaysDifference;
using testing_support::SeededNumbers;
using testing_support::TradingDays;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr std::int32_t kUndated = HistoryDay::kUndated;

HistoryDay Day(std::int32_t dayNumber, std::int8_t weekday, bool rise, bool fall, double change) {
  HistoryDay day;
  day.dayNumber = dayNumber;
  day.weekdayIndex = weekday;
  day.rise = rise;
  day.fall = fall;
  day.changePercent = change;
  return day;
}

struct ChangeCase {
  double given;
  double expected;  // what comes back
};

// Each change alone, on a dated Monday, comes back as `expected`.
TEST(DayPacking, KeepsChangesToTenThousandthsOfAPercent) {
  const ChangeCase cases[] = {
      {-3.81, -3.81},  // the services' two decimals come back as the same double
      {0.07, 0.07},
      {-99.99, -99.99},
      {81.91, 81.91},
      {-81.92, -81.92},    // past what two bytes of hundredths hold
      {-3.8125, -3.8125},  // four decimals, exactly
      {1.23456, 1.2346},   // rounded to the nearest ten-thousandth
      {-1.23454, -1.2345},
      {-1234567.8912, -1234567.8912},
      {0.0, 0.0},
      {kNaN, kNaN},
      {kInfinity, kInfinity},  // kept as a double
      {-kInfinity, -kInfinity},
      {1e12 + 0.123, 1e12 + 0.123},  // beyond the scaled range: exact
      {-2.5e9, -2.5e9},
  };
  for (const ChangeCase& c : cases) {
    SCOPED_TRACE(c.given);
    const HistoryDays days = {Day(19000, 0, true, false, c.given)};
    const UnpackedDays back = UnpackDays(PackDays(days), 1);
    ASSERT_EQ(back.error, "");
    ASSERT_EQ(back.days.size(), 1u);
    if (std::isnan(c.expected)) {
      EXPECT_TRUE(std::isnan(back.days[0].changePercent));
    } else {
      EXPECT_EQ(back.days[0].changePercent, c.expected);
    }
    // StoredChangePercent says the same as the round trip.
    const double predicted = StoredChangePercent(c.given);
    EXPECT_TRUE(predicted == back.days[0].changePercent ||
                (std::isnan(predicted) && std::isnan(back.days[0].changePercent)));
  }
}

TEST(DayPacking, GivesBackEveryDateWeekdayAndMark) {
  const HistoryDays days = {
      Day(kUndated, 4, false, false, kNaN),      // a date text that is no date
      Day(18526, 3, true, false, 1.25),          // 2020-09-24, a Thursday
      Day(18529, -1, false, true, -0.5),         // a weekend day
      Day(18527, 4, true, true, kNaN),           // both marks, out of order, no change
      Day(kUndated, 4, true, false, 2.0),        // undated between dated days
      Day(18528, -1, false, false, -87.65),      // a large fall
      Day(-719528, 5 - 1, false, true, -100.0),  // 0000-01-01 and a total loss
      Day(std::numeric_limits<std::int32_t>::max(), 2, false, false, 0.01),
      Day(kUndated + 1, 0, true, true, -0.01),  // the lowest dated number
      Day(0, 3, false, false, -12345.67),
  };
  const PackedDays packed = PackDays(days);
  const UnpackedDays back = UnpackDays(packed, static_cast<std::int64_t>(days.size()));
  ASSERT_EQ(back.error, "");
  EXPECT_EQ(DaysDifference(back.days, days), "");
}

TEST(DayPacking, NoDaysIsTheFormatByteAlone) {
  const PackedDays packed = PackDays({});
  EXPECT_EQ(packed, PackedDays{1});
  const UnpackedDays back = UnpackDays(packed, 0);
  EXPECT_EQ(back.error, "");
  EXPECT_TRUE(back.days.empty());
}

// The layout written out by hand from the header's description.
TEST(DayPacking, WritesTheDocumentedLayout) {
  const HistoryDays days = {
      // flags 0x01 rise | 0x14 Friday | 0x20 dated | 0x40 hundredths;
      // delta 1 -> zigzag 2; 150 hundredths -> zigzag 300 -> AC 02.
      Day(1, 4, true, false, 1.5),
      // flags 0x02 fall | 0x14 Friday, undated, NaN: nothing follows.
      Day(kUndated, 4, false, true, kNaN),
      // flags 0x00 weekend code | 0x20 dated | 0x80 ten-thousandths;
      // delta -3 -> zigzag 5; -1.2345 -> -12345 -> zigzag 24689 -> F1 C0 01.
      Day(-2, -1, false, false, -1.2345),
      // flags 0x04 Monday | 0xC0 double; then the double's 8 bytes.
      Day(kUndated, 0, false, false, kInfinity),
  };
  const PackedDays expected = {0x01, 0x75, 0x02, 0xAC, 0x02, 0x16, 0xA0, 0x05, 0xF1, 0xC0,
                               0x01, 0xC4, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF0, 0x7F};
  EXPECT_EQ(PackDays(days), expected);
}

TEST(DayPacking, TakesAtMostFourBytesADayForTradingDaysWithTwoDecimals) {
  const HistoryDays days = TradingDays(18000, 250, 7);
  // The format byte, and two more for the first day's delta from day 0.
  EXPECT_LE(PackDays(days).size(), 3 + 4 * days.size());
}

struct BadBlob {
  const char* name;
  PackedDays bytes;
  std::int64_t count;
};

TEST(DayPacking, RefusesMalformedBytes) {
  const BadBlob cases[] = {
      {"empty", {}, 0},
      {"unknown format", {0x02}, 0},
      {"fewer records than counted", {0x01, 0x10}, 2},
      {"more records than counted", {0x01, 0x10, 0x10}, 1},
      {"count beyond the bytes", {0x01, 0x10}, 1'000'000'000'000},
      {"negative count", {0x01}, -1},
      {"weekday code 6", {0x01, 0x18}, 1},
      {"weekday code 7", {0x01, 0x1C}, 1},
      {"day field missing", {0x01, 0x20}, 1},
      {"day varint cut short", {0x01, 0x20, 0x80}, 1},
      {"varint of eleven bytes",
       {0x01, 0x20, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x00},
       1},
      {"varint past 64 bits",
       {0x01, 0x20, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x02},
       1},
      // zigzag 2^34 - 1 is -2^33: a delta no two int32 day numbers have.
      {"delta out of range", {0x01, 0x20, 0xFF, 0xFF, 0xFF, 0xFF, 0x3F}, 1},
      // From 0, a delta of -2^31 lands on kUndated, which is no dated day.
      {"day on kUndated", {0x01, 0x20, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F}, 1},
      // From 0, +2^31 is past int32.
      {"day past int32", {0x01, 0x20, 0x80, 0x80, 0x80, 0x80, 0x10}, 1},
      {"change field missing", {0x01, 0x40}, 1},
      {"double cut short", {0x01, 0xC0, 0x00, 0x00, 0x00}, 1},
      // 2^62 hundredths is beyond what the packer writes in that form.
      {"scaled change out of range",
       {0x01, 0x40, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x01},
       1},
  };
  for (const BadBlob& c : cases) {
    SCOPED_TRACE(c.name);
    const UnpackedDays back = UnpackDays(c.bytes, c.count);
    EXPECT_NE(back.error, "");
    EXPECT_TRUE(back.days.empty());
  }
}

// Every blob cut short of its end is refused: no prefix passes for the
// whole, and none is read past its end (the sanitizers would say).
TEST(DayPacking, RefusesEveryTruncation) {
  HistoryDays days = TradingDays(19000, 40, 3);
  days[5].changePercent = kInfinity;
  days[9].dayNumber = kUndated;
  days[12].changePercent = -1.2345;
  const PackedDays packed = PackDays(days);
  for (std::size_t length = 0; length < packed.size(); ++length) {
    SCOPED_TRACE(length);
    const UnpackedDays back =
        UnpackDays(std::span(packed.data(), length), static_cast<std::int64_t>(days.size()));
    EXPECT_NE(back.error, "");
  }
}

// Random bytes either decode to the count asked for or are refused; either
// way within their bounds.
TEST(DayPacking, SurvivesRandomBytes) {
  SeededNumbers numbers(11);
  int decoded = 0;
  for (int round = 0; round < 20'000; ++round) {
    PackedDays bytes(1 + numbers.Below(24));
    for (std::uint8_t& byte : bytes) byte = static_cast<std::uint8_t>(numbers.Next());
    bytes[0] = 1;
    const std::int64_t count = static_cast<std::int64_t>(numbers.Below(6));
    const UnpackedDays back = UnpackDays(bytes, count);
    if (back.error.empty()) {
      ++decoded;
      EXPECT_EQ(static_cast<std::int64_t>(back.days.size()), count);
      // What decoded packs again to what the packing keeps of it (a raw
      // double may be one the scaled forms round).
      HistoryDays kept = back.days;
      for (HistoryDay& day : kept) day.changePercent = StoredChangePercent(day.changePercent);
      const UnpackedDays again = UnpackDays(PackDays(back.days), count);
      EXPECT_EQ(again.error, "");
      EXPECT_EQ(DaysDifference(again.days, kept), "");
    }
  }
  EXPECT_GT(decoded, 0);
}

TEST(DayPacking, NewestDayIsTheLatestDatedDay) {
  EXPECT_EQ(NewestDayOf({}), kUndated);
  EXPECT_EQ(NewestDayOf({Day(kUndated, 4, true, false, 1)}), kUndated);
  EXPECT_EQ(NewestDayOf({Day(5, 0, true, false, 1), Day(kUndated, 4, true, false, 1),
                         Day(9, 0, true, false, 1), Day(7, 0, true, false, 1)}),
            9);
  EXPECT_EQ(NewestDayOf({Day(-40, 0, true, false, 1), Day(-41, 0, true, false, 1)}), -40);
}

}  // namespace
}  // namespace dalvex
