// The system's WinHTTP, loaded from "Winhttp.dll" when first used. Every call
// forwards to the function of that name; the interface already has the
// functions' own arguments, so only the string and structure types change.
// When the library or one of its functions cannot be had, WinHttpCheckPlatform
// says no (the caller reports error 700) and every other call fails.
//
// <winhttp.h> is not included: its constants are macros that would clash with
// the interface's own names, and nothing is linked against winhttp.lib. The
// function types below are those the system documents.

#include <windows.h>

#include <memory>
#include <string_view>

#include "platform/winhttp/win32/exchange_deadline.h"
#include "platform/winhttp/win32/load_winhttp.h"
#include "platform/winhttp/winhttp_api.h"

namespace dalvex::platform::winhttp {
namespace {

static_assert(sizeof(wchar_t) == sizeof(char16_t), "UTF-16 code units are wchar_t on Windows");

const wchar_t* Wide(LPCWSTR text) { return reinterpret_cast<const wchar_t*>(text); }

// URL_COMPONENTS as Winhttp.dll has it (the interface's own has the same
// fields, but its types are ours).
struct SystemUrlComponents {
  ::DWORD dwStructSize;
  wchar_t* lpszScheme;
  ::DWORD dwSchemeLength;
  int nScheme;
  wchar_t* lpszHostName;
  ::DWORD dwHostNameLength;
  ::WORD nPort;
  wchar_t* lpszUserName;
  ::DWORD dwUserNameLength;
  wchar_t* lpszPassword;
  ::DWORD dwPasswordLength;
  wchar_t* lpszUrlPath;
  ::DWORD dwUrlPathLength;
  wchar_t* lpszExtraInfo;
  ::DWORD dwExtraInfoLength;
};

using Handle = void*;
using CheckPlatformFn = ::BOOL(WINAPI*)();
using CrackUrlFn = ::BOOL(WINAPI*)(const wchar_t*, ::DWORD, ::DWORD, SystemUrlComponents*);
using OpenFn = Handle(WINAPI*)(const wchar_t*, ::DWORD, const wchar_t*, const wchar_t*, ::DWORD);
using ConnectFn = Handle(WINAPI*)(Handle, const wchar_t*, ::WORD, ::DWORD);
using OpenRequestFn = Handle(WINAPI*)(Handle, const wchar_t*, const wchar_t*, const wchar_t*,
                                      const wchar_t*, const wchar_t**, ::DWORD);
using SetTimeoutsFn = ::BOOL(WINAPI*)(Handle, int, int, int, int);
using SetCredentialsFn = ::BOOL(WINAPI*)(Handle, ::DWORD, ::DWORD, const wchar_t*, const wchar_t*,
                                         void*);
using SetOptionFn = ::BOOL(WINAPI*)(Handle, ::DWORD, void*, ::DWORD);
using AddRequestHeadersFn = ::BOOL(WINAPI*)(Handle, const wchar_t*, ::DWORD, ::DWORD);
using SendRequestFn = ::BOOL(WINAPI*)(Handle, const wchar_t*, ::DWORD, void*, ::DWORD, ::DWORD,
                                      ::DWORD_PTR);
using ReceiveResponseFn = ::BOOL(WINAPI*)(Handle, void*);
using QueryDataAvailableFn = ::BOOL(WINAPI*)(Handle, ::DWORD*);
using ReadDataFn = ::BOOL(WINAPI*)(Handle, void*, ::DWORD, ::DWORD*);
using QueryHeadersFn = ::BOOL(WINAPI*)(Handle, ::DWORD, const wchar_t*, void*, ::DWORD*, ::DWORD*);
using CloseHandleFn = ::BOOL(WINAPI*)(Handle);

// The functions of Winhttp.dll, resolved once per process.
struct WinHttpLibrary {
  CheckPlatformFn checkPlatform = nullptr;
  CrackUrlFn crackUrl = nullptr;
  OpenFn open = nullptr;
  ConnectFn connect = nullptr;
  OpenRequestFn openRequest = nullptr;
  SetTimeoutsFn setTimeouts = nullptr;
  SetCredentialsFn setCredentials = nullptr;
  SetOptionFn setOption = nullptr;
  AddRequestHeadersFn addRequestHeaders = nullptr;
  SendRequestFn sendRequest = nullptr;
  ReceiveResponseFn receiveResponse = nullptr;
  QueryDataAvailableFn queryDataAvailable = nullptr;
  ReadDataFn readData = nullptr;
  QueryHeadersFn queryHeaders = nullptr;
  CloseHandleFn closeHandle = nullptr;
  bool complete = false;

