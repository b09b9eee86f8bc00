/*
 * Implements the ownership rules of Variant. A copy adds a reference to a held object, and a move
 * hands the pointer over and empties the source. Assignment and Clear release the old object only
 * after the new state is in place. The factories set the type tag and one value field. VariantCopy
 * reports an allocation failure as kOutOfMemory instead of throwing.
 */
#include "platform/automation/variant.h"

#include <new>
#include <utility>

#include "platform/automation/dispatch.h"

namespace dalvex::platform::com {

Variant::Variant(const Variant& other)
    : vt_(other.vt_),
      i4_(other.i4_),
      r8_(other.r8_),
      bool_(other.bool_),
      bstr_(other.bstr_),
      bytes_(other.bytes_),
      object_(other.object_) {
  if (object_ != nullptr) object_->AddRef();
}

Variant::Variant(Variant&& other) noexcept
    : vt_(other.vt_),
      i4_(other.i4_),
      r8_(other.r8_),
      bool_(other.bool_),
      bstr_(std::move(other.bstr_)),
      bytes_(std::move(other.bytes_)),
      object_(other.object_) {
  // The pointer is nulled first so that Clear on the source cannot release the reference this
  // variant now owns.
  other.object_ = nullptr;
  other.Clear();
}

Variant& Variant::operator=(const Variant& other) {
  if (this != &other) {
    // Copying before moving means a bad_alloc from the string or bytes leaves *this unchanged. It
    // also means the new object gains its reference before the old one is released.
    Variant copy(other);
    *this = std::move(copy);
  }
  return *this;
}

Variant& Variant::operator=(Variant&& other) noexcept {
  if (this != &other) {
    Dispatch* old = object_;
    vt_ = other.vt_;
    i4_ = other.i4_;
    r8_ = other.r8_;
    bool_ = other.bool_;
    bstr_ = std::move(other.bstr_);
    bytes_ = std::move(other.bytes_);
    object_ = other.object_;
    other.object_ = nullptr;
    other.Clear();
    // Released last: the old object's destruction may run arbitrary code.
    if (old != nullptr) old->Release();
  }
  return *this;
}

Variant::~Variant() { Clear(); }

void Variant::Clear() noexcept {
  // object_ is emptied before Release, so code run by the release finds nothing left to release
  // again.
  Dispatch* old = object_;
  object_ = nullptr;
  vt_ = VT_EMPTY;
  i4_ = 0;
  r8_ = 0.0;
  bool_ = false;
  bstr_.clear();
  bstr_.shrink_to_fit();
  bytes_.clear();
  bytes_.shrink_to_fit();
  if (old != nullptr) old->Release();
}

Variant Variant::Int(std::int32_t value) {
  Variant v;
  v.vt_ = VT_I4;
  v.i4_ = value;
  return v;
}

Variant Variant::Real(double value) {
  Variant v;
  v.vt_ = VT_R8;
  v.r8_ = value;
  return v;
}

Variant Variant::Bool(bool value) {
  Variant v;
  v.vt_ = VT_BOOL;
  v.bool_ = value;
  return v;
}

Variant Variant::String(std::u16string value) {
  Variant v;
  v.vt_ = VT_BSTR;
  v.bstr_ = std::move(value);
  return v;
}

Variant Variant::ByteArray(std::vector<std::uint8_t> bytes) {
  Variant v;
  v.vt_ = VT_ARRAY | VT_UI1;
  v.bytes_ = std::move(bytes);
  return v;
}

Variant Variant::Object(Dispatch* object) {
  if (object != nullptr) object->AddRef();
  return AdoptObject(object);
}

Variant Variant::AdoptObject(Dispatch* object) noexcept {
  Variant v;
  v.vt_ = VT_DISPATCH;
  v.object_ = object;
  return v;
}

HResult VariantClear(Variant& variant) noexcept {
  variant.Clear();
  return kOk;
}

HResult VariantCopy(Variant& destination, const Variant& source) noexcept {
  try {
    destination = source;
    return kOk;
  } catch (const std::bad_alloc&) {
    // Because operator= copies before it moves, destination is left as it was.
    return kOutOfMemory;
  }
}

}  // namespace dalvex::platform::com
