#pragma once
// Whether the test program runs under Wine rather than on Windows itself or
// natively on Linux. Wine's ntdll exports wine_get_version; Windows' does
// not. Tests use it to skip, with the reason, what Wine is known not to do.

namespace dalvex::testing_support {

bool RunningUnderWine();

// Why a page in another charset cannot be decoded under Wine (measured with
// Wine 8): the stream object is created, but every late-bound call on it
// fails for want of its type library.
inline constexpr const char* kWineCharsetStreamLimit =
    "under Wine 8, \"Adodb.Stream\" is created but its late-bound calls fail with "
    "TYPE_E_LIBNOTREGISTERED (0x8002801D), so a page in another charset cannot be decoded";

}  // namespace dalvex::testing_support
