// The URL cracker on arbitrary text, the way the fetch and the system calls
// use it: once with every component pointed into the caller's string, once
// copied into buffers. The URL sits in a buffer exactly its size (no NUL
// after it unless the input asks for a NUL-terminated call), so a read past
// its end is caught.
//
// Input: one flag byte, then the URL.
//   bit 0: the URL is raw UTF-16LE (else bytes read as UTF-8, or Latin-1)
//   bit 1: pass the URL NUL-terminated with length 0
//   bit 2: ask for the user name and password too
//   bit 3: copy into small buffers (1 to 16 units, from bits 4-7) instead of
//          buffers large enough for any component

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/winhttp/url_cracker.h"
#include "platform/winhttp/utf16_text.h"
#include "platform/winhttp/winhttp_api.h"

namespace dalvex {

namespace wh = platform::winhttp;

namespace {

constexpr wh::DWORD kAll = static_cast<wh::DWORD>(-1);

struct Component {
  wh::LPWSTR wh::URL_COMPONENTS::*pointer;
  wh::DWORD wh::URL_COMPONENTS::*length;
};

constexpr Component kComponents[] = {
    {&wh::URL_COMPONENTS::lpszScheme, &wh::URL_COMPONENTS::dwSchemeLength},
    {&wh::URL_COMPONENTS::lpszHostName, &wh::URL_COMPONENTS::dwHostNameLength},
    {&wh::URL_COMPONENTS::lpszUserName, &wh::URL_COMPONENTS::dwUserNameLength},
    {&wh::URL_COMPONENTS::lpszPassword, &wh::URL_COMPONENTS::dwPasswordLength},
    {&wh::URL_COMPONENTS::lpszUrlPath, &wh::URL_COMPONENTS::dwUrlPathLength},
    {&wh::URL_COMPONENTS::lpszExtraInfo, &wh::URL_COMPONENTS::dwExtraInfoLength},
};

bool Wanted(std::size_t index, bool credentials) {
  return credentials || (index != 2 && index != 3);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::uint8_t flags = data[0];
  std::u16string url;
  if (flags & 1) {
    for (std::size_t i = 1; i + 1 < size; i += 2) {
      url.push_back(static_cast<char16_t>(data[i] | data[i + 1] << 8));
    }
  } else {
    url = wh::BytesToUtf16(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
  }
  // A length of 0 asks the cracker to find the NUL, so an empty URL is always
  // passed NUL-terminated.
  const bool nulTerminated = (flags & 2) != 0 || url.empty();
  if (nulTerminated) url = std::u16string(wh::NulTerminatedView(url.c_str()));
  const bool credentials = (flags & 4) != 0;

  // Exactly the units the call may read.
  const std::size_t units = url.size() + (nulTerminated ? 1 : 0);
  const std::unique_ptr<char16_t[]> held(new char16_t[units]);
  std::char_traits<char16_t>::copy(held.get(), url.data(), url.size());
  if (nulTerminated) held[url.size()] = u'\0';
  const wh::DWORD length = nulTerminated ? 0 : static_cast<wh::DWORD>(url.size());
  const char16_t* begin = held.get();
  const char16_t* end = begin + url.size();

  // Every component pointed into the URL.
  wh::URL_COMPONENTS pointed;
  pointed.dwStructSize = sizeof pointed;
  for (std::size_t i = 0; i < std::size(kComponents); ++i) {
    if (Wanted(i, credentials)) pointed.*kComponents[i].length = kAll;
  }
  const bool cracked = wh::CrackUrl(begin, length, 0, &pointed) != wh::kFalse;
  if (cracked) {
    if (pointed.nScheme != wh::INTERNET_SCHEME_HTTP && pointed.nScheme != wh::INTERNET_SCHEME_HTTPS)
      __builtin_trap();
    if (pointed.nPort == 0 || pointed.dwHostNameLength == 0) __builtin_trap();
    for (const Component& c : kComponents) {
      const char16_t* part = pointed.*c.pointer;
      if (part == nullptr) continue;
      // A component lies within the URL.
      if (part < begin || part > end || pointed.*c.length > static_cast<std::size_t>(end - part))
        __builtin_trap();
    }
  }

  // The same components copied into buffers of exactly the size stated.
  const bool small = (flags & 8) != 0;
  const std::size_t bufferUnits = small ? 1 + (flags >> 4) : url.size() + 1;
  wh::URL_COMPONENTS copied;
  copied.dwStructSize = sizeof copied;
  std::unique_ptr<char16_t[]> buffers[std::size(kComponents)];
  for (std::size_t i = 0; i < std::size(kComponents); ++i) {
    if (!Wanted(i, credentials)) continue;
    buffers[i].reset(new char16_t[bufferUnits]);
    copied.*kComponents[i].pointer = buffers[i].get();
    copied.*kComponents[i].length = static_cast<wh::DWORD>(bufferUnits);
  }
  const bool copiedOk = wh::CrackUrl(begin, length, 0, &copied) != wh::kFalse;
  if (!small && copiedOk != cracked) __builtin_trap();
  if (small && copiedOk && !cracked) __builtin_trap();
  if (copiedOk) {
    if (copied.nScheme != pointed.nScheme || copied.nPort != pointed.nPort) __builtin_trap();
    for (std::size_t i = 0; i < std::size(kComponents); ++i) {
      if (!Wanted(i, credentials)) continue;
      const Component& c = kComponents[i];
      const wh::DWORD got = copied.*c.length;
      if (got >= bufferUnits || buffers[i][got] != u'\0') __builtin_trap();
      // The copy holds what the pointer call pointed at.
      const std::u16string_view expected =
          pointed.*c.pointer == nullptr
              ? std::u16string_view()
              : std::u16string_view(pointed.*c.pointer, pointed.*c.length);
      if (std::u16string_view(buffers[i].get(), got) != expected) __builtin_trap();
    }
  }
  return 0;
}

}  // namespace dalvex
