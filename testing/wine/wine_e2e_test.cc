// The Windows program end to end under Wine: the fake fund-data service runs
// here on loopback, dalvex_under_test.exe runs under Wine on the X display of
// this test, xdotool types and clicks as a user would, and window_probe.exe
// (in the same Wine prefix) reads the real controls back. The sixteen labels
// and the status line must equal an independent computation over the
// service's data, and the service's request log must be exactly the requests
// the query makes.
//
// Run by scripts/test_windows.sh, which sets:
//   DALVEX_WINE_PROGRAM  the program under test (dalvex_under_test.exe)
//   DALVEX_WINE_PROBE    window_probe.exe
//   DALVEX_WINE          the Wine loader (default "wine")
//   WINEPREFIX, DISPLAY  the prefix and the X display both run in
//   DALVEX_WINE_SCREENSHOTS  optional: a folder for screenshots of the window
//                        before and after a query.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app/chart_frame.h"
#include "chart/weekday_chart.h"
#include "present/form_query.h"
#include "query/query_fund.h"
#include "testing/chart_pixel_checks.h"
#include "testing/fake_fund_service.h"
#include "testing/pointer_image.h"
#include "testing/recording_view.h"
#include "testing/x_image_colour.h"
#include "text/encoding.h"
#include "text/utf8_literal.h"

// The form's control names: 编辑框_基金代码 the code box.
namespace dalvex {

namespace {

using namespace testing_support;
using Clock = std::chrono::steady_clock;

std::string Environment(const char* name, const char* fallback = "") {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? value : fallback;
}

std::string Quoted(const std::string& argument) {
  std::string out = "'";
  for (const char c : argument) {
    if (c == '\'') {
      out += "'\\''";
    } else {
      out += c;
    }
  }
  return out + "'";
}

std::string CommandLine(const std::vector<std::string>& arguments) {
  std::string line;
  for (const std::string& argument : arguments) line += Quoted(argument) + " ";
  return line + "2>/dev/null";
}

// Wine reaches the Linux file system through drive Z:.
std::string WindowsPath(const std::string& unixPath) {
  std::string path = "Z:" + unixPath;
  std::replace(path.begin(), path.end(), '/', '\\');
  return path;
}

std::vector<std::string> SplitTabs(const std::string& line) {
  std::vector<std::string> fields;
  std::string field;
  std::istringstream in(line);
  while (std::getline(in, field, '\t')) fields.push_back(field);
  return fields;
}

// A running command whose standard output is read line by line.
class Child {
 public:
  explicit Child(const std::vector<std::string>& arguments)
      : pipe_(popen(CommandLine(arguments).c_str(), "r")) {}
  ~Child() { Finish(); }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  std::optional<std::string> ReadLine() {
    if (pipe_ == nullptr) return std::nullopt;
    std::string line;
    char buffer[4096];
    while (std::fgets(buffer, sizeof buffer, pipe_) != nullptr) {
      line += buffer;
      if (!line.empty() && line.back() == '\n') {
        line.pop_back();
        return line;
      }
    }
    return line.empty() ? std::nullopt : std::optional<std::string>(line);
  }
  // The rest of the output, and the exit status.
  int Finish(std::vector<std::string>* lines = nullptr) {
    if (pipe_ == nullptr) return status_;
    while (auto line = ReadLine()) {
      if (lines != nullptr) lines->push_back(*line);
    }
    const int raw = pclose(pipe_);
    pipe_ = nullptr;
    status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return status_;
  }

 private:
  FILE* pipe_;
  int status_ = -1;
};

struct ProcessRun {
  int status = -1;
  std::vector<std::string> lines;
  // The value of the first "key<TAB>value" line.
  std::string Value(const std::string& key) const {
    for (const std::string& line : lines) {
      const auto fields = SplitTabs(line);
      if (fields.size() >= 2 && fields[0] == key) return fields[1];
    }
    return std::string();
  }
};

ProcessRun RunToEnd(const std::vector<std::string>& arguments) {
  Child child(arguments);
  ProcessRun run;
  run.status = child.Finish(&run.lines);
  return run;
}

// One control as the probe reads it.
struct Control {
  int id = 0;
  std::string className;
  int x = 0, y = 0, width = 0, height = 0;
  std::string checked;
  std::string text;
};

// The window as the probe reads it.
struct WindowReading {
  int screenX = 0, screenY = 0, width = 0, height = 0;
  std::string title;
  std::vector<Control> controls;
  double queryMs = -1;

