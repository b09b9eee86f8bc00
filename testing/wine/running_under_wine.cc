/*
 * Tells whether the process runs under Wine by looking in the loaded ntdll.dll for the
 * wine_get_version export that Wine's ntdll provides.
 */
#include <windows.h>

#include "testing/running_under_wine.h"

namespace dalvex::testing_support {

bool RunningUnderWine() {
  HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
  return ntdll != nullptr && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

}  // namespace dalvex::testing_support
