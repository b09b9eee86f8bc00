#pragma once
// The form's controls, one table for both windows (FLTK and Win32): where
// each control sits, in pixels at 96 dots per inch in the window's client
// area, and the fixed words it shows. Both windows place their controls from
// here, so the two forms cannot drift apart.
//
// The windows keep the form's own control names for their members; what
// each one shows:
//   标签基金名称                      the fund's name
//   标签7                             "日期示例：2020-02-02", the date example
//   标签2, 标签1, 标签3, 标签6        the rows' captions "星期：", "涨：", "跌：", "天数："
//   标签_周一, 标签_周一1, 标签_周一3, 标签_周一2, 标签_周一4
//                                     the captions "周一" to "周五", in that order
//                                     (标签_周一1 is Tuesday, 标签_周一3 Wednesday,
//                                     标签_周一2 Thursday)
//   标签_k加, 标签_k减, 标签1天数k    weekday k's rise share, fall share and
//                                     counted days (k = 1 Monday ... 5 Friday)
//   标签_基金代码, 标签4, 标签5       the captions "基金代码：", "开始时间：", "结束日期："
//   编辑框_基金代码, 编辑框1开始, 编辑框1结束
//                                     the fund code, start date and end date boxes
//   选择框1                           the "成立以来" check box
//   按钮_查询                         the "查询" button
//   标签状态                          the status line

namespace dalvex {

struct FormPlace {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

struct FormCaption {
  const char* utf8;
  FormPlace place;
};

// The fixed captions, in the order both windows create them.
enum FormCaptionIndex {
  kDateExampleCaption,  // 标签7
  kWeekdayRowCaption,   // 标签2
  kMondayCaption,       // 标签_周一
  kTuesdayCaption,      // 标签_周一1
  kWednesdayCaption,    // 标签_周一3
  kThursdayCaption,     // 标签_周一2
  kFridayCaption,       // 标签_周一4
  kRiseRowCaption,      // 标签1
  kFallRowCaption,      // 标签3
  kDayCountRowCaption,  // 标签6
  kCodeCaption,         // 标签_基金代码
  kStartCaption,        // 标签4
  kEndCaption,          // 标签5
  kFormCaptionCount,
};

inline constexpr FormCaption kFormCaptions[kFormCaptionCount] = {
    {"日期示例：2020-02-02", {336, 16, 64, 32}},
    {"星期：", {32, 48, 32, 24}},
    {"周一", {80, 48, 32, 24}},
    {"周二", {128, 48, 32, 24}},
    {"周三", {184, 48, 32, 24}},
    {"周四", {240, 48, 32, 24}},
    {"周五", {296, 48, 32, 24}},
    {"涨：", {32, 88, 32, 24}},
    {"跌：", {32, 128, 32, 24}},
    {"天数：", {16, 168, 48, 24}},
    {"基金代码：", {16, 204, 64, 24}},
    {"开始时间：", {16, 242, 56, 24}},
    {"结束日期：", {168, 242, 56, 24}},
};

// The result labels in the order of ResultLabel (present/form_view.h): the
// fund's name, then the rise, fall and day-count rows, Monday to Friday.
inline constexpr FormPlace kResultLabelPlaces[16] = {
    {40, 8, 288, 40},                                                                // name
    {64, 88, 48, 24},   {120, 88, 48, 24},  {176, 88, 48, 24},  {232, 88, 48, 24},   // 标签_k加
    {288, 88, 48, 24},  {64, 128, 48, 24},  {120, 128, 48, 24}, {176, 128, 48, 24},  // 标签_k减
    {232, 128, 48, 24}, {288, 128, 48, 24}, {64, 168, 48, 24},  {120, 168, 48, 24},  // 标签1天数k
    {176, 168, 48, 24}, {232, 168, 48, 24}, {288, 168, 48, 24},
};

inline constexpr FormPlace kCodeBoxPlace = {80, 204, 112, 24};         // 编辑框_基金代码
inline constexpr FormPlace kSinceInceptionPlace = {240, 204, 80, 24};  // 选择框1
inline constexpr FormPlace kStartBoxPlace = {80, 242, 80, 24};         // 编辑框1开始
inline constexpr FormPlace kEndBoxPlace = {232, 242, 80, 24};          // 编辑框1结束
inline constexpr FormPlace kQueryButtonPlace = {336, 240, 56, 24};     // 按钮_查询
inline constexpr char kSinceInceptionCaption[] = "成立以来";
inline constexpr char kQueryButtonCaption[] = "查询";
// The status line spans the window under the inputs, two lines high.
inline constexpr FormPlace kStatusLinePlace = {16, 272, 381, 32};  // 标签状态
// The form keeps its own 413 x 308 pixels; the chart takes the room to its
// right.
inline constexpr FormPlace kChartPlace = {412, 4, 492, 300};
inline constexpr int kFormWindowWidth = kChartPlace.x + kChartPlace.width + 8;
// The purchase plan's verdict ("定投：...") is one line under the form and
// the chart, across the window; the window grows by it and nothing above
// moves.
inline constexpr FormPlace kPlanVerdictPlace = {16, 306, kFormWindowWidth - 32, 24};
inline constexpr int kFormWindowHeight = kPlanVerdictPlace.y + kPlanVerdictPlace.height + 4;
// The fund code box holds at most this many characters, typed or pasted.
inline constexpr int kFundCodeLength = 6;

}  // namespace dalvex
