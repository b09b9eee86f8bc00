/*
 * Packs a fund's days into a compact byte string and unpacks them again. The string starts with
 * one format byte. Each day then has a flags byte holding rise, fall, weekday code, whether the
 * day is dated and how its change is kept, followed by the delta from the previous dated day and
 * the change, as zigzag varints or as eight little-endian bytes. UnpackDays checks each field
 * against what PackDays can write and returns an error naming the byte where a record went wrong.
 * StoredChangePercent gives a change as it reads back after packing, and NewestDayOf gives the
 * latest dated day.
 */
#include "store/day_packing.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

namespace dalvex {
namespace {

// Written first and checked first by UnpackDays, which refuses any other value.
constexpr std::uint8_t kFormat = 1;

// The flags byte: bit 0 is the rise, bit 1 the fall, bits 2 to 4 the weekday code, bit 5 says the
// day is dated, and bits 6 and 7 hold the change code.
constexpr std::uint8_t kRiseBit = 0x01;
constexpr std::uint8_t kFallBit = 0x02;
constexpr int kWeekdayShift = 2;
constexpr std::uint8_t kWeekdayMask = 0x07;
constexpr std::uint8_t kDatedBit = 0x20;
constexpr int kChangeShift = 6;

// Which payload follows the flags: none, a varint of hundredths or of ten-thousandths of a
// percent, or eight raw bytes.
enum ChangeCode : std::uint8_t {
  kChangeNaN = 0,
  kChangeHundredths = 1,
  kChangeTenThousandths = 2,
  kChangeDouble = 3,
};

// Changes of this magnitude or more are kept as doubles: scaled by 10000
// they stay far inside the range where a double holds every integer.
constexpr double kScaledLimit = 1e9;

// A dated day's delta from the previous one fits in 33 bits: both ends lie
// in int32.
constexpr std::int64_t kDeltaLimit = std::int64_t{1} << 33;

// 64 bits at 7 bits a byte need ten bytes.
constexpr int kMaxVarintBytes = 10;

// Maps signed values to unsigned ones so that small magnitudes stay small: 0, -1, 1, -2 become 0,
// 1, 2, 3, and -3 becomes 5.
std::uint64_t ZigZag(std::int64_t value) {
  return (static_cast<std::uint64_t>(value) << 1) ^ static_cast<std::uint64_t>(value >> 63);
}

// The inverse of ZigZag: the low bit is the sign, so 5 gives back -3.
std::int64_t UnZigZag(std::uint64_t value) {
  return static_cast<std::int64_t>(value >> 1) ^ -static_cast<std::int64_t>(value & 1);
}

// Seven bits per byte, lowest first, with the high bit set on every byte but the last: 250 becomes
// FA 01.
void AppendVarint(PackedDays& out, std::uint64_t value) {
  while (value >= 0x80) {
    out.push_back(static_cast<std::uint8_t>(value | 0x80));
    value >>= 7;
  }
  out.push_back(static_cast<std::uint8_t>(value));
}

// The change in ten-thousandths of a percent, when the scaled form holds
// it; nullopt for NaN, infinities and magnitudes from kScaledLimit on.
std::optional<std::int64_t> TenThousandths(double changePercent) {
  if (!std::isfinite(changePercent) || std::fabs(changePercent) >= kScaledLimit) {
    return std::nullopt;
  }
  // 1.23456 times 10000 rounds to 12346, so a change keeps four decimals.
  return std::llround(changePercent * 10000.0);
}

// A bounded cursor over the packed bytes: each read returns false rather than reading past the
// end.
class Reader {
 public:
  explicit Reader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  bool AtEnd() const { return position_ == bytes_.size(); }
  std::size_t Position() const { return position_; }

  bool Byte(std::uint8_t& value) {
    if (position_ >= bytes_.size()) return false;
    value = bytes_[position_++];
    return true;
  }

  bool Varint(std::uint64_t& value) {
    value = 0;
    for (int i = 0; i < kMaxVarintBytes; ++i) {
      std::uint8_t byte = 0;
      if (!Byte(byte)) return false;
      const std::uint64_t bits = byte & 0x7F;
      // The tenth byte may carry only the 64th bit.
      if (i == kMaxVarintBytes - 1 && bits > 1) return false;
      value |= bits << (7 * i);
      if ((byte & 0x80) == 0) return true;
    }
    // Ten bytes that all have the high bit set make no number.
    return false;
  }

