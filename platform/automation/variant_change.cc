// VariantChangeType on both sides: an object of ours converts through its
// default member, as a system object does inside the system's conversion;
// every other value converts by the side's rules (system_side.h).

#include <new>
#include <utility>

#include "platform/automation/dispatch.h"
#include "platform/automation/system_side.h"
#include "platform/automation/variant.h"

namespace dalvex::platform::com {
namespace {

// A default member that returns an object again is followed only this far.
constexpr int kMaxDefaultMemberDepth = 4;

HResult ChangeType(Variant& destination, const Variant& source, VarType type, int depth) {
  if (source.type() == VT_DISPATCH && type != VT_DISPATCH &&
      side::ConvertsThroughDefaultMember(source.object())) {
    if (source.object() == nullptr || depth >= kMaxDefaultMemberDepth) return kTypeMismatch;
    Variant value;
    if (Failed(source.object()->Invoke(u"", InvokeKind::kPropertyGet, {}, &value))) {
      return kTypeMismatch;
    }
    return ChangeType(destination, value, type, depth + 1);
  }
  return side::ChangeValueType(destination, source, type);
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
