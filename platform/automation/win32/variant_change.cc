// The Windows side of VariantChangeType: the system's own rules (oleaut32).
// Our value crosses to a VARIANT, the system converts it, and the result
// crosses back; a system object converts inside the system's conversion,
// ours through its default member in ../variant_change.cc.

#include "platform/automation/system_side.h"
#include "platform/automation/win32/system_dispatch.h"

namespace dalvex::platform::com::side {

bool ConvertsThroughDefaultMember(Dispatch* object) {
  return object != nullptr && SystemObjectOf(object) == nullptr;
}

HResult ChangeValueType(Variant& destination, const Variant& source, VarType type) {
  VARIANT in;
  VARIANT out;
  ::VariantInit(&in);
  ::VariantInit(&out);
  HResult hr = ToSystemVariant(source, in);
  if (Succeeded(hr)) hr = ::VariantChangeType(&out, &in, 0, type);
  if (Succeeded(hr)) hr = FromSystemVariant(out, destination);
  ::VariantClear(&in);
  ::VariantClear(&out);
  return hr;
}

}  // namespace dalvex::platform::com::side