  bool Double(double& value) {
    // Assembled little-endian by hand, matching the order PackDays writes, whatever the host's
    // byte order.
    if (bytes_.size() - position_ < 8) return false;
    std::uint64_t bits = 0;
    for (int i = 0; i < 8; ++i) {
      bits |= static_cast<std::uint64_t>(bytes_[position_ + static_cast<std::size_t>(i)])
              << (8 * i);
    }
    position_ += 8;
    value = std::bit_cast<double>(bits);
    return true;
  }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t position_ = 0;
};

// The error carries a byte offset: the start of the failing record, 0 for header problems, or the
// end of the input for a count mismatch.
UnpackedDays Failure(std::string what, std::size_t position) {
  UnpackedDays result;
  result.error = std::move(what) + " at byte " + std::to_string(position);
  return result;
}

}  // namespace

PackedDays PackDays(const HistoryDays& days) {
  PackedDays out;
  // Four bytes a day is only a guess; the vector grows if it is needed.
  out.reserve(1 + days.size() * 4);
  out.push_back(kFormat);
  // The first dated day's delta is taken from 0, so it is the full day number. Undated days write
  // no delta and leave previousDay alone.
  std::int64_t previousDay = 0;
  for (const HistoryDay& day : days) {
    std::uint8_t flags = 0;
    if (day.rise) flags |= kRiseBit;
    if (day.fall) flags |= kFallBit;
    // A day's weekdayIndex is -1..4; a value outside that range, which no
    // source makes, is clamped into the range the field holds.
    const int weekdayCode = std::clamp(static_cast<int>(day.weekdayIndex), -1, 4) + 1;
    flags |= static_cast<std::uint8_t>(weekdayCode << kWeekdayShift);
    const bool dated = day.dayNumber != HistoryDay::kUndated;
    if (dated) flags |= kDatedBit;

    std::uint8_t changeCode = kChangeNaN;
    std::int64_t scaled = 0;
    // NaN is tested first because TenThousandths also refuses it, and without this test NaN would
    // fall into the double case.
    if (std::isnan(day.changePercent)) {
      changeCode = kChangeNaN;
    } else if (const std::optional<std::int64_t> tenThousandths =
                   TenThousandths(day.changePercent)) {
      scaled = *tenThousandths;
      // 1.25 scales to 12500, whole hundreds, so it packs as 125 in hundredths. -0.125 scales to
      // -1250 and stays in ten-thousandths, zigzagged to 2499.
      if (scaled % 100 == 0) {
        changeCode = kChangeHundredths;
        scaled /= 100;
      } else {
        changeCode = kChangeTenThousandths;
      }
    } else {
      // Infinities and magnitudes of 1e9 and more keep all their bits.
      changeCode = kChangeDouble;
    }
    flags |= static_cast<std::uint8_t>(changeCode << kChangeShift);
    out.push_back(flags);

    if (dated) {
      AppendVarint(out, ZigZag(static_cast<std::int64_t>(day.dayNumber) - previousDay));
      previousDay = day.dayNumber;
    }
    // A dated rise day with weekday code 3 and change 1.25 packs as flags 0x6D (0x01, 3<<2, 0x20
    // and 1<<6), then the delta varint, then 250 as FA 01.
    if (changeCode == kChangeHundredths || changeCode == kChangeTenThousandths) {
      AppendVarint(out, ZigZag(scaled));
    } else if (changeCode == kChangeDouble) {
      const auto bits = std::bit_cast<std::uint64_t>(day.changePercent);
      for (int i = 0; i < 8; ++i) out.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
    }
  }
  return out;
}

UnpackedDays UnpackDays(std::span<const std::uint8_t> packed, std::int64_t expectedCount) {
  Reader reader(packed);
  std::uint8_t format = 0;
  if (!reader.Byte(format)) return Failure("no format byte", 0);
  if (format != kFormat) return Failure("unknown format " + std::to_string(format), 0);
  // Every record takes at least its flags byte, so a count larger than the
  // bytes left is refused before anything is reserved.
  if (expectedCount < 0 || static_cast<std::uint64_t>(expectedCount) > packed.size() - 1) {
    return Failure("day count " + std::to_string(expectedCount) + " does not fit " +
                       std::to_string(packed.size()) + " bytes",
                   0);
  }

  UnpackedDays result;
  result.days.reserve(static_cast<std::size_t>(expectedCount));
  std::int64_t previousDay = 0;
  while (!reader.AtEnd()) {
    const std::size_t recordStart = reader.Position();
    // The check comes before each record, so bytes left after the last expected day are an error
    // and are not dropped.
    if (static_cast<std::int64_t>(result.days.size()) == expectedCount) {
      return Failure("more records than the day count " + std::to_string(expectedCount),
                     recordStart);
    }
    std::uint8_t flags = 0;
    // This read cannot fail, because the loop runs only while bytes remain.
    reader.Byte(flags);
    HistoryDay day;
    day.rise = (flags & kRiseBit) != 0;
    day.fall = (flags & kFallBit) != 0;
    const int weekdayCode = (flags >> kWeekdayShift) & kWeekdayMask;
    // The packer writes only 0 to 5. Codes 6 and 7 fit in the three bits but mean damaged input.
    if (weekdayCode > 5) return Failure("weekday code " + std::to_string(weekdayCode), recordStart);
    day.weekdayIndex = static_cast<std::int8_t>(weekdayCode - 1);

    if ((flags & kDatedBit) != 0) {
      std::uint64_t coded = 0;
      if (!reader.Varint(coded)) return Failure("day field cut short or too long", recordStart);
      const std::int64_t delta = UnZigZag(coded);
      // No two int32 day numbers lie 2^33 apart, and this bound also keeps the sum below inside
      // int64.
      if (delta <= -kDeltaLimit || delta >= kDeltaLimit) {
        return Failure("day delta out of range", recordStart);
      }
      const std::int64_t dayNumber = previousDay + delta;
      if (dayNumber <= std::numeric_limits<std::int32_t>::min() ||
          dayNumber > std::numeric_limits<std::int32_t>::max()) {
        return Failure("day number out of range", recordStart);
      }
      day.dayNumber = static_cast<std::int32_t>(dayNumber);
      previousDay = dayNumber;
    } else {
      day.dayNumber = HistoryDay::kUndated;
    }

    // The change code has only two bits, so it is 0 to 3, and every value has a meaning.
    const int changeCode = flags >> kChangeShift;
    if (changeCode == kChangeNaN) {
      day.changePercent = std::numeric_limits<double>::quiet_NaN();
    } else if (changeCode == kChangeDouble) {
      if (!reader.Double(day.changePercent)) return Failure("change cut short", recordStart);
    } else {
      std::uint64_t coded = 0;
      if (!reader.Varint(coded)) return Failure("change field cut short or too long", recordStart);
      const std::int64_t scaled = UnZigZag(coded);
      // The packer writes only what fits below kScaledLimit.
      const double limit =
          changeCode == kChangeHundredths ? kScaledLimit * 100 : kScaledLimit * 10000;
      // Hundredths below 1e11 and ten-thousandths below 1e13 are all the packer can write, so
      // anything larger comes from damaged bytes.
      if (std::fabs(static_cast<double>(scaled)) >= limit) {
        return Failure("change out of range", recordStart);
      }
      // 125 divided by 100 and 12500 divided by 10000 both give the nearest double to 1.25, so
      // either code returns the same value.
      day.changePercent = changeCode == kChangeHundredths ? static_cast<double>(scaled) / 100.0
                                                          : static_cast<double>(scaled) / 10000.0;
    }
    result.days.push_back(day);
  }
  // Too few records is reported at the end of the input.
  if (static_cast<std::int64_t>(result.days.size()) != expectedCount) {
    return Failure("found " + std::to_string(result.days.size()) + " records, expected " +
                       std::to_string(expectedCount),
                   packed.size());
  }
  return result;
}

// Returns the value UnpackDays gives back after packing: 1.23456 becomes 1.2346, while NaN,
// infinities and magnitudes of 1e9 and more come back unchanged.
double StoredChangePercent(double changePercent) {
  if (std::isnan(changePercent)) return std::numeric_limits<double>::quiet_NaN();
  const std::optional<std::int64_t> scaled = TenThousandths(changePercent);
  if (!scaled) return changePercent;
  return static_cast<double>(*scaled) / 10000.0;
}

// Undated days are skipped. With no dated day, or no days at all, the result is kUndated.
std::int32_t NewestDayOf(const HistoryDays& days) {
  std::int32_t newest = HistoryDay::kUndated;
  for (const HistoryDay& day : days) {
    if (day.dayNumber != HistoryDay::kUndated && day.dayNumber > newest) newest = day.dayNumber;
  }
  return newest;
}

}  // namespace dalvex
