// VariantChangeType by the system's own rules (oleaut32): our value crosses
// to a VARIANT, the system converts it, and the result crosses back. An
// object of ours converts through its default member, as a system object
// does inside the system's conversion.

#include <new>

#include "platform/automation/variant.h"
#include "platform/automation/win32/system_dispatch.h"

namespace dalvex::platform::com {
namespace {

// A default member that returns an object again is followed only this far.
constexpr int kMaxDefaultMemberDepth = 4;

HResult ChangeType(Variant& destination, const Variant& source, VarType type, int depth) {
  if (source.type() == VT_DISPATCH && type != VT_DISPATCH && source.object() != nullptr &&
      SystemObjectOf(source.object()) == nullptr) {
    if (depth >= kMaxDefaultMemberDepth) return kTypeMismatch;
    Variant value;
    if (Failed(source.object()->Invoke(u"", InvokeKind::kPropertyGet, {}, &value))) {
      return kTypeMismatch;
    }
    return ChangeType(destination, value, type, depth + 1);
  }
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

}  // namespace

HResult VariantChangeType(Variant& destination, const Variant& source, VarType type) noexcept {
  try {
    Variant converted;
    const HResult hr = ChangeType(converted, source, type, 0);
    if (Succeeded(hr)) destination = std::move(converted);
    return hr;
  } catch (const std::bad_alloc&) {
    return kOutOfMemory;
  }
}

}  // namespace dalvex::platform::com
