#include "platform/codepage/gbk_table.h"

#include <unicode/ucnv.h>

#include <array>
#include <cstddef>
#include <memory>
#include <vector>

namespace dalvex::platform::gbk {
namespace {

struct ConverterCloser {
  void operator()(UConverter* converter) const { ucnv_close(converter); }
};
using Converter = std::unique_ptr<UConverter, ConverterCloser>;

Converter OpenStrict() {
  UErrorCode status = U_ZERO_ERROR;
  Converter converter(ucnv_open("windows-936-2000", &status));
  if (U_FAILURE(status)) return nullptr;
  // Report unmapped input as an error instead of substituting, so the tables
  // record "no mapping" and the conversion code decides what to emit.
  ucnv_setToUCallBack(converter.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
  ucnv_setFromUCallBack(converter.get(), UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr,
                        &status);
  if (U_FAILURE(status)) return nullptr;
  return converter;
}

// The single code unit that `bytes` decode to, or 0 when they do not decode
// to exactly one unit.
char16_t DecodeOne(UConverter* converter, const char* bytes, int length) {
  UErrorCode status = U_ZERO_ERROR;
  UChar units[4];
  ucnv_resetToUnicode(converter);
  int count = ucnv_toUChars(converter, units, 4, bytes, length, &status);
  if (U_FAILURE(status) || count != 1) return 0;
  return units[0];
}

// Every lead and trail byte pair in one conversion instead of one call per
// pair. Each pair is followed by a blank, so a pair the converter rejects
// cannot join with its neighbour; each output unit carries the offset of the
// input it came from, so a pair gets a unit only when exactly one unit came
// from its first byte. Unmapped input is skipped and so gets none.
bool DecodePairs(UConverter* converter, Table& table) {
  constexpr int kStride = 3;
  std::vector<char> source;
  for (int lead = 0x81; lead <= 0xFE; ++lead) {
    for (int trail = 0x40; trail <= 0xFE; ++trail) {
      source.insert(source.end(), {static_cast<char>(lead), static_cast<char>(trail), ' '});
    }
  }
  std::vector<UChar> units(source.size() * 2);
  std::vector<int32_t> offsets(units.size());
  UErrorCode status = U_ZERO_ERROR;
  ucnv_resetToUnicode(converter);
  ucnv_setToUCallBack(converter, UCNV_TO_U_CALLBACK_SKIP, nullptr, nullptr, nullptr, &status);
  const char* in = source.data();
  UChar* out = units.data();
  ucnv_toUnicode(converter, &out, units.data() + units.size(), &in, source.data() + source.size(),
                 offsets.data(), true, &status);
  if (U_FAILURE(status) || in != source.data() + source.size()) return false;
  std::vector<int> unitsFrom(source.size() / kStride, 0);
  std::vector<char16_t> unitOf(source.size() / kStride, 0);
  for (std::ptrdiff_t i = 0; i < out - units.data(); ++i) {
    if (offsets[i] < 0 || offsets[i] % kStride != 0) continue;
    const std::size_t pair = static_cast<std::size_t>(offsets[i] / kStride);
    ++unitsFrom[pair];
    unitOf[pair] = units[i];
  }
  std::size_t pair = 0;
  for (int lead = 0x81; lead <= 0xFE; ++lead) {
    for (int trail = 0x40; trail <= 0xFE; ++trail, ++pair) {
      const bool one = IsTrailByte(static_cast<std::uint8_t>(trail)) && unitsFrom[pair] == 1;
      table.pair[lead - 0x81][trail - 0x40] = one ? unitOf[pair] : 0;
    }
  }
  return true;
}

// Every BMP code unit but the surrogates in one conversion, the same way:
// each output byte carries the offset of the unit it came from.
bool EncodeUnits(UConverter* converter, Table& table) {
  std::vector<UChar> source;
  for (int unit = 1; unit < 0x10000; ++unit) {
    if (unit < 0xD800 || unit > 0xDFFF) source.push_back(static_cast<UChar>(unit));
  }
  std::vector<char> bytes(source.size() * 4);
  std::vector<int32_t> offsets(bytes.size());
  UErrorCode status = U_ZERO_ERROR;
  ucnv_resetFromUnicode(converter);
  ucnv_setFromUCallBack(converter, UCNV_FROM_U_CALLBACK_SKIP, nullptr, nullptr, nullptr, &status);
  const UChar* in = source.data();
  char* out = bytes.data();
  ucnv_fromUnicode(converter, &out, bytes.data() + bytes.size(), &in, source.data() + source.size(),
                   offsets.data(), true, &status);
  if (U_FAILURE(status) || in != source.data() + source.size()) return false;
  std::vector<std::uint8_t> counts(source.size(), 0);
  std::vector<std::array<std::uint8_t, 2>> firstTwo(source.size(), {0, 0});
  for (std::ptrdiff_t i = 0; i < out - bytes.data(); ++i) {
    if (offsets[i] < 0 || static_cast<std::size_t>(offsets[i]) >= source.size()) continue;
    const auto index = static_cast<std::size_t>(offsets[i]);
    if (counts[index] < 2) firstTwo[index][counts[index]] = static_cast<std::uint8_t>(bytes[i]);
    if (counts[index] < 255) ++counts[index];
  }
  for (int unit = 0; unit < 0x10000; ++unit) table.fromUnicode[unit] = 0;
  for (std::size_t i = 0; i < source.size(); ++i) {
    const std::uint8_t first = firstTwo[i][0];
    const std::uint8_t second = firstTwo[i][1];
    std::uint16_t value = 0;
    if (counts[i] == 1) {
      value = IsLeadByte(first) ? 0 : first;
    } else if (counts[i] == 2 && IsLeadByte(first) && IsTrailByte(second)) {
      value = static_cast<std::uint16_t>(first << 8 | second);
    }
    table.fromUnicode[source[i]] = value;
  }
  return true;
}

std::unique_ptr<const Table> Build() {
  Converter converter = OpenStrict();
  if (!converter) return nullptr;
  auto table = std::make_unique<Table>();
  for (int byte = 0; byte < 256; ++byte) {
    table->single[byte] = 0;
    if (IsLeadByte(static_cast<std::uint8_t>(byte))) continue;
    const char source[1] = {static_cast<char>(byte)};
    table->single[byte] = byte == 0 ? u'\0' : DecodeOne(converter.get(), source, 1);
  }
  if (!DecodePairs(converter.get(), *table)) return nullptr;
  // Best-fit mappings (a character the page lacks written as a close one)
  // are what Windows uses by default when encoding.
  ucnv_setFallback(converter.get(), true);
  if (!EncodeUnits(converter.get(), *table)) return nullptr;
  return table;
}

}  // namespace

const Table* GbkTable() {
  static const std::unique_ptr<const Table> table = Build();
  return table.get();
}

}  // namespace dalvex::platform::gbk
