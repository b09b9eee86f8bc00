/*
 * Implements an automation object that holds a byte buffer with a read/write position and decodes
 * it on request. InvokeMember routes each member name to a handler, and every handler works on the
 * shared state: open or closed, Type, Mode, the Charset name, the bytes and Position. Bytes enter
 * only through Write on an open binary stream. They leave through Read as bytes, or through
 * ReadText, which resolves the Charset name when it reads. A caller therefore writes as binary,
 * moves Position back to 0, switches Type to text, then calls ReadText.
 */
#include "platform/automation/stream_object.h"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/automation/stream_charset.h"

namespace dalvex::platform::com {
namespace {

class StreamObject final : public Dispatch {
 protected:
  HResult InvokeMember(std::u16string_view name, InvokeKind kind,
                       std::span<const Variant> arguments, Variant& result) override {
    if (MemberIs(name, u"Type")) return TypeProperty(kind, arguments, result);
    if (MemberIs(name, u"Mode")) return ModeProperty(kind, arguments, result);
    if (MemberIs(name, u"Charset")) return CharsetProperty(kind, arguments, result);
    if (MemberIs(name, u"Position")) return PositionProperty(kind, arguments, result);
    if (MemberIs(name, u"State")) return PropertyGet(kind, arguments, result, Variant::Int(open_));
    if (MemberIs(name, u"Size")) {
      // Only a get is refused on a closed stream; other kinds go on to PropertyGet.
      if (!open_ && kind == InvokeKind::kPropertyGet) return kStreamNotAllowed;
      return PropertyGet(kind, arguments, result, Count(buffer_.size()));
    }
    if (MemberIs(name, u"EOS")) {
      if (!open_ && kind == InvokeKind::kPropertyGet) return kStreamNotAllowed;
      return PropertyGet(kind, arguments, result, Variant::Bool(position_ >= buffer_.size()));
    }
    if (MemberIs(name, u"Open")) return Open(kind);
    if (MemberIs(name, u"Close")) return Close(kind);
    if (MemberIs(name, u"Write")) return Write(kind, arguments);
    if (MemberIs(name, u"Read")) return Read(kind, arguments, result);
    if (MemberIs(name, u"ReadText")) return ReadText(kind, arguments, result);
    return kUnknownName;
  }

 private:
  // Sizes up to 0x7FFFFFFF come back as VT_I4 and larger ones as VT_R8. For example, 3000000000
  // bytes gives the double 3e9, which is exact because doubles hold integers up to 2^53.
  static Variant Count(std::size_t value) {
    if (value <= 0x7FFFFFFF) return Variant::Int(static_cast<std::int32_t>(value));
    return Variant::Real(static_cast<double>(value));
  }

  // Optional "how many" argument of Read / ReadText: only "everything".
  static HResult ReadAllArgument(std::span<const Variant> arguments) {
    // Read and ReadText check this before the stream state, so a bad count is reported even on a
    // closed stream. A count of 5 gives kInvalidArg, while -1, an empty argument or no argument
    // reads everything.
    if (arguments.size() > 1) return kBadParamCount;
    if (arguments.empty() || arguments[0].IsEmpty()) return kOk;
    std::int32_t count = 0;
    const HResult hr = ArgumentAsInt(arguments, 0, count);
    if (Failed(hr)) return hr;
    return count == kAdReadAll ? kOk : kInvalidArg;
  }

  HResult TypeProperty(InvokeKind kind, std::span<const Variant> arguments, Variant& result) {
    if (kind == InvokeKind::kPropertyGet)
      return PropertyGet(kind, arguments, result, Variant::Int(type_));
    if (kind != InvokeKind::kPropertyPut) return kMemberNotFound;
    if (arguments.size() != 1) return kBadParamCount;
    std::int32_t type = 0;
    const HResult hr = ArgumentAsInt(arguments, 0, type);
    if (Failed(hr)) return hr;
    // The value is checked before the position rule, so 7 gives kInvalidArg even where the
    // position would also refuse it.
    if (type != kAdTypeBinary && type != kAdTypeText) return kInvalidArg;
    // Changing Type leaves the bytes alone, so data written as binary is read as text after the
    // switch at position 0.
    if (open_ && position_ != 0) return kStreamNotAllowed;
    type_ = type;
    return kOk;
  }

  HResult ModeProperty(InvokeKind kind, std::span<const Variant> arguments, Variant& result) {
    if (kind == InvokeKind::kPropertyGet)
      return PropertyGet(kind, arguments, result, Variant::Int(mode_));
    if (kind != InvokeKind::kPropertyPut) return kMemberNotFound;
    if (arguments.size() != 1) return kBadParamCount;
    std::int32_t mode = 0;
    const HResult hr = ArgumentAsInt(arguments, 0, mode);
    if (Failed(hr)) return hr;
    if (open_) return kStreamNotAllowed;
    // Any integer is stored and reported back unchecked.
    mode_ = mode;
    return kOk;
  }

