#pragma once
// A fixture for whole queries through the real window: typing as a user does,
// reading the labels and the status line back, and comparing the statistics
// with the independent computation over the fake service's days.

#include <string>
#include <vector>

#include "testing/fake_fund_data.h"
#include "testing/fltk/shown_window_test.h"

namespace dalvex::testing_support {

class QueryWindowTest : public ShownWindowTest {
 protected:
  // One fund, 000001, over 130 trading days (seven pages of 20).
  static FakeFundData ServiceData() {
    FakeFundData data;
    data.AddFund(
        MakeFund("000001", "华夏成长混合", "混合型-灵活", MakeTradingDays(130, 2020, 9, 24, 3)));
    return data;
  }

  void TypeInto(const Fl_Widget& widget, const std::string& utf8) {
    ClickOn(widget);
    Xdotool({"type", "--delay", "20", utf8});
  }

  std::string Label(ResultLabel label) { return main_->LabelFor(label).label(); }

  std::string StatusLine() {
    const char* text = main_->标签状态.label();
    return text == nullptr ? "" : text;
  }

  void ExpectStatistics(const std::vector<FundDay>& days) {
    const auto expected = ExpectedStatistics(days);
    for (int k = 1; k <= 5; ++k) {
      EXPECT_EQ(Label(RiseLabel(k)), expected[k - 1]) << "rise, weekday " << k;
      EXPECT_EQ(Label(FallLabel(k)), expected[4 + k]) << "fall, weekday " << k;
      EXPECT_EQ(Label(DayCountLabel(k)), expected[9 + k]) << "days, weekday " << k;
    }
  }
};

}  // namespace dalvex::testing_support
