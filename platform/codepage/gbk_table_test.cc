// The code page 936 table, built from a few bulk conversions, against the
// converter asked about every byte sequence and every code unit one by one.
#include "platform/codepage/gbk_table.h"

#include <gtest/gtest.h>
#include <unicode/ucnv.h>

#include <chrono>
#include <memory>

namespace dalvex::platform::gbk {
namespace {

struct ConverterCloser {
  void operator()(UConverter* converter) const { ucnv_close(converter); }
};
using Converter = std::unique_ptr<UConverter, ConverterCloser>;

Converter OpenStrict() {
  UErrorCode status = U_ZERO_ERROR;
  Converter converter(ucnv_open("windows-936-2000", &status));
  ucnv_setToUCallBack(converter.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
  ucnv_setFromUCallBack(converter.get(), UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr,
                        &status);
  EXPECT_TRUE(U_SUCCESS(status));
  return converter;
}

// One unit for exactly one decoded unit, else 0.
char16_t DecodeAlone(UConverter* converter, const char* bytes, int length) {
  UErrorCode status = U_ZERO_ERROR;
  UChar units[4];
  ucnv_resetToUnicode(converter);
  const int count = ucnv_toUChars(converter, units, 4, bytes, length, &status);
  return U_SUCCESS(status) && count == 1 ? units[0] : 0;
}

// One byte that is not a lead byte, or a lead and a trail byte, else 0.
std::uint16_t EncodeAlone(UConverter* converter, char16_t unit) {
  UErrorCode status = U_ZERO_ERROR;
  const UChar source[1] = {unit};
  char bytes[4];
  ucnv_resetFromUnicode(converter);
  const int count = ucnv_fromUChars(converter, bytes, 4, source, 1, &status);
  if (U_FAILURE(status)) return 0;
  const auto first = static_cast<std::uint8_t>(bytes[0]);
  const auto second = static_cast<std::uint8_t>(bytes[1]);
  if (count == 1) return IsLeadByte(first) ? 0 : first;
  if (count == 2 && IsLeadByte(first) && IsTrailByte(second)) return first << 8 | second;
  return 0;
}

TEST(GbkTableTest, AgreesWithTheConverterAskedOneByOne) {
  const Table* table = GbkTable();
  ASSERT_NE(table, nullptr);
  Converter converter = OpenStrict();
  for (int byte = 1; byte < 256; ++byte) {
    if (IsLeadByte(static_cast<std::uint8_t>(byte))) {
      EXPECT_EQ(table->single[byte], 0) << byte;
      continue;
    }
    const char source[1] = {static_cast<char>(byte)};
    EXPECT_EQ(table->single[byte], DecodeAlone(converter.get(), source, 1)) << byte;
  }
  int pairMismatches = 0;
  for (int lead = 0x81; lead <= 0xFE; ++lead) {
    for (int trail = 0x40; trail <= 0xFE; ++trail) {
      const char source[2] = {static_cast<char>(lead), static_cast<char>(trail)};
      const char16_t expected = IsTrailByte(static_cast<std::uint8_t>(trail))
                                    ? DecodeAlone(converter.get(), source, 2)
                                    : 0;
      if (table->pair[lead - 0x81][trail - 0x40] != expected) ++pairMismatches;
    }
  }
  EXPECT_EQ(pairMismatches, 0);
  ucnv_setFallback(converter.get(), true);
  int unitMismatches = 0;
  int bestFit = 0;
  for (int unit = 1; unit < 0x10000; ++unit) {
    const bool surrogate = unit >= 0xD800 && unit <= 0xDFFF;
    const std::uint16_t expected =
        surrogate ? 0 : EncodeAlone(converter.get(), static_cast<char16_t>(unit));
    if (table->fromUnicode[unit] != expected) ++unitMismatches;
    // A best-fit mapping: the bytes decode to another unit.
    if (expected > 0xFF && table->pair[(expected >> 8) - 0x81][(expected & 0xFF) - 0x40] != unit) {
      ++bestFit;
    }
  }
  EXPECT_EQ(unitMismatches, 0);
  // Best-fit mappings are in the table (Windows writes them by default).
  EXPECT_GT(bestFit, 0);
}

TEST(GbkTableTest, KnownEntries) {
  const Table* table = GbkTable();
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->single[0x41], u'A');
  EXPECT_EQ(table->single[0x80], u'\u20AC');  // the euro sign
  EXPECT_EQ(table->single[0xFF], u'\uF8F5');
  EXPECT_EQ(table->pair[0xD6 - 0x81][0xD0 - 0x40], u'\u4E2D');  // 中
  EXPECT_EQ(table->fromUnicode[0x4E2D], 0xD6D0);
  EXPECT_EQ(table->fromUnicode[u'A'], 'A');
  EXPECT_EQ(table->fromUnicode[0xD800], 0);
}

}  // namespace
}  // namespace dalvex::platform::gbk