  const Control* At(int x, int y) const {
    for (const Control& control : controls) {
      if (control.x == x && control.y == y) return &control;
    }
    return nullptr;
  }
  std::string TextAt(int x, int y) const {
    const Control* control = At(x, y);
    return control != nullptr
               ? control->text
               : "<no control at " + std::to_string(x) + "," + std::to_string(y) + ">";
  }
};

std::string Unescaped(const std::string& field) {
  std::string out;
  for (std::size_t i = 0; i < field.size(); ++i) {
    if (field[i] == '\\' && i + 1 < field.size()) {
      const char next = field[++i];
      out += next == 't' ? '\t' : next == 'n' ? '\n' : next == 'r' ? '\r' : next;
    } else {
      out += field[i];
    }
  }
  return out;
}

WindowReading ParseReading(const std::vector<std::string>& lines) {
  WindowReading reading;
  for (const std::string& line : lines) {
    const auto f = SplitTabs(line);
    if (f.size() >= 6 && f[0] == "window") {
      reading.screenX = std::stoi(f[1]);
      reading.screenY = std::stoi(f[2]);
      reading.width = std::stoi(f[3]);
      reading.height = std::stoi(f[4]);
      reading.title = Unescaped(f[5]);
    } else if (f.size() >= 8 && f[0] == "control") {
      Control control;
      control.id = std::stoi(f[1]);
      control.className = f[2];
      control.x = std::stoi(f[3]);
      control.y = std::stoi(f[4]);
      control.width = std::stoi(f[5]);
      control.height = std::stoi(f[6]);
      control.checked = f[7];
      control.text = f.size() >= 9 ? Unescaped(f[8]) : std::string();
      reading.controls.push_back(control);
    } else if (f.size() >= 2 && f[0] == "query_ms") {
      reading.queryMs = std::stod(f[1]);
    }
  }
  return reading;
}

// The form's places (client pixels at 96 DPI), independent of the program.
struct FormPlace {
  int x, y, width, height;
};
constexpr FormPlace kNamePlace = {40, 8, 288, 40};
constexpr FormPlace kCodeBox = {80, 204, 112, 24};
constexpr FormPlace kSinceInception = {240, 204, 80, 24};
constexpr FormPlace kStartBox = {80, 242, 80, 24};
constexpr FormPlace kEndBox = {232, 242, 80, 24};
constexpr FormPlace kQueryButton = {336, 240, 56, 24};
constexpr FormPlace kStatusLine = {16, 272, 381, 32};
// The weekday chart to the right of the form.
constexpr FormPlace kChartPlace = {412, 4, 492, 300};
constexpr int kColumnX[5] = {64, 120, 176, 232, 288};
constexpr int kRiseY = 88, kFallY = 128, kDaysY = 168;

std::string TablePath(const std::string& code, int page, const std::string& dates = "") {
  return "/f10/F10DataApi.aspx?type=lsjz&code=" + code + "&page=" + std::to_string(page) +
         "&per=40" + dates;
}

std::string Utf8Of(const Text& text) {
  const Text utf8 = Utf16ToCodePage(AnsiToUtf16(text), 65001);
  return std::string(utf8.data(), utf8.size());
}

// A rectangle of the X screen as it is shown now, read with XGetImage from
// the root window: the Windows program's pixels as a person sees them.
class ScreenPixels {
 public:
  ScreenPixels(int left, int top, int width, int height)
      : display_(XOpenDisplay(nullptr)), left_(left), top_(top) {
    if (display_ == nullptr || width <= 0 || height <= 0) return;
    image_ =
        XGetImage(display_, DefaultRootWindow(display_), left, top, static_cast<unsigned>(width),
                  static_cast<unsigned>(height), AllPlanes, ZPixmap);
  }
  ~ScreenPixels() {
    if (image_ != nullptr) XDestroyImage(image_);
    if (display_ != nullptr) XCloseDisplay(display_);
  }
  ScreenPixels(const ScreenPixels&) = delete;
  ScreenPixels& operator=(const ScreenPixels&) = delete;

  bool valid() const { return image_ != nullptr; }

  // The colour at (x, y) in screen coordinates; black outside the rectangle.
  ChartColour At(int x, int y) const { return ColourAt(image_, x - left_, y - top_); }
  PixelReader Reader() const {
    return [this](int x, int y) { return At(x, y); };
  }

 private:
  Display* display_;
  int left_;
  int top_;
  XImage* image_ = nullptr;
};

class PointerWatch {
 public:
  PointerWatch() : display_(XOpenDisplay(nullptr)) {}
  ~PointerWatch() {
    if (display_ != nullptr) XCloseDisplay(display_);
  }
  PointerWatch(const PointerWatch&) = delete;
  PointerWatch& operator=(const PointerWatch&) = delete;

  bool ok() const { return display_ != nullptr; }
  PointerImage Now() { return testing_support::ReadPointerImage(display_); }

