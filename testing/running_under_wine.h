#pragma once
// Whether the test program runs under Wine rather than on Windows itself or
// natively on Linux. Wine's ntdll exports wine_get_version; Windows' does
// not. Tests use it to skip, with the reason, what Wine is known not to do.

namespace dalvex::testing_support {

bool RunningUnderWine();

}  // namespace dalvex::testing_support
