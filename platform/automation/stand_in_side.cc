// The Linux side of the apartment and of creation by ProgID, where there is
// no system COM: an apartment that is only the count ../apartment.cc keeps,
// and the stand-ins' own classes, "VBScript.RegExp" on PCRE2 and
// "Adodb.Stream" on ICU, running in process.

#include <array>

#include "platform/automation/apartment.h"
#include "platform/automation/class_registry.h"
#include "platform/automation/regexp_object.h"
#include "platform/automation/stream_object.h"
#include "platform/automation/system_side.h"

namespace dalvex::platform::com {
namespace {

struct BuiltInClass {
  std::u16string_view progId;
  HResult (*create)(std::uint32_t context, Dispatch** object);
};

// A class id is index + 1.
constexpr std::array<BuiltInClass, 2> kBuiltInClasses{{
    {u"VBScript.RegExp", CreateRegExpObject},
    {u"Adodb.Stream", CreateStreamObject},
}};

}  // namespace

namespace side {

HResult EnterApartment(int held) { return held == 0 ? kOk : kFalse; }

void LeaveApartment() {}

HResult ClassIdFromProgId(std::u16string_view progId, ClassId& classId) {
  for (std::size_t i = 0; i < kBuiltInClasses.size(); ++i) {
    if (MemberIs(progId, kBuiltInClasses[i].progId)) {
      classId = static_cast<ClassId>(i + 1);
      return kOk;
    }
  }
  return kInvalidClassString;
}

HResult CreateInstance(ClassId classId, std::uint32_t context, Dispatch** object) {
  if (ApartmentInitCount() == 0) return kNotInitialized;
  if (classId == 0 || classId > kBuiltInClasses.size()) return kClassNotRegistered;
  return CreateByFactory(kBuiltInClasses[classId - 1].create, context, object);
}

}  // namespace side

HResult OleRun(Dispatch* object) { return object != nullptr ? kOk : kInvalidArg; }

}  // namespace dalvex::platform::com