  explicit WinHttpLibrary(const wchar_t* fileName) {
    HMODULE module = ::LoadLibraryW(fileName);
    if (module == nullptr) return;
    // The library stays loaded for the life of the process.
    complete = Resolve(module, "WinHttpCheckPlatform", checkPlatform) &&
               Resolve(module, "WinHttpCrackUrl", crackUrl) &&
               Resolve(module, "WinHttpOpen", open) && Resolve(module, "WinHttpConnect", connect) &&
               Resolve(module, "WinHttpOpenRequest", openRequest) &&
               Resolve(module, "WinHttpSetTimeouts", setTimeouts) &&
               Resolve(module, "WinHttpSetCredentials", setCredentials) &&
               Resolve(module, "WinHttpSetOption", setOption) &&
               Resolve(module, "WinHttpAddRequestHeaders", addRequestHeaders) &&
               Resolve(module, "WinHttpSendRequest", sendRequest) &&
               Resolve(module, "WinHttpReceiveResponse", receiveResponse) &&
               Resolve(module, "WinHttpQueryDataAvailable", queryDataAvailable) &&
               Resolve(module, "WinHttpReadData", readData) &&
               Resolve(module, "WinHttpQueryHeaders", queryHeaders) &&
               Resolve(module, "WinHttpCloseHandle", closeHandle);
  }

  template <typename Function>
  static bool Resolve(HMODULE module, const char* name, Function& function) {
    function = reinterpret_cast<Function>(reinterpret_cast<void*>(::GetProcAddress(module, name)));
    return function != nullptr;
  }
};

class LoadedWinHttp final : public WinHttpApi {
 public:
  explicit LoadedWinHttp(const wchar_t* fileName) : library_(fileName) {}

  DWORD LastError() override { return ::GetLastError(); }

  BOOL WinHttpCheckPlatform() override {
    return library_.complete && library_.checkPlatform() ? kTrue : kFalse;
  }

  BOOL WinHttpCrackUrl(LPCWSTR url, DWORD urlLength, DWORD flags,
                       URL_COMPONENTS* components) override {
    if (!library_.complete || components == nullptr) return kFalse;
    // The system's structure has the same fields in the same order; copying
    // them one by one keeps this independent of padding and of the size the
    // caller put into dwStructSize.
    SystemUrlComponents system{};
    system.dwStructSize = sizeof system;
    system.lpszScheme = reinterpret_cast<wchar_t*>(components->lpszScheme);
    system.dwSchemeLength = components->dwSchemeLength;
    system.lpszHostName = reinterpret_cast<wchar_t*>(components->lpszHostName);
    system.dwHostNameLength = components->dwHostNameLength;
    system.lpszUserName = reinterpret_cast<wchar_t*>(components->lpszUserName);
    system.dwUserNameLength = components->dwUserNameLength;
    system.lpszPassword = reinterpret_cast<wchar_t*>(components->lpszPassword);
    system.dwPasswordLength = components->dwPasswordLength;
    system.lpszUrlPath = reinterpret_cast<wchar_t*>(components->lpszUrlPath);
    system.dwUrlPathLength = components->dwUrlPathLength;
    system.lpszExtraInfo = reinterpret_cast<wchar_t*>(components->lpszExtraInfo);
    system.dwExtraInfoLength = components->dwExtraInfoLength;
    const BOOL cracked = library_.crackUrl(Wide(url), urlLength, flags, &system);
    components->lpszScheme = reinterpret_cast<LPWSTR>(system.lpszScheme);
    components->dwSchemeLength = system.dwSchemeLength;
    components->nScheme = system.nScheme;
    components->lpszHostName = reinterpret_cast<LPWSTR>(system.lpszHostName);
    components->dwHostNameLength = system.dwHostNameLength;
    components->nPort = system.nPort;
    components->lpszUserName = reinterpret_cast<LPWSTR>(system.lpszUserName);
    components->dwUserNameLength = system.dwUserNameLength;
    components->lpszPassword = reinterpret_cast<LPWSTR>(system.lpszPassword);
    components->dwPasswordLength = system.dwPasswordLength;
    components->lpszUrlPath = reinterpret_cast<LPWSTR>(system.lpszUrlPath);
    components->dwUrlPathLength = system.dwUrlPathLength;
    components->lpszExtraInfo = reinterpret_cast<LPWSTR>(system.lpszExtraInfo);
    components->dwExtraInfoLength = system.dwExtraInfoLength;
    return cracked ? kTrue : kFalse;
  }

