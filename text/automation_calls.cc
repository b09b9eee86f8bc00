/*
 * Implements the late-bound automation calls: each public call turns its Text member name and
 * arguments into wide strings and variants, invokes the member by name through the Dispatch held
 * by an AutomationObject, and turns the resulting variant back into Text, a number or an object.
 * Failures fold into empty results, while std::bad_alloc inside the wrappers stops the program
 * through StopOnBadAlloc. AutomationObject owns one reference and releases it on reset,
 * move-assignment or destruction. AutomationVariant points at a heap Variant, and a move hands the
 * source a fresh one, so a moved-from variant stays usable. The tests show that creation fails
 * unless COM has been initialised on the calling thread.
 */
#include "text/automation_calls.h"

#include <climits>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "platform/automation/apartment.h"
#include "platform/automation/class_registry.h"
#include "platform/automation/dispatch.h"
#include "platform/automation/variant.h"
#include "platform/codepage/codepage.h"

namespace dalvex {

namespace {

namespace com = platform::com;

// Running out of memory stops the program, as it does for every Text.
template <typename Function>
auto StopOnBadAlloc(Function&& function) noexcept -> decltype(function()) {
  // Only std::bad_alloc is caught here; because the wrapper is noexcept, any other exception that
  // leaves `function` terminates the program.
  try {
    return function();
  } catch (const std::bad_alloc&) {
    StopOnMemoryExhaustion(0);
  }
}

// Text in: through the system ANSI code page, up to the terminating NUL.
std::u16string ToSystemWide(const Text& text) {
  // Empty Text skips the converter entirely. The size guard keeps every count within the int that
  // the converter returns.
  if (text.empty() || text.size() >= static_cast<std::size_t>(INT_MAX)) return {};
  // With a null buffer and length -1, the converter reports the units needed up to and including
  // the terminating NUL, e.g. 3 for "ab".
  const int units =
      platform::MultiByteToWideChar(platform::kCpAcp, 0, text.c_str(), -1, nullptr, 0);
  // A count of 1 means only the NUL would be written, so the result is an empty string.
  if (units <= 1) return {};
  std::u16string wide(static_cast<std::size_t>(units), u'\0');
  const int written =
      platform::MultiByteToWideChar(platform::kCpAcp, 0, text.c_str(), -1, wide.data(), units);
  if (written <= 0) return {};
  wide.resize(static_cast<std::size_t>(written));
  // `written` counts the terminator, so cutting at the first NUL drops it: "ab" gives 3 units, and
  // the cut leaves 2.
  wide.resize(wide.find(u'\0'));
  return wide;
}

// Text out of an automation string: through the system ANSI code page, no
// default character, up to the first NUL (a Text holds none).
Text FromSystemWide(const std::u16string& wide) {
  // Length -1 below makes the converter stop at the first NUL, so u"ab\0cd" becomes "ab".
  if (wide.empty() || wide.size() >= static_cast<std::size_t>(INT_MAX)) return Text();
  const int size = platform::WideCharToMultiByte(platform::kCpAcp, 0, wide.c_str(), -1, nullptr, 0,
                                                 nullptr, nullptr);
  if (size <= 1) return Text();
  Text text(static_cast<std::size_t>(size), '\0');
  const int written = platform::WideCharToMultiByte(platform::kCpAcp, 0, wide.c_str(), -1,
                                                    text.data(), size, nullptr, nullptr);
  if (written <= 0) return Text();
  text.resize(static_cast<std::size_t>(written));
  // The size written includes the terminating NUL, which is cut here as in ToSystemWide.
  text.resize(text.find('\0'));
  return text;
}

// kVariant arguments are copied out of the caller's AutomationVariant, so the call leaves the
// caller's value untouched. Text goes through the ANSI code page.
com::Variant ToVariant(const AutomationArgument& argument) {
  switch (argument.kind()) {
    case AutomationArgument::Kind::kText:
      return com::Variant::String(ToSystemWide(argument.text()));
    case AutomationArgument::Kind::kBool:
      return com::Variant::Bool(argument.boolValue());
    case AutomationArgument::Kind::kInt:
      return com::Variant::Int(argument.intValue());
    case AutomationArgument::Kind::kDouble:
      return com::Variant::Real(argument.doubleValue());
    case AutomationArgument::Kind::kVariant:
      return argument.variant().Value();
  }
  // Reached only when the kind holds a value outside the enumeration; that value is passed as an
  // empty variant.
  return com::Variant();
}

// Rule 2: changed to a string, then to Text; anything that does not change
// gives the empty Text.
Text ToText(const com::Variant& value) {
  if (value.IsEmpty()) return Text();
  com::Variant text;
  // Any variant type the system can change to a string is accepted, e.g. true becomes "-1".
  if (com::Failed(com::VariantChangeType(text, value, com::VT_BSTR))) return Text();
  return FromSystemWide(text.bstr());
}

// Failed conversion gives 0.0, e.g. u"abc" gives 0 while u" 17 " gives 17.
double ToNumber(const com::Variant& value) {
  com::Variant number;
  if (com::Failed(com::VariantChangeType(number, value, com::VT_R8))) return 0.0;
  return number.r8();
}

AutomationObject ToObject(const com::Variant& value) {
  AutomationObject object;
  if (value.type() == com::VT_DISPATCH && value.object() != nullptr) {
    // The AddRef is needed because the holder adopts one reference while `value` still releases
    // its own when it is destroyed.
    value.object()->AddRef();
    object.Reset(value.object());
  }
  return object;
}

// Binds `member` by name on `object` and invokes it. False (and `result`
// empty) when the object is empty or the call fails.
bool Invoke(const AutomationObject& object, const Text& member, com::InvokeKind kind,
            AutomationArguments arguments, com::Variant* result) {
  // An empty holder fails before any name or argument conversion.
  if (object.Get() == nullptr) return false;
  const std::u16string name = ToSystemWide(member);
  std::vector<com::Variant> values;
  values.reserve(arguments.size());
  for (const AutomationArgument& argument : arguments) values.push_back(ToVariant(argument));
  return com::Succeeded(object.Get()->Invoke(name, kind, values, result));
}

// Invoke, with the result as Text (empty when the call fails).
Text InvokeForText(const AutomationObject& object, const Text& member, com::InvokeKind kind,
                   AutomationArguments arguments) {
  // The result variant is scoped to the lambda, so any object it holds is released once it has
  // been converted.
  return StopOnBadAlloc([&] {
    com::Variant result;
    if (!Invoke(object, member, kind, arguments, &result)) return Text();
    return ToText(result);
  });
}

// Invoke, with the result as an object (empty when the call fails).
AutomationObject InvokeForObject(const AutomationObject& object, const Text& member,
                                 com::InvokeKind kind, AutomationArguments arguments) {
  return StopOnBadAlloc([&] {
    com::Variant result;
    if (!Invoke(object, member, kind, arguments, &result)) return AutomationObject();
    return ToObject(result);
  });
}

// A nothrow allocation lets the noexcept move constructor obtain a variant. On failure the program
// stops and reports the size requested.
com::Variant* NewVariant() noexcept {
  com::Variant* value = new (std::nothrow) com::Variant;
  if (value == nullptr) StopOnMemoryExhaustion(sizeof(com::Variant));
  return value;
}

}  // namespace

AutomationObject::~AutomationObject() { Reset(); }

AutomationObject::AutomationObject(AutomationObject&& other) noexcept
    : dispatch_(std::exchange(other.dispatch_, nullptr)) {}

AutomationObject& AutomationObject::operator=(AutomationObject&& other) noexcept {
  // The source is emptied before this holder adopts its pointer, so the reference moves with no
  // extra AddRef or Release. Any reference held here before is released.
  if (this != &other) Reset(std::exchange(other.dispatch_, nullptr));
  return *this;
}

void AutomationObject::Reset(platform::com::Dispatch* adopted) noexcept {
  platform::com::Dispatch* old = std::exchange(dispatch_, adopted);
  // Released after the holder is updated: the release may run any code.
  if (old != nullptr) old->Release();
}

AutomationVariant::AutomationVariant() : value_(NewVariant()) {}

AutomationVariant::~AutomationVariant() { delete value_; }

// The source is given a fresh variant rather than null, so its Value() and destructor stay valid
// after the move.
AutomationVariant::AutomationVariant(AutomationVariant&& other) noexcept
    : value_(std::exchange(other.value_, NewVariant())) {}

AutomationVariant& AutomationVariant::operator=(AutomationVariant&& other) noexcept {
  if (this != &other) {
    // Our old contents go now, not whenever `other` dies.
    value_->Clear();
    // After the swap, `other` holds this object's cleared variant.
    std::swap(value_, other.value_);
  }
  return *this;
}

// The holder is replaced only after every step succeeds, so on failure it keeps whatever it held
// before.
bool CreateAutomationObject(AutomationObject& holder, const Text& progId) {
  return StopOnBadAlloc([&] {
    com::ClassId classId = 0;
    if (com::Failed(com::ClassIdFromProgId(ToSystemWide(progId), classId))) return false;
    com::Dispatch* object = nullptr;
    com::HResult hr = com::CoCreateInstance(classId, com::kClsctxAll, &object);
    // Only kInvalidArg triggers the retry, with the narrower set of contexts. Any other failure is
    // final.
    if (hr == com::kInvalidArg) {
      hr = com::CoCreateInstance(
          classId, com::kClsctxInprocServer | com::kClsctxInprocHandler | com::kClsctxLocalServer,
          &object);
    }
    if (com::Failed(hr) || object == nullptr) return false;
    // An object that cannot be run is released here because the holder never takes it.
    if (com::Failed(com::OleRun(object))) {
      object->Release();
      return false;
    }
    holder.Reset(object);
    return true;
  });
}

Text ReadTextProperty(const AutomationObject& object, const Text& member,
                      AutomationArguments arguments) {
  return InvokeForText(object, member, com::InvokeKind::kPropertyGet, arguments);
}

// Number reads share Invoke directly; a failed call or a failed conversion both give 0.0.
double ReadNumberProperty(const AutomationObject& object, const Text& member,
                          AutomationArguments arguments) {
  return StopOnBadAlloc([&] {
    com::Variant result;
    if (!Invoke(object, member, com::InvokeKind::kPropertyGet, arguments, &result)) return 0.0;
    return ToNumber(result);
  });
}

AutomationObject ReadObjectProperty(const AutomationObject& object, const Text& member,
                                    AutomationArguments arguments) {
  return InvokeForObject(object, member, com::InvokeKind::kPropertyGet, arguments);
}

AutomationVariant ReadVariantProperty(const AutomationObject& object, const Text& member,
                                      AutomationArguments arguments) {
  return StopOnBadAlloc([&] {
    AutomationVariant value;
    com::Variant result;
    // On failure the fresh variant is returned unset, so its value is empty.
    if (Invoke(object, member, com::InvokeKind::kPropertyGet, arguments, &result)) {
      value.Value() = std::move(result);
    }
    return value;
  });
}

bool WriteProperty(const AutomationObject& object, const Text& member,
                   const AutomationArgument& value) {
  // A property put passes exactly one argument and asks for no result.
  return StopOnBadAlloc(
      [&] { return Invoke(object, member, com::InvokeKind::kPropertyPut, {value}, nullptr); });
}

void CallMethod(const AutomationObject& object, const Text& member, AutomationArguments arguments) {
  StopOnBadAlloc([&] {
    com::Variant result;
    // The result is requested and then discarded; a failure is silently ignored.
    Invoke(object, member, com::InvokeKind::kMethod, arguments, &result);
  });
}

Text CallTextMethod(const AutomationObject& object, const Text& member,
                    AutomationArguments arguments) {
  return InvokeForText(object, member, com::InvokeKind::kMethod, arguments);
}

AutomationObject CallObjectMethod(const AutomationObject& object, const Text& member,
                                  AutomationArguments arguments) {
  return InvokeForObject(object, member, com::InvokeKind::kMethod, arguments);
}

void ReleaseAutomationObject(AutomationObject& holder) { holder.Reset(); }

bool IsEmptyObject(const AutomationObject& holder) { return holder.Get() == nullptr; }

void SetVariant(AutomationVariant& variant, const AutomationArgument& value) {
  // ToVariant copies the source before the assignment, so storing a variant into itself keeps its
  // value.
  StopOnBadAlloc([&] { variant.Value() = ToVariant(value); });
}

void SetVariant(AutomationVariant& variant, const Bytes& value) {
  StopOnBadAlloc([&] {
    // The bytes are copied, so later changes to `value` do not reach the variant.
    variant.Value() =
        com::Variant::ByteArray(std::vector<std::uint8_t>(value.begin(), value.end()));
  });
}

Text VariantToText(const AutomationVariant& variant) {
  return StopOnBadAlloc([&] { return ToText(variant.Value()); });
}

// Clearing releases anything the variant held, such as an object reference.
void ClearVariant(AutomationVariant& variant) { variant.Value().Clear(); }

void CoInitialize() { platform::com::CoInitialize(nullptr); }

void CoUninitialize() { platform::com::CoUninitialize(); }

}  // namespace dalvex
