// A new front end in a few lines, to show that the query's interface is
// enough: it knows only QueryFund, the step and result types and the status
// texts, and prints a query's progress and result. Then the same query
// through the window's form (a recording view) must show the same steps and
// end the same way.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "present/form_query.h"
#include "present/status_text.h"
#include "query/query_fund.h"
#include "testing/fake_fund_service.h"
#include "testing/recording_view.h"
#include "text/encoding.h"

// The form's control names: 编辑框_基金代码 the code box; 编辑框1开始 and 编辑框1结束 the start and
// end date boxes; 标签基金名称 the fund's name.
namespace dalvex {
namespace {

// --- the front end -------------------------------------------------------
class PrintedProgress final : public QueryProgress {
 public:
  explicit PrintedProgress(std::ostream& out) : out_(out) {}
  void OnStep(const QueryStep& step) override {
    if (step.phase == QueryPhase::kFundNamed) {
      out_ << "name: " << AnsiToUtf8(step.fundName) << '\n';
    } else {
      out_ << "status: " << AnsiToUtf8(StepStatusText(step)) << '\n';
    }
  }

 private:
  std::ostream& out_;
};

std::string PrintQuery(const std::string& serviceBase, const std::string& code,
                       const QueryRange& range) {
  std::ostringstream out;
  QuerySession session;
  session.service = FundServiceAt(Utf8ToAnsi(serviceBase));
  FundQuery query;
  query.code = Utf8ToAnsi(code);
  query.range = [range] { return range; };
  PrintedProgress progress(out);
  const QueryResult result = QueryFund(query, session, &progress);
  for (std::size_t k = 0; k < 5; ++k) {
    out << "weekday " << k + 1 << ": " << result.tallies[k].rises << " up, "
        << result.tallies[k].falls << " down\n";
  }
  out << "status: " << AnsiToUtf8(FinalStatus(result)) << '\n';
  return out.str();
}
// --- end of the front end -------------------------------------------------

// What the window's form shows for the same query, in the front end's words.
std::string FormQuery(const std::string& serviceBase, const std::string& code,
                      const QueryRange& range) {
  RecordingView view;
  view.SetInput(InputBox::编辑框_基金代码, Utf8ToAnsi(code));
  view.SetSinceInceptionChecked(range.sinceInception);
  view.SetInput(InputBox::编辑框1开始, range.start);
  view.SetInput(InputBox::编辑框1结束, range.end);
  const QueryResult result = QueryFund(view, Utf8ToAnsi(serviceBase));
  std::ostringstream out;
  const std::vector<Text>& statuses = view.statuses();
  for (std::size_t i = 0; i < statuses.size(); ++i) {
    // The name arrives after the fund list's status line.
    if (i == 1) out << "name: " << AnsiToUtf8(view.LabelText(ResultLabel::标签基金名称)) << '\n';
    if (i + 1 < statuses.size()) out << "status: " << AnsiToUtf8(statuses[i]) << '\n';
  }
  for (std::size_t k = 0; k < 5; ++k) {
    out << "weekday " << k + 1 << ": " << result.tallies[k].rises << " up, "
        << result.tallies[k].falls << " down\n";
  }
  out << "status: " << AnsiToUtf8(statuses.back()) << '\n';
  return out.str();
}

TEST(FrontEnd, AProgramOfAFewLinesSeesEveryStepAndTheResultAsTheFormDoes) {
  using namespace testing_support;
  FakeFundData data;
  data.AddFund(
      MakeFund("000001", "华夏成长混合", "混合型-灵活", MakeTradingDays(95, 2020, 9, 24, 7)));
  // The table pages, then today's service: the data script in one answer.
  for (const ServiceShape shape : {ServiceShape::kTablePages, ServiceShape::kJsonHistory}) {
    FakeFundServiceOptions options;
    options.shape = shape;
    options.scriptBytes = 20'000;
    FakeFundService service(data, options);
    for (const QueryRange& range :
         {QueryRange{}, QueryRange{false, Utf8ToAnsi("2020-11-01"), Utf8ToAnsi("2021-01-31")},
          QueryRange{false, Utf8ToAnsi("2020-13-01"), Text()}}) {
      const std::string printed = PrintQuery(service.BaseUrl(), "000001", range);
      SCOPED_TRACE(printed);
      EXPECT_EQ(printed, FormQuery(service.BaseUrl(), "000001", range));
      // The design's name: every non-ASCII character of the fund's list entry.
      EXPECT_NE(printed.find("name: 华夏成长混合混合型灵活\n"), std::string::npos);
      EXPECT_NE(printed.find("status: "), std::string::npos);
    }
  }
}

}  // namespace
}  // namespace dalvex
