// The system's automation objects behind Dispatch and Variant: COM comes up
// and down per thread, "VBScript.RegExp" is created by ProgID and answers
// late-bound calls by name, values cross both ways intact (Chinese text,
// bytes, numbers, objects), and an object of ours still works beside them.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/automation/apartment.h"
#include "platform/automation/class_registry.h"
#include "platform/automation/dispatch.h"
#include "platform/automation/variant.h"
#include "testing/running_under_wine.h"

namespace dalvex::platform::com {
namespace {

// One COM initialisation for the test's span.
class ComScope {
 public:
  ComScope() : result_(CoInitialize(nullptr)) {}
  ~ComScope() { CoUninitialize(); }
  HResult result() const { return result_; }

 private:
  HResult result_;
};

Dispatch* Create(std::u16string_view progId) {
  ClassId classId = 0;
  if (Failed(ClassIdFromProgId(progId, classId))) return nullptr;
  Dispatch* object = nullptr;
  if (Failed(CoCreateInstance(classId, kClsctxAll, &object))) return nullptr;
  EXPECT_TRUE(Succeeded(OleRun(object)));
  return object;
}

// Holds one reference and releases it.
struct Held {
  Dispatch* object;
  ~Held() {
    if (object != nullptr) object->Release();
  }
};

TEST(SystemApartmentTest, InitialisationsNestAndBalance) {
  const int before = ApartmentInitCount();
  {
    ComScope outer;
    EXPECT_TRUE(Succeeded(outer.result()));
    {
      ComScope inner;
      EXPECT_EQ(inner.result(), kFalse);  // S_FALSE: already initialised
      EXPECT_EQ(ApartmentInitCount(), before + 2);
    }
    EXPECT_EQ(ApartmentInitCount(), before + 1);
  }
  EXPECT_EQ(ApartmentInitCount(), before);
  const int unbalanced = UnbalancedUninitializeCount();
  if (before == 0) {
    CoUninitialize();
    EXPECT_EQ(UnbalancedUninitializeCount(), unbalanced + 1);
  }
}

TEST(SystemObjectsTest, CreationNeedsComAndAKnownProgId) {
  ClassId classId = 0;
  EXPECT_TRUE(Failed(ClassIdFromProgId(u"Dalvex.NoSuchClass", classId)));
  ASSERT_TRUE(Succeeded(ClassIdFromProgId(u"vbscript.regexp", classId)));
  Dispatch* object = nullptr;
  ASSERT_EQ(ApartmentInitCount(), 0);
  EXPECT_TRUE(Failed(CoCreateInstance(classId, kClsctxAll, &object)));
  EXPECT_EQ(object, nullptr);
}

TEST(SystemObjectsTest, RegExpAnswersByName) {
  ComScope com;
  const long before = LiveObjectCount();
  Held regExp{Create(u"VBScript.RegExp")};
  ASSERT_NE(regExp.object, nullptr);
  const Variant yes = Variant::Bool(true);
  EXPECT_EQ(regExp.object->Invoke(u"ignorecase", InvokeKind::kPropertyPut, {&yes, 1}, nullptr),
            kOk);
  EXPECT_EQ(regExp.object->Invoke(u"Global", InvokeKind::kPropertyPut, {&yes, 1}, nullptr), kOk);
  // The object has no single-line mode; the write fails by name.
  EXPECT_TRUE(
      Failed(regExp.object->Invoke(u"Singleline", InvokeKind::kPropertyPut, {&yes, 1}, nullptr)));
  const Variant pattern = Variant::String(u"(\u57FA\u91D1)(\\d+)");
  ASSERT_EQ(regExp.object->Invoke(u"Pattern", InvokeKind::kPropertyPut, {&pattern, 1}, nullptr),
            kOk);

  const Variant subject = Variant::String(u"\u57FA\u91D1161725 \u57FA\u91D1000001");
  Variant matches;
  ASSERT_EQ(regExp.object->Invoke(u"Execute", InvokeKind::kMethod, {&subject, 1}, &matches), kOk);
  ASSERT_EQ(matches.type(), VT_DISPATCH);
  Variant count;
  ASSERT_EQ(matches.object()->Invoke(u"Count", InvokeKind::kPropertyGet, {}, &count), kOk);
  Variant countAsNumber;
  ASSERT_EQ(VariantChangeType(countAsNumber, count, VT_R8), kOk);
  EXPECT_EQ(countAsNumber.r8(), 2.0);

  const Variant second = Variant::Int(1);
  Variant match;
  ASSERT_EQ(matches.object()->Invoke(u"Item", InvokeKind::kPropertyGet, {&second, 1}, &match), kOk);
  Variant value;
  ASSERT_EQ(match.object()->Invoke(u"Value", InvokeKind::kPropertyGet, {}, &value), kOk);
  EXPECT_EQ(value.bstr(), u"\u57FA\u91D1000001");
  Variant groups;
  ASSERT_EQ(match.object()->Invoke(u"SubMatches", InvokeKind::kPropertyGet, {}, &groups), kOk);
  Variant group;
  ASSERT_EQ(groups.object()->Invoke(u"Item", InvokeKind::kPropertyGet, {&second, 1}, &group), kOk);
  EXPECT_EQ(group.bstr(), u"000001");
  // A match converts to text through its default member, its value.
  Variant matchText;
  ASSERT_EQ(VariantChangeType(matchText, match, VT_BSTR), kOk);
  EXPECT_EQ(matchText.bstr(), u"\u57FA\u91D1000001");

  const Variant replacement = Variant::String(u"#");
  const Variant replaceArguments[] = {subject, replacement};
  Variant replaced;
  ASSERT_EQ(regExp.object->Invoke(u"Replace", InvokeKind::kMethod, replaceArguments, &replaced),
            kOk);
  EXPECT_EQ(replaced.bstr(), u"# #");

  const Variant broken = Variant::String(u"(");
  ASSERT_EQ(regExp.object->Invoke(u"Pattern", InvokeKind::kPropertyPut, {&broken, 1}, nullptr),
            kOk);
  Variant none;
  EXPECT_TRUE(Failed(regExp.object->Invoke(u"Execute", InvokeKind::kMethod, {&subject, 1}, &none)));
  EXPECT_TRUE(none.IsEmpty());

  matches.Clear();
  match.Clear();
  groups.Clear();
  EXPECT_EQ(LiveObjectCount(), before + 1);  // only the RegExp itself is left
}

TEST(SystemVariantTest, ChangeTypeFollowsTheSystemRules) {
  struct Case {
    const char* name;
    Variant from;
    VarType to;
    Variant expected;
  };
  const Case cases[] = {
      {"double to text", Variant::Real(1.5), VT_BSTR, Variant::String(u"1.5")},
      {"int to text", Variant::Int(-42), VT_BSTR, Variant::String(u"-42")},
      // With flags 0 (no VARIANT_ALPHABOOL) a bool becomes its number.
      {"true to text", Variant::Bool(true), VT_BSTR, Variant::String(u"-1")},
      {"empty to text", Variant(), VT_BSTR, Variant::String(u"")},
      {"text to double", Variant::String(u" 2.25 "), VT_R8, Variant::Real(2.25)},
      {"true to double", Variant::Bool(true), VT_R8, Variant::Real(-1.0)},
      {"empty to double", Variant(), VT_R8, Variant::Real(0.0)},
      {"text survives", Variant::String(u"\u4E2D\u6587"), VT_BSTR,
       Variant::String(u"\u4E2D\u6587")},
  };
  for (const Case& c : cases) {
    Variant result;
    ASSERT_EQ(VariantChangeType(result, c.from, c.to), kOk) << c.name;
    ASSERT_EQ(result.type(), c.expected.type()) << c.name;
    if (c.to == VT_BSTR) {
      EXPECT_EQ(result.bstr(), c.expected.bstr()) << c.name;
    } else {
      EXPECT_EQ(result.r8(), c.expected.r8()) << c.name;
    }
  }
  Variant untouched = Variant::Int(7);
  EXPECT_TRUE(Failed(VariantChangeType(untouched, Variant::String(u"abc"), VT_R8)));
  EXPECT_EQ(untouched.i4(), 7);
}

// An object of ours beside the system's: overrides still create it, and the
// system's conversion reaches its default member.
class Answer final : public Dispatch {
 protected:
  HResult InvokeMember(std::u16string_view name, InvokeKind kind,
                       std::span<const Variant> arguments, Variant& result) override {
    if (!name.empty() && !MemberIs(name, u"Value")) return kUnknownName;
    return PropertyGet(kind, arguments, result, Variant::Int(42));
  }
};

TEST(SystemObjectsTest, AnOverrideReplacesTheSystemClass) {
  ComScope com;
  ScopedClassOverride answer(u"VBScript.RegExp", [](std::uint32_t, Dispatch** object) {
    *object = new Answer;
    return kOk;
  });
  Held created{Create(u"VBScript.RegExp")};
  ASSERT_NE(created.object, nullptr);
  Variant text;
  ASSERT_EQ(VariantChangeType(text, Variant::Object(created.object), VT_BSTR), kOk);
  EXPECT_EQ(text.bstr(), u"42");
  {
    ScopedClassOverride missing(u"VBScript.RegExp", ClassFactory());
    ClassId classId = 0;
    EXPECT_TRUE(Failed(ClassIdFromProgId(u"VBScript.RegExp", classId)));
  }
}

TEST(SystemObjectsTest, BytesCrossAsAnArrayOfBytes) {
  ComScope com;
  const Variant bytes = Variant::ByteArray({0x00, 0xD6, 0xD0, 0xFF});
  Variant copy;
  // VT_ARRAY | VT_UI1 to itself goes through the system and back.
  ASSERT_EQ(VariantChangeType(copy, bytes, VT_ARRAY | VT_UI1), kOk);
  EXPECT_EQ(copy.bytes(), (std::vector<std::uint8_t>{0x00, 0xD6, 0xD0, 0xFF}));
}

// The charset stream: on Windows it takes the calls the response decoder
// makes; under Wine 8 it is created but every late-bound call fails for want
// of its type library. Should a Wine version lift that, this test says so.
TEST(SystemObjectsTest, TheCharsetStreamAnswersOrFailsAsWineIsKnownTo) {
  ComScope com;
  Held stream{Create(u"Adodb.Stream")};
  ASSERT_NE(stream.object, nullptr);
  const Variant binary = Variant::Int(1);
  const HResult hr =
      stream.object->Invoke(u"Type", InvokeKind::kPropertyPut, {&binary, 1}, nullptr);
  if (testing_support::RunningUnderWine()) {
    EXPECT_EQ(static_cast<std::uint32_t>(hr), 0x8002801Du) << "TYPE_E_LIBNOTREGISTERED";
    return;
  }
  ASSERT_EQ(hr, kOk);
  ASSERT_EQ(stream.object->Invoke(u"Open", InvokeKind::kMethod, {}, nullptr), kOk);
  const Variant bytes = Variant::ByteArray({0xE4, 0xB8, 0xAD});
  ASSERT_EQ(stream.object->Invoke(u"Write", InvokeKind::kMethod, {&bytes, 1}, nullptr), kOk);
  const Variant start = Variant::Int(0);
  ASSERT_EQ(stream.object->Invoke(u"Position", InvokeKind::kPropertyPut, {&start, 1}, nullptr),
            kOk);
  const Variant text = Variant::Int(2);
  ASSERT_EQ(stream.object->Invoke(u"Type", InvokeKind::kPropertyPut, {&text, 1}, nullptr), kOk);
  const Variant utf8 = Variant::String(u"utf-8");
  ASSERT_EQ(stream.object->Invoke(u"Charset", InvokeKind::kPropertyPut, {&utf8, 1}, nullptr), kOk);
  Variant decoded;
  ASSERT_EQ(stream.object->Invoke(u"ReadText", InvokeKind::kMethod, {}, &decoded), kOk);
  EXPECT_EQ(decoded.bstr(), u"\u4E2D");
}

}  // namespace
}  // namespace dalvex::platform::com
