#include "web/fetch_transfer.h"

#include <algorithm>
#include <memory>
#include <string>

#include "text/encoding.h"
#include "text/text.h"
#include "text/utf8_literal.h"
#include "web/cookie_merge.h"
#include "web/fetch_errors.h"
#include "web/request_composition.h"
#include "web/response_decoding.h"
#include "web/response_headers.h"

namespace dalvex {

namespace wh = platform::winhttp;

namespace {

// The three handles of one transfer. Each stays null until its open call
// succeeds; closing goes request, connection, session and skips null ones.
class TransferHandles {
 public:
  explicit TransferHandles(wh::WinHttpApi& api) : api_(api) {}
  ~TransferHandles() { CloseAll(); }
  TransferHandles(const TransferHandles&) = delete;
  TransferHandles& operator=(const TransferHandles&) = delete;

  void CloseAll() {
    Close(request);
    Close(connection);
    Close(session);
  }

  wh::HINTERNET session = nullptr;
  wh::HINTERNET connection = nullptr;
  wh::HINTERNET request = nullptr;

 private:
  void Close(wh::HINTERNET& handle) {
    if (handle == nullptr) return;
    api_.WinHttpCloseHandle(handle);
    handle = nullptr;
  }
  wh::WinHttpApi& api_;
};

bool BothSet(const Text& first, const Text& second) {
  return TextLength(first) > 0 && TextLength(second) > 0;
}

bool SetCredentials(wh::WinHttpApi& api, wh::HINTERNET request, wh::DWORD target,
                    const Text& userName, const Text& password) {
  const std::u16string wideUser = AnsiToWide(userName);
  const std::u16string widePassword = AnsiToWide(password);
  return api.WinHttpSetCredentials(request, target, wh::WINHTTP_AUTH_SCHEME_BASIC, wideUser.c_str(),
                                   widePassword.c_str(), nullptr) != 0;
}

bool SetDwordOption(wh::WinHttpApi& api, wh::HINTERNET request, wh::DWORD option, wh::DWORD value) {
  return api.WinHttpSetOption(request, option, &value, sizeof(value)) != 0;
}

// What a body buffer reserves before its first byte: room for most pages the
// program reads (a JSON page, a table page), and below the allocator's
// large-block size, so that freeing it does not move glibc's threshold up
// and leave every later buffer resident after it is freed.
constexpr std::size_t kFirstBodyReserve = 64u << 10;

// Makes room for `needed` bytes. A body that outgrows the first reservation
// is given room up to the limit at once, so no byte past the first 64 KiB
// is ever moved to a larger buffer: a growing body is held once, not once in
// the old buffer and once in the new. A reservation is address space only;
// memory is taken as the bytes arrive.
template <typename Buffer>
void MakeRoom(Buffer& body, std::size_t needed) {
  if (needed <= body.capacity()) return;
  body.reserve(needed <= kFirstBodyReserve ? kFirstBodyReserve : kMaxResponseBodyBytes + 1);
}

// Reads the body in the chunk sizes the service reports, into a Text or a
// Bytes buffer. Each chunk is read straight into zero bytes at the end of
// the buffer, which keeps what the read reports and no more. A failed read
// sets `failed` (the 713 error) and keeps what arrived before it. A body
// that grows past kMaxResponseBodyBytes fails the same way but keeps
// nothing: it is no page of any service this program reads, and holding it
// would only crowd out memory.
template <typename Buffer>
Buffer ReadBody(wh::WinHttpApi& api, wh::HINTERNET request, bool& failed, Text& cause) {
  Buffer body;
  for (;;) {
    wh::DWORD available = 0;
    if (!api.WinHttpQueryDataAvailable(request, &available) || available < 1) break;
    // At most one byte past the limit is asked for: enough to learn that the
    // body goes beyond it.
    const std::size_t room = kMaxResponseBodyBytes + 1 - body.size();
    const wh::DWORD wanted =
        static_cast<wh::DWORD>(std::min<std::size_t>({available, kMaxReadChunkBytes, room}));
    const std::size_t before = body.size();
    MakeRoom(body, before + wanted);
    body.resize(before + wanted);
    wh::DWORD read = 0;
    if (!api.WinHttpReadData(request, body.data() + before, wanted, &read)) {
      body.resize(before);
      failed = true;
      break;
    }
    body.resize(before + std::min(read, wanted));
    if (body.size() > kMaxResponseBodyBytes) {
      Buffer().swap(body);
      failed = true;
      cause = Utf8Literal("应答超过 64 MiB");
      break;
    }
    // A successful read of nothing is the end of the body, whatever the
    // availability said; it also keeps a confused service from looping us.
    if (read == 0) break;
  }
  return body;
}

// Reads the body as ReadBody does, but hands each chunk to `sink` and keeps
// none: a small buffer is read into again and again. The same cap and the
// same read errors end it.
void StreamBody(wh::WinHttpApi& api, wh::HINTERNET request, bool& failed, Text& cause,
                const std::function<void(std::string_view)>& sink) {
  // Left uninitialised, so only the pages a read writes are ever touched;
  // small, so it is an ordinary heap block (see kFirstBodyReserve). A
  // larger body only takes more reads.
  constexpr std::size_t kStreamChunkBytes = 64u << 10;
  const auto chunk = std::make_unique_for_overwrite<std::uint8_t[]>(kStreamChunkBytes);
  std::size_t total = 0;
  for (;;) {
    wh::DWORD available = 0;
    if (!api.WinHttpQueryDataAvailable(request, &available) || available < 1) break;
    const std::size_t room = kMaxResponseBodyBytes + 1 - total;
    const wh::DWORD wanted =
        static_cast<wh::DWORD>(std::min<std::size_t>({available, kStreamChunkBytes, room}));
    wh::DWORD read = 0;
    if (!api.WinHttpReadData(request, chunk.get(), wanted, &read)) {
      failed = true;
      break;
    }
    const std::size_t got = std::min(read, wanted);
    total += got;
    if (total > kMaxResponseBodyBytes) {
      failed = true;
      cause = Utf8Literal("应答超过 64 MiB");
      break;
    }
    if (got > 0) sink(std::string_view(reinterpret_cast<const char*>(chunk.get()), got));
    if (read == 0) break;
  }
}

// The raw header text, asked for twice: once for its size, once for the text.
// False when the second call fails or the size is beyond belief.
bool ReadRawHeaders(wh::WinHttpApi& api, wh::HINTERNET request, Text& headers) {
  wh::DWORD needed = 0;
  wh::DWORD index = 0;
  api.WinHttpQueryHeaders(request, wh::WINHTTP_QUERY_RAW_HEADERS_CRLF, nullptr, nullptr, &needed,
                          &index);
  if (needed > kMaxHeaderBytes) return false;
  Bytes buffer = BlankBytes(static_cast<int>(needed));
  wh::DWORD length = needed;
  index = 0;
  if (!api.WinHttpQueryHeaders(request, wh::WINHTTP_QUERY_RAW_HEADERS_CRLF, nullptr,
                               buffer.empty() ? nullptr : buffer.data(), &length, &index)) {
    return false;
  }
  headers = Utf16ToAnsi(buffer);
  return true;
}

}  // namespace

Text TransferPage(wh::WinHttpApi& api, const Text& url, FetchOptions& options, RegexObject& regex) {
  options.failureCause.clear();
  options.noServerAnswered = false;
  options.statusCode = 0;
  TransferHandles handles(api);
  // Every way out but four closes the handles and then lets the window handle
  // what is waiting; the quiet ones (no platform, credentials, the two
  // options) close and return at once.
  const auto finish = [&handles](Text result) {
    handles.CloseAll();
    PumpEvents();
    return result;
  };
  const auto setError = [&options](FetchError error) {
    options.status = FetchErrorText(error);
    options.statusCode = static_cast<std::int32_t>(error);
  };
  const auto fail = [&](FetchError error) {
    setError(error);
    return finish(Text());
  };
  const auto failQuietly = [&](FetchError error) {
    setError(error);
    handles.CloseAll();
    return Text();
  };

  if (!api.WinHttpCheckPlatform()) return failQuietly(FetchError::kNoPlatform);

  RequestTarget target;
  if (!CrackRequestUrl(api, url, target)) return fail(FetchError::kCrackUrl);
  const ProxySettings proxy = ComposeProxy(options.proxy, target.secure);

  handles.session = api.WinHttpOpen(nullptr, proxy.accessType, proxy.proxyName.c_str(), nullptr, 0);
  if (handles.session == nullptr) return fail(FetchError::kOpenSession);
  const std::u16string host = AnsiToWide(target.host);
  handles.connection = api.WinHttpConnect(handles.session, host.c_str(), target.port, 0);
  if (handles.connection == nullptr) return fail(FetchError::kConnect);

  const std::u16string verb = AnsiToWide(RequestVerb(options.method));
  handles.request =
      api.WinHttpOpenRequest(handles.connection, verb.c_str(), target.object.c_str(), nullptr,
                             nullptr, nullptr, target.secure ? wh::WINHTTP_FLAG_SECURE : 0);
  if (handles.request == nullptr) return fail(FetchError::kOpenRequest);

  const int timeout = TimeoutMilliseconds(options.timeoutSeconds);
  if (!api.WinHttpSetTimeouts(handles.request, timeout, timeout, timeout, timeout)) {
    return fail(FetchError::kSetTimeouts);
  }

  if (BothSet(options.userName, options.password) &&
      !SetCredentials(api, handles.request, wh::WINHTTP_AUTH_TARGET_SERVER, options.userName,
                      options.password)) {
    return failQuietly(FetchError::kSetCredentials);
  }
  if (BothSet(options.proxyUserName, options.proxyPassword) &&
      !SetCredentials(api, handles.request, wh::WINHTTP_AUTH_TARGET_PROXY, options.proxyUserName,
                      options.proxyPassword)) {
    return failQuietly(FetchError::kSetCredentials);
  }

  // Without caller cookies the service's own cookie handling is switched off;
  // with them, option 79 value 1 is set and the service keeps its handling.
  const bool cookiesPresent = options.cookies.has_value();
  if (!SetDwordOption(
          api, handles.request,
          cookiesPresent ? wh::WINHTTP_OPTION_ENABLE_FEATURE : wh::WINHTTP_OPTION_DISABLE_FEATURE,
          cookiesPresent ? wh::WINHTTP_ENABLE_SSL_REVOCATION : wh::WINHTTP_DISABLE_COOKIES)) {
    return failQuietly(FetchError::kCookieOption);
  }
  if (options.noRedirects &&
      !SetDwordOption(api, handles.request, wh::WINHTTP_OPTION_DISABLE_FEATURE,
                      wh::WINHTTP_DISABLE_REDIRECTS)) {
    return failQuietly(FetchError::kRedirectOption);
  }

  const std::u16string headerBlock =
      AnsiToWide(ComposeHeaderBlock(options.extraHeaders, options.method, options.cookies));
  if (!api.WinHttpAddRequestHeaders(
          handles.request, headerBlock.c_str(), static_cast<wh::DWORD>(headerBlock.size()),
          wh::WINHTTP_ADDREQ_FLAG_ADD | wh::WINHTTP_ADDREQ_FLAG_REPLACE)) {
    return fail(FetchError::kAddHeaders);
  }

  Bytes body = ToBytes(options.body);
  // A body whose length a DWORD cannot state would go out cut short.
  if (body.size() > kMaxBodyBytes) return fail(FetchError::kSendRequest);
  const wh::DWORD bodyLength = static_cast<wh::DWORD>(body.size());
  // A failed exchange names its cause when the numbered text alone would
  // hide it; the system's last error is read before any other call.
  const auto causeOf = [&](std::uint32_t systemError) {
    options.noServerAnswered = systemError == wh::kErrorCannotConnect ||
                               systemError == wh::kErrorNameNotResolved ||
                               systemError == wh::kErrorTimeout;
    Text cause = AnswerFailureCause(systemError);
    if (cause.empty()) {
      // Through a proxy, the connection that failed is the proxy's.
      cause = ConnectionFailureCause(systemError,
                                     options.proxy.empty()
                                         ? ServerName(target.host, target.port, target.secure)
                                         : ProxyName(options.proxy));
    }
    return cause;
  };
  const auto failWithCause = [&](FetchError error) {
    options.failureCause = causeOf(api.LastError());
    return fail(error);
  };
  if (!api.WinHttpSendRequest(handles.request, nullptr, 0, body.empty() ? nullptr : body.data(),
                              bodyLength, bodyLength, 0)) {
    return failWithCause(FetchError::kSendRequest);
  }
  if (!api.WinHttpReceiveResponse(handles.request, nullptr)) {
    return failWithCause(FetchError::kReceiveResponse);
  }

  // The body is read into the form the caller wants kept; only a caller
  // that wants both pays for a second copy.
  bool readFailed = false;
  Text readCause;
  const bool textOnly = options.bodyUse == ResponseBodyUse::kTextOnly;
  Text receivedText;
  Bytes received;
  if (options.bodySink) {
    StreamBody(api, handles.request, readFailed, readCause, options.bodySink);
  } else if (textOnly) {
    receivedText = ReadBody<Text>(api, handles.request, readFailed, readCause);
  } else {
    received = ReadBody<Bytes>(api, handles.request, readFailed, readCause);
  }
  // A read that broke off says why (the system's last error is read before
  // any other call): a stalled answer timed out, a connection reset.
  if (readFailed && readCause.empty()) readCause = causeOf(api.LastError());
  if (readFailed) setError(FetchError::kReadData);
  if (!readCause.empty()) options.failureCause = std::move(readCause);

  Text rawHeaders;
  if (!ReadRawHeaders(api, handles.request, rawHeaders)) return finish(Text());

  ResponseHeaderFields fields = ReadResponseHeaders(rawHeaders);
  options.responseHeaders = std::move(fields.headers);
  // A body cut short keeps its read error: the status line that arrived
  // before the cut must not make a partial page look whole.
  if (!readFailed) {
    options.status = std::move(fields.status);
    options.statusCode = fields.statusCode;
  }
  // The cookies of this response only, even when the caller left text in the
  // field from an earlier fetch.
  options.newCookies = std::move(fields.cookies);
  if (fields.location.has_value()) options.location = std::move(*fields.location);
  // Looked at afresh: the window handlers that ran after each header line may
  // have given or taken the caller's cookie text.
  if (options.mergeCookies && options.cookies.has_value()) {
    options.newCookies = MergeCookies(*options.cookies, options.newCookies);
  }
  if (options.bodySink) return finish(Text());  // the body went to the sink
  switch (options.bodyUse) {
    case ResponseBodyUse::kTextOnly:
      return finish(DecodeResponseBody(std::move(receivedText), regex));
    case ResponseBodyUse::kBytesOnly:
      options.responseBytes = std::move(received);
      return finish(Text());
    case ResponseBodyUse::kTextAndBytes:
      break;
  }
  options.responseBytes = std::move(received);
  return finish(DecodeResponseBody(options.responseBytes, regex));
}

}  // namespace dalvex
