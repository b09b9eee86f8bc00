// The system's own code-page conversion pair. The interface has the Windows
// functions' arguments and results, so this side only forwards; UTF-16 is
// char16_t above platform/ and wchar_t (also 16 bits on Windows) here.

#include <windows.h>

#include "platform/codepage/codepage.h"

namespace dalvex::platform {

static_assert(sizeof(wchar_t) == sizeof(char16_t), "UTF-16 code units are wchar_t on Windows");
static_assert(kCpAcp == CP_ACP && kCpUtf8 == CP_UTF8 && kWcCompositeCheck == WC_COMPOSITECHECK);

unsigned SystemAnsiCodePage() { return ::GetACP(); }

int MultiByteToWideChar(unsigned codePage, std::uint32_t flags, const char* multiByte,
                        int multiByteLength, char16_t* wide, int wideCount) {
  return ::MultiByteToWideChar(codePage, flags, multiByte, multiByteLength,
                               reinterpret_cast<wchar_t*>(wide), wideCount);
}

int WideCharToMultiByte(unsigned codePage, std::uint32_t flags, const char16_t* wide,
                        int wideLength, char* multiByte, int multiByteCount,
                        const char* defaultChar, int* usedDefaultChar) {
  BOOL usedDefault = FALSE;
  const int result = ::WideCharToMultiByte(codePage, flags, reinterpret_cast<const wchar_t*>(wide),
                                           wideLength, multiByte, multiByteCount, defaultChar,
                                           usedDefaultChar != nullptr ? &usedDefault : nullptr);
  if (usedDefaultChar != nullptr) *usedDefaultChar = usedDefault ? 1 : 0;
  return result;
}

}  // namespace dalvex::platform
