/*
 * Answers the program's command line and writes the answer where the user sees it.
 * ProcessArguments splits the process's command line and drops the program's name. AnswerArguments
 * turns those arguments into an exit status and UTF-8 texts for standard output and error, or into
 * nothing when the window should open. Deliver then writes both texts, converting to UTF-16 for a
 * console.
 */
#include "app/win32/command_line.h"

#include <windows.h>
// After windows.h, which declares the types it uses.
#include <shellapi.h>

#include "dalvex_version.h"
#include "present/program_exit.h"

namespace dalvex {

namespace {

constexpr const char* kUsage =
    "Usage: dalvex [--help | --version]\n"
    "\n"
    "Shows, Monday to Friday, how often a Chinese fund's net value rose and fell.\n"
    "Without arguments it opens its window: type a fund code, optionally a date\n"
    "range, and press the query button.\n"
    "\n"
    "  --help     print this help and exit\n"
    "  --version  print the version and exit\n";

// Two calls: the first, without a buffer, returns the byte count needed, and the second fills a
// string of exactly that size. Empty input or a failed count gives an empty string.
std::string Utf8Of(const std::wstring& wide) {
  if (wide.empty()) return std::string();
  const int size = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                       nullptr, 0, nullptr, nullptr);
  if (size <= 0) return std::string();
  std::string utf8(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), utf8.data(), size,
                      nullptr, nullptr);
  return utf8;
}

// The same two-call sizing as Utf8Of, counting UTF-16 units instead of bytes.
std::wstring WideOf(const std::string& utf8) {
  if (utf8.empty()) return std::wstring();
  const int size =
      MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  if (size <= 0) return std::wstring();
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), size);
  return wide;
}

// GetStdHandle reports a missing handle as null and a failure as INVALID_HANDLE_VALUE; both count
// as unusable.
bool Usable(HANDLE handle) { return handle != nullptr && handle != INVALID_HANDLE_VALUE; }

// A console takes UTF-16 whatever its code page; a file or pipe gets UTF-8.
void WriteTo(HANDLE handle, const std::string& utf8) {
  if (!Usable(handle) || utf8.empty()) return;
  DWORD mode = 0;
  DWORD written = 0;
  // GetConsoleMode succeeds only on a console handle, which tells a console from a file or pipe.
  if (GetConsoleMode(handle, &mode)) {
    const std::wstring wide = WideOf(utf8);
    WriteConsoleW(handle, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
  } else {
    WriteFile(handle, utf8.data(), static_cast<DWORD>(utf8.size()), &written, nullptr);
  }
}

}  // namespace

std::optional<CommandLineAnswer> AnswerArguments(const std::vector<std::wstring>& arguments) {
  if (arguments.empty()) return std::nullopt;
  if (arguments.size() == 1 && arguments[0] == L"--help")
    return CommandLineAnswer{kExitOk, kUsage, ""};
  if (arguments.size() == 1 && arguments[0] == L"--version") {
    return CommandLineAnswer{kExitOk, std::string("dalvex ") + kVersion + "\n", ""};
  }
  // Anything else is a usage error, and only the first argument is named. For example, "--help x"
  // gives "dalvex: --help takes no further arguments", and "-v" gives "dalvex: unknown argument
  // '-v'".
  const std::wstring& first = arguments[0];
  const bool known = first == L"--help" || first == L"--version";
  const std::string complaint = known ? "dalvex: " + Utf8Of(first) + " takes no further arguments"
                                      : "dalvex: unknown argument '" + Utf8Of(first) + "'";
  return CommandLineAnswer{kExitUsage, "", complaint + "\nRun 'dalvex --help' for usage.\n"};
}

std::vector<std::wstring> ProcessArguments() {
  std::vector<std::wstring> arguments;
  int count = 0;
  LPWSTR* values = CommandLineToArgvW(GetCommandLineW(), &count);
  if (values == nullptr) return arguments;
  // Starts at 1 to skip the program's name; the whole array is a single block freed with
  // LocalFree.
  for (int i = 1; i < count; ++i) arguments.emplace_back(values[i]);
  LocalFree(values);
  return arguments;
}

void Deliver(const CommandLineAnswer& answer) {
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
  // The parent's console is attached only when a handle is missing, and its output buffer stands
  // in for each missing one. If attaching fails, the missing handles stay unusable and WriteTo
  // writes nothing to them.
  if ((!Usable(out) || !Usable(err)) && AttachConsole(ATTACH_PARENT_PROCESS)) {
    HANDLE console =
        CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
    if (!Usable(out)) out = console;
    if (!Usable(err)) err = console;
  }
  WriteTo(out, answer.out);
  WriteTo(err, answer.err);
}

}  // namespace dalvex
