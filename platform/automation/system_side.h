#pragma once
// What each side supplies to the automation code that both share
// (apartment.cc, class_registry.cc, variant_change.cc): the stand-ins in this
// folder on Linux, the system's COM in win32/. Only this folder's own files
// include it.

#include <cstdint>
#include <string_view>

#include "platform/automation/class_registry.h"
#include "platform/automation/dispatch.h"
#include "platform/automation/hresult.h"
#include "platform/automation/variant.h"

namespace dalvex::platform::com {

// Runs `factory` for one object: a factory's exception becomes a failure
// code, an object made by a factory that then failed is released, and a
// success without an object is a failure. Shared by both sides.
HResult CreateByFactory(const ClassFactory& factory, std::uint32_t context, Dispatch** object);

namespace side {

// The thread's own initialisation, `held` being how many it holds already:
// kOk or kFalse when it holds one more, a failure when it holds nothing.
HResult EnterApartment(int held);
// Takes back one initialisation the thread holds.
void LeaveApartment();

// The class id of a ProgID the side itself knows (no override in force);
// kInvalidClassString when it knows none.
HResult ClassIdFromProgId(std::u16string_view progId, ClassId& classId);
// Creates an object of a class id that ClassIdFromProgId above gave
// (`*object` is null on entry).
HResult CreateInstance(ClassId classId, std::uint32_t context, Dispatch** object);

// Whether `object`, an object to be converted to another type, converts
// through its default member in the shared code rather than by the side.
bool ConvertsThroughDefaultMember(Dispatch* object);
// VariantChangeType of a value that does not convert through a default
// member; `destination` is a fresh Variant.
HResult ChangeValueType(Variant& destination, const Variant& source, VarType type);

}  // namespace side

}  // namespace dalvex::platform::com
