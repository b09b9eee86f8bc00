// The Windows side of the apartment: the system's CoInitialize and
// CoUninitialize (the count is kept in ../apartment.cc).

#include <objbase.h>
#include <windows.h>

#include "platform/automation/system_side.h"

namespace dalvex::platform::com::side {

// A failure (RPC_E_CHANGED_MODE on a multithreaded apartment) holds nothing.
HResult EnterApartment(int /*held*/) { return ::CoInitialize(nullptr); }

void LeaveApartment() { ::CoUninitialize(); }

}  // namespace dalvex::platform::com::side
