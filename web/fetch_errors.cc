/*
 * Turns fetch failures into words for the user. Each FetchError gets its numbered message, a host
 * and port become a server name, and chosen WinHTTP system errors become a short cause. ServerName
 * or ProxyName supply the server text that ConnectionFailureCause puts in front of its cause.
 */
#include "web/fetch_errors.h"

#include "platform/winhttp/winhttp_api.h"
#include "text/utf8_literal.h"

namespace dalvex {

// Each message begins with the same three digits as its enumerator's value: kSendRequest is 711,
// and its text starts "711 ". A value outside the enumerators falls out of the switch and gets the
// empty Text.
Text FetchErrorText(FetchError error) {
  switch (error) {
    case FetchError::kNoPlatform:
      return Utf8Literal("700 当前系统不支持WinHttp服务!");
    case FetchError::kCrackUrl:
      return Utf8Literal("701 解析URL地址失败!");
    case FetchError::kOpenSession:
      return Utf8Literal("702 创建WinHttp会话失败!");
    case FetchError::kConnect:
      return Utf8Literal("703 创建WinHttp连接失败!");
    case FetchError::kOpenRequest:
      return Utf8Literal("704 创建WinHttp请求失败!");
    case FetchError::kSetTimeouts:
      return Utf8Literal("705 设置超时时间失败!");
    case FetchError::kSetCredentials:
      return Utf8Literal("707 设置代理凭证失败!");
    case FetchError::kCookieOption:
      return Utf8Literal("708 禁止自动设置Cookies失败!");
    case FetchError::kRedirectOption:
      return Utf8Literal("709 重定向设置失败!");
    case FetchError::kAddHeaders:
      return Utf8Literal("710 设置协议头失败!");
    case FetchError::kSendRequest:
      return Utf8Literal("711 发送请求失败!");
    case FetchError::kReceiveResponse:
      return Utf8Literal("712 服务器未响应!");
    case FetchError::kReadData:
      return Utf8Literal("713 读取数据失败!");
  }
  return Text();
}

Text ServerName(const Text& host, std::uint16_t port, bool secure) {
  Text server = host;
  // The port is added only when it is not the scheme's default. Host "a" with port 8080 over http
  // gives "a:8080"; port 443 over https gives just "a".
  if (port != (secure ? 443 : 80)) {
    server += ":";
    server += std::to_string(port).c_str();
  }
  return server;
}

Text ProxyName(const Text& proxy) { return Utf8Literal("代理 ") + proxy; }

Text ConnectionFailureCause(std::uint32_t systemError, const Text& server) {
  namespace wh = platform::winhttp;
  Text why;
  switch (systemError) {
    case wh::kErrorCannotConnect:
      why = Utf8Literal("连接被拒绝");
      break;
    case wh::kErrorNameNotResolved:
      why = Utf8Literal("找不到主机");
      break;
    case wh::kErrorTimeout:
      why = Utf8Literal("超时");
      break;
    case wh::kErrorConnectionError:
      why = Utf8Literal("连接被重置");
      break;
    default:
      // Any other error gives the empty Text, not the bare server name, so an empty result means
      // the cause is unknown.
      return Text();
  }
  // The server and the cause are joined by a full-width colon, as in the header's example.
  return server + Utf8Literal("：") + why;
}

Text AnswerFailureCause(std::uint32_t systemError) {
  namespace wh = platform::winhttp;
  switch (systemError) {
    case wh::kErrorRedirectFailed:
      return Utf8Literal("重定向过多或无法跟随");
    case wh::kErrorHeaderSizeOverflow:
      return Utf8Literal("应答头过长");
    case wh::kErrorInvalidServerResponse:
      return Utf8Literal("应答不是 HTTP");
    default:
      return Text();
  }
}

}  // namespace dalvex
