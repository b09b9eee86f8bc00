// The system's conversion pair on the points the program relies on: the ANSI
// code page is 936 where the tests run (the automation rules need it), every
// code-page-936 character survives the trip through UTF-16 and back, UTF-8
// carries characters outside the BMP, and measuring gives the size that the
// conversion then fills.

#include "platform/codepage/codepage.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace dalvex::platform {
namespace {

std::u16string ToWide(unsigned codePage, const std::string& bytes) {
  const int length = static_cast<int>(bytes.size());
  const int needed = MultiByteToWideChar(codePage, 0, bytes.data(), length, nullptr, 0);
  std::u16string wide(static_cast<std::size_t>(needed), u'\0');
  EXPECT_EQ(MultiByteToWideChar(codePage, 0, bytes.data(), length, wide.data(), needed), needed);
  return wide;
}

std::string ToBytes(unsigned codePage, const std::u16string& wide) {
  const int length = static_cast<int>(wide.size());
  const int needed =
      WideCharToMultiByte(codePage, 0, wide.data(), length, nullptr, 0, nullptr, nullptr);
  std::string bytes(static_cast<std::size_t>(needed), '\0');
  EXPECT_EQ(
      WideCharToMultiByte(codePage, 0, wide.data(), length, bytes.data(), needed, nullptr, nullptr),
      needed);
  return bytes;
}

TEST(SystemCodePageTest, AnsiCodePageIs936) {
  ASSERT_EQ(SystemAnsiCodePage(), kCpGbk)
      << "the tests need a system (or Wine prefix) whose ANSI code page is 936";
  EXPECT_EQ(ToWide(kCpAcp, "\xD6\xD0\xCE\xC4"), u"\u4E2D\u6587");
  EXPECT_EQ(ToBytes(kCpAcp, u"\u4E2D\u6587"), "\xD6\xD0\xCE\xC4");
}

TEST(SystemCodePageTest, EveryDoubleByteCharacterRoundTripsThrough936) {
  int mapped = 0;
  for (int lead = 0x81; lead <= 0xFE; ++lead) {
    for (int trail = 0x40; trail <= 0xFE; ++trail) {
      if (trail == 0x7F) continue;
      const std::string pair = {static_cast<char>(lead), static_cast<char>(trail)};
      const std::u16string wide = ToWide(kCpGbk, pair);
      ASSERT_EQ(wide.size(), 1u) << std::hex << lead << " " << trail;
      // Pairs without a character of their own may map to a private-use
      // point or to the default character; those that map must come back.
      if (wide[0] == u'?' || wide[0] == u'\u30FB') continue;
      ASSERT_EQ(ToBytes(kCpGbk, wide), pair) << std::hex << lead << " " << trail;
      ++mapped;
    }
  }
  // GBK has 21886 characters; with the user-defined areas the 936 table maps
  // nearly all of the 23940 pairs.
  EXPECT_GT(mapped, 21000);
}

TEST(SystemCodePageTest, Utf8CarriesEveryPlane) {
  const std::string utf8 = "A\xE4\xB8\xAD\xF0\x9F\x98\x80";  // A, U+4E2D, U+1F600
  const std::u16string wide = ToWide(kCpUtf8, utf8);
  EXPECT_EQ(wide, u"A\u4E2D\U0001F600");
  EXPECT_EQ(ToBytes(kCpUtf8, wide), utf8);
  // UTF-8 and 936 meet through UTF-16.
  EXPECT_EQ(ToBytes(kCpGbk, ToWide(kCpUtf8, "\xE4\xB8\xAD")), "\xD6\xD0");
}

TEST(SystemCodePageTest, MinusOneCountsTheTerminator) {
  EXPECT_EQ(MultiByteToWideChar(kCpGbk, 0, "A\xD6\xD0", -1, nullptr, 0), 3);
  char16_t wide[3] = {u'x', u'x', u'x'};
  EXPECT_EQ(MultiByteToWideChar(kCpGbk, 0, "A\xD6\xD0", -1, wide, 3), 3);
  EXPECT_EQ(std::u16string(wide, 3), std::u16string(u"A\u4E2D\0", 3));
  EXPECT_EQ(
      WideCharToMultiByte(kCpGbk, kWcCompositeCheck, u"A\u4E2D", -1, nullptr, 0, nullptr, nullptr),
      4);
}

TEST(SystemCodePageTest, ACharacterOutside936BecomesTheDefaultAndIsReported) {
  char bytes[4] = {};
  int usedDefault = -1;
  EXPECT_EQ(WideCharToMultiByte(kCpGbk, 0, u"a\u0E01", 2, bytes, 4, nullptr, &usedDefault), 2);
  EXPECT_EQ(std::string(bytes, 2), "a?");
  EXPECT_EQ(usedDefault, 1);
  EXPECT_EQ(WideCharToMultiByte(kCpGbk, 0, u"ab", 2, bytes, 4, nullptr, &usedDefault), 2);
  EXPECT_EQ(usedDefault, 0);
}

TEST(SystemCodePageTest, TooSmallABufferFails) {
  char16_t wide[2];
  EXPECT_EQ(MultiByteToWideChar(kCpUtf8, 0, "abc", 3, wide, 2), 0);
  char bytes[1];
  EXPECT_EQ(WideCharToMultiByte(kCpGbk, 0, u"\u4E2D", 1, bytes, 1, nullptr, nullptr), 0);
}

}  // namespace
}  // namespace dalvex::platform
