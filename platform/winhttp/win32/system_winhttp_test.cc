// The system's WinHTTP behind WinHttpApi: loaded from Winhttp.dll, it
// cracks URLs and carries a whole exchange with a real server on loopback;
// a library that cannot be loaded makes the platform check say no, which
// the fetch reports as error 700.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/winhttp/win32/load_winhttp.h"
#include "platform/winhttp/winhttp_api.h"
#include "testing/loopback_server.h"

namespace dalvex::platform::winhttp {
namespace {

using testing_support::HttpRequest;
using testing_support::LoopbackServer;
using testing_support::ResponseScript;
using testing_support::Send;

// Widens each char to one char16_t as it stands, so it only fits ASCII text such as a host:port.
std::u16string Ascii(const std::string& text) { return std::u16string(text.begin(), text.end()); }

// Cracked components point into the caller's URL and are not terminated at their end, so the
// length decides where each stops; each code unit is cut to its low byte.
std::string Narrow(const char16_t* text, std::size_t length) {
  std::string narrow;
  for (std::size_t i = 0; i < length; ++i) narrow += static_cast<char>(text[i]);
  return narrow;
}

// A file that fails to load leaves the library incomplete, so every call is refused before
// anything is forwarded.
TEST(SystemWinHttpTest, ALibraryThatCannotBeLoadedFailsThePlatformCheck) {
  auto api = LoadWinHttpFrom(u"no-such-winhttp-library.dll");
  EXPECT_EQ(api->WinHttpCheckPlatform(), kFalse);
  EXPECT_EQ(api->WinHttpOpen(nullptr, WINHTTP_ACCESS_TYPE_NO_PROXY, nullptr, nullptr, 0), nullptr);
  URL_COMPONENTS components;
  components.dwStructSize = sizeof components;
  EXPECT_EQ(api->WinHttpCrackUrl(u"http://a/", 0, 0, &components), kFalse);
}

TEST(SystemWinHttpTest, TheSystemLibraryIsThere) {
  EXPECT_EQ(SystemWinHttp().WinHttpCheckPlatform(), kTrue);
}

TEST(SystemWinHttpTest, CracksAUrlIntoPointersIntoIt) {
  const std::u16string url = u"https://user:pw@Example.com:8443/f10/F10DataApi.aspx?code=1#top";
  URL_COMPONENTS components;
  components.dwStructSize = sizeof components;
  // A length of -1 with a null pointer asks for a pointer into the URL. User name and password
  // keep length 0 and so are not requested.
  components.dwSchemeLength = static_cast<DWORD>(-1);
  components.dwHostNameLength = static_cast<DWORD>(-1);
  components.dwUrlPathLength = static_cast<DWORD>(-1);
  components.dwExtraInfoLength = static_cast<DWORD>(-1);
  ASSERT_EQ(SystemWinHttp().WinHttpCrackUrl(url.c_str(), 0, 0, &components), kTrue);
  EXPECT_EQ(components.nScheme, INTERNET_SCHEME_HTTPS);
  EXPECT_EQ(components.nPort, 8443);
  // The host keeps its case as written. The extra info carries both the query and the fragment.
  EXPECT_EQ(Narrow(components.lpszHostName, components.dwHostNameLength), "Example.com");
  EXPECT_EQ(Narrow(components.lpszUrlPath, components.dwUrlPathLength), "/f10/F10DataApi.aspx");
  EXPECT_EQ(Narrow(components.lpszExtraInfo, components.dwExtraInfoLength), "?code=1#top");

  URL_COMPONENTS bad;
  bad.dwStructSize = sizeof bad;
  bad.dwHostNameLength = static_cast<DWORD>(-1);
  // Only the host is requested here, and the call is expected to fail.
  EXPECT_EQ(SystemWinHttp().WinHttpCrackUrl(u"not a url", 0, 0, &bad), kFalse);
}

TEST(SystemWinHttpTest, CarriesAWholeExchangeWithALoopbackServer) {
  // The body is 3 + 2 + 4 = 9 bytes, which matches Content-Length. After the last read, BodyBytes
  // equals the announced length, so no cut body is reported and the loop ends on 0. The two bytes
  // above 0x7F must pass through unchanged.
  LoopbackServer server([](const HttpRequest&) -> ResponseScript {
    return {
        Send("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nset-cookie: a=1; path=/\r\n"
             "Content-Length: 9\r\n\r\n<p>\xD6\xD0</p>")};
  });
  ASSERT_TRUE(server.ok());
  WinHttpApi& api = SystemWinHttp();

  HINTERNET session = api.WinHttpOpen(nullptr, WINHTTP_ACCESS_TYPE_NO_PROXY, nullptr, nullptr, 0);
  ASSERT_NE(session, nullptr);
  HINTERNET connection = api.WinHttpConnect(session, u"127.0.0.1", server.port(), 0);
  ASSERT_NE(connection, nullptr);
  HINTERNET request = api.WinHttpOpenRequest(connection, u"GET", u"/js/fundcode_search.js?v=1",
                                             nullptr, nullptr, nullptr, 0);
  ASSERT_NE(request, nullptr);
  // This records the limits in the deadlines as well, giving this request a whole-exchange limit
  // of 10000 ms from the send.
  EXPECT_EQ(api.WinHttpSetTimeouts(request, 5000, 5000, 5000, 5000), kTrue);
  DWORD disableCookies = WINHTTP_DISABLE_COOKIES;
  EXPECT_EQ(api.WinHttpSetOption(request, WINHTTP_OPTION_DISABLE_FEATURE, &disableCookies,
                                 sizeof disableCookies),
            kTrue);
  // The length is given in code units. ADD | REPLACE adds each header or replaces one already
  // there.
  const std::u16string headers = u"Accept: */*\r\nX-Dalvex-Probe: 1\r\n";
  EXPECT_EQ(
      api.WinHttpAddRequestHeaders(request, headers.c_str(), static_cast<DWORD>(headers.size()),
                                   WINHTTP_ADDREQ_FLAG_ADD | WINHTTP_ADDREQ_FLAG_REPLACE),
      kTrue);
  ASSERT_EQ(api.WinHttpSendRequest(request, nullptr, 0, nullptr, 0, 0, 0), kTrue);
  ASSERT_EQ(api.WinHttpReceiveResponse(request, nullptr), kTrue);

  std::string body;
  // Reads exactly what was reported as available. A failed query or a report of 0 ends the body; a
  // failed read stops the test.
  for (;;) {
    DWORD available = 0;
    if (api.WinHttpQueryDataAvailable(request, &available) != kTrue || available == 0) break;
    std::vector<char> chunk(available);
    DWORD read = 0;
    ASSERT_EQ(api.WinHttpReadData(request, chunk.data(), available, &read), kTrue);
    body.append(chunk.data(), read);
  }
  EXPECT_EQ(body, "<p>\xD6\xD0</p>");

  DWORD length = 0;
  DWORD index = 0;
  // The first query has a null buffer, so it fails and sets length to the bytes needed, the NUL
  // included; length / 2 converts that to code units.
  api.WinHttpQueryHeaders(request, WINHTTP_QUERY_RAW_HEADERS_CRLF, nullptr, nullptr, &length,
                          &index);
  ASSERT_GT(length, 0u);
  std::u16string raw(length / 2, u'\0');
  // The first query may have moved index, so it is reset before the real query.
  index = 0;
  ASSERT_EQ(api.WinHttpQueryHeaders(request, WINHTTP_QUERY_RAW_HEADERS_CRLF, nullptr, raw.data(),
                                    &length, &index),
            kTrue);
  // After success, length holds the bytes written without the NUL, so this resize trims the
  // terminator.
  raw.resize(length / 2);
  EXPECT_EQ(raw.rfind(u"HTTP/1.1 200 OK\r\n", 0), 0u);
  EXPECT_NE(raw.find(u"set-cookie: a=1; path=/\r\n"), std::u16string::npos);
  // The raw head ends with the blank line that closes it.
  EXPECT_EQ(raw.substr(raw.size() - 4), u"\r\n\r\n");

  // Each close also drops the handle's deadline entry. The request is closed before its connection
  // and the connection before its session.
  EXPECT_EQ(api.WinHttpCloseHandle(request), kTrue);
  EXPECT_EQ(api.WinHttpCloseHandle(connection), kTrue);
  EXPECT_EQ(api.WinHttpCloseHandle(session), kTrue);

  // Exactly one request must reach the server.
  const std::vector<HttpRequest> requests = server.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "GET");
  EXPECT_EQ(requests[0].target, "/js/fundcode_search.js?v=1");
  EXPECT_EQ(requests[0].Header("X-Dalvex-Probe"), "1");
  EXPECT_EQ(requests[0].Header("Accept"), "*/*");
}

TEST(SystemWinHttpTest, ANamedProxyReceivesTheAbsoluteTarget) {
  LoopbackServer proxy(
      [](const HttpRequest&) -> ResponseScript { return testing_support::OkResponse("via"); });
  ASSERT_TRUE(proxy.ok());
  WinHttpApi& api = SystemWinHttp();
  const std::u16string proxyName = Ascii(proxy.HostPort());
  // A named proxy takes the connection's host and port. "fund.example" is never contacted itself;
  // the proxy answers for it.
  HINTERNET session =
      api.WinHttpOpen(nullptr, WINHTTP_ACCESS_TYPE_NAMED_PROXY, proxyName.c_str(), nullptr, 0);
  ASSERT_NE(session, nullptr);
  HINTERNET connection = api.WinHttpConnect(session, u"fund.example", 80, 0);
  HINTERNET request =
      api.WinHttpOpenRequest(connection, u"GET", u"/a?b=1", nullptr, nullptr, nullptr, 0);
  ASSERT_NE(request, nullptr);
  ASSERT_EQ(api.WinHttpSendRequest(request, nullptr, 0, nullptr, 0, 0, 0), kTrue);
  ASSERT_EQ(api.WinHttpReceiveResponse(request, nullptr), kTrue);
  api.WinHttpCloseHandle(request);
  api.WinHttpCloseHandle(connection);
  api.WinHttpCloseHandle(session);
  const std::vector<HttpRequest> requests = proxy.Requests();
  // A request sent through a proxy carries the absolute URL as its target, not just the path.
  ASSERT_EQ(requests.size(), 1u);
  // Wine writes the default port into the absolute target; both forms name
  // the same resource.
  EXPECT_THAT(requests[0].target,
              ::testing::AnyOf("http://fund.example/a?b=1", "http://fund.example:80/a?b=1"));
}

}  // namespace
}  // namespace dalvex::platform::winhttp
