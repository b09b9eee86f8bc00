// A small Windows console program that the end-to-end tests run in the same
// Wine prefix as dalvex.exe, to see the program as a user does: it starts the
// program, finds its window, reads every control back and closes it. All
// output is UTF-8 on standard output, one record per line, fields separated
// by tabs; the exit status is 0 on success and 1 on a time-out or error.
//
//   window_probe launch PROGRAM [TIMEOUT_MS]
//       Starts PROGRAM and waits until its window is visible. Prints
//       "pid <id>" and "startup_ms <ms>" (process creation to shown window).
//   window_probe dump [TIMEOUT_MS]
//       Waits for the window, then prints "window <x> <y> <width> <height>"
//       (client area on the screen) and per control "control <id> <class>
//       <x> <y> <width> <height> <checked> <text>" with the place in client
//       coordinates, checked as 1/0 for check boxes and "-" otherwise.
//   window_probe wait-final STATUS_ID [TIMEOUT_MS]
//       Prints "ready" once it watches control STATUS_ID, polls it until it
//       shows a final status (not empty and not "正在…"), then prints "query_ms <ms>" from the
//       first "正在…" seen to the final text (-1 if none was seen), then what dump prints.
//   window_probe close PID [TIMEOUT_MS]
//       Asks the window to close as its close button does, waits for the
//       process to end and prints "exit <code>".
//   window_probe post-click ID
//       Posts a click (BM_CLICK) to the window's button ID.
//   window_probe version PROGRAM
//       Prints "<name> <value>" for the version resource's strings.
//
// Texts are read without waiting on the program: a static control's or a
// button's text is kept by the window manager (GetWindowTextW reads it from
// another process without a message), and edit boxes, whose text only they
// know, are asked with a time-out.

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr const wchar_t* kWindowClass = L"DalvexMainWindow";
constexpr int kDefaultTimeoutMs = 30000;

std::string Utf8(const std::wstring& wide) {
  if (wide.empty()) return std::string();
  const int size = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                       nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
  if (size > 0) {
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), out.data(), size,
                        nullptr, nullptr);
  }
  return out;
}

// Tabs, line breaks and backslashes escaped, so a record stays one line.
std::string Field(const std::wstring& wide) {
  std::string out;
  for (const char c : Utf8(wide)) {
    switch (c) {
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\\':
        out += "\\\\";
        break;
      default:
        out += c;
    }
  }
  return out;
}

void Print(const std::string& line) {
  const std::string text = line + "\n";
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), text.data(), static_cast<DWORD>(text.size()), &written,
            nullptr);
}

ULONGLONG Now() { return GetTickCount64(); }

double PreciseNowMs() {
  LARGE_INTEGER frequency, counter;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&counter);
  return 1000.0 * static_cast<double>(counter.QuadPart) / static_cast<double>(frequency.QuadPart);
}

HWND FindShownWindow() {
  HWND window = FindWindowW(kWindowClass, nullptr);
  return window != nullptr && IsWindowVisible(window) ? window : nullptr;
}

HWND WaitForWindow(int timeoutMs) {
  const ULONGLONG end = Now() + static_cast<ULONGLONG>(timeoutMs);
  for (;;) {
    if (HWND window = FindShownWindow()) return window;
    if (Now() >= end) return nullptr;
    Sleep(1);
  }
}

std::wstring ClassOf(HWND control) {
  wchar_t name[64] = {};
  GetClassNameW(control, name, 64);
  return name;
}

// The text the window manager keeps for the control (no message sent).
std::wstring KeptText(HWND control) {
  wchar_t buffer[1024] = {};
  const int length = GetWindowTextW(control, buffer, 1024);
  return std::wstring(buffer, static_cast<std::size_t>(length > 0 ? length : 0));
}

// Asks the control itself, giving up after two seconds.
std::wstring AskedText(HWND control) {
  wchar_t buffer[1024] = {};
  DWORD_PTR copied = 0;
  if (!SendMessageTimeoutW(control, WM_GETTEXT, 1024, reinterpret_cast<LPARAM>(buffer),
                           SMTO_ABORTIFHUNG, 2000, &copied)) {
    return L"<no answer>";
  }
  return std::wstring(buffer, copied < 1024 ? copied : 1023);
}

std::wstring TextOf(HWND control) {
  return _wcsicmp(ClassOf(control).c_str(), L"Edit") == 0 ? AskedText(control) : KeptText(control);
}

std::string CheckedOf(HWND control) {
  if (_wcsicmp(ClassOf(control).c_str(), L"Button") != 0) return "-";
  const LONG style = GetWindowLongW(control, GWL_STYLE) & BS_TYPEMASK;
  if (style != BS_AUTOCHECKBOX && style != BS_CHECKBOX) return "-";
  DWORD_PTR state = 0;
  if (!SendMessageTimeoutW(control, BM_GETCHECK, 0, 0, SMTO_ABORTIFHUNG, 2000, &state)) return "?";
  return state == BST_CHECKED ? "1" : "0";
}

void Dump(HWND window) {
  RECT client = {};
  GetClientRect(window, &client);
  POINT origin = {0, 0};
  ClientToScreen(window, &origin);
  Print("window\t" + std::to_string(origin.x) + "\t" + std::to_string(origin.y) + "\t" +
        std::to_string(client.right) + "\t" + std::to_string(client.bottom) + "\t" +
        Field(KeptText(window)));
  for (HWND control = GetWindow(window, GW_CHILD); control != nullptr;
       control = GetWindow(control, GW_HWNDNEXT)) {
    RECT place = {};
    GetWindowRect(control, &place);
    MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&place), 2);
    Print("control\t" + std::to_string(GetDlgCtrlID(control)) + "\t" + Field(ClassOf(control)) +
          "\t" + std::to_string(place.left) + "\t" + std::to_string(place.top) + "\t" +
          std::to_string(place.right - place.left) + "\t" +
          std::to_string(place.bottom - place.top) + "\t" + CheckedOf(control) + "\t" +
          Field(TextOf(control)));
  }
}

