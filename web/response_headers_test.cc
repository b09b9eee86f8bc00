/*
 * Tests for the header readers: a parameterised table for CookieFromLine, whole and cut-short
 * header texts for StatusFromHeaders, and ReadResponseHeaders checked for its status code range,
 * its cookie joining and name normalisation, and its Location lines. S copies a Text's bytes into
 * a std::string so that failed comparisons print readably.
 */
#include "web/response_headers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>

namespace dalvex {

namespace {

std::string S(const Text& text) { return std::string(text.data(), text.size()); }

struct CookieCase {
  const char* line;
  const char* cookie;
};

// gtest prints a failing parameter through PrintTo; showing only the header line keeps the message
// short.
void PrintTo(const CookieCase& c, std::ostream* os) { *os << c.line; }

class CookieLineTable : public ::testing::TestWithParam<CookieCase> {};

TEST_P(CookieLineTable, TakesThePairBeforeTheAttributes) {
  EXPECT_EQ(S(CookieFromLine(GetParam().line)), GetParam().cookie);
}

INSTANTIATE_TEST_SUITE_P(Cases, CookieLineTable,
                         ::testing::Values(CookieCase{"Set-Cookie: a=1; path=/; HttpOnly", "a=1"},
                                           CookieCase{"Set-Cookie:a=1;path=/", "a=1"},
                                           CookieCase{"Set-Cookie: b=2", "b=2"},
                                           // Without ";" every "Set-Cookie:" goes, in any case.
                                           CookieCase{"Set-Cookie: set-cookie: c=3", "c=3"},
                                           // A line that mentions the name without its colon gives
                                           // an empty cookie.
                                           CookieCase{"X-Note: Set-Cookie off; sorry", ""},
                                           CookieCase{"Set-Cookie:", ""}),
                         [](const auto& info) {
                           // The index prefix keeps names unique even if two lines reduce to the
                           // same letters; only ASCII letters and digits are kept, so case 0
                           // becomes "0_SetCookiea1pathHttpOnly".
                           std::string name = std::to_string(info.index) + "_";
                           for (char c : std::string(info.param.line)) {
                             if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') ||
                                 (c >= 'a' && c <= 'z')) {
                               name += static_cast<char>(c);
                             }
                           }
                           return name;
                         });

TEST(StatusFromHeaders, IsTheStatusLineAfterItsVersion) {
  EXPECT_EQ(S(StatusFromHeaders("HTTP/1.1 200 OK\r\nA: b\r\n\r\n")), "200 OK");
  EXPECT_EQ(S(StatusFromHeaders("HTTP/1.0 500 Internal Server Error\r\n\r\n")),
            "500 Internal Server Error");
  // Without a "\r\n" after it, even a complete status line gives nothing.
  EXPECT_EQ(S(StatusFromHeaders("HTTP/1.1 200 OK")), "");
  // A status line with no blank gives empty rather than text from the Location line.
  EXPECT_EQ(S(StatusFromHeaders("HTTP/1.1\r\nLocation: /abc\r\n")), "");
  EXPECT_EQ(S(StatusFromHeaders("")), "");
  EXPECT_EQ(S(StatusFromHeaders("\r\n")), "");
}

TEST(ReadResponseHeaders, TakesTheStatusCodeOnlyFromAWellFormedStatus) {
  const struct {
    const char* head;
    std::int32_t code;
  } cases[] = {
      {"HTTP/1.1 200 OK\r\n\r\n", 200},
      {"HTTP/2 304\r\n\r\n", 304},
      {"HTTP/1.1 404 Not Found\r\n\r\n", 404},
      {"HTTP/1.1 599 x\r\n\r\n", 599},
      {"HTTP/1.1 600 Beyond\r\n\r\n", 0},
      {"HTTP/1.1 099 Below\r\n\r\n", 0},
      {"HTTP/1.1 2000 OK\r\n\r\n", 0},
      {"HTTP/1.1 20 OK\r\n\r\n", 0},
      {"HTTP/1.1 OK 200\r\n\r\n", 0},
      {"SSH-2.0-OpenSSH_9.2\r\n\r\n", 0},
      {"", 0},
  };
  // 2000 fails because its fourth character is not a blank, 099 and 600 fall outside 100 to 599,
  // and the SSH line has no blank, so its status is empty.
  for (const auto& c : cases) {
    EXPECT_EQ(ReadResponseHeaders(c.head).statusCode, c.code) << c.head;
  }
}

// Both odd spellings come back as "Set-Cookie" in the headers, and the joined cookies carry no
// trailing separator.
TEST(ReadResponseHeaders, JoinsCookiesAndNormalisesTheirName) {
  const ResponseHeaderFields fields = ReadResponseHeaders(
      "HTTP/1.1 302 Found\r\nsEt-CoOkIe: a=1; path=/\r\nLocation: /next\r\n"
      "SET-COOKIE: b=2\r\n\r\n");
  EXPECT_EQ(S(fields.status), "302 Found");
  EXPECT_EQ(S(fields.cookies), "a=1; b=2");
  ASSERT_TRUE(fields.location.has_value());
  EXPECT_EQ(S(*fields.location), "/next");
  EXPECT_EQ(S(fields.headers),
            "HTTP/1.1 302 Found\r\nSet-Cookie: a=1; path=/\r\nLocation: /next\r\n"
            "Set-Cookie: b=2\r\n\r\n");
}

// The match needs "Location: " with its blank, so "Location:/x" is not a location, while
// "Location: " alone gives an empty one.
TEST(ReadResponseHeaders, AnEmptyLocationIsStillALocation) {
  const ResponseHeaderFields fields = ReadResponseHeaders("HTTP/1.1 301 X\r\nLocation: \r\n");
  ASSERT_TRUE(fields.location.has_value());
  EXPECT_EQ(S(*fields.location), "");
  EXPECT_FALSE(ReadResponseHeaders("HTTP/1.1 200 OK\r\nLocation:/x\r\n").location.has_value());
}

}  // namespace

}  // namespace dalvex
