#pragma once
// The system's WinHTTP as a WinHttpApi, loaded from a library file of the
// caller's choice. SystemWinHttp() is this with "Winhttp.dll", made once per
// process; a separate instance serves tests of a library that cannot be
// loaded.

#include <memory>

#include "platform/winhttp/winhttp_api.h"

namespace dalvex::platform::winhttp {

std::unique_ptr<WinHttpApi> LoadWinHttpFrom(const char16_t* fileName);

}  // namespace dalvex::platform::winhttp
