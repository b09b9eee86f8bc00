#include "web/response_decoding.h"

#include <algorithm>
#include <cstdint>

#include "text/automation_calls.h"
#include "text/text.h"

namespace dalvex {

namespace {

// The charset named in a meta tag: after "charset=" and at most one
// character that cannot be part of a name (a quotation mark in practice).
constexpr const char* kCharsetPattern = "<meta.+?charset=[^\\w]?([-\\w]+)";
// Only the start of a page is searched for the declaration.
constexpr int kSearchedBytes = 1024;

constexpr std::int32_t kAdTypeBinary = 1;
constexpr std::int32_t kAdTypeText = 2;
constexpr std::int32_t kAdModeReadWrite = 3;

// The two names of code page 936 need no conversion; they are compared with
// exact case, so "GB2312" goes through the stream.
bool IsCodePage936Name(const Text& charset) { return charset == "gbk" || charset == "gb2312"; }

}  // namespace

Text DecodeThroughStream(const Bytes& body, const Text& charset, const Text& fallback) {
  AutomationObject stream;
  if (!CreateAutomationObject(stream, "Adodb.Stream")) return fallback;
  AutomationVariant bodyVariant;
  SetVariant(bodyVariant, body);
  WriteProperty(stream, "Type", kAdTypeBinary);
  WriteProperty(stream, "Mode", kAdModeReadWrite);
  CallMethod(stream, "Open");
  CallMethod(stream, "Write", {bodyVariant});
  WriteProperty(stream, "Position", std::int32_t{0});
  WriteProperty(stream, "Type", kAdTypeText);
  WriteProperty(stream, "Charset", charset);
  Text decoded = CallTextMethod(stream, "ReadText");
  CallMethod(stream, "Close");
  ReleaseAutomationObject(stream);
  ClearVariant(bodyVariant);
  return decoded;
}

namespace {

// The charset a meta tag near the start of the page declares, when it is
// not one of code page 936's own names; empty otherwise. `page` is the body
// up to its first NUL byte, as the page is read. Pumps window events once
// after a search that found a tag. Runs inside the caller's CoInitialize.
Text ForeignCharset(const Text& pageStart, RegexObject& regex, bool& found) {
  found = regex.Search(kCharsetPattern, TextLeft(pageStart, kSearchedBytes));
  if (!found) return Text();
  const Text charset = regex.SubMatchText(1, 1);
  if (TextLength(charset) > 0 && !IsCodePage936Name(charset)) return charset;
  return Text();
}

}  // namespace

Text DecodeResponseBody(const Bytes& body, RegexObject& regex) {
  Text result = BytesToText(body);
  CoInitialize();
  bool found = false;
  const Text charset = ForeignCharset(result, regex, found);
  if (!charset.empty()) result = DecodeThroughStream(body, charset, result);
  if (found) PumpEvents();
  CoUninitialize();
  return result;
}

Text DecodeResponseBody(Text body, RegexObject& regex) {
  // The page ends at its first NUL byte, as BytesToText reads it; the bytes
  // after it stay until a declared charset has been ruled out, because the
  // stream decodes the body whole.
  const std::size_t end = std::min(body.find('\0'), body.size());
  CoInitialize();
  bool found = false;
  const Text charset =
      ForeignCharset(body.substr(0, std::min<std::size_t>(end, kSearchedBytes)), regex, found);
  if (!charset.empty()) {
    body = DecodeThroughStream(ToBytes(body), charset, body.substr(0, end));
  } else {
    body.resize(end);
  }
  if (found) PumpEvents();
  CoUninitialize();
  return body;
}

}  // namespace dalvex
