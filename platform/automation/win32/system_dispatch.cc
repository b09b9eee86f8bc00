/*
 * Bridges our Dispatch and Variant to the system's IDispatch and VARIANT. InvokeMember resolves a
 * name to a DISPID, turns each argument into a VARIANT with ToSystemVariant, calls
 * IDispatch::Invoke and reads the answer with FromSystemVariant. FromSystemVariant unwraps
 * by-reference values, takes the kinds we hold directly, wraps returned objects in new
 * SystemDispatch instances and lets the system's VariantChangeType turn other kinds into an int,
 * double or text. ScopedVariant and ClearAll clear temporary VARIANTs on every return path.
 */
#include "platform/automation/win32/system_dispatch.h"

#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace dalvex::platform::com {
namespace {

static_assert(sizeof(wchar_t) == sizeof(char16_t), "UTF-16 code units are wchar_t on Windows");
static_assert(VT_EMPTY == ::VT_EMPTY && VT_I4 == ::VT_I4 && VT_R8 == ::VT_R8 &&
              VT_BSTR == ::VT_BSTR && VT_DISPATCH == ::VT_DISPATCH && VT_BOOL == ::VT_BOOL &&
              VT_UI1 == ::VT_UI1 && VT_ARRAY == ::VT_ARRAY);

// Clears a VARIANT when it goes out of scope.
struct ScopedVariant {
  // VariantInit makes it VT_EMPTY, so the destructor's VariantClear is valid even when nothing was
  // stored; copying is deleted so one VARIANT is never cleared twice.
  VARIANT value;
  ScopedVariant() { ::VariantInit(&value); }
  ~ScopedVariant() { ::VariantClear(&value); }
  ScopedVariant(const ScopedVariant&) = delete;
  ScopedVariant& operator=(const ScopedVariant&) = delete;
};

// A null array reads as no bytes and an array of more than one dimension is refused. Each element
// is taken as one byte, as for the VT_ARRAY | VT_UI1 kind that leads here.
HResult BytesFromSafeArray(SAFEARRAY* array, Variant& out) {
  if (array == nullptr) {
    out = Variant::ByteArray({});
    return kOk;
  }
  if (::SafeArrayGetDim(array) != 1) return kTypeMismatch;
  LONG lower = 0;
  LONG upper = -1;
  if (FAILED(::SafeArrayGetLBound(array, 1, &lower)) ||
      FAILED(::SafeArrayGetUBound(array, 1, &upper))) {
    return kTypeMismatch;
  }
  // Bounds are inclusive: lower 0 and upper 3 give 4 bytes; upper below lower gives 0 and skips
  // the data access.
  const std::size_t count = upper >= lower ? static_cast<std::size_t>(upper - lower) + 1 : 0;
  std::vector<std::uint8_t> bytes(count);
  if (count > 0) {
    void* data = nullptr;
    if (FAILED(::SafeArrayAccessData(array, &data))) return kFail;
    std::memcpy(bytes.data(), data, count);
    ::SafeArrayUnaccessData(array);
  }
  out = Variant::ByteArray(std::move(bytes));
  return kOk;
}

}  // namespace

SystemDispatch::~SystemDispatch() { dispatch_->Release(); }

IDispatch* SystemObjectOf(Dispatch* object) noexcept {
  // A dynamic_cast tells a wrapper from an object of ours; a null object also yields null.
  auto* system = dynamic_cast<SystemDispatch*>(object);
  return system != nullptr ? system->system() : nullptr;
}

