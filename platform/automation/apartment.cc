// The per-thread count of the initialisations still held, on both sides, so
// that an unbalanced CoUninitialize is counted instead of tearing down an
// apartment someone else still uses.

#include "platform/automation/apartment.h"

#include "platform/automation/system_side.h"

namespace dalvex::platform::com {
namespace {

thread_local int gInitCount = 0;
thread_local int gUnbalanced = 0;

}  // namespace

HResult CoInitialize(void* /*reserved*/) {
  const HResult hr = side::EnterApartment(gInitCount);
  // kOk and kFalse both need their own CoUninitialize; a failure holds
  // nothing.
  if (Succeeded(hr)) ++gInitCount;
  return hr;
}

void CoUninitialize() {
  if (gInitCount > 0) {
    --gInitCount;
    side::LeaveApartment();
  } else {
    ++gUnbalanced;
  }
}

int ApartmentInitCount() { return gInitCount; }

int UnbalancedUninitializeCount() { return gUnbalanced; }

}  // namespace dalvex::platform::com
