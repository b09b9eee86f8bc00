// The conversion rules of VariantChangeType as Visual Basic shows them, for
// the Linux side, which has no system automation library to ask (an object
// converts through its default member in ../variant_change.cc).
#include "platform/automation/variant.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>

#include "platform/automation/dispatch.h"
#include "platform/automation/system_side.h"

namespace dalvex::platform::com {
namespace {

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }

bool EqualsIgnoringAsciiCase(std::u16string_view text, std::u16string_view word) {
  return MemberIs(text, word);
}

std::u16string_view TrimBlanks(std::u16string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

HResult RealToInt(double value, std::int32_t& out) {
  // Rounds to nearest with ties to even, as automation's conversion does.
  const double rounded = std::nearbyint(value);
  if (!(rounded >= -2147483648.0 && rounded <= 2147483647.0)) return kOverflow;
  out = static_cast<std::int32_t>(rounded);
  return kOk;
}

HResult ToReal(const Variant& source, double& out) {
  switch (source.type()) {
    case VT_EMPTY:
      out = 0.0;
      return kOk;
    case VT_I4:
      out = source.i4();
      return kOk;
    case VT_R8:
      out = source.r8();
      return kOk;
    case VT_BOOL:
      out = source.boolean() ? -1.0 : 0.0;
      return kOk;
    case VT_BSTR:
      return ParseDouble(source.bstr(), out) ? kOk : kTypeMismatch;
    default:
      return kTypeMismatch;
  }
}

}  // namespace

namespace side {

// Every object converts through its default member: there are no system
// objects here.
bool ConvertsThroughDefaultMember(Dispatch* /*object*/) { return true; }

HResult ChangeValueType(Variant& destination, const Variant& source, VarType type) {
  if (source.type() == type) {
    destination = source;
    return kOk;
  }
  switch (type) {
    case VT_EMPTY:
      destination.Clear();
      return kOk;
    case VT_R8: {
      double value = 0.0;
      const HResult hr = ToReal(source, value);
      if (Failed(hr)) return hr;
      destination = Variant::Real(value);
      return kOk;
    }
    case VT_I4: {
      double value = 0.0;
      HResult hr = ToReal(source, value);
      if (Failed(hr)) return hr;
      std::int32_t whole = 0;
      hr = RealToInt(value, whole);
      if (Failed(hr)) return hr;
      destination = Variant::Int(whole);
      return kOk;
    }
    case VT_BOOL: {
      if (source.type() == VT_BSTR) {
        const std::u16string_view text = TrimBlanks(source.bstr());
        if (EqualsIgnoringAsciiCase(text, u"True")) {
          destination = Variant::Bool(true);
          return kOk;
        }
        if (EqualsIgnoringAsciiCase(text, u"False")) {
          destination = Variant::Bool(false);
          return kOk;
        }
      }
      double value = 0.0;
      const HResult hr = ToReal(source, value);
      if (Failed(hr)) return hr;
      destination = Variant::Bool(value != 0.0);
      return kOk;
    }
    case VT_BSTR:
      switch (source.type()) {
        case VT_EMPTY:
          destination = Variant::String(u"");
          return kOk;
        case VT_I4:
          destination = Variant::String(FormatDouble(source.i4()));
          return kOk;
        case VT_R8:
          destination = Variant::String(FormatDouble(source.r8()));
          return kOk;
        case VT_BOOL:
          // As the system does without VARIANT_ALPHABOOL: the number the
          // bool stands for.
          destination = Variant::String(source.boolean() ? u"-1" : u"0");
          return kOk;
        case VT_ARRAY | VT_UI1: {
          // The system copies the bytes into the string as they are, two to a
          // UTF-16 unit (little-endian); an odd last byte fills a unit alone.
          const std::vector<std::uint8_t>& bytes = source.bytes();
          std::u16string packed((bytes.size() + 1) / 2, u'\0');
          for (std::size_t i = 0; i < bytes.size(); ++i) {
            packed[i / 2] = static_cast<char16_t>(packed[i / 2] | (bytes[i] << (8 * (i % 2))));
          }
          destination = Variant::String(std::move(packed));
          return kOk;
        }
        default:
          return kTypeMismatch;
      }
    default:
      return kTypeMismatch;
  }
}

}  // namespace side

std::u16string FormatDouble(double value) {
  if (std::isnan(value)) return u"NaN";
  if (std::isinf(value)) return value > 0 ? u"Infinity" : u"-Infinity";
  if (value == 0.0) return u"0";  // also for -0, as Visual Basic prints it
  char buffer[64];
  const auto [end, error] =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 15);
  if (error != std::errc()) return u"0";
  std::u16string text;
  for (const char* p = buffer; p != end; ++p) {
    // Visual Basic writes the exponent with a capital E and drops its
    // leading zeros: 1E+20, 1E-7.
    if (*p == 'e') {
      text += u'E';
      ++p;
      if (p != end && (*p == '+' || *p == '-')) text += static_cast<char16_t>(*p++);
      while (p + 1 < end && *p == '0') ++p;
      --p;
      continue;
    }
    text += static_cast<char16_t>(*p);
  }
  return text;
}

bool ParseDouble(std::u16string_view text, double& value) {
  text = TrimBlanks(text);
  if (text.empty() || text.size() > 400) return false;
  std::string narrow;
  narrow.reserve(text.size());
  bool digit = false;
  for (char16_t c : text) {
    if (c >= u'0' && c <= u'9') {
      digit = true;
    } else if (c != u'+' && c != u'-' && c != u'.' && c != u'e' && c != u'E') {
      return false;
    }
    narrow += static_cast<char>(c);
  }
  if (!digit) return false;
  std::size_t start = narrow[0] == '+' ? 1 : 0;
  if (start == narrow.size() || narrow[start] == '+') return false;
  double parsed = 0.0;
  const char* first = narrow.data() + start;
  const char* last = narrow.data() + narrow.size();
  const auto [end, error] = std::from_chars(first, last, parsed, std::chars_format::general);
  if (error != std::errc() || end != last) return false;
  value = parsed;
  return true;
}

}  // namespace dalvex::platform::com
