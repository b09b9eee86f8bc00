// The chart files themselves: an SVG that parses and holds the five red
// bars at the rise shares, a PNG of the stated size per panel, a PDF with a
// page per fund, the empty chart's line of text, and cairo's write errors
// returned as messages.
//
// The SVG is read back by the colour of its filled shapes
// (testing/plot_file_checks.h): the rise colour appears on the five bars and
// on the legend's swatch above the plot, so the bars are the red shapes
// below the plot's top.

#include "cli/plot_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "chart/chart_palette.h"
#include "testing/plot_file_checks.h"
#include "testing/status_checks.h"

namespace dalvex {
namespace {

using namespace testing_support;

// cairo keeps path coordinates in 24.8 fixed point: each end of a bar is
// within 1/256 unit of its exact place.
constexpr double kCairoPrecision = 2.0 / 256;

constexpr char kXmllint[] = DALVEX_XMLLINT;
constexpr char kPdfinfo[] = DALVEX_PDFINFO;
constexpr char kPdftotext[] = DALVEX_PDFTOTEXT;

const Rgb kRed{kRiseColour.red, kRiseColour.green, kRiseColour.blue};
const Rgb kGreen{kFallColour.red, kFallColour.green, kFallColour.blue};

// rises / falls per weekday; every share strictly between 0 and 1 so both
// parts of each bar have an area.
struct Counts {
  std::int64_t rises;
  std::int64_t falls;
};

ChartInput Input(const std::string& title, const std::array<Counts, 5>& counts) {
  ChartInput input;
  input.titleUtf8 = title;
  for (std::size_t i = 0; i < 5; ++i) {
    input.weekdays[i] = {counts[i].rises, counts[i].falls, 0.05, 0.95};
  }
  return input;
}

const std::array<Counts, 5> kFirst = {{{3, 1}, {1, 3}, {5, 5}, {9, 1}, {2, 3}}};
const std::array<Counts, 5> kSecond = {{{1, 9}, {7, 3}, {1, 1}, {4, 1}, {1, 4}}};

TEST(PlotFileTest, SvgParsesAndHoldsFiveRedBarsPerPanelAtTheRiseShares) {
  ScratchDirectory directory;
  const std::string path = directory.File("chart.svg");
  const std::vector<WeekdayChartLayout> charts = {
      LayoutWeekdayChart(Input("第一只基金（000001）  成立以来", kFirst)),
      LayoutWeekdayChart(Input("第二只基金（000002）  2020-01-01 至 2020-12-31", kSecond))};
  ASSERT_TRUE(IsOk(WritePlotFile(path, charts)));
  const std::string svg = ReadWholeFile(path);
  ASSERT_FALSE(svg.empty());
  if (*kXmllint) {
    EXPECT_EQ(RunTool(kXmllint, {"--noout", path}).exitCode, 0);
  } else {
    ADD_FAILURE() << "xmllint not found when configured (scripts/install_deps.sh tests)";
  }

  const ChartRect plot = charts[0].plotArea;
  const std::vector<Box> red = FilledBoxes(svg, kRed);
  const std::vector<Box> green = FilledBoxes(svg, kGreen);
  for (std::size_t panel = 0; panel < 2; ++panel) {
    SCOPED_TRACE(panel);
    const double offset = kChartHeight * static_cast<double>(panel);
    const std::array<Counts, 5>& counts = panel == 0 ? kFirst : kSecond;
    std::vector<Box> bars;
    std::vector<Box> tops;
    for (const Box& box : red) {
      if (box.top >= offset + plot.y - 1e-6 && box.bottom <= offset + kChartHeight) {
        bars.push_back(box);
      }
    }
    for (const Box& box : green) {
      if (box.top >= offset + plot.y - 1e-6 && box.bottom <= offset + kChartHeight) {
        tops.push_back(box);
      }
    }
    ASSERT_EQ(bars.size(), 5u);
    ASSERT_EQ(tops.size(), 5u);
    auto byLeft = [](const Box& a, const Box& b) { return a.left < b.left; };
    std::sort(bars.begin(), bars.end(), byLeft);
    std::sort(tops.begin(), tops.end(), byLeft);
    for (std::size_t i = 0; i < 5; ++i) {
      SCOPED_TRACE(i);
      const double share = static_cast<double>(counts[i].rises) /
                           static_cast<double>(counts[i].rises + counts[i].falls);
      EXPECT_NEAR(bars[i].Height(), share * plot.height, kCairoPrecision);
      EXPECT_NEAR(bars[i].bottom, offset + plot.Bottom(), kCairoPrecision);
      EXPECT_NEAR(tops[i].Height(), (1 - share) * plot.height, kCairoPrecision);
      EXPECT_NEAR(tops[i].bottom, bars[i].top, kCairoPrecision);
      EXPECT_NEAR(tops[i].left, bars[i].left, kCairoPrecision);
      if (i > 0) {
        EXPECT_GT(bars[i].left, bars[i - 1].right);
      }
    }
  }
}

TEST(PlotFileTest, PngHasTheStatedSizePerPanel) {
  for (const std::size_t panels : {std::size_t{1}, std::size_t{3}}) {
    SCOPED_TRACE(panels);
    ScratchDirectory directory;
    const std::string path = directory.File("chart.png");
    const std::vector<WeekdayChartLayout> charts(panels, LayoutWeekdayChart(Input("基金", kFirst)));
    ASSERT_TRUE(IsOk(WritePlotFile(path, charts)));
    const std::optional<PngSize> size = ReadPngSize(ReadWholeFile(path));
    ASSERT_TRUE(size.has_value());
    EXPECT_EQ(size->width, 800u);
    EXPECT_EQ(size->height, 500u * panels);
    EXPECT_EQ(kPngPanelWidth, 800);
    EXPECT_EQ(kPngPanelHeight, 500);
  }
}

TEST(PlotFileTest, PdfHasOnePagePerFund) {
  if (!*kPdfinfo) GTEST_FAIL() << "pdfinfo not found when configured";
  for (const std::size_t panels : {std::size_t{1}, std::size_t{4}}) {
    SCOPED_TRACE(panels);
    ScratchDirectory directory;
    const std::string path = directory.File("chart.PDF");
    const std::vector<WeekdayChartLayout> charts(panels, LayoutWeekdayChart(Input("基金", kFirst)));
    ASSERT_TRUE(IsOk(WritePlotFile(path, charts)));
    const ToolRun info = RunTool(kPdfinfo, {path});
    ASSERT_EQ(info.exitCode, 0);
    EXPECT_EQ(PdfPages(info.out), static_cast<int>(panels)) << info.out;
  }
}

TEST(PlotFileTest, AnEmptyChartSaysWhyAndHasNoBars) {
  ChartInput empty;
  empty.titleUtf8 = "小基金（000003）  成立以来";
  empty.emptyReasonUtf8 = "没有可统计的涨跌日：服务已应答，但此范围内没有净值数据";
  const std::vector<WeekdayChartLayout> charts = {LayoutWeekdayChart(empty)};
  ScratchDirectory directory;
  ASSERT_TRUE(IsOk(WritePlotFile(directory.File("empty.svg"), charts)));
  const std::string svg = ReadWholeFile(directory.File("empty.svg"));
  EXPECT_TRUE(FilledBoxes(svg, kRed).empty());
  EXPECT_TRUE(FilledBoxes(svg, kGreen).empty());

  if (!*kPdftotext) GTEST_FAIL() << "pdftotext not found when configured";
  ASSERT_TRUE(IsOk(WritePlotFile(directory.File("empty.pdf"), charts)));
  const ToolRun text = RunTool(kPdftotext, {directory.File("empty.pdf"), "-"});
  ASSERT_EQ(text.exitCode, 0);
  EXPECT_NE(text.out.find(empty.emptyReasonUtf8), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("小基金（000003）"), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("周三"), std::string::npos) << text.out;
}

TEST(PlotFileTest, AWriteErrorIsAMessageNotAFile) {
  const std::vector<WeekdayChartLayout> charts = {LayoutWeekdayChart(Input("基金", kFirst))};
  for (const PlotKind kind : {PlotKind::kSvg, PlotKind::kPng, PlotKind::kPdf}) {
    SCOPED_TRACE(static_cast<int>(kind));
    // The sink takes 100 bytes, then refuses.
    std::size_t taken = 0;
    const FileError failure =
        RenderCharts(kind, charts, [&taken](const unsigned char*, std::size_t size) {
          if (taken + size > 100) return false;
          taken += size;
          return true;
        });
    EXPECT_TRUE(FailedWith(failure, FileErrorKind::kCannotWrite));
    // A sink that takes everything gets a whole file.
    std::string bytes;
    EXPECT_TRUE(
        IsOk(RenderCharts(kind, charts, [&bytes](const unsigned char* data, std::size_t size) {
          bytes.append(reinterpret_cast<const char*>(data), size);
          return true;
        })));
    EXPECT_GT(bytes.size(), 100u);
  }
  EXPECT_TRUE(FailedWith(RenderCharts(PlotKind::kSvg, std::vector<WeekdayChartLayout>(),
                                      [](const unsigned char*, std::size_t) { return true; }),
                         FileErrorKind::kBadContent));
}

TEST(PlotFileTest, AFailedRenderLeavesNoFile) {
  ScratchDirectory directory;
  // Too many panels for one PNG: cairo is never asked, nothing is left.
  const std::vector<WeekdayChartLayout> charts(kMaxPngPanels + 1,
                                               LayoutWeekdayChart(Input("基金", kFirst)));
  EXPECT_TRUE(
      FailedWith(WritePlotFile(directory.File("chart.png"), charts), FileErrorKind::kBadTarget));
  EXPECT_TRUE(directory.Names().empty());
}

}  // namespace
}  // namespace dalvex