HResult ToSystemVariant(const Variant& value, VARIANT& out) {
  switch (value.type()) {
    case VT_EMPTY:
      return kOk;
    case VT_I4:
      V_VT(&out) = ::VT_I4;
      V_I4(&out) = value.i4();
      return kOk;
    case VT_R8:
      V_VT(&out) = ::VT_R8;
      V_R8(&out) = value.r8();
      return kOk;
    case VT_BOOL:
      V_VT(&out) = ::VT_BOOL;
      V_BOOL(&out) = value.boolean() ? VARIANT_TRUE : VARIANT_FALSE;
      return kOk;
    case VT_BSTR: {
      const std::u16string& text = value.bstr();
      BSTR string = ::SysAllocStringLen(reinterpret_cast<const OLECHAR*>(text.data()),
                                        static_cast<UINT>(text.size()));
      if (string == nullptr) return kOutOfMemory;
      V_VT(&out) = ::VT_BSTR;
      V_BSTR(&out) = string;
      return kOk;
    }
    case VT_DISPATCH: {
      // A null object crosses as a null dispatch pointer; an object of ours has no system
      // interface and is refused.
      if (value.object() == nullptr) {
        V_VT(&out) = ::VT_DISPATCH;
        V_DISPATCH(&out) = nullptr;
        return kOk;
      }
      IDispatch* system = SystemObjectOf(value.object());
      if (system == nullptr) return kTypeMismatch;
      system->AddRef();
      V_VT(&out) = ::VT_DISPATCH;
      V_DISPATCH(&out) = system;
      return kOk;
    }
    case VT_ARRAY | VT_UI1: {
      const std::vector<std::uint8_t>& bytes = value.bytes();
      // Each branch sets the type tag only once its payload exists, so on failure out stays empty;
      // here a failed data access destroys the new array itself.
      SAFEARRAY* array = ::SafeArrayCreateVector(::VT_UI1, 0, static_cast<ULONG>(bytes.size()));
      if (array == nullptr) return kOutOfMemory;
      if (!bytes.empty()) {
        void* data = nullptr;
        if (FAILED(::SafeArrayAccessData(array, &data))) {
          ::SafeArrayDestroy(array);
          return kFail;
        }
        std::memcpy(data, bytes.data(), bytes.size());
        ::SafeArrayUnaccessData(array);
      }
      V_VT(&out) = ::VT_ARRAY | ::VT_UI1;
      V_ARRAY(&out) = array;
      return kOk;
    }
    default:
      return kTypeMismatch;
  }
}

namespace {

// An object: a dispatch interface wrapped (an unknown one asked for its
// dispatch interface), or no object.
HResult ObjectFromSystemVariant(const VARIANT& value, Variant& out) {
  IDispatch* object = nullptr;
  // A dispatch pointer stays shared with the source VARIANT, so it gets its own reference for the
  // wrapper to adopt; QueryInterface on an unknown already returns one.
  if (V_VT(&value) == ::VT_DISPATCH) {
    object = V_DISPATCH(&value);
    if (object != nullptr) object->AddRef();
  } else if (V_UNKNOWN(&value) != nullptr) {
    if (FAILED(
            V_UNKNOWN(&value)->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&object)))) {
      return kTypeMismatch;
    }
  }
  if (object == nullptr) {
    out = Variant::Object(nullptr);
    return kOk;
  }
  auto* wrapper = new (std::nothrow) SystemDispatch(object);
  if (wrapper == nullptr) {
    object->Release();
    return kOutOfMemory;
  }
  out = Variant::AdoptObject(wrapper);
  return kOk;
}

// `value` changed by the system to `type` (VT_I4, VT_R8 or VT_BSTR), then
// read as that.
HResult ChangedSystemVariant(const VARIANT& value, VARTYPE type, Variant& out) {
  ScopedVariant changed;
  // Flags 0 keep the system's default rules; each requested kind is one FromSystemVariant takes
  // directly, so the recursion ends there.
  const HRESULT hr = ::VariantChangeType(&changed.value, const_cast<VARIANT*>(&value), 0, type);
  if (FAILED(hr)) return hr;
  return FromSystemVariant(changed.value, out);
}

}  // namespace

