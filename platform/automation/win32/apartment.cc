// The system's CoInitialize / CoUninitialize, with the per-thread count of
// the initialisations still held, so that an unbalanced CoUninitialize is
// counted instead of tearing down an apartment someone else still uses.

#include <objbase.h>
#include <windows.h>

#include "platform/automation/apartment.h"

namespace dalvex::platform::com {
namespace {

thread_local int gInitCount = 0;
thread_local int gUnbalanced = 0;

}  // namespace

HResult CoInitialize(void* /*reserved*/) {
  const HRESULT hr = ::CoInitialize(nullptr);
  // S_OK and S_FALSE both need their own CoUninitialize; a failure
  // (RPC_E_CHANGED_MODE on a multithreaded apartment) holds nothing.
  if (SUCCEEDED(hr)) ++gInitCount;
  return hr;
}

void CoUninitialize() {
  if (gInitCount > 0) {
    --gInitCount;
    ::CoUninitialize();
  } else {
    ++gUnbalanced;
  }
}

int ApartmentInitCount() { return gInitCount; }

int UnbalancedUninitializeCount() { return gUnbalanced; }

}  // namespace dalvex::platform::com
