// dalvex-cli --plot in-process against the fake fund-data service: the chart
// file for one and several funds in each kind, its bars at the shares
// counted here from the fake's own days, the checks that refuse a target
// before any request, and the empty panel of a fund without counted days.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <sstream>
#include <string>
#include <vector>

#include "chart/chart_palette.h"
#include "chart/weekday_chart.h"
#include "cli/plot_target.h"
#include "cli/run_cli.h"
#include "testing/fake_fund_service.h"
#include "testing/plot_file_checks.h"

namespace dalvex {
namespace {

using namespace testing_support;

// cairo keeps path coordinates in 24.8 fixed point: each end of a bar is
// within 1/256 unit of its exact place.
constexpr double kCairoPrecision = 2.0 / 256;

// An empty path means the tool was not found at configure time. The tests check for this with
// !*kXmllint and friends.
constexpr char kXmllint[] = DALVEX_XMLLINT;
constexpr char kPdfinfo[] = DALVEX_PDFINFO;
constexpr char kPdftotext[] = DALVEX_PDFTOTEXT;

struct CliRun {
  int exitCode = -1;
  std::string out;
  std::string err;
};

// Puts the program name in front, as argv[0] would be, then runs the CLI in-process with both
// streams captured. The argv pointers point into `arguments`, which outlives the call.
CliRun RunWith(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), "dalvex-cli");
  std::vector<const char*> argv;
  for (const std::string& argument : arguments) argv.push_back(argument.c_str());
  std::ostringstream out;
  std::ostringstream err;
  CliRun run;
  run.exitCode = RunCli(static_cast<int>(argv.size()), argv.data(), CliStreams{out, err, false});
  run.out = out.str();
  run.err = err.str();
  return run;
}

// Rises and falls per weekday (index 0 Monday), counted from the days'
// own dates and marks.
std::array<std::array<int, 2>, 5> CountWeekdays(const std::vector<FundDay>& days) {
  using namespace std::chrono;
  // Zero-initialised: counts[w][0] holds the rises and counts[w][1] the falls.
  std::array<std::array<int, 2>, 5> counts{};
  for (const FundDay& d : days) {
    // iso_encoding numbers Monday as 1 and Sunday as 7.
    const unsigned iso =
        weekday(sys_days(year_month_day(year(d.year), month(static_cast<unsigned>(d.month)),
                                        day(static_cast<unsigned>(d.day)))))
            .iso_encoding();
    // Weekend dates are skipped.
    if (iso < 1 || iso > 5) continue;
    // A day whose change is neither kRise nor kFall counts toward neither total.
    if (d.change == DayChange::kRise) ++counts[iso - 1][0];
    if (d.change == DayChange::kFall) ++counts[iso - 1][1];
  }
  return counts;
}

class PlotCliTest : public ::testing::Test {
 protected:
  PlotCliTest() : service_(MakeData(), Options()) {}

  static FakeFundServiceOptions Options() {
    FakeFundServiceOptions options;
    options.scriptBytes = 100'000;
    return options;
  }

  // Three funds with different start dates and lengths, so each panel's bars differ.
  static FakeFundData MakeData() {
    FakeFundData data;
    data.AddFund(MakeFund("110020", "易方达沪深300ETF联接A", "指数型-股票",
                          MakeTradingDays(120, 2020, 9, 24, 7)));
    data.AddFund(MakeFund("161725", "招商中证白酒指数（LOF）A", "指数型-股票",
                          MakeTradingDays(45, 2020, 12, 31, 8)));
    data.AddFund(
        MakeFund("000001", "华夏成长混合", "混合型-偏股", MakeTradingDays(61, 2021, 3, 5, 9)));
    return data;
  }

  // Appends the fake service's URL and the plot target after the fund codes.
  std::vector<std::string> Query(std::vector<std::string> codes, const std::string& plot) const {
    codes.insert(codes.end(), {"--service", service_.BaseUrl(), "--plot", plot});
    return codes;
  }

  FakeFundService service_;
  ScratchDirectory directory_;
};

TEST_F(PlotCliTest, SvgHasEachFundsBarsAtItsRiseShares) {
  const std::string path = directory_.File("funds.svg");
  const CliRun run = RunWith(Query({"110020", "161725"}, path));
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_NE(run.out.find("基金：110020"), std::string::npos);  // the table is still printed
  EXPECT_EQ(directory_.Names(), std::vector<std::string>{"funds.svg"});
  if (!*kXmllint) GTEST_FAIL() << "xmllint not found when configured";
  EXPECT_EQ(RunTool(kXmllint, {"--noout", path}).exitCode, 0);

  const std::string svg = ReadWholeFile(path);
  const std::vector<Box> red =
      FilledBoxes(svg, Rgb{kRiseColour.red, kRiseColour.green, kRiseColour.blue});
  // The plot area depends only on the layout, so an empty input is enough to learn it.
  const ChartRect plot = LayoutWeekdayChart(ChartInput{}).plotArea;
  const char* const codes[] = {"110020", "161725"};
  for (std::size_t panel = 0; panel < 2; ++panel) {
    SCOPED_TRACE(codes[panel]);
    // Each fund's chart, then its purchase plan's panel.
    const double offset = kChartHeight * 2 * static_cast<double>(panel);
    std::vector<Box> bars;
    for (const Box& box : red) {
      // Keeps only red boxes inside this panel's plot area. This leaves out the legend swatch
      // above it and the other panels. The 1e-6 slack allows for rounding.
      if (box.top >= offset + plot.y - 1e-6 && box.bottom <= offset + plot.Bottom() + 1e-6) {
        bars.push_back(box);
      }
    }
    std::sort(bars.begin(), bars.end(), [](const Box& a, const Box& b) { return a.left < b.left; });
    const auto counts = CountWeekdays(service_.data().Find(codes[panel])->days);
    // A weekday without rises has no red bar to see.
    std::vector<double> shares;
    for (const auto& [rises, falls] : counts) {
      // Every weekday must have counted days, or its share would divide by zero.
      ASSERT_GT(rises + falls, 0);
      // Shares stay in weekday order, matching the bars sorted left to right.
      if (rises > 0) shares.push_back(static_cast<double>(rises) / (rises + falls));
    }
    ASSERT_EQ(bars.size(), shares.size());
    ASSERT_GE(bars.size(), 4u);
    for (std::size_t i = 0; i < bars.size(); ++i) {
      // A bar's height is its share of the plot height. For example, 3 rises out of 4 days give
      // 0.75 × plot.height.
      EXPECT_NEAR(bars[i].Height(), shares[i] * plot.height, kCairoPrecision) << i;
      // Every bar stands on the plot's bottom edge.
      EXPECT_NEAR(bars[i].bottom, offset + plot.Bottom(), kCairoPrecision) << i;
    }
  }
}

