#include "app/main_window.h"

#include <FL/Enumerations.H>
#include <FL/Fl.H>

#include "app/app_icon.h"
#include "app/busy_scope.h"
#include "text/encoding.h"

// The form's control names: 编辑框_基金代码 the code box; 编辑框1开始 and 编辑框1结束 the start and
// end date boxes; 选择框1 the "成立以来" check box; 按钮_查询 the "查询" button; 标签基金名称 the
// fund's name; 标签_k加, 标签_k减 and 标签1天数k weekday k's rise share, fall share and day count
// (k = 1 Monday ... 5 Friday); 标签状态 the status line; the other captions as
// present/form_layout.h lists them.
namespace dalvex {

namespace {

constexpr int kCaptionSize = 12;
constexpr int kNameSize = 14;

}  // namespace

MainWindow::MainWindow()
    : window_(kLeft, kTop, kFormWindowWidth, kFormWindowHeight, "Dalvex"),
      标签基金名称(kResultLabelPlaces[0]),
      标签7(kFormCaptions[kDateExampleCaption].place, kFormCaptions[kDateExampleCaption].utf8),
      标签2(kFormCaptions[kWeekdayRowCaption].place, kFormCaptions[kWeekdayRowCaption].utf8),
      标签_周一(kFormCaptions[kMondayCaption].place, kFormCaptions[kMondayCaption].utf8),
      标签_周一1(kFormCaptions[kTuesdayCaption].place, kFormCaptions[kTuesdayCaption].utf8),
      标签_周一3(kFormCaptions[kWednesdayCaption].place, kFormCaptions[kWednesdayCaption].utf8),
      标签_周一2(kFormCaptions[kThursdayCaption].place, kFormCaptions[kThursdayCaption].utf8),
      标签_周一4(kFormCaptions[kFridayCaption].place, kFormCaptions[kFridayCaption].utf8),
      标签1(kFormCaptions[kRiseRowCaption].place, kFormCaptions[kRiseRowCaption].utf8),
      标签_1加(kResultLabelPlaces[1]),
      标签_2加(kResultLabelPlaces[2]),
      标签_3加(kResultLabelPlaces[3]),
      标签_4加(kResultLabelPlaces[4]),
      标签_5加(kResultLabelPlaces[5]),
      标签3(kFormCaptions[kFallRowCaption].place, kFormCaptions[kFallRowCaption].utf8),
      标签_1减(kResultLabelPlaces[6]),
      标签_2减(kResultLabelPlaces[7]),
      标签_3减(kResultLabelPlaces[8]),
      标签_4减(kResultLabelPlaces[9]),
      标签_5减(kResultLabelPlaces[10]),
      标签6(kFormCaptions[kDayCountRowCaption].place, kFormCaptions[kDayCountRowCaption].utf8),
      标签1天数1(kResultLabelPlaces[11]),
      标签1天数2(kResultLabelPlaces[12]),
      标签1天数3(kResultLabelPlaces[13]),
      标签1天数4(kResultLabelPlaces[14]),
      标签1天数5(kResultLabelPlaces[15]),
      标签_基金代码(kFormCaptions[kCodeCaption].place, kFormCaptions[kCodeCaption].utf8),
      标签4(kFormCaptions[kStartCaption].place, kFormCaptions[kStartCaption].utf8),
      标签5(kFormCaptions[kEndCaption].place, kFormCaptions[kEndCaption].utf8),
      编辑框_基金代码(kCodeBoxPlace),
      选择框1(kSinceInceptionPlace.x, kSinceInceptionPlace.y, kSinceInceptionPlace.width,
              kSinceInceptionPlace.height, kSinceInceptionCaption),
      编辑框1开始(kStartBoxPlace),
      编辑框1结束(kEndBoxPlace),
      按钮_查询(kQueryButtonPlace.x, kQueryButtonPlace.y, kQueryButtonPlace.width,
                kQueryButtonPlace.height, kQueryButtonCaption),
      标签状态(kStatusLinePlace),
      chart(kChartPlace.x, kChartPlace.y, kChartPlace.width, kChartPlace.height),
      planVerdict(kPlanVerdictPlace),
      resultLabels_{&标签基金名称, &标签_1加,   &标签_2加,   &标签_3加,  &标签_4加, &标签_5加,
                    &标签_1减,     &标签_2减,   &标签_3减,   &标签_4减,  &标签_5减, &标签1天数1,
                    &标签1天数2,   &标签1天数3, &标签1天数4, &标签1天数5} {
  window_.end();
  window_.size_range(kFormWindowWidth, kFormWindowHeight, kFormWindowWidth,
                     kFormWindowHeight);  // fixed layout: not resizable
  window_.xclass("Dalvex");
  window_.icon(&AppIcon());
  window_.callback(OnWindowClose, this);

  标签基金名称.labelsize(kNameSize);
  for (LabelBox* caption : {&标签7, &标签2, &标签_周一, &标签_周一1, &标签_周一3, &标签_周一2,
                            &标签_周一4, &标签1, &标签3, &标签6, &标签_基金代码, &标签4, &标签5}) {
    caption->SetOverflow(true);
  }

  // The fund code holds at most six characters, typed or pasted; FLTK counts
  // the limit in UTF-8 characters, so six Chinese characters fit as well.
  编辑框_基金代码.maximum_size(kFundCodeLength);
  编辑框_基金代码.when(FL_WHEN_NEVER);
  for (EditBox* date : {&编辑框1开始, &编辑框1结束}) {
    date->when(FL_WHEN_CHANGED);
    date->callback(OnDateChanged, this);
  }
  for (EditBox* box : {&编辑框_基金代码, &编辑框1开始, &编辑框1结束}) {
    box->SetBusyQuery([this] { return busyDepth_ > 0; });
    // Enter in any input box asks, as "查询" does.
    box->SetEnterAction([this] { RunQuery(); });
  }

  选择框1.labelsize(kCaptionSize);
  选择框1.when(FL_WHEN_NEVER);
  选择框1.value(1);

  按钮_查询.labelsize(kCaptionSize);
  按钮_查询.callback(OnQueryClick, this);

  标签状态.labelsize(kCaptionSize);
  planVerdict.labelsize(kCaptionSize);
}

MainWindow::~MainWindow() { window_.hide(); }

void MainWindow::Show() {
  if (closed_) return;
  window_.show();
  ShowPointer(busyDepth_ > 0 ? FL_CURSOR_WAIT : FL_CURSOR_DEFAULT);
}

Text MainWindow::ReadInput(InputBox box) {
  const char* utf8 = BoxFor(box).value();
  return utf8 == nullptr ? Text() : Utf8ToAnsi(utf8);
}

bool MainWindow::IsSinceInceptionChecked() { return 选择框1.value() != 0; }

void MainWindow::SetLabel(ResultLabel label, const Text& text) {
  if (closed_) return;
  LabelFor(label).SetText(AnsiToUtf8(text).c_str());
}

void MainWindow::ClearResults() {
  FormView::ClearResults();
  if (closed_) return;
  chart.Clear();
}

void MainWindow::ShowWeekdays(const WeekdayTallies& tallies) {
  FormView::ShowWeekdays(tallies);
  if (closed_) return;
  chart.ShowTallies(tallies);
}

void MainWindow::ShowPlanVerdict(const std::string& utf8) {
  if (closed_) return;
  planVerdict.SetText(utf8.c_str());
}

void MainWindow::UncheckSinceInception() {
  if (closed_) return;
  选择框1.value(0);
}

void MainWindow::ShowStatus(const Text& text) {
  if (closed_) return;
  标签状态.SetText(AnsiToUtf8(text).c_str());
}

void MainWindow::RunQuery() {
  if (!onQuery) return;
  {
    BusyScope busy(busyDepth_);
    if (busyDepth_ == 1) ShowPointer(FL_CURSOR_WAIT);
    // A copy: the query may replace onQuery while it runs.
    const std::function<void()> query = onQuery;
    try {
      query();
    } catch (...) {
      // Nothing may unwind through FLTK's event handling. The query
      // procedure reports no errors, so there is nothing to show either.
    }
  }
  if (busyDepth_ == 0) ShowPointer(FL_CURSOR_DEFAULT);
}

void MainWindow::Close() {
  closed_ = true;
  window_.hide();
}

LabelBox& MainWindow::LabelFor(ResultLabel label) {
  const auto index = static_cast<std::size_t>(label);
  return *resultLabels_[index < resultLabels_.size() ? index : 0];
}

EditBox& MainWindow::BoxFor(InputBox box) {
  switch (box) {
    case InputBox::编辑框1开始:
      return 编辑框1开始;
    case InputBox::编辑框1结束:
      return 编辑框1结束;
    case InputBox::编辑框_基金代码:
      break;
  }
  return 编辑框_基金代码;
}

void MainWindow::ShowPointer(Fl_Cursor shape) {
  if (closed_ || !window_.shown()) return;
  window_.cursor(shape);
  // Send it now: the query may block on the network before events are
  // handled again.
  Fl::flush();
}

void MainWindow::OnWindowClose(Fl_Widget*, void* self) {
  // FLTK calls this for Escape as well; only a real close request closes.
  if (Fl::event() == FL_SHORTCUT && Fl::event_key() == FL_Escape) return;
  static_cast<MainWindow*>(self)->Close();
}

void MainWindow::OnQueryClick(Fl_Widget*, void* self) {
  static_cast<MainWindow*>(self)->RunQuery();
}

void MainWindow::OnDateChanged(Fl_Widget*, void* self) {
  static_cast<MainWindow*>(self)->UncheckSinceInception();
}

}  // namespace dalvex
