// Enter in an edit box given ClickOnEnter, with the keys delivered as the
// program's message loop delivers them (the dialog manager first, then
// TranslateMessage and DispatchMessage): the button's parent hears the
// button's click once per press, the box keeps its text and every other key,
// and the dialog manager keeps Tab.
//
// Under Wine it needs an X display (see SetUp).

#include "app/win32/enter_key.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/running_under_wine.h"

namespace dalvex {
namespace {

using testing_support::RunningUnderWine;

constexpr int kButtonId = 105;
constexpr int kEditId = 101;

struct Command {
  int id;
  int notification;
  HWND from;
};

std::vector<Command> commands;

LRESULT CALLBACK RecordingProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND) {
    commands.push_back({LOWORD(wParam), HIWORD(wParam), reinterpret_cast<HWND>(lParam)});
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

// A window with an edit box given ClickOnEnter, a second plain one and a
// button, as the program's window has them.
class EnterKeyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    commands.clear();
    HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSEXW windowClass = {};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = RecordingProcedure;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = L"DalvexEnterKeyTest";
    RegisterClassExW(&windowClass);
    window_ = CreateWindowExW(0, L"DalvexEnterKeyTest", L"", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200,
                              nullptr, nullptr, instance, nullptr);
    if (window_ == nullptr && RunningUnderWine()) {
      // Wine makes windows through its X11 driver only: with no X display
      // (as the suites run in scripts/test_windows.sh) every window fails.
      // The end-to-end test under Xvfb presses Enter in the real window.
      GTEST_SKIP() << "Wine creates no window without an X display (DISPLAY unset)";
    }
    ASSERT_NE(window_, nullptr);
    const DWORD editStyle = WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_LEFT | ES_AUTOHSCROLL;
    edit_ = CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", L"000001", editStyle, 10, 10, 100, 24,
                            window_, reinterpret_cast<HMENU>(kEditId), instance, nullptr);
    plainEdit_ = CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", L"", editStyle, 10, 40, 100, 24,
                                 window_, reinterpret_cast<HMENU>(kEditId + 1), instance, nullptr);
    button_ = CreateWindowExW(0, L"BUTTON", L"OK",
                              WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 120, 10, 60, 24,
                              window_, reinterpret_cast<HMENU>(kButtonId), instance, nullptr);
    ASSERT_NE(edit_, nullptr);
    ASSERT_NE(plainEdit_, nullptr);
    ASSERT_NE(button_, nullptr);
    ASSERT_TRUE(ClickOnEnter(edit_, button_));
    Deliver();
    commands.clear();
  }

  void TearDown() override {
    if (window_ != nullptr) DestroyWindow(window_);
    Deliver();
  }

  // Handles every waiting message as the program's message loop does.
  void Deliver() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      if (window_ != nullptr && IsDialogMessageW(window_, &message)) continue;
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
  }

  // A key pressed (and released) in `control`, as the keyboard makes it.
  void Press(HWND control, UINT key, bool repeat = false) {
    const UINT scanCode = MapVirtualKeyW(key, MAPVK_VK_TO_VSC);
    const LPARAM down = 1 | (static_cast<LPARAM>(scanCode) << 16) | (repeat ? LPARAM{1} << 30 : 0);
    ASSERT_TRUE(PostMessageW(control, WM_KEYDOWN, key, down));
    ASSERT_TRUE(PostMessageW(control, WM_KEYUP, key, down | (LPARAM{3} << 30)));
    Deliver();
  }

  static std::wstring TextOf(HWND control) {
    wchar_t text[64] = {};
    GetWindowTextW(control, text, 64);
    return text;
  }

  HWND window_ = nullptr;
  HWND edit_ = nullptr;
  HWND plainEdit_ = nullptr;
  HWND button_ = nullptr;
};

TEST_F(EnterKeyTest, EnterClicksTheButtonOncePerPress) {
  Press(edit_, VK_RETURN);
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_EQ(commands[0].id, kButtonId);
  EXPECT_EQ(commands[0].notification, BN_CLICKED);
  EXPECT_EQ(commands[0].from, button_);
  // The character Enter makes does not reach the box.
  EXPECT_EQ(TextOf(edit_), L"000001");

  Press(edit_, VK_RETURN);
  EXPECT_EQ(commands.size(), 2u);
  // A held key's repeats click nothing.
  Press(edit_, VK_RETURN, /*repeat=*/true);
  EXPECT_EQ(commands.size(), 2u);
}

TEST_F(EnterKeyTest, OtherKeysAndOtherBoxesAreUntouched) {
  SendMessageW(edit_, EM_SETSEL, 6, 6);
  Press(edit_, 'A');
  Press(edit_, VK_BACK);
  Press(edit_, VK_BACK);
  EXPECT_EQ(TextOf(edit_), L"00000");
  // Enter in a box without the behaviour never clicks this button.
  Press(plainEdit_, VK_RETURN);
  for (const Command& command : commands) EXPECT_NE(command.id, kButtonId);
}

TEST_F(EnterKeyTest, TheDialogManagerKeepsEveryKeyButEnter) {
  const struct {
    UINT message;
    WPARAM key;
    bool boxWantsIt;
  } cases[] = {
      {WM_KEYDOWN, VK_RETURN, true},  {WM_CHAR, VK_RETURN, true},  {WM_KEYDOWN, VK_TAB, false},
      {WM_KEYDOWN, VK_ESCAPE, false}, {WM_CHAR, VK_ESCAPE, false}, {WM_KEYUP, VK_RETURN, false},
  };
  for (const auto& c : cases) {
    MSG message = {edit_, c.message, c.key, 1, 0, {0, 0}};
    const LRESULT code =
        SendMessageW(edit_, WM_GETDLGCODE, c.key, reinterpret_cast<LPARAM>(&message));
    EXPECT_EQ((code & DLGC_WANTMESSAGE) != 0, c.boxWantsIt) << c.message << " " << c.key;
    // The box's own answer otherwise.
    EXPECT_EQ(code & ~DLGC_WANTMESSAGE,
              SendMessageW(plainEdit_, WM_GETDLGCODE, c.key, reinterpret_cast<LPARAM>(&message)) &
                  ~DLGC_WANTMESSAGE);
  }
  EXPECT_EQ(SendMessageW(edit_, WM_GETDLGCODE, 0, 0),
            SendMessageW(plainEdit_, WM_GETDLGCODE, 0, 0));
}

TEST(EnterKey, RefusesMissingWindows) { EXPECT_FALSE(ClickOnEnter(nullptr, nullptr)); }

}  // namespace
}  // namespace dalvex
