// The real window against a service that misbehaves: what its status line
// says, read back from the window. With DALVEX_SCREENSHOT_DIR set, each test
// also leaves a picture of the virtual screen there (ImageMagick's import),
// for a person to look at.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "app/main_window.h"
#include "present/form_query.h"
#include "query/query_fund.h"
#include "testing/fltk/query_window_test.h"
#include "testing/hostile_service.h"

// The form's control names: 编辑框_基金代码 the code box; 按钮_查询 the "查询" button.
namespace dalvex {

namespace {

using namespace testing_support;

class HostileServiceEndToEnd : public testing_support::QueryWindowTest {
 protected:
  void QueryFor(const HostileService& service) {
    session_.service = FundServiceAt(Text(service.BaseUrl().c_str()));
    main_->onQuery = [this] { QueryFund(*main_, session_); };
    TypeInto(main_->编辑框_基金代码, HostileService::kFundCode);
    ClickOn(main_->按钮_查询);
  }

  void Screenshot(const std::string& name) {
    const char* dir = std::getenv("DALVEX_SCREENSHOT_DIR");
    if (dir == nullptr) return;
    const std::string command = "import -window root '" + std::string(dir) + "/" + name + ".png'";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
  }

  QuerySession session_;
};

// A table page count no history has: the loop stops once pages only repeat,
// and the status says the count is partial and why.
TEST_F(HostileServiceEndToEnd, ARunawayPageCountIsPartialAndSaysSo) {
  HostileService service(HostileCase::kPagesInt32Max);
  QueryFor(service);
  ExpectStatistics(service.data().Find(HostileService::kFundCode)->days);
  EXPECT_EQ(StatusLine().rfind("部分完成：共统计 ", 0), 0u) << StatusLine();
  EXPECT_NE(StatusLine().find("服务给出的页数 2147483647 不可信，只取了 4 页"), std::string::npos)
      << StatusLine();
  Screenshot("runaway_page_count");
}

// A fund list that is no list: the list failed, not the user's code.
TEST_F(HostileServiceEndToEnd, AnUnreadableFundListIsNotTheUsersCode) {
  HostileOptions options;
  options.target = HostileTarget::kFundList;
  HostileService service(HostileCase::kBinaryGarbage, options);
  QueryFor(service);
  ExpectStatistics(service.data().Find(HostileService::kFundCode)->days);
  EXPECT_NE(StatusLine().find("基金列表不可用（应答不是基金列表），名称空缺"), std::string::npos)
      << StatusLine();
  EXPECT_EQ(StatusLine().find("没有代码"), std::string::npos) << StatusLine();
  Screenshot("unreadable_fund_list");
}

}  // namespace

}  // namespace dalvex