  HINTERNET WinHttpOpen(LPCWSTR userAgent, DWORD accessType, LPCWSTR proxyName, LPCWSTR proxyBypass,
                        DWORD flags) override {
    if (!library_.complete) return nullptr;
    return library_.open(Wide(userAgent), accessType, Wide(proxyName), Wide(proxyBypass), flags);
  }

  HINTERNET WinHttpConnect(HINTERNET session, LPCWSTR serverName, INTERNET_PORT serverPort,
                           DWORD reserved) override {
    if (!library_.complete) return nullptr;
    return library_.connect(session, Wide(serverName), serverPort, reserved);
  }

  HINTERNET WinHttpOpenRequest(HINTERNET connection, LPCWSTR verb, LPCWSTR objectName,
                               LPCWSTR version, LPCWSTR referrer, LPCWSTR* acceptTypes,
                               DWORD flags) override {
    if (!library_.complete) return nullptr;
    HINTERNET request =
        library_.openRequest(connection, Wide(verb), Wide(objectName), Wide(version),
                             Wide(referrer), reinterpret_cast<const wchar_t**>(acceptTypes), flags);
    if (request != nullptr && verb != nullptr && std::u16string_view(verb) == u"HEAD") {
      deadlines_.MarkHead(request);
    }
    return request;
  }

  BOOL WinHttpSetTimeouts(HINTERNET handle, int resolveTimeout, int connectTimeout, int sendTimeout,
                          int receiveTimeout) override {
    if (!library_.complete) return kFalse;
    if (!library_.setTimeouts(handle, resolveTimeout, connectTimeout, sendTimeout,
                              receiveTimeout)) {
      return kFalse;
    }
    deadlines_.SetTimeouts(handle, resolveTimeout, connectTimeout, sendTimeout, receiveTimeout);
    return kTrue;
  }

  BOOL WinHttpSetCredentials(HINTERNET request, DWORD authTargets, DWORD authScheme,
                             LPCWSTR userName, LPCWSTR password, void* authParams) override {
    if (!library_.complete) return kFalse;
    return library_.setCredentials(request, authTargets, authScheme, Wide(userName), Wide(password),
                                   authParams)
               ? kTrue
               : kFalse;
  }

  BOOL WinHttpSetOption(HINTERNET handle, DWORD option, void* buffer, DWORD bufferLength) override {
    if (!library_.complete) return kFalse;
    return library_.setOption(handle, option, buffer, bufferLength) ? kTrue : kFalse;
  }

  BOOL WinHttpAddRequestHeaders(HINTERNET request, LPCWSTR headers, DWORD headersLength,
                                DWORD modifiers) override {
    if (!library_.complete) return kFalse;
    return library_.addRequestHeaders(request, Wide(headers), headersLength, modifiers) ? kTrue
                                                                                        : kFalse;
  }

  BOOL WinHttpSendRequest(HINTERNET request, LPCWSTR headers, DWORD headersLength, void* optional,
                          DWORD optionalLength, DWORD totalLength,
                          std::uintptr_t context) override {
    if (!library_.complete) return kFalse;
    deadlines_.Sent(request);
    return library_.sendRequest(request, Wide(headers), headersLength, optional, optionalLength,
                                totalLength, static_cast<DWORD_PTR>(context))
               ? kTrue
               : kFalse;
  }

  BOOL WinHttpReceiveResponse(HINTERNET request, void* reserved) override {
    if (!library_.complete) return kFalse;
    if (!library_.receiveResponse(request, reserved)) return kFalse;
    // A response head larger than the Linux side accepts fails here too
    // (Windows' own limit is smaller still; Wine has none).
    ::DWORD headBytes = 0;
    library_.queryHeaders(request, kQueryRawHeadersCrlf, nullptr, nullptr, &headBytes, nullptr);
    if (headBytes / sizeof(wchar_t) > kMaxHeadBytes) {
      ::SetLastError(kErrorHeaderSizeOverflow);
      return kFalse;
    }
    return kTrue;
  }