 private:
  Display* display_;
};

class WineEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    program_ = Environment("DALVEX_WINE_PROGRAM");
    probe_ = Environment("DALVEX_WINE_PROBE");
    wine_ = Environment("DALVEX_WINE", "wine");
    if (program_.empty() || probe_.empty() || Environment("DISPLAY").empty()) {
      GTEST_FAIL() << "run through scripts/test_windows.sh: DALVEX_WINE_PROGRAM, "
                      "DALVEX_WINE_PROBE and DISPLAY must be set";
    }
  }

  void TearDown() override { CloseProgram(); }

  // Closes the window as its close button does; the program must end with 0.
  void CloseProgram() {
    if (pid_.empty()) return;
    const ProcessRun closed = Probe({"close", pid_, "20000"});
    pid_.clear();
    EXPECT_EQ(closed.status, 0) << "the program did not end when its window was closed";
    EXPECT_EQ(closed.Value("exit"), "0");
  }

  ProcessRun Probe(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), {wine_, probe_});
    return RunToEnd(arguments);
  }

  // Starts the program asking `serviceBase`; returns the start-up time in
  // milliseconds (process creation to shown window, measured inside Wine).
  double Launch(const std::string& serviceBase) {
    // The probe's output goes to a file, not a pipe: the program it starts
    // may hold on to the probe's standard output for as long as it runs.
    char outputPath[] = "/tmp/dalvex-launch.XXXXXX";
    const int output = mkstemp(outputPath);
    EXPECT_GE(output, 0);
    if (output >= 0) close(output);
    setenv("DALVEX_SERVICE_BASE", serviceBase.c_str(), 1);
    const std::string command =
        CommandLine({wine_, probe_, "launch", WindowsPath(program_), "60000"}) + " >" + outputPath;
    const int raw = std::system(command.c_str());
    unsetenv("DALVEX_SERVICE_BASE");
    ProcessRun launched;
    launched.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    std::ifstream in(outputPath);
    for (std::string line; std::getline(in, line);) launched.lines.push_back(line);
    std::remove(outputPath);
    EXPECT_EQ(launched.status, 0) << (launched.lines.empty() ? "" : launched.lines.back());
    pid_ = launched.Value("pid");
    return launched.Value("startup_ms").empty() ? -1 : std::stod(launched.Value("startup_ms"));
  }

  WindowReading Read() {
    const ProcessRun dumped = Probe({"dump", "20000"});
    EXPECT_EQ(dumped.status, 0);
    return ParseReading(dumped.lines);
  }

  void Xdotool(const std::vector<std::string>& arguments) {
    std::vector<std::string> command = {"xdotool"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    ASSERT_EQ(RunToEnd(command).status, 0) << "xdotool failed";
  }

  void ClickOn(const WindowReading& window, const FormPlace& place) {
    const Control* control = window.At(place.x, place.y);
    ASSERT_NE(control, nullptr) << "no control at " << place.x << "," << place.y;
    const int x = window.screenX + control->x + control->width / 2;
    const int y = window.screenY + control->y + control->height / 2;
    Xdotool({"mousemove", "--sync", std::to_string(x), std::to_string(y)});
    Xdotool({"click", "1"});
  }

  void TypeInto(const WindowReading& window, const FormPlace& place, const std::string& text) {
    ClickOn(window, place);
    Xdotool({"type", "--delay", "30", text});
  }

  // The whole screen as `name`.png in $DALVEX_WINE_SCREENSHOTS, when set.
  void Screenshot(const std::string& name) {
    const std::string folder = Environment("DALVEX_WINE_SCREENSHOTS");
    if (folder.empty()) return;
    EXPECT_EQ(RunToEnd({"import", "-window", "root", folder + "/" + name + ".png"}).status, 0);
  }

  // The chart control's rectangle on the screen.
  static PlotPixels ChartPlot(const WindowReading& window, const WeekdayChartLayout& layout) {
    ChartFrame frame;
    frame.left = window.screenX + kChartPlace.x;
    frame.top = window.screenY + kChartPlace.y;
    frame.width = kChartPlace.width;
    frame.height = kChartPlace.height;
    const ChartRect& plot = layout.plotArea;
    return {frame.X(plot.x), frame.Y(plot.y), frame.X(plot.Right()), frame.Y(plot.Bottom())};
  }

  // The chart as shown on the screen: the bars of `tallies`, or with none,
  // the axes alone. Waits up to three seconds for bars to reach the X server.
  void ExpectChart(const WindowReading& window, const std::optional<WeekdayTallies>& tallies) {
    const Control* chart = window.At(kChartPlace.x, kChartPlace.y);
    ASSERT_NE(chart, nullptr) << "no chart control";
    const int left = window.screenX + chart->x;
    const int top = window.screenY + chart->y;
    const auto hasBars = [&](const ScreenPixels& pixels) {
      for (int y = top; y < top + chart->height; y += 2) {
        for (int x = left; x < left + chart->width; x += 2) {
          if (Near(pixels.At(x, y), kRiseColour) || Near(pixels.At(x, y), kFallColour)) return true;
        }
      }
      return false;
    };
    const bool anyDays =
        tallies && std::any_of(tallies->begin(), tallies->end(),
                               [](const auto& t) { return t.rises + t.falls > 0; });
    const auto deadline = Clock::now() + std::chrono::seconds(3);
    std::unique_ptr<ScreenPixels> pixels;
    for (;;) {
      pixels = std::make_unique<ScreenPixels>(left, top, chart->width, chart->height);
      ASSERT_TRUE(pixels->valid());
      if (!anyDays || hasBars(*pixels) || Clock::now() >= deadline) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // The plot's rectangle is the same in every layout.
    const WeekdayChartLayout layout = LayoutWeekdayChart(ChartInput{});
    ExpectAxes(pixels->Reader(), ChartPlot(window, layout));
    if (tallies) {
      ExpectChartShowsTallies(pixels->Reader(), ChartPlot(window, layout), *tallies);
    } else {
      ExpectNoBars(pixels->Reader(), left, top, chart->width, chart->height);
    }
  }

  // Clicks "查询" and waits for the query's final status; the reading holds
  // the query time the probe saw on the status line.
  WindowReading Query(const WindowReading& window) {
    return QueryStartedBy(window, [&] { ClickOn(window, kQueryButton); });
  }

  // Query, with the query started by `start` (a click, a key) instead.
  WindowReading QueryStartedBy(const WindowReading& window, const std::function<void()>& start) {
    const Control* status = window.At(kStatusLine.x, kStatusLine.y);
    EXPECT_NE(status, nullptr);
    if (status == nullptr) return {};
    Child waiter({wine_, probe_, "wait-final", std::to_string(status->id), "120000"});
    const auto ready = waiter.ReadLine();
    EXPECT_EQ(ready.value_or(""), "ready");
    start();
    std::vector<std::string> lines;
    EXPECT_EQ(waiter.Finish(&lines), 0) << (lines.empty() ? "" : lines.back());
    return ParseReading(lines);
  }

  void ExpectStatistics(const WindowReading& reading, const std::vector<FundDay>& days) {
    const auto expected = ExpectedStatistics(days);
    for (int k = 1; k <= 5; ++k) {
      EXPECT_EQ(reading.TextAt(kColumnX[k - 1], kRiseY), expected[k - 1]) << "rise, weekday " << k;
      EXPECT_EQ(reading.TextAt(kColumnX[k - 1], kFallY), expected[4 + k]) << "fall, weekday " << k;
      EXPECT_EQ(reading.TextAt(kColumnX[k - 1], kDaysY), expected[9 + k]) << "days, weekday " << k;
    }
  }

  // The labels and the status line as read back, for the log.
  static void PrintLabels(const WindowReading& reading) {
    std::string rows[3];
    const int ys[3] = {kRiseY, kFallY, kDaysY};
    for (int row = 0; row < 3; ++row) {
      for (const int x : kColumnX) {
        rows[row] += ' ';
        rows[row] += reading.TextAt(x, ys[row]);
      }
    }
    std::printf("[ wine     ] read back: name %s; rise%s; fall%s; days%s; status %s\n",
                reading.TextAt(kNamePlace.x, kNamePlace.y).c_str(), rows[0].c_str(),
                rows[1].c_str(), rows[2].c_str(),
                reading.TextAt(kStatusLine.x, kStatusLine.y).c_str());
  }

  // "完成：共统计 N 天，数据来自净值表页" with N the days counted (rises and
  // falls) over Monday to Friday.
  static std::string DoneStatus(const std::vector<FundDay>& days) {
    const auto expected = ExpectedStatistics(days);
    long counted = 0;
    for (int k = 1; k <= 5; ++k) counted += std::stol(expected[9 + k]);
    return "完成：共统计 " + std::to_string(counted) + " 天，数据来自净值表页";
  }

  std::string program_, probe_, wine_, pid_;
};

FakeFundData ServiceData() {
  FakeFundData data;
  data.AddFund(
      MakeFund("000001", "华夏成长混合", "混合型-灵活", MakeTradingDays(130, 2020, 9, 24, 3)));
  return data;
}

TEST_F(WineEndToEnd, WindowStartsAsTheFormSays) {
  const double startupMs = Launch(UnreachableBaseUrl());
  std::printf("[ wine     ] start-up to a shown window: %.1f ms\n", startupMs);
  const WindowReading window = Read();

  EXPECT_EQ(window.title, "Dalvex");
  // The form's 413 x 308 pixels and the chart to their right, and the plan's
  // verdict line under both.
  EXPECT_EQ(window.width, 912);
  EXPECT_EQ(window.height, 334);
  struct Expected {
    FormPlace place;
    std::string className;
    std::string text;
  };
  const Expected form[] = {
      {{336, 16, 64, 32}, "Static", "日期示例：2020-02-02"},
      {{32, 48, 32, 24}, "Static", "星期："},
      {{80, 48, 32, 24}, "Static", "周一"},
      {{128, 48, 32, 24}, "Static", "周二"},
      {{184, 48, 32, 24}, "Static", "周三"},
      {{240, 48, 32, 24}, "Static", "周四"},
      {{296, 48, 32, 24}, "Static", "周五"},
      {{32, 88, 32, 24}, "Static", "涨："},
      {{32, 128, 32, 24}, "Static", "跌："},
      {{16, 168, 48, 24}, "Static", "天数："},
      {{16, 204, 64, 24}, "Static", "基金代码："},
      {{16, 242, 56, 24}, "Static", "开始时间："},
      {{168, 242, 56, 24}, "Static", "结束日期："},
      {kNamePlace, "Static", ""},
      {kCodeBox, "Edit", ""},
      {kSinceInception, "Button", "成立以来"},
      {kStartBox, "Edit", ""},
      {kEndBox, "Edit", ""},
      {kQueryButton, "Button", "查询"},
      {kStatusLine, "Static", ""},
      {kChartPlace, "DalvexWeekdayChart", ""},
      {{16, 306, 880, 24}, "Static", ""},
  };
  std::vector<Expected> all(std::begin(form), std::end(form));
  for (const int x : kColumnX) {
    for (const int y : {kRiseY, kFallY, kDaysY}) all.push_back({{x, y, 48, 24}, "Static", ""});
  }
  EXPECT_EQ(window.controls.size(), all.size());
  for (const Expected& expected : all) {
    const Control* control = window.At(expected.place.x, expected.place.y);
    ASSERT_NE(control, nullptr) << "no control at " << expected.place.x << "," << expected.place.y;
    EXPECT_EQ(control->width, expected.place.width) << expected.text;
    EXPECT_EQ(control->height, expected.place.height) << expected.text;
    EXPECT_STRCASEEQ(control->className.c_str(), expected.className.c_str()) << expected.text;
    EXPECT_EQ(control->text, expected.text);
  }
  EXPECT_EQ(window.At(kSinceInception.x, kSinceInception.y)->checked, "1");
}

TEST_F(WineEndToEnd, CodeBoxTakesSixCharactersAndTypingADateUnticksSinceInception) {
  Launch(UnreachableBaseUrl());
  WindowReading window = Read();
  TypeInto(window, kCodeBox, "12345678");
  window = Read();
  EXPECT_EQ(window.TextAt(kCodeBox.x, kCodeBox.y), "123456");
  EXPECT_EQ(window.At(kSinceInception.x, kSinceInception.y)->checked, "1");

  // In each date box: a character typed unticks "成立以来"; ticked again,
  // the character deleted unticks it again, and the typed date stays while
  // the box is ticked.
  const auto checked = [this] { return Read().At(kSinceInception.x, kSinceInception.y)->checked; };
  for (const FormPlace& box : {kStartBox, kEndBox}) {
    if (checked() != "1") ClickOn(window, kSinceInception);
    ASSERT_EQ(checked(), "1");
    TypeInto(window, box, "2");
    EXPECT_EQ(checked(), "0");
    ClickOn(window, kSinceInception);
    ASSERT_EQ(checked(), "1");
    EXPECT_EQ(Read().TextAt(box.x, box.y), "2");
    ClickOn(window, box);
    Xdotool({"key", "End", "BackSpace"});
    window = Read();
    EXPECT_EQ(window.TextAt(box.x, box.y), "");
    EXPECT_EQ(window.At(kSinceInception.x, kSinceInception.y)->checked, "0");
  }
}

TEST_F(WineEndToEnd, FundOverSeveralPages) {
  FakeFundService service(ServiceData());  // 130 days at 20 a page: 7 pages
  Launch(service.BaseUrl());
  const WindowReading window = Read();
  TypeInto(window, kCodeBox, "000001");
  ExpectChart(window, std::nullopt);
  Screenshot("before_query");
  const WindowReading after = Query(window);
  const auto& days = service.data().Find("000001")->days;
  ExpectChart(after, ExpectedTallies(days));
  Screenshot("after_query");

  EXPECT_EQ(after.TextAt(kNamePlace.x, kNamePlace.y), "华夏成长混合混合型灵活");
  ExpectStatistics(after, days);
  EXPECT_EQ(after.TextAt(kStatusLine.x, kStatusLine.y), DoneStatus(days));
  // 26 weeks: the weekly plan's verdict names a weekday, under the form.
  EXPECT_EQ(after.TextAt(16, 306).rfind("定投：周", 0), 0u) << after.TextAt(16, 306);
  std::vector<std::string> expectedTargets = {"/js/fundcode_search.js", TablePath("000001", 1)};
  for (int page = 1; page <= 7; ++page) expectedTargets.push_back(TablePath("000001", page));
  EXPECT_EQ(service.RequestTargets(), expectedTargets);
  PrintLabels(after);
  for (const HttpRequest& request : service.Requests()) EXPECT_EQ(request.method, "GET");
}

TEST_F(WineEndToEnd, DateRangeTypedIntoTheBoxes) {
  FakeFundService service(ServiceData());
  Launch(service.BaseUrl());
  const WindowReading window = Read();
  TypeInto(window, kCodeBox, "000001");
  TypeInto(window, kStartBox, "2020-05-01");
  TypeInto(window, kEndBox, "2020-06-30");
  ASSERT_EQ(Read().At(kSinceInception.x, kSinceInception.y)->checked, "0");
  const WindowReading after = Query(window);

  const auto days = service.data().DaysInRange("000001", "2020-05-01", "2020-06-30");
  ASSERT_GT(days.size(), 20u);  // more than one page
  ExpectStatistics(after, days);
  EXPECT_EQ(after.TextAt(kStatusLine.x, kStatusLine.y), DoneStatus(days));
  const std::string dates = "&sdate=2020-05-01&edate=2020-06-30";
  const int pages = static_cast<int>((days.size() + 19) / 20);
  std::vector<std::string> expectedTargets = {"/js/fundcode_search.js",
                                              TablePath("000001", 1, dates)};
  for (int page = 1; page <= pages; ++page) {
    expectedTargets.push_back(TablePath("000001", page, dates));
  }
  EXPECT_EQ(service.RequestTargets(), expectedTargets);
}

// Return pressed in the code box or either date box runs the query as a
// click on "查询" does: the same requests, once, and the same results.
TEST_F(WineEndToEnd, EnterInAnInputBoxRunsTheQuery) {
  struct Typed {
    FormPlace box;
    const char* text;
  };
  const Typed code = {kCodeBox, "000001"};
  const Typed from = {kStartBox, "2020-05-01"};
  const Typed to = {kEndBox, "2020-06-30"};
  // Return goes to the box typed into last, which has the focus. (Clicking
  // it again would not do: the pointer is already there, and xdotool's
  // "mousemove --sync" then waits for a move that never comes.)
  const struct {
    const char* box;
    std::vector<Typed> typing;
  } cases[] = {
      {"code box", {code}},
      {"start box", {code, to, from}},
      {"end box", {code, from, to}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.box);
    FakeFundService service(ServiceData());
    Launch(service.BaseUrl());
    const WindowReading window = Read();
    for (const Typed& typed : c.typing) TypeInto(window, typed.box, typed.text);
    const bool dates = c.typing.size() > 1;
    const WindowReading after = QueryStartedBy(window, [this] { Xdotool({"key", "Return"}); });

    const std::vector<FundDay> days = dates
                                          ? service.data().DaysInRange("000001", from.text, to.text)
                                          : service.data().Find("000001")->days;
    EXPECT_EQ(after.TextAt(kNamePlace.x, kNamePlace.y), "华夏成长混合混合型灵活");
    ExpectStatistics(after, days);
    EXPECT_EQ(after.TextAt(kStatusLine.x, kStatusLine.y), DoneStatus(days));
    const std::string range =
        dates ? std::string("&sdate=") + from.text + "&edate=" + to.text : std::string();
    const int pages = static_cast<int>((days.size() + 19) / 20);
    std::vector<std::string> expectedTargets = {"/js/fundcode_search.js",
                                                TablePath("000001", 1, range)};
    for (int page = 1; page <= pages; ++page) {
      expectedTargets.push_back(TablePath("000001", page, range));
    }
    EXPECT_EQ(service.RequestTargets(), expectedTargets);
    // The inputs are as they were typed: Enter added nothing to its box.
    EXPECT_EQ(after.TextAt(kCodeBox.x, kCodeBox.y), code.text);
    EXPECT_EQ(after.TextAt(kStartBox.x, kStartBox.y), dates ? from.text : "");
    EXPECT_EQ(after.TextAt(kEndBox.x, kEndBox.y), dates ? to.text : "");
    CloseProgram();
  }
}

TEST_F(WineEndToEnd, UnknownCode) {
  FakeFundService service(ServiceData());
  Launch(service.BaseUrl());
  const WindowReading window = Read();
  TypeInto(window, kCodeBox, "999999");
  const WindowReading after = Query(window);

  EXPECT_EQ(after.TextAt(kNamePlace.x, kNamePlace.y), "");
  ExpectStatistics(after, {});
  // No day counted: the chart has no bar and no 50% line.
  ExpectChart(after, WeekdayTallies{});
  EXPECT_EQ(after.TextAt(kStatusLine.x, kStatusLine.y), "基金列表中没有代码“999999”");
  const std::vector<std::string> expectedTargets = {"/js/fundcode_search.js",
                                                    TablePath("999999", 1)};
  EXPECT_EQ(service.RequestTargets(), expectedTargets);
}

TEST_F(WineEndToEnd, ServiceDown) {
  Launch(UnreachableBaseUrl());
  const WindowReading window = Read();
  TypeInto(window, kCodeBox, "000001");
  const WindowReading after = Query(window);

  EXPECT_EQ(after.TextAt(kNamePlace.x, kNamePlace.y), "");
  ExpectStatistics(after, {});
  const std::string status = after.TextAt(kStatusLine.x, kStatusLine.y);
  EXPECT_EQ(status.rfind("请求失败（基金列表）：", 0), 0u) << status;
}

TEST_F(WineEndToEnd, ClosingMidQueryEndsTheProgramWithNoFurtherRequest) {
  FakeFundServiceOptions slow;
  slow.latencyMilliseconds = 400;
  FakeFundService service(ServiceData(), slow);
  Launch(service.BaseUrl());
  const WindowReading window = Read();
  TypeInto(window, kCodeBox, "000001");
  ClickOn(window, kQueryButton);
  // Wait until the history pages are being fetched, then close.
  const auto deadline = Clock::now() + std::chrono::seconds(30);
  while (service.RequestCount() < 3 && Clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_GE(service.RequestCount(), 3u);
  const ProcessRun closed = Probe({"close", pid_, "20000"});
  pid_.clear();
  ASSERT_EQ(closed.status, 0) << "the program did not end";
  EXPECT_EQ(closed.Value("exit"), "0");
  const std::size_t requestsAtExit = service.RequestCount();
  std::this_thread::sleep_for(std::chrono::seconds(2));
  EXPECT_EQ(service.RequestCount(), requestsAtExit);
  EXPECT_LT(requestsAtExit, 9u);  // the query did not run to its end
}

TEST_F(WineEndToEnd, SecondClickDuringAQueryRunsANestedQuery) {
  FakeFundServiceOptions slow;
  slow.latencyMilliseconds = 150;
  FakeFundService service(ServiceData(), slow);
  Launch(service.BaseUrl());
  const WindowReading window = Read();
  TypeInto(window, kCodeBox, "000001");
  ClickOn(window, kQueryButton);
  const auto deadline = Clock::now() + std::chrono::seconds(60);
  while (service.RequestCount() < 3 && Clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_GE(service.RequestCount(), 3u);
  // The second click is posted to the button (BM_CLICK) rather than made
  // with xdotool: under Wine 8 an X click made while the query runs reached
  // the button only after the query had ended, while a posted click is
  // handled in the query's message pump as on Windows.
  const Control* button = window.At(kQueryButton.x, kQueryButton.y);
  ASSERT_NE(button, nullptr);
  ASSERT_EQ(Probe({"post-click", std::to_string(button->id)}).status, 0);
  // Both queries run to their end: nine requests each, the outer one's
  // last. Its final status comes after the answer to that request.
  while (service.RequestCount() < 18 && Clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_EQ(service.RequestCount(), 18u);
  const Control* status = window.At(kStatusLine.x, kStatusLine.y);
  ASSERT_NE(status, nullptr);
  const ProcessRun waited = Probe({"wait-final", std::to_string(status->id), "60000"});
  ASSERT_EQ(waited.status, 0);
  const WindowReading after = ParseReading(waited.lines);

  const auto& days = service.data().Find("000001")->days;
  ExpectStatistics(after, days);
  EXPECT_EQ(after.TextAt(kStatusLine.x, kStatusLine.y), DoneStatus(days));
  std::vector<std::string> once = {"/js/fundcode_search.js", TablePath("000001", 1)};
  for (int page = 1; page <= 7; ++page) once.push_back(TablePath("000001", page));
  std::vector<std::string> expectedTargets = once;
  expectedTargets.insert(expectedTargets.end(), once.begin(), once.end());
  std::vector<std::string> targets = service.RequestTargets();
  // Nested, not queued: the second query asked for the fund list before the
  // first one had made its nine requests.
  const auto secondList = std::find(targets.begin() + 1, targets.end(), once.front());
  ASSERT_NE(secondList, targets.end());
  EXPECT_LT(secondList - targets.begin(), 9);
  std::sort(expectedTargets.begin(), expectedTargets.end());
  std::sort(targets.begin(), targets.end());
  EXPECT_EQ(targets, expectedTargets);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_EQ(service.RequestCount(), 18u);
}

TEST_F(WineEndToEnd, BusyPointerWhileAQueryRuns) {
  FakeFundServiceOptions slow;
  slow.latencyMilliseconds = 300;
  FakeFundService service(ServiceData(), slow);
  Launch(service.BaseUrl());
  const WindowReading window = Read();
  TypeInto(window, kCodeBox, "000001");
  PointerWatch pointer;
  ASSERT_TRUE(pointer.ok());
  // The pointer rests on "查询" from here on; first the idle picture there.
  const Control* button = window.At(kQueryButton.x, kQueryButton.y);
  ASSERT_NE(button, nullptr);
  Xdotool({"mousemove", "--sync", std::to_string(window.screenX + button->x + 10),
           std::to_string(window.screenY + button->y + 10)});
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const PointerImage idle = pointer.Now();
  ASSERT_GT(idle.width, 0);

  const Control* status = window.At(kStatusLine.x, kStatusLine.y);
  ASSERT_NE(status, nullptr);
  Child waiter({wine_, probe_, "wait-final", std::to_string(status->id), "120000"});
  ASSERT_EQ(waiter.ReadLine().value_or(""), "ready");
  Xdotool({"click", "1"});
  // Sampled while requests are under way, including while one blocks.
  const auto deadline = Clock::now() + std::chrono::seconds(30);
  while (service.RequestCount() < 2 && Clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_GE(service.RequestCount(), 2u);
  EXPECT_NE(pointer.Now(), idle) << "no busy pointer during the query";
  std::this_thread::sleep_for(std::chrono::milliseconds(450));
  ASSERT_LT(service.RequestCount(), 9u) << "the query ended before the second look";
  EXPECT_NE(pointer.Now(), idle) << "no busy pointer during the query";

  std::vector<std::string> lines;
  ASSERT_EQ(waiter.Finish(&lines), 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(pointer.Now(), idle) << "the busy pointer stayed after the query";
}

// The whole query at 20 ms latency per answer: Windows build under Wine (from
// the first "正在…" on the status line to the final status) beside the Linux
// build's query engine in this process, same data, same service.
TEST_F(WineEndToEnd, WholeQueryTimeAt20MillisecondsLatency) {
  FakeFundServiceOptions options;
  options.latencyMilliseconds = 20;
  constexpr int kRounds = 3;
  std::vector<double> wine, native;
  for (int round = 0; round < kRounds; ++round) {
    FakeFundService service(ServiceData(), options);
    Launch(service.BaseUrl());
    const WindowReading window = Read();
    TypeInto(window, kCodeBox, "000001");
    const WindowReading after = Query(window);
    ASSERT_EQ(after.TextAt(kStatusLine.x, kStatusLine.y),
              DoneStatus(service.data().Find("000001")->days));
    ASSERT_EQ(service.RequestCount(), 9u);
    wine.push_back(after.queryMs);
    CloseProgram();

    FakeFundService linuxService(ServiceData(), options);
    RecordingView view;
    view.SetInput(InputBox::编辑框_基金代码, Text("000001"));
    const auto start = Clock::now();
    QueryFund(view, Text(linuxService.BaseUrl()));
    native.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    ASSERT_EQ(Utf8Of(view.LastStatus()), DoneStatus(linuxService.data().Find("000001")->days));
  }
  std::sort(wine.begin(), wine.end());
  std::sort(native.begin(), native.end());
  const double wineMedian = wine[kRounds / 2];
  const double linuxMedian = native[kRounds / 2];
  std::printf(
      "[ wine     ] whole query, 9 requests at 20 ms: Wine %.1f ms, Linux %.1f ms, "
      "ratio %.2f\n",
      wineMedian, linuxMedian, wineMedian / linuxMedian);
  // Nine answers each delayed 20 ms: neither can be faster than 180 ms.
  EXPECT_GE(wineMedian, 180.0);
  EXPECT_GE(linuxMedian, 180.0);
}

}  // namespace

}  // namespace dalvex
