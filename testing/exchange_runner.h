/*
 * Drives one synchronous exchange through a WinHttpApi from an ExchangeSetup and reports it as an
 * ExchangeResult. RunExchange makes its calls in a fixed order inside a lambda that returns the
 * name of the first call that failed. An early return skips every later step, yet the three
 * handles are still closed afterwards, however far the run got. A failed read is recorded rather
 * than ending the run, so the headers are still queried. RefusingPort gives a loopback port with
 * no listener for connect-failure cases, and Widen and Narrow carry ASCII text between byte
 * strings and UTF-16.
 */
#pragma once
// For the Linux side's tests (POSIX sockets): runs one whole exchange
// through a WinHttpApi the way a synchronous caller does (open, connect, open
// request, time-outs, credentials, options, headers, send, receive, read
// loop, raw headers, close) and records where it stopped and what came back.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/winhttp/winhttp_api.h"

namespace dalvex::platform::winhttp {

// With the defaults this is a plain GET of "/" on loopback with no proxy; port stays 0 until a
// test sets it, and each optional field adds one more call to the run only when it is set.
struct ExchangeSetup {
  std::u16string host = u"127.0.0.1";
  INTERNET_PORT port = 0;
  std::u16string verb = u"GET";
  std::u16string target = u"/";
  bool secure = false;
  DWORD accessType = WINHTTP_ACCESS_TYPE_NO_PROXY;
  std::u16string proxy;
  // The same value is passed for all four time-outs of WinHttpSetTimeouts.
  int timeoutMs = 5000;
  std::u16string headers;  // added with ADD | REPLACE when non-empty
  std::string body;
  std::optional<DWORD> disableFeature;  // option 63 value
  std::optional<std::pair<std::u16string, std::u16string>> serverCredentials;
  std::optional<std::pair<std::u16string, std::u16string>> proxyCredentials;
};

// The fields after failedAt hold only what the run reached before it stopped: a failure at
// WinHttpReceiveResponse, for example, leaves body, rawHeaders and probedSize at their defaults.
struct ExchangeResult {
  std::string failedAt;       // the first call that failed; "" when none did
  std::string body;           // every byte read
  bool readFailed = false;    // WinHttpReadData failed after `body`
  std::u16string rawHeaders;  // WINHTTP_QUERY_RAW_HEADERS_CRLF
  DWORD probedSize = 0;       // bytes the size probe asked for
};

inline ExchangeResult RunExchange(WinHttpApi& api, const ExchangeSetup& setup) {
  ExchangeResult result;
  // Declared outside the lambda so the closing calls below see whichever handles were opened;
  // handles for steps never reached stay null.
  HINTERNET session = nullptr, connection = nullptr, request = nullptr;
  // Each step returns the failing call's name at once; the empty string at its end means every
  // call succeeded.
  auto run = [&]() -> std::string {
    session = api.WinHttpOpen(nullptr, setup.accessType, setup.proxy.c_str(), nullptr, 0);
    if (session == nullptr) return "WinHttpOpen";
    connection = api.WinHttpConnect(session, setup.host.c_str(), setup.port, 0);
    if (connection == nullptr) return "WinHttpConnect";
    request = api.WinHttpOpenRequest(connection, setup.verb.c_str(), setup.target.c_str(), nullptr,
                                     nullptr, nullptr, setup.secure ? WINHTTP_FLAG_SECURE : 0);
    if (request == nullptr) return "WinHttpOpenRequest";
    int t = setup.timeoutMs;
    if (!api.WinHttpSetTimeouts(request, t, t, t, t)) return "WinHttpSetTimeouts";
    if (setup.serverCredentials &&
        !api.WinHttpSetCredentials(request, WINHTTP_AUTH_TARGET_SERVER, WINHTTP_AUTH_SCHEME_BASIC,
                                   setup.serverCredentials->first.c_str(),
                                   setup.serverCredentials->second.c_str(), nullptr)) {
      return "WinHttpSetCredentials";
    }
    if (setup.proxyCredentials &&
        !api.WinHttpSetCredentials(request, WINHTTP_AUTH_TARGET_PROXY, WINHTTP_AUTH_SCHEME_BASIC,
                                   setup.proxyCredentials->first.c_str(),
                                   setup.proxyCredentials->second.c_str(), nullptr)) {
      // Both credential steps report the same name, so failedAt does not tell the server step from
      // the proxy step.
      return "WinHttpSetCredentials";
    }
    if (setup.disableFeature) {
      // Copied to a local because WinHttpSetOption takes a pointer to the value together with its
      // size.
      DWORD value = *setup.disableFeature;
      if (!api.WinHttpSetOption(request, WINHTTP_OPTION_DISABLE_FEATURE, &value, sizeof value)) {
        return "WinHttpSetOption";
      }
    }
    if (!setup.headers.empty() &&
        !api.WinHttpAddRequestHeaders(request, setup.headers.c_str(),
                                      static_cast<DWORD>(setup.headers.size()),
                                      WINHTTP_ADDREQ_FLAG_ADD | WINHTTP_ADDREQ_FLAG_REPLACE)) {
      return "WinHttpAddRequestHeaders";
    }
    // Copied so that a mutable pointer can be passed; an empty body is sent as null with both
    // lengths 0.
    std::string body = setup.body;
    if (!api.WinHttpSendRequest(request, nullptr, 0, body.empty() ? nullptr : body.data(),
                                static_cast<DWORD>(body.size()), static_cast<DWORD>(body.size()),
                                0)) {
      return "WinHttpSendRequest";
    }
    if (!api.WinHttpReceiveResponse(request, nullptr)) return "WinHttpReceiveResponse";
    // Reads until WinHttpQueryDataAvailable reports 0 bytes; each round allocates exactly the
    // reported count and appends only the count actually read.
    for (;;) {
      DWORD available = 0;
      if (!api.WinHttpQueryDataAvailable(request, &available)) return "WinHttpQueryDataAvailable";
      if (available == 0) break;
      std::vector<char> chunk(available);
      DWORD read = 0;
      // A read failure ends the loop but not the run, so the headers are still fetched and
      // failedAt can stay empty.
      if (!api.WinHttpReadData(request, chunk.data(), available, &read)) {
        result.readFailed = true;
        break;
      }
      result.body.append(chunk.data(), read);
    }
    // The first query passes no buffer, only to learn the size in bytes; its result is not checked
    // and the size it leaves is kept in probedSize.
    DWORD size = 0, index = 0;
    api.WinHttpQueryHeaders(request, WINHTTP_QUERY_RAW_HEADERS_CRLF, nullptr, nullptr, &size,
                            &index);
    result.probedSize = size;
    // size counts bytes, so half as many UTF-16 units plus one spare: a 100-byte probe gives a
    // 51-unit buffer.
    std::vector<char16_t> buffer(size / 2 + 1);
    // Reset because the probing call may have moved it.
    index = 0;
    if (!api.WinHttpQueryHeaders(request, WINHTTP_QUERY_RAW_HEADERS_CRLF, nullptr, buffer.data(),
                                 &size, &index)) {
      return "WinHttpQueryHeaders";
    }
    // After the second query size holds the bytes written, so size / 2 units are kept and no
    // terminator.
    result.rawHeaders.assign(buffer.data(), size / 2);
    return "";
  };
  // The handles are closed in the reverse order of opening, and null ones from unreached steps are
  // passed as well.
  result.failedAt = run();
  api.WinHttpCloseHandle(request);
  api.WinHttpCloseHandle(connection);
  api.WinHttpCloseHandle(session);
  return result;
}

// A port on which nothing listens: bound, never listening, so a connection
// attempt is refused.
class RefusingPort {
 public:
  // Binding to port 0 lets the system choose a free loopback port, read back with getsockname;
  // with no listen call, connections to it are refused while fd_ stays open.
  RefusingPort() {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
  }
  // Once the socket is closed the port is free again and something else may take it.
  ~RefusingPort() { ::close(fd_); }
  INTERNET_PORT port() const { return port_; }

 private:
  int fd_ = -1;
  INTERNET_PORT port_ = 0;
};

// ASCII text between the test's byte strings and UTF-16.
inline std::u16string Widen(const std::string& ascii) {
  // Each byte becomes one UTF-16 unit, which gives the right text only for ASCII input.
  return std::u16string(ascii.begin(), ascii.end());
}
inline std::string Narrow(const std::u16string& text) {
  std::string out;
  // Units outside ASCII become '?', so the result keeps one byte per unit.
  for (char16_t c : text) out += c < 0x80 ? static_cast<char>(c) : '?';
  return out;
}

}  // namespace dalvex::platform::winhttp