  BOOL WinHttpQueryDataAvailable(HINTERNET request, DWORD* bytesAvailable) override {
    if (!library_.complete) return kFalse;
    if (deadlines_.Passed(request)) {
      // One byte pending, so that the caller's next read fails and it
      // learns of the break instead of taking a cut body whole.
      if (bytesAvailable != nullptr) *bytesAvailable = 1;
      return kTrue;
    }
    ::DWORD available = 0;
    if (!library_.queryDataAvailable(request, &available)) {
      // The system fails the wait when the transfer broke (a time-out, a
      // reset). As the interface has it, that shows as one byte pending whose
      // read fails, so the caller does not take a cut body for a whole one.
      deadlines_.MarkBroken(request);
      if (bytesAvailable != nullptr) *bytesAvailable = 1;
      return kTrue;
    }
    if (available == 0 && BodyCutShort(request)) {
      deadlines_.MarkBroken(request);
      available = 1;
    }
    if (bytesAvailable != nullptr) *bytesAvailable = available;
    return kTrue;
  }

  BOOL WinHttpReadData(HINTERNET request, void* buffer, DWORD bytesToRead,
                       DWORD* bytesRead) override {
    if (!library_.complete) return kFalse;
    if (deadlines_.Passed(request)) {
      if (bytesRead != nullptr) *bytesRead = 0;
      ::SetLastError(kErrorTimeout);
      return kFalse;
    }
    ::DWORD read = 0;
    const BOOL ok = library_.readData(request, buffer, bytesToRead, &read);
    deadlines_.AddBodyBytes(request, read);
    if (bytesRead != nullptr) *bytesRead = read;
    return ok ? kTrue : kFalse;
  }

  BOOL WinHttpQueryHeaders(HINTERNET request, DWORD infoLevel, LPCWSTR name, void* buffer,
                           DWORD* bufferLength, DWORD* index) override {
    if (!library_.complete) return kFalse;
    ::DWORD length = bufferLength != nullptr ? *bufferLength : 0;
    ::DWORD position = index != nullptr ? *index : 0;
    const BOOL ok = library_.queryHeaders(request, infoLevel, Wide(name), buffer, &length,
                                          index != nullptr ? &position : nullptr);
    if (bufferLength != nullptr) *bufferLength = length;
    if (index != nullptr) *index = position;
    return ok ? kTrue : kFalse;
  }

  BOOL WinHttpCloseHandle(HINTERNET handle) override {
    if (!library_.complete || handle == nullptr) return kFalse;
    deadlines_.Closed(handle);
    return library_.closeHandle(handle) ? kTrue : kFalse;
  }

 private:
  // The body ended (no more bytes) before the length the response announced:
  // the connection was cut. Wine reports such an end as a whole body.
  bool BodyCutShort(HINTERNET request) {
    if (deadlines_.IsHead(request)) return false;
    ::DWORD status = 0;
    ::DWORD length = sizeof status;
    if (!library_.queryHeaders(request, kQueryStatusCode | kQueryFlagNumber, nullptr, &status,
                               &length, nullptr) ||
        status < 200 || status == 204 || status == 304) {
      return false;
    }
    ::DWORD announced = 0;
    length = sizeof announced;
    if (!library_.queryHeaders(request, kQueryContentLength | kQueryFlagNumber, nullptr, &announced,
                               &length, nullptr)) {
      return false;  // no length announced: the body ends with the connection
    }
    return deadlines_.BodyBytes(request) < announced;
  }

  // WINHTTP_QUERY_STATUS_CODE, WINHTTP_QUERY_CONTENT_LENGTH,
  // WINHTTP_QUERY_FLAG_NUMBER
  static constexpr ::DWORD kQueryStatusCode = 19;
  static constexpr ::DWORD kQueryContentLength = 5;
  static constexpr ::DWORD kQueryFlagNumber = 0x20000000;
  static constexpr ::DWORD kQueryRawHeadersCrlf = 22;
  // The largest response head taken, in characters: the Linux side's bound.
  static constexpr ::DWORD kMaxHeadBytes = 256 * 1024;

  WinHttpLibrary library_;
  ExchangeDeadlines deadlines_;
};

}  // namespace

WinHttpApi& SystemWinHttp() {
  static LoadedWinHttp api(L"Winhttp.dll");
  return api;
}

std::unique_ptr<WinHttpApi> LoadWinHttpFrom(const char16_t* fileName) {
  return std::make_unique<LoadedWinHttp>(reinterpret_cast<const wchar_t*>(fileName));
}

}  // namespace dalvex::platform::winhttp