  HResult CharsetProperty(InvokeKind kind, std::span<const Variant> arguments, Variant& result) {
    if (kind == InvokeKind::kPropertyGet) {
      return PropertyGet(kind, arguments, result, Variant::String(charset_));
    }
    if (kind != InvokeKind::kPropertyPut) return kMemberNotFound;
    if (arguments.size() != 1) return kBadParamCount;
    // The name is stored as given and resolved only by ReadText, so an unknown name never fails
    // here.
    return ArgumentAsString(arguments, 0, charset_);
  }

  HResult PositionProperty(InvokeKind kind, std::span<const Variant> arguments, Variant& result) {
    if (!open_ && (kind == InvokeKind::kPropertyGet || kind == InvokeKind::kPropertyPut)) {
      return kStreamNotAllowed;
    }
    if (kind == InvokeKind::kPropertyGet)
      return PropertyGet(kind, arguments, result, Count(position_));
    if (kind != InvokeKind::kPropertyPut) return kMemberNotFound;
    if (arguments.size() != 1) return kBadParamCount;
    double position = 0.0;
    const HResult hr = ArgumentAsDouble(arguments, 0, position);
    if (Failed(hr)) return hr;
    // The negated form also rejects NaN, for which both comparisons are false. Position may equal
    // Size: for 3 bytes, 3 is valid and 4 is not.
    if (!(position >= 0.0 && position <= static_cast<double>(buffer_.size()))) return kInvalidArg;
    // A fractional position truncates, so 1.7 becomes 1.
    position_ = static_cast<std::size_t>(position);
    return kOk;
  }

  HResult Open(InvokeKind kind) {
    if (kind != InvokeKind::kMethod) return kMemberNotFound;
    if (open_) return kStreamNotAllowed;
    open_ = true;
    // Open empties the buffer but keeps Type, Mode and Charset.
    buffer_.clear();
    position_ = 0;
    return kOk;
  }

  HResult Close(InvokeKind kind) {
    if (kind != InvokeKind::kMethod) return kMemberNotFound;
    if (!open_) return kStreamNotAllowed;
    open_ = false;
    buffer_.clear();
    buffer_.shrink_to_fit();
    position_ = 0;
    return kOk;
  }

  HResult Write(InvokeKind kind, std::span<const Variant> arguments) {
    if (kind != InvokeKind::kMethod) return kMemberNotFound;
    if (arguments.size() != 1) return kBadParamCount;
    if (!open_ || type_ != kAdTypeBinary) return kStreamNotAllowed;
    if (arguments[0].type() != (VT_ARRAY | VT_UI1)) return kTypeMismatch;
    // Writes at Position, over what is there and beyond the end.
    const std::vector<std::uint8_t>& bytes = arguments[0].bytes();
    // Example: with 5 bytes and Position 3, writing 4 bytes grows the buffer to 7, replaces bytes
    // 3 and 4, appends two more and leaves Position at 7. The resize must come first so that copy
    // writes into bytes that exist.
    const std::size_t end = position_ + bytes.size();
    if (end > buffer_.size()) buffer_.resize(end);
    std::copy(bytes.begin(), bytes.end(), buffer_.begin() + static_cast<std::ptrdiff_t>(position_));
    position_ = end;
    return kOk;
  }

  HResult Read(InvokeKind kind, std::span<const Variant> arguments, Variant& result) {
    if (kind != InvokeKind::kMethod) return kMemberNotFound;
    const HResult hr = ReadAllArgument(arguments);
    if (Failed(hr)) return hr;
    if (!open_ || type_ != kAdTypeBinary) return kStreamNotAllowed;
    // Everything from Position to the end is copied. Position never exceeds the size, so the range
    // is valid.
    result = Variant::ByteArray(std::vector<std::uint8_t>(
        buffer_.begin() + static_cast<std::ptrdiff_t>(position_), buffer_.end()));
    position_ = buffer_.size();
    return kOk;
  }

  HResult ReadText(InvokeKind kind, std::span<const Variant> arguments, Variant& result) {
    if (kind != InvokeKind::kMethod) return kMemberNotFound;
    const HResult hr = ReadAllArgument(arguments);
    if (Failed(hr)) return hr;
    if (!open_ || type_ != kAdTypeText) return kStreamNotAllowed;
    const std::span<const std::uint8_t> rest(buffer_.data() + position_,
                                             buffer_.size() - position_);
    // A byte-order mark is dropped only when reading starts at byte 0; a later start decodes from
    // that byte as it is.
    result = Variant::String(DecodeBytes(ResolveCharset(charset_), rest, position_ == 0));
    position_ = buffer_.size();
    return kOk;
  }

  bool open_ = false;
  std::int32_t type_ = kAdTypeText;
  std::int32_t mode_ = 0;
  // The default name resolves to UTF-16 that detects its byte order from a mark.
  std::u16string charset_ = u"Unicode";
  std::vector<std::uint8_t> buffer_;
  // position_ stays within 0..buffer_.size(). Position puts are range-checked, Write, Read and
  // ReadText leave it at the end, and Open and Close reset it.
  std::size_t position_ = 0;
};

}  // namespace

HResult CreateStreamObject(std::uint32_t /*context*/, Dispatch** object) {
  // The class context is ignored, and a null out-pointer gives kPointer.
  if (object == nullptr) return kPointer;
  *object = new StreamObject;
  return kOk;
}

}  // namespace dalvex::platform::com