HResult FromSystemVariant(const VARIANT& value, Variant& out) {
  // A by-reference value is copied out with VariantCopyInd and read as a direct value; the copy is
  // cleared on return.
  if ((V_VT(&value) & ::VT_BYREF) != 0) {
    ScopedVariant direct;
    const HRESULT hr = ::VariantCopyInd(&direct.value, const_cast<VARIANT*>(&value));
    if (FAILED(hr)) return hr;
    return FromSystemVariant(direct.value, out);
  }
  switch (V_VT(&value)) {
    case ::VT_EMPTY:
    case ::VT_NULL:
      out.Clear();
      return kOk;
    case ::VT_I4:
      out = Variant::Int(V_I4(&value));
      return kOk;
    case ::VT_R8:
      out = Variant::Real(V_R8(&value));
      return kOk;
    case ::VT_BOOL:
      out = Variant::Bool(V_BOOL(&value) != VARIANT_FALSE);
      return kOk;
    case ::VT_BSTR: {
      const BSTR text = V_BSTR(&value);
      out =
          Variant::String(text == nullptr ? std::u16string()
                                          : std::u16string(reinterpret_cast<const char16_t*>(text),
                                                           ::SysStringLen(text)));
      return kOk;
    }
    case ::VT_DISPATCH:
    case ::VT_UNKNOWN:
      return ObjectFromSystemVariant(value, out);
    case ::VT_ARRAY | ::VT_UI1:
      return BytesFromSafeArray(V_ARRAY(&value), out);
    case ::VT_I1:
    case ::VT_I2:
    case ::VT_UI1:
    case ::VT_UI2:
    case ::VT_INT:
    case ::VT_ERROR:
      return ChangedSystemVariant(value, ::VT_I4, out);
    case ::VT_R4:
    case ::VT_UI4:
    case ::VT_UINT:
    case ::VT_I8:
    case ::VT_UI8:
    case ::VT_DECIMAL:
      return ChangedSystemVariant(value, ::VT_R8, out);
    default:
      // Dates, currency and the rest: as the system writes them.
      return ChangedSystemVariant(value, ::VT_BSTR, out);
  }
}

HResult SystemDispatch::InvokeMember(std::u16string_view name, InvokeKind kind,
                                     std::span<const Variant> arguments, Variant& result) {
  DISPID member = DISPID_VALUE;
  if (!name.empty()) {
    std::u16string terminated(name);
    LPOLESTR names[1] = {reinterpret_cast<LPOLESTR>(terminated.data())};
    const HRESULT hr = dispatch_->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &member);
    if (FAILED(hr)) return hr;
  }

  // DISPPARAMS lists the arguments last to first.
  std::vector<VARIANT> values(arguments.size());
  // Every slot is initialised before any is filled so ClearAll can clear them all on any return,
  // even after a failure part way through.
  for (VARIANT& value : values) ::VariantInit(&value);
  struct ClearAll {
    std::vector<VARIANT>& values;
    ~ClearAll() {
      for (VARIANT& value : values) ::VariantClear(&value);
    }
  } clearAll{values};
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    // Traced: Replace's arguments (subject, replacement) land as values[1] = subject and values[0]
    // = replacement.
    const HResult hr = ToSystemVariant(arguments[i], values[arguments.size() - 1 - i]);
    if (Failed(hr)) return hr;
  }

  DISPPARAMS parameters{};
  parameters.rgvarg = values.empty() ? nullptr : values.data();
  parameters.cArgs = static_cast<UINT>(values.size());
  DISPID putName = DISPID_PROPERTYPUT;
  WORD flags = DISPATCH_METHOD;
  if (kind == InvokeKind::kPropertyGet) {
    flags = DISPATCH_PROPERTYGET;
  } else if (kind == InvokeKind::kPropertyPut) {
    // A put needs a value: the last argument sits in values[0] under the named DISPID_PROPERTYPUT,
    // and putName must outlive the Invoke call.
    if (values.empty()) return kBadParamCount;
    flags = DISPATCH_PROPERTYPUT;
    parameters.rgdispidNamedArgs = &putName;
    parameters.cNamedArgs = 1;
  }

  ScopedVariant answer;
  // A put asks for no answer. On failure result is left as it was.
  const HRESULT hr = dispatch_->Invoke(member, IID_NULL, LOCALE_USER_DEFAULT, flags, &parameters,
                                       kind == InvokeKind::kPropertyPut ? nullptr : &answer.value,
                                       nullptr, nullptr);
  if (FAILED(hr)) return hr;
  return FromSystemVariant(answer.value, result);
}

}  // namespace dalvex::platform::com