TEST_F(PlotCliTest, PdfHasAPagePerPanelAndPngAPanelEach) {
  if (!*kPdfinfo) GTEST_FAIL() << "pdfinfo not found when configured";
  const std::string pdf = directory_.File("funds.pdf");
  const CliRun run = RunWith(Query({"110020", "161725", "000001"}, pdf));
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const ToolRun info = RunTool(kPdfinfo, {pdf});
  ASSERT_EQ(info.exitCode, 0);
  // A page for each fund's chart and one for its purchase plan's.
  EXPECT_EQ(PdfPages(info.out), 6) << info.out;

  // The mixed-case extension checks that the kind is still recognised.
  const std::string png = directory_.File("funds.Png");
  ASSERT_EQ(RunWith(Query({"110020", "000001"}, png)).exitCode, 0);
  const std::optional<PngSize> size = ReadPngSize(ReadWholeFile(png));
  ASSERT_TRUE(size.has_value());
  // 2 funds × 2 panels at 500 pixels each give 2000 pixels of height.
  EXPECT_EQ(size->width, 800u);
  EXPECT_EQ(size->height, 2000u);
}

TEST_F(PlotCliTest, AnUnusableTargetEndsWithExitTwoBeforeAnyRequest) {
  // A directory already sitting at the target path.
  ASSERT_EQ(::mkdir(directory_.File("existing.svg").c_str(), 0755), 0);
  const struct {
    std::string path;
    const char* expected;  // part of the message
  } cases[] = {
      {directory_.File("chart.jpg"), "must end in .svg, .png or .pdf"},
      {directory_.File("chart"), "must end in .svg, .png or .pdf"},
      {directory_.File("missing/chart.svg"), "No such file or directory"},
      {directory_.File("existing.svg"), "is a directory"},
      {"/proc/dalvex-chart.pdf", "cannot create a file in /proc"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const CliRun run = RunWith(Query({"110020"}, c.path));
    EXPECT_EQ(run.exitCode, 2);
    // rfind with position 0 returning 0 means the error starts with this prefix.
    EXPECT_EQ(run.err.rfind("dalvex-cli: --plot " + c.path + ": ", 0), 0u) << run.err;
    EXPECT_NE(run.err.find(c.expected), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
  }
  // An empty name is a usage error too.
  EXPECT_EQ(RunWith(Query({"110020"}, "")).exitCode, 2);
  // All of these targets are refused before the fake service gets a single request.
  EXPECT_EQ(service_.RequestCount(), 0u);
  // Nothing is left beside the directory made above.
  EXPECT_EQ(directory_.Names(), std::vector<std::string>{"existing.svg"});
}

TEST_F(PlotCliTest, TooManyFundsForOnePngIsRefusedBeforeAnyRequest) {
  // The same code repeated, one more fund than kMaxPngPanels allows.
  const std::vector<std::string> codes(kMaxPngPanels + 1, "110020");
  const CliRun run = RunWith(Query(codes, directory_.File("many.png")));
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_NE(run.err.find("a PNG holds at most"), std::string::npos) << run.err;
  EXPECT_EQ(service_.RequestCount(), 0u);
}

TEST_F(PlotCliTest, AFundWithoutCountedDaysGetsAnEmptyPanelThatSaysWhy) {
  if (!*kPdftotext) GTEST_FAIL() << "pdftotext not found when configured";
  const std::string pdf = directory_.File("funds.pdf");
  const CliRun run = RunWith(Query({"110020", "999999"}, pdf));
  // "999999" is not in the fake's data. The run exits with 4 but still writes the PDF.
  EXPECT_EQ(run.exitCode, 4) << run.err;
  const ToolRun text = RunTool(kPdftotext, {pdf, "-"});
  ASSERT_EQ(text.exitCode, 0);
  // pdftotext ends each page with a form feed.
  const std::size_t pageBreak = text.out.find('\f');
  ASSERT_NE(pageBreak, std::string::npos) << text.out;
  const std::string first = text.out.substr(0, pageBreak);
  // Holds every page after the first, so the empty panel's reason is searched across all of them.
  const std::string second = text.out.substr(pageBreak + 1);
  // The first page, the listed fund's chart, must not carry the empty-panel reason.
  EXPECT_EQ(first.find("没有可统计的涨跌日"), std::string::npos) << first;
  EXPECT_NE(first.find("易方达沪深"), std::string::npos) << first;
  EXPECT_NE(first.find("（110020）"), std::string::npos) << first;
  EXPECT_NE(second.find("没有可统计的涨跌日：基金列表中没有代码“999999”"), std::string::npos)
      << second;
  EXPECT_NE(second.find("成立以来"), std::string::npos) << second;
}

}  // namespace
}  // namespace dalvex