int Timeout(int argc, wchar_t** argv, int index) {
  return argc > index ? _wtoi(argv[index]) : kDefaultTimeoutMs;
}

int Launch(const std::wstring& program, int timeoutMs) {
  std::wstring commandLine = L"\"" + program + L"\"";
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  const double start = PreciseNowMs();
  if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      nullptr, &startup, &process)) {
    Print("error\tCreateProcess failed: " + std::to_string(GetLastError()));
    return 1;
  }
  const ULONGLONG end = Now() + static_cast<ULONGLONG>(timeoutMs);
  HWND window = nullptr;
  while ((window = FindShownWindow()) == nullptr && Now() < end) {
    if (WaitForSingleObject(process.hProcess, 0) == WAIT_OBJECT_0) break;
    Sleep(1);
  }
  const double shown = PreciseNowMs();
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  if (window == nullptr) {
    Print("error\tno window shown");
    return 1;
  }
  Print("pid\t" + std::to_string(process.dwProcessId));
  Print("startup_ms\t" + std::to_string(shown - start));
  return 0;
}

bool IsFinal(const std::wstring& status) {
  return !status.empty() && status.rfind(L"正在", 0) != 0;
}

int WaitFinal(int statusId, int timeoutMs) {
  HWND window = WaitForWindow(timeoutMs);
  if (window == nullptr) {
    Print("error\tno window");
    return 1;
  }
  HWND status = GetDlgItem(window, statusId);
  if (status == nullptr) {
    Print("error\tno control " + std::to_string(statusId));
    return 1;
  }
  Print("ready");
  const ULONGLONG end = Now() + static_cast<ULONGLONG>(timeoutMs);
  double busySince = -1;
  std::wstring text;
  for (;;) {
    text = KeptText(status);
    if (IsFinal(text)) break;
    if (!text.empty() && busySince < 0) busySince = PreciseNowMs();
    if (Now() >= end) {
      Print("error\tno final status; last: " + Field(text));
      return 1;
    }
    Sleep(1);
  }
  const double finished = PreciseNowMs();
  Print("query_ms\t" + std::to_string(busySince < 0 ? -1.0 : finished - busySince));
  Dump(window);
  return 0;
}

int Close(DWORD pid, int timeoutMs) {
  HANDLE process = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
  if (process == nullptr) {
    Print("error\tno process " + std::to_string(pid));
    return 1;
  }
  HWND window = FindWindowW(kWindowClass, nullptr);
  if (window != nullptr) PostMessageW(window, WM_CLOSE, 0, 0);
  const DWORD waited = WaitForSingleObject(process, static_cast<DWORD>(timeoutMs));
  DWORD code = 0;
  GetExitCodeProcess(process, &code);
  CloseHandle(process);
  if (waited != WAIT_OBJECT_0) {
    Print("error\tstill running");
    return 1;
  }
  Print("exit\t" + std::to_string(code));
  return 0;
}

int Version(const std::wstring& program) {
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeW(program.c_str(), &ignored);
  if (size == 0) {
    Print("error\tno version resource");
    return 1;
  }
  std::vector<unsigned char> data(size);
  if (!GetFileVersionInfoW(program.c_str(), 0, size, data.data())) return 1;
  struct Translation {
    WORD language, codePage;
  }* translations = nullptr;
  UINT length = 0;
  if (!VerQueryValueW(data.data(), L"\\VarFileInfo\\Translation",
                      reinterpret_cast<void**>(&translations), &length) ||
      length < sizeof(Translation)) {
    return 1;
  }
  wchar_t block[64];
  swprintf(block, 64, L"\\StringFileInfo\\%04x%04x\\", translations[0].language,
           translations[0].codePage);
  for (const wchar_t* name : {L"FileDescription", L"FileVersion", L"ProductName", L"ProductVersion",
                              L"OriginalFilename"}) {
    wchar_t* value = nullptr;
    UINT valueLength = 0;
    const std::wstring path = std::wstring(block) + name;
    if (VerQueryValueW(data.data(), path.c_str(), reinterpret_cast<void**>(&value), &valueLength) &&
        value != nullptr) {
      Print(Field(name) + "\t" + Field(value));
    }
  }
  return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const std::wstring command = argc > 1 ? argv[1] : L"";
  if (command == L"launch" && argc > 2) return Launch(argv[2], Timeout(argc, argv, 3));
  if (command == L"dump") {
    HWND window = WaitForWindow(Timeout(argc, argv, 2));
    if (window == nullptr) {
      Print("error\tno window");
      return 1;
    }
    Dump(window);
    return 0;
  }
  if (command == L"wait-final" && argc > 2)
    return WaitFinal(_wtoi(argv[2]), Timeout(argc, argv, 3));
  if (command == L"close" && argc > 2) {
    return Close(static_cast<DWORD>(_wtoi(argv[2])), Timeout(argc, argv, 3));
  }
  if (command == L"version" && argc > 2) return Version(argv[2]);
  if (command == L"post-click" && argc > 2) {
    HWND window = WaitForWindow(kDefaultTimeoutMs);
    HWND control = window != nullptr ? GetDlgItem(window, _wtoi(argv[2])) : nullptr;
    if (control == nullptr) return 1;
    PostMessageW(control, BM_CLICK, 0, 0);
    return 0;
  }
  std::fputs("usage: window_probe launch|dump|wait-final|close|post-click|version ...\n", stderr);
  return 2;
}
