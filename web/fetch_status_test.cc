/*
 * Checks how a FetchStatus is classed and how its status line is written. The class follows the
 * numeric code alone, and the words play no part. A cause, when one is set, is appended in
 * full-width brackets.
 */
#include "web/fetch_status.h"

#include <gtest/gtest.h>

#include "text/utf8_literal.h"
#include "web/fetch_errors.h"

namespace dalvex {
namespace {

// In this table, 703 and 711 to 713 count as connection failures while 701 and 710 do not, and 0
// has no class at all. Every code is paired with the same "200 OK" words.
TEST(FetchStatus, ClassesFollowTheNumberNotTheWords) {
  const struct {
    std::int32_t code;
    bool http, success, connection;
  } cases[] = {
      {200, true, true, false},   {204, true, true, false},  {304, true, false, false},
      {404, true, false, false},  {599, true, false, false}, {0, false, false, false},
      {701, false, false, false}, {703, false, false, true}, {711, false, false, true},
      {712, false, false, true},  {713, false, false, true}, {710, false, false, false},
  };
  for (const auto& c : cases) {
    // Words that look like another class change nothing.
    const FetchStatus status{c.code, Text("200 OK"), Text()};
    EXPECT_EQ(status.IsHttp(), c.http) << c.code;
    EXPECT_EQ(status.IsSuccess(), c.success) << c.code;
    EXPECT_EQ(status.IsConnectionFailure(), c.connection) << c.code;
  }
}

TEST(FetchStatus, TheStatusLineAddsTheCauseInBrackets) {
  const FetchStatus plain{712, FetchErrorText(FetchError::kReceiveResponse), Text()};
  EXPECT_EQ(StatusLineText(plain), Utf8Literal("712 服务器未响应!"));
  FetchStatus withCause = plain;
  withCause.cause = Utf8Literal("应答头过长");
  EXPECT_EQ(StatusLineText(withCause), Utf8Literal("712 服务器未响应!（应答头过长）"));
  EXPECT_EQ(StatusLineText(StatusWords(Utf8Literal("应答不是基金列表"))),
            Utf8Literal("应答不是基金列表"));
  // StatusWords gives code 0, so a status line built from words alone shows just the words.
  EXPECT_EQ(StatusWords(Text("x")).code, 0);
}

}  // namespace
}  // namespace dalvex
