#include "platform/proxy/proxy_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace dalvex {
namespace {

TEST(ProxyText, ReadsPorts) {
  const struct {
    const char* digits;
    unsigned expected;  // 0: refused
  } cases[] = {{"1", 1}, {"80", 80}, {"065535", 65535}, {"65536", 0}, {"0", 0},
               {"", 0},  {"8a", 0},  {"+80", 0},        {" 80", 0},   {"4294967377", 0}};
  for (const auto& c : cases) EXPECT_EQ(ParsePort(c.digits).value_or(0), c.expected) << c.digits;
}

TEST(ProxyText, SplitsListsAndTrims) {
  EXPECT_EQ(SplitList("a;b;;c;", ";"), (std::vector<std::string_view>{"a", "b", "c"}));
  EXPECT_EQ(SplitList("a b\t;c", "; \t"), (std::vector<std::string_view>{"a", "b", "c"}));
  EXPECT_TRUE(SplitList(";;", ";").empty());
  EXPECT_TRUE(SplitList("", ";").empty());
  EXPECT_EQ(TrimBlanks(" \t a b \r\n"), "a b");
  EXPECT_EQ(TrimBlanks("   "), "");
  EXPECT_EQ(AsciiLower("AbC-\xC4"), "abc-\xC4");
  EXPECT_TRUE(EqualsIgnoringCase("HTTPS", "https"));
  EXPECT_FALSE(EqualsIgnoringCase("http", "https"));
}

}  // namespace
}  // namespace dalvex
