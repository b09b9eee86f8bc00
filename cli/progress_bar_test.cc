#include "cli/progress_bar.h"

#include <gtest/gtest.h>

#include <sstream>

namespace dalvex {

namespace {

TEST(ProgressBarTest, LineShowsPageOfCountWithABar) {
  // The bar fills with the pages already done.
  EXPECT_EQ(ProgressBar::Line("110020", 1, 4), "110020 [                        ] 第 1 / 4 页");
  EXPECT_EQ(ProgressBar::Line("110020", 3, 4), "110020 [############            ] 第 3 / 4 页");
  EXPECT_EQ(ProgressBar::Line("110020", 4, 4), "110020 [##################      ] 第 4 / 4 页");
  // Unknown count: no bar. A page past the count does not overfill it.
  EXPECT_EQ(ProgressBar::Line("110020", 2, 0), "110020 第 2 页");
  EXPECT_EQ(ProgressBar::Line("x", 9, 4), "x [########################] 第 9 / 4 页");
}

TEST(ProgressBarTest, RedrawsInPlaceAndErasesItself) {
  std::ostringstream out;
  {
    ProgressBar bar(out, "110020");
    bar.Show(1, 2);
    bar.Show(2, 2);
  }
  EXPECT_EQ(out.str(), "\r\x1b[K" + ProgressBar::Line("110020", 1, 2) + "\r\x1b[K" +
                           ProgressBar::Line("110020", 2, 2) + "\r\x1b[K");
  std::ostringstream unused;
  { ProgressBar bar(unused, "x"); }
  EXPECT_EQ(unused.str(), "");  // never drawn, nothing to erase
}

}  // namespace

}  // namespace dalvex
