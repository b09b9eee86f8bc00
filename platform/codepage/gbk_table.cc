#include "platform/codepage/gbk_table.h"

#include <unicode/ucnv.h>

#include <algorithm>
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

// The tables are read in blocks of a few kilobytes rather than in one
// conversion of every input at once. One conversion needs buffers of about
// a megabyte, and freeing a block that large makes glibc raise its mmap and
// trim thresholds for the rest of the process: every later transient buffer
// of up to a megabyte would then stay resident after it is freed.

// The pairs of one lead byte with every trail byte in one conversion. Each
// pair is followed by a blank, so a pair the converter rejects cannot join
// with its neighbour; each output unit carries the offset of the input it
// came from, so a pair gets a unit only when exactly one unit came from its
// first byte. Unmapped input is skipped and so gets none.
bool DecodeLead(UConverter* converter, int lead, Table& table) {
  constexpr int kStride = 3;
  constexpr int kTrails = 0xFE - 0x40 + 1;
  std::array<char, kTrails * kStride> source{};
  for (int trail = 0x40; trail <= 0xFE; ++trail) {
    const std::size_t at = static_cast<std::size_t>(trail - 0x40) * kStride;
    source[at] = static_cast<char>(lead);
    source[at + 1] = static_cast<char>(trail);
    source[at + 2] = ' ';
  }
  std::array<UChar, source.size() * 2> units{};
  std::array<int32_t, units.size()> offsets{};
  UErrorCode status = U_ZERO_ERROR;
  ucnv_resetToUnicode(converter);
  const char* in = source.data();
  UChar* out = units.data();
  ucnv_toUnicode(converter, &out, units.data() + units.size(), &in, source.data() + source.size(),
                 offsets.data(), true, &status);
  if (U_FAILURE(status) || in != source.data() + source.size()) return false;
  std::array<int, kTrails> unitsFrom{};
  std::array<char16_t, kTrails> unitOf{};
  for (std::ptrdiff_t i = 0; i < out - units.data(); ++i) {
    if (offsets[i] < 0 || offsets[i] % kStride != 0) continue;
    const std::size_t pair = static_cast<std::size_t>(offsets[i] / kStride);
    ++unitsFrom[pair];
    unitOf[pair] = units[i];
  }
  for (int trail = 0x40; trail <= 0xFE; ++trail) {
    const std::size_t pair = static_cast<std::size_t>(trail - 0x40);
    const bool one = IsTrailByte(static_cast<std::uint8_t>(trail)) && unitsFrom[pair] == 1;
    table.pair[lead - 0x81][pair] = one ? unitOf[pair] : 0;
  }
  return true;
}

bool DecodePairs(UConverter* converter, Table& table) {
  UErrorCode status = U_ZERO_ERROR;
  ucnv_setToUCallBack(converter, UCNV_TO_U_CALLBACK_SKIP, nullptr, nullptr, nullptr, &status);
  if (U_FAILURE(status)) return false;
  for (int lead = 0x81; lead <= 0xFE; ++lead) {
    if (!DecodeLead(converter, lead, table)) return false;
  }
  return true;
}

// The code units [first, first + count) in one conversion, the same way:
// each output byte carries the offset of the unit it came from. A unit is
// one byte, a lead and a trail byte, or unmapped (skipped, so no bytes).
constexpr int kUnitsPerBlock = 2048;

bool EncodeBlock(UConverter* converter, int first, int count, Table& table) {
  std::vector<UChar> source(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) source[static_cast<std::size_t>(i)] = static_cast<UChar>(first + i);
  std::vector<char> bytes(source.size() * 4);
  std::vector<int32_t> offsets(bytes.size());
  UErrorCode status = U_ZERO_ERROR;
  ucnv_resetFromUnicode(converter);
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
  for (std::size_t i = 0; i < source.size(); ++i) {
    const std::uint8_t lead = firstTwo[i][0];
    const std::uint8_t trail = firstTwo[i][1];
    std::uint16_t value = 0;
    if (counts[i] == 1) {
      value = IsLeadByte(lead) ? 0 : lead;
    } else if (counts[i] == 2 && IsLeadByte(lead) && IsTrailByte(trail)) {
      value = static_cast<std::uint16_t>(lead << 8 | trail);
    }
    table.fromUnicode[source[i]] = value;
  }
  return true;
}

// Every BMP code unit but the surrogates, which are no characters of their
// own and keep 0.
bool EncodeUnits(UConverter* converter, Table& table) {
  UErrorCode status = U_ZERO_ERROR;
  ucnv_setFromUCallBack(converter, UCNV_FROM_U_CALLBACK_SKIP, nullptr, nullptr, nullptr, &status);
  if (U_FAILURE(status)) return false;
  for (int unit = 0; unit < 0x10000; ++unit) table.fromUnicode[unit] = 0;
  auto encodeRange = [&](int first, int end) {
    for (int block = first; block < end; block += kUnitsPerBlock) {
      if (!EncodeBlock(converter, block, std::min(kUnitsPerBlock, end - block), table)) return false;
    }
    return true;
  };
  return encodeRange(1, 0xD800) && encodeRange(0xE000, 0x10000);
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
