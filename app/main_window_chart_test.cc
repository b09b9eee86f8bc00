// The weekday chart beside the form, read back from the X server pixel by
// pixel: empty at start-up and whenever a query starts, each weekday's bar
// and whisker where the counts put them once a query ends.

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "app/main_window.h"
#include "app/toolkit_setup.h"
#include "app/window_pump.h"
#include "testing/chart_pixel_checks.h"
#include "testing/fltk/gui_test_support.h"
#include "testing/fltk/window_pixels.h"
#include "text/pump_events.h"

// The form's control names: 标签基金名称 the fund's name; 标签_k加, 标签_k减 and 标签1天数k weekday
// k's rise share, fall share and day count (k = 1 Monday ... 5 Friday).
namespace dalvex {

namespace {

using testing_support::ChartCase;
using testing_support::Drain;
using testing_support::PlotPixels;
using testing_support::WindowPixels;

std::string LabelOf(const Fl_Widget& widget) {
  return widget.label() != nullptr ? widget.label() : "";
}

class MainWindowChartTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "needs an X display: run through with_xvfb.sh";
    InitialiseToolkit();
    main_ = std::make_unique<MainWindow>();
    testing_support::ShowAndWait(*main_);
  }
  void TearDown() override {
    InstallEventPump(nullptr);
    main_.reset();
    Drain();
  }

  MainWindow& main() { return *main_; }

  // The plot's rectangle in window pixels.
  PlotPixels Plot() {
    const ChartFrame frame = main().chart.frame();
    const ChartRect& plot = main().chart.layout().plotArea;
    return {frame.X(plot.x), frame.Y(plot.y), frame.X(plot.Right()), frame.Y(plot.Bottom())};
  }

  void ExpectEmptyChart() {
    Drain();
    WindowPixels pixels(main().window());
    ASSERT_TRUE(pixels.valid());
    const WeekdayChartBox& chart = main().chart;
    testing_support::ExpectNoBars(pixels.Reader(), chart.x(), chart.y(), chart.w(), chart.h());
    testing_support::ExpectAxes(pixels.Reader(), Plot());
    EXPECT_FALSE(main().chart.showsResult());
  }

 private:
  std::unique_ptr<MainWindow> main_;
};

TEST_F(MainWindowChartTest, ChartLiesBesideTheFormAndHasOnlyItsAxesAtStartUp) {
  const WeekdayChartBox& chart = main().chart;
  EXPECT_EQ(chart.parent(), &main().window());
  // To the right of every control of the form, inside the window; the
  // plan's verdict line spans the window under both.
  for (int i = 0; i < main().window().children(); ++i) {
    const Fl_Widget* control = main().window().child(i);
    if (control == &chart) continue;
    if (control == &main().planVerdict) {
      EXPECT_GE(control->y(), chart.y() + chart.h());
      continue;
    }
    EXPECT_LE(control->x() + control->w(), chart.x()) << LabelOf(*control);
  }
  EXPECT_LE(chart.x() + chart.w(), main().window().w());
  EXPECT_LE(chart.y() + chart.h(), main().window().h());
  EXPECT_GE(chart.h(), 250);
  ExpectEmptyChart();
}

TEST_F(MainWindowChartTest, BarsAndWhiskersAreWhereTheCountsPutThem) {
  for (const ChartCase& c : testing_support::ChartCases()) {
    SCOPED_TRACE(c.name);
    main().ClearResults();
    main().ShowWeekdays(c.tallies);
    Drain();
    EXPECT_TRUE(main().chart.showsResult());
    WindowPixels pixels(main().window());
    ASSERT_TRUE(pixels.valid());
    testing_support::ExpectChartShowsTallies(pixels.Reader(), Plot(), c.tallies);
    testing_support::ExpectAxes(pixels.Reader(), Plot());
  }
}

TEST_F(MainWindowChartTest, ANewQueryEmptiesTheChartWithTheLabels) {
  const WeekdayTallies tallies = testing_support::ChartCases()[0].tallies;
  main().ShowFundName(Text("X"));
  main().ShowWeekdays(tallies);
  Drain();
  ASSERT_EQ(LabelOf(main().标签_1加), "75%");
  ASSERT_TRUE(main().chart.showsResult());

  main().ClearResults();
  EXPECT_EQ(LabelOf(main().标签基金名称), "");
  EXPECT_EQ(LabelOf(main().标签_1加), "");
  EXPECT_EQ(LabelOf(main().标签1天数1), "");
  ExpectEmptyChart();
}

TEST_F(MainWindowChartTest, AfterCloseTheChartIsNoLongerWritten) {
  const WeekdayTallies tallies = testing_support::ChartCases()[0].tallies;
  main().Close();
  main().ShowWeekdays(tallies);
  EXPECT_FALSE(main().chart.showsResult());
  EXPECT_EQ(LabelOf(main().标签_1加), "");
}

TEST_F(MainWindowChartTest, ClearAfterCloseLeavesTheLastResult) {
  const WeekdayTallies tallies = testing_support::ChartCases()[1].tallies;
  main().ShowWeekdays(tallies);
  main().Close();
  main().ClearResults();
  EXPECT_TRUE(main().chart.showsResult());
  EXPECT_FALSE(LabelOf(main().标签_1加).empty());
}

}  // namespace

}  // namespace dalvex
