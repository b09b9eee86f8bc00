#pragma once
// A system automation object (an IDispatch reached through COM) behind our
// Dispatch: members are bound by name with GetIDsOfNames at every call and
// called with IDispatch::Invoke. Also the two-way translation between our
// Variant and the system's VARIANT. Windows side only.

#include <ole2.h>
#include <oleauto.h>
#include <windows.h>

#include "platform/automation/dispatch.h"
#include "platform/automation/variant.h"

namespace dalvex::platform::com {

class SystemDispatch final : public Dispatch {
 public:
  // Takes over one reference to `adopted` (not null).
  explicit SystemDispatch(IDispatch* adopted) noexcept : dispatch_(adopted) {}

  IDispatch* system() const { return dispatch_; }

 protected:
  ~SystemDispatch() override;
  HResult InvokeMember(std::u16string_view name, InvokeKind kind,
                       std::span<const Variant> arguments, Variant& result) override;

 private:
  IDispatch* dispatch_;
};

// The system object behind `object`, or null when it is one of ours.
IDispatch* SystemObjectOf(Dispatch* object) noexcept;

// `out` must be initialised (VariantInit); on success it owns a copy of
// `value`, which the caller clears. An object of ours cannot cross to the
// system: kTypeMismatch.
HResult ToSystemVariant(const Variant& value, VARIANT& out);
// Our value for a system VARIANT: the kinds we hold are taken as they are,
// other numbers become doubles, other scalars (dates, currency) their text,
// null the empty value.
HResult FromSystemVariant(const VARIANT& value, Variant& out);

}  // namespace dalvex::platform::com
