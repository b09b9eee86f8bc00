#include "cli/csv_output.h"

#include <gtest/gtest.h>

namespace dalvex {

namespace {

TEST(CsvOutputTest, FieldsQuotedOnlyWhenRfc4180NeedsIt) {
  struct Case {
    const char* field;
    const char* written;
  };
  const Case cases[] = {
      {"", ""},
      {"华夏成长混合", "华夏成长混合"},
      {"58.33", "58.33"},
      {"a,b", "\"a,b\""},
      {"say \"hi\"", "\"say \"\"hi\"\"\""},
      {"two\nlines", "\"two\nlines\""},
      {"cr\r", "\"cr\r\""},
      {"\"", "\"\"\"\""},
  };
  for (const Case& c : cases) EXPECT_EQ(CsvField(c.field), c.written) << c.field;
}

TEST(CsvOutputTest, OnlyCountedFundsGetRows) {
  std::vector<FundReport> reports(2);
  reports[0].code = "110020";
  reports[0].result.outcome = QueryOutcome::kDone;
  reports[0].result.tallies[1].rises = 1;  // a Tuesday rose; Monday has no day
  reports[1].code = "999999";
  reports[1].result.outcome = QueryOutcome::kUnknownCode;
  std::ostringstream out;
  WriteCsv(reports, out);
  const std::string text = out.str();
  EXPECT_EQ(text.rfind("code,name,from,to,weekday,", 0), 0u);
  std::size_t records = 0;
  for (std::size_t at = text.find("\r\n"); at != std::string::npos;
       at = text.find("\r\n", at + 2)) {
    ++records;
  }
  EXPECT_EQ(records, 6u);  // the header and five weekdays
  EXPECT_EQ(text.find("999999"), std::string::npos);
  // A weekday without days: its percentages and shares are empty fields,
  // and so are the figures of a plan that placed no order.
  EXPECT_NE(text.find("\r\n110020,,,,1,周一,,,0,0,0,0,0,,,,,,,,,,,,,complete,"
                      "weekly,0,0,0,,,0,false,,,,,,,,,,,\r\n"),
            std::string::npos)
      << text;
}

}  // namespace

}  // namespace dalvex
