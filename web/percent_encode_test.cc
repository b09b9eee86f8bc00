#include "web/percent_encode.h"

#include <gtest/gtest.h>

#include <string>

#include "text/utf8_literal.h"

namespace dalvex {
namespace {

struct EncodeCase {
  const char* name;
  Text input;
  std::string expected;
};

class PercentEncodeTest : public ::testing::TestWithParam<EncodeCase> {};

TEST_P(PercentEncodeTest, EncodesEverythingButUnreservedCharacters) {
  EXPECT_EQ(std::string(PercentEncode(GetParam().input).c_str()), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Values, PercentEncodeTest,
                         ::testing::Values(
                             // What a real query sends stays byte for byte the same.
                             EncodeCase{"FundCode", "110020", "110020"},
                             EncodeCase{"IsoDate", "2020-01-01", "2020-01-01"},
                             EncodeCase{"Unreserved", "aZ09-._~", "aZ09-._~"},
                             EncodeCase{"Empty", "", ""},
                             // What could cut or extend a query string.
                             EncodeCase{"Fragment", "11#0", "11%230"},
                             EncodeCase{"QuerySeparators", "a&b=c+d", "a%26b%3Dc%2Bd"},
                             EncodeCase{"PercentAndBlank", "% x", "%25%20x"},
                             EncodeCase{"SlashAndQuestion", "/?", "%2F%3F"},
                             EncodeCase{"ControlByte", "\x01\x7f", "%01%7F"},
                             // A code page 936 character is its two bytes: "日" is C8 D5 in GBK.
                             EncodeCase{"Gbk", Utf8Literal("日"), "%C8%D5"}),
                         [](const ::testing::TestParamInfo<EncodeCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace dalvex
