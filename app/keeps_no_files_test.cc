// The program keeps no files: started as a user starts it, with a fresh home
// folder, then closed the way a window manager closes it, it leaves that
// folder exactly as it was. The program runs in its own process; this one
// finds its window on the X server and sends the close request.

#include <gtest/gtest.h>

// After GoogleTest: X11 defines macros (None, Bool) that its headers use as names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace dalvex {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Every entry under `root` by relative path: its kind, permissions and, for a
// file, its bytes.
std::map<std::string, std::string> Snapshot(const fs::path& root) {
  std::map<std::string, std::string> entries;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    const auto status = entry.symlink_status();
    std::ostringstream description;
    description << static_cast<int>(status.type()) << ' ' << static_cast<int>(status.permissions());
    if (status.type() == fs::file_type::regular) {
      std::ifstream file(entry.path(), std::ios::binary);
      description << ' ' << file.rdbuf();
    }
    entries[fs::relative(entry.path(), root).string()] = description.str();
  }
  return entries;
}

// The environment of this process with HOME pointing at `home`, and none of
// the XDG folder variables that would send files elsewhere.
std::vector<std::string> EnvironmentWithHome(const fs::path& home) {
  std::vector<std::string> result;
  for (char** variable = environ; *variable != nullptr; ++variable) {
    const std::string entry = *variable;
    if (entry.starts_with("HOME=") || entry.starts_with("XDG_")) continue;
    result.push_back(entry);
  }
  result.push_back("HOME=" + home.string());
  return result;
}

// A viewable top-level window whose WM_CLASS class is `windowClass`, or None.
Window FindWindowOfClass(Display* display, const char* windowClass) {
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) {
    return None;
  }
  Window found = None;
  for (unsigned i = 0; i < count && found == None; ++i) {
    XClassHint hint{};
    if (!XGetClassHint(display, children[i], &hint)) continue;
    XWindowAttributes attributes{};
    if (hint.res_class != nullptr && std::strcmp(hint.res_class, windowClass) == 0 &&
        XGetWindowAttributes(display, children[i], &attributes) &&
        attributes.map_state == IsViewable) {
      found = children[i];
    }
    XFree(hint.res_name);
    XFree(hint.res_class);
  }
  XFree(children);
  return found;
}

// Moves the pointer across the window and the keyboard focus through its
// fields, as a user looks around before typing. This is what has FLTK read
// (and, unless stopped, write) its option files: tooltips on entering a
// widget, the focus box, text dragging in a field.
void UseLikeAUser(Display* display, Window window) {
  XWindowAttributes attributes{};
  XGetWindowAttributes(display, window, &attributes);
  XSetInputFocus(display, window, RevertToParent, CurrentTime);
  for (int y = 10; y < attributes.height; y += 20) {
    for (int x = 10; x < attributes.width; x += 40) {
      XWarpPointer(display, None, window, 0, 0, 0, 0, x, y);
    }
    XSync(display, False);
  }
  XEvent key{};
  key.xkey.display = display;
  key.xkey.window = window;
  key.xkey.root = DefaultRootWindow(display);
  key.xkey.same_screen = True;
  key.xkey.keycode = XKeysymToKeycode(display, XK_Tab);
  for (int press = 0; press < 3; ++press) {
    key.type = KeyPress;
    XSendEvent(display, window, False, KeyPressMask, &key);
    key.type = KeyRelease;
    XSendEvent(display, window, False, KeyReleaseMask, &key);
  }
  XSync(display, False);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
}

void SendCloseRequest(Display* display, Window window) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.display = display;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(display, window, False, NoEventMask, &event);
  XFlush(display);
}

// Waits for `child` to end, at most `limit`; its wait status, or -1.
int WaitWithin(pid_t child, std::chrono::seconds limit) {
  const auto deadline = Clock::now() + limit;
  int status = 0;
  while (Clock::now() < deadline) {
    const pid_t ended = waitpid(child, &status, WNOHANG);
    if (ended == child) return status;
    if (ended < 0) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return -1;
}

// Names what differs between two snapshots, one line each.
std::string Differences(const std::map<std::string, std::string>& before,
                        const std::map<std::string, std::string>& after) {
  std::string lines;
  for (const auto& [path, description] : after) {
    const auto old = before.find(path);
    if (old == before.end()) {
      lines += "  new: " + path + "\n";
    } else if (old->second != description) {
      lines += "  changed: " + path + "\n";
    }
  }
  for (const auto& [path, description] : before) {
    if (!after.contains(path)) lines += "  gone: " + path + "\n";
  }
  return lines;
}

TEST(KeepsNoFiles, HomeFolderIsUnchangedAfterTheWindowHasClosed) {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "needs an X display: run through with_xvfb.sh";
  Display* display = XOpenDisplay(nullptr);
  ASSERT_NE(display, nullptr);
  std::string pattern = (fs::temp_directory_path() / "dalvex-home.XXXXXX").string();
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  const fs::path home = pattern;
  // A home folder with something in it already, which must stay as it is.
  fs::create_directory(home / ".config");
  std::ofstream(home / "notes.txt") << "000001 华夏成长\n";
  const auto before = Snapshot(home);

  std::vector<std::string> environment = EnvironmentWithHome(home);
  std::vector<char*> envp;
  for (auto& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  std::string program = DALVEX_PROGRAM;
  char* argv[] = {program.data(), nullptr};
  pid_t child = 0;
  ASSERT_EQ(posix_spawn(&child, program.c_str(), nullptr, nullptr, argv, envp.data()), 0);

  Window window = None;
  const auto deadline = Clock::now() + std::chrono::seconds(30);
  int status = 0;
  bool ended = false;
  while (window == None && Clock::now() < deadline) {
    if (waitpid(child, &status, WNOHANG) == child) {
      ended = true;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    window = FindWindowOfClass(display, "Dalvex");
  }
  if (window != None) {
    UseLikeAUser(display, window);
    SendCloseRequest(display, window);
    status = WaitWithin(child, std::chrono::seconds(30));
    EXPECT_TRUE(status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "the program did not end normally after the close request, wait status " << status;
  } else {
    ADD_FAILURE() << (ended ? "the program ended before its window showed, wait status "
                            : "no window of class Dalvex within 30 s")
                  << (ended ? std::to_string(status) : "");
  }
  if (!ended && (window == None || status == -1)) {
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
  }
  XCloseDisplay(display);

  EXPECT_EQ(Differences(before, Snapshot(home)), "") << "the home folder changed";
  fs::remove_all(home);
}

}  // namespace
}  // namespace dalvex
