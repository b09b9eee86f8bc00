/*
 * Gives every automation object its reference count and its name-based invocation, and keeps a
 * process-wide count of live objects. An object is created holding one reference, and AddRef and
 * Release move that count; Release deletes the object when it reaches zero. Invoke is the public
 * entry point: it passes the call to the object's own InvokeMember and turns any exception into a
 * failure code. The Argument helpers convert one argument with VariantChangeType. PropertyGet
 * answers the common read-only property.
 */
#include "platform/automation/dispatch.h"

#include <atomic>
#include <new>
#include <utility>

namespace dalvex::platform::com {
namespace {

// Goes up in every constructor and down in every destructor, so it is the number of objects not
// yet deleted on any thread; relaxed order suffices because nothing else is published through it.
std::atomic<long> gLiveObjects{0};

// Folds only 'A' to 'Z'; every other code unit, accented or full-width letters included, stays as
// it is.
char16_t AsciiLower(char16_t c) { return (c >= u'A' && c <= u'Z') ? c + (u'a' - u'A') : c; }

// Converts into a fresh Variant, so the caller's argument is never changed; `read` runs only after
// a successful conversion, otherwise the output stays untouched.
template <typename T>
HResult ConvertArgument(std::span<const Variant> arguments, std::size_t index, VarType type,
                        T&& read) {
  if (index >= arguments.size()) return kBadParamCount;
  Variant converted;
  // A conversion failure is returned as VariantChangeType gave it.
  const HResult hr = VariantChangeType(converted, arguments[index], type);
  if (Failed(hr)) return hr;
  read(converted);
  return kOk;
}

}  // namespace

Dispatch::Dispatch() noexcept { gLiveObjects.fetch_add(1, std::memory_order_relaxed); }

Dispatch::~Dispatch() { gLiveObjects.fetch_sub(1, std::memory_order_relaxed); }

std::uint32_t Dispatch::AddRef() noexcept { return ++references_; }

std::uint32_t Dispatch::Release() noexcept {
  // The count is copied into `left` before any delete, so returning it is still valid after
  // `delete this`; the caller must not touch the object once it returns zero.
  const std::uint32_t left = --references_;
  if (left == 0) delete this;
  return left;
}

HResult Dispatch::Invoke(std::u16string_view name, InvokeKind kind,
                         std::span<const Variant> arguments, Variant* result) noexcept {
  // The member writes into `local`, not into `*result`: a value it set before failing or throwing
  // never reaches the caller.
  Variant local;
  HResult hr;
  try {
    hr = InvokeMember(name, kind, arguments, local);
  } catch (const std::bad_alloc&) {
    hr = kOutOfMemory;
  } catch (...) {
    hr = kException;
  }
  // On failure the caller's variant is cleared rather than kept, so an old value cannot be
  // mistaken for a result.
  if (result != nullptr) {
    if (Succeeded(hr)) {
      *result = std::move(local);
    } else {
      result->Clear();
    }
  }
  return hr;
}

bool MemberIs(std::u16string_view name, std::u16string_view member) {
  // Lengths must match first; only then is each code unit compared after folding.
  if (name.size() != member.size()) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (AsciiLower(name[i]) != AsciiLower(member[i])) return false;
  }
  return true;
}

long LiveObjectCount() { return gLiveObjects.load(std::memory_order_relaxed); }

HResult ArgumentAsInt(std::span<const Variant> arguments, std::size_t index, std::int32_t& value) {
  return ConvertArgument(arguments, index, VT_I4, [&](const Variant& v) { value = v.i4(); });
}

HResult ArgumentAsDouble(std::span<const Variant> arguments, std::size_t index, double& value) {
  return ConvertArgument(arguments, index, VT_R8, [&](const Variant& v) { value = v.r8(); });
}

HResult ArgumentAsBool(std::span<const Variant> arguments, std::size_t index, bool& value) {
  return ConvertArgument(arguments, index, VT_BOOL, [&](const Variant& v) { value = v.boolean(); });
}

HResult ArgumentAsString(std::span<const Variant> arguments, std::size_t index,
                         std::u16string& value) {
  return ConvertArgument(arguments, index, VT_BSTR, [&](const Variant& v) { value = v.bstr(); });
}

// A put or method call on a read-only property gives kMemberNotFound, and any argument to the read
// gives kBadParamCount; `value` is moved into `result` only when both checks pass.
HResult PropertyGet(InvokeKind kind, std::span<const Variant> arguments, Variant& result,
                    Variant value) {
  if (kind != InvokeKind::kPropertyGet) return kMemberNotFound;
  if (!arguments.empty()) return kBadParamCount;
  result = std::move(value);
  return kOk;
}

}  // namespace dalvex::platform::com
