/*
 * Tests the automation calls against Bag, an in-process test object registered under "Test.Bag" by
 * a class override that records each creation context, and against one real system object created
 * by ProgID. The fixture initialises COM in SetUp and uninitialises it in TearDown, and it checks
 * that the count of live objects returns to its starting value, so every test also catches leaked
 * references. The cases cover how Text and values cross in each direction, argument types, empty
 * results on failure, ownership of returned objects and variants, and the replacement and retry
 * rules of creation.
 */
#include "text/automation_calls.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/automation/apartment.h"
#include "platform/automation/class_registry.h"
#include "platform/automation/dispatch.h"
#include "platform/automation/variant.h"
#include "testing/failing_factory.h"
#include "testing/text_test_support.h"
#include "text/utf8_literal.h"

namespace dalvex {

namespace {

namespace com = platform::com;
using testing_support::Show;

// Text is compared through a string_view of its exact data and size, not up to a NUL.
std::string S(const Text& text) { return Show(std::string_view(text.data(), text.size())); }

// A test object: any property can be written and read back (names ignoring
// case); "Echo" returns its first argument and records all of them; "Fail"
// fails; "Child" is a property holding another bag.
class Bag final : public com::Dispatch {
 public:
  // Keys are stored lower-cased, so tests look them up as u"name", u"value" and so on.
  std::map<std::u16string, com::Variant> properties;
  std::vector<com::Variant> lastArguments;

 protected:
  com::HResult InvokeMember(std::u16string_view name, com::InvokeKind kind,
                            std::span<const com::Variant> arguments,
                            com::Variant& result) override {
    // Only ASCII capitals are folded, e.g. "NAME" becomes "name"; that is what makes member names
    // match regardless of case.
    std::u16string key(name);
    for (char16_t& c : key) {
      if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
    }
    if (kind == com::InvokeKind::kMethod) {
      if (key == u"echo") {
        lastArguments.assign(arguments.begin(), arguments.end());
        if (!arguments.empty()) result = arguments[0];
        return com::kOk;
      }
      if (key == u"child") {
        // Each call makes a new Bag, whose single reference the result variant takes over.
        result = com::Variant::AdoptObject(new Bag);
        return com::kOk;
      }
      // A method named "Fail" reports an exception; any other unknown method reports an unknown
      // name.
      return key == u"fail" ? com::kException : com::kUnknownName;
    }
    if (kind == com::InvokeKind::kPropertyPut) {
      // A property put must carry exactly one argument, the new value.
      if (arguments.size() != 1) return com::kBadParamCount;
      properties[key] = arguments[0];
      return com::kOk;
    }
    // Every other kind of call is served as a property get of a previously stored value.
    const auto found = properties.find(key);
    if (found == properties.end()) return com::kUnknownName;
    result = found->second;
    return com::kOk;
  }
};

constexpr std::u16string_view kBagProgId = u"Test.Bag";

class AutomationCallsTest : public ::testing::Test {
 protected:
  AutomationCallsTest()
      : bagClass_(kBagProgId, [this](std::uint32_t context, com::Dispatch** object) {
          contexts_.push_back(context);
          if (refuseAllContexts_ && context == com::kClsctxAll) return com::kInvalidArg;
          *object = lastBag_ = new Bag;
          return com::kOk;
        }) {}

  void SetUp() override {
    // The baseline is taken before any test object exists, so TearDown can detect any reference
    // still held.
    objects_ = com::LiveObjectCount();
    CoInitialize();
  }
  void TearDown() override {
    CoUninitialize();
    EXPECT_EQ(com::LiveObjectCount(), objects_) << "an automation object leaked";
  }

  AutomationObject NewBag() {
    AutomationObject bag;
    // The ProgID is spelled in a different case from the registered "Test.Bag", so success here
    // requires a lookup that ignores case.
    EXPECT_TRUE(CreateAutomationObject(bag, "test.BAG"));
    return bag;
  }
  // The cast holds only for holders made by NewBag or by the override, whose objects are all Bags.
  static Bag& BagOf(const AutomationObject& object) { return *static_cast<Bag*>(object.Get()); }

  std::vector<std::uint32_t> contexts_;
  bool refuseAllContexts_ = false;
  Bag* lastBag_ = nullptr;

 private:
  com::ScopedClassOverride bagClass_;
  long objects_ = 0;
};

TEST_F(AutomationCallsTest, TextCrossesThroughTheAnsiCodePage) {
  AutomationObject bag = NewBag();
  // These characters exist in the test's ANSI code page (936, as the cases below assume), so they
  // survive the trip in and out.
  const Text chinese = Utf8Literal("华夏成长");
  ASSERT_TRUE(WriteProperty(bag, "Name", chinese));
  const com::Variant& stored = BagOf(bag).properties[u"name"];
  EXPECT_EQ(stored.type(), com::VT_BSTR);
  EXPECT_EQ(stored.bstr(), u"华夏成长");
  // The read uses a different case from the write, so it also checks case-insensitive names.
  EXPECT_EQ(S(ReadTextProperty(bag, "NAME")), S(chinese));
  // An empty Text is an empty string, not a missing value.
  ASSERT_TRUE(WriteProperty(bag, "Name", Text()));
  EXPECT_EQ(BagOf(bag).properties[u"name"].type(), com::VT_BSTR);
}

struct OutCase {
  const char* what;
  com::Variant value;
  Text text;
  double number;
};

TEST_F(AutomationCallsTest, ValuesComeOutAsTextAndAsNumbers) {
  // Booleans come out as "-1" and "0", numeric text keeps its spaces as text but reads as a
  // number, and unmappable characters become '?'.
  const OutCase cases[] = {
      {"empty", com::Variant(), "", 0.0},
      {"true", com::Variant::Bool(true), "-1", -1.0},
      {"false", com::Variant::Bool(false), "0", 0.0},
      {"integer", com::Variant::Int(-42), "-42", -42.0},
      {"double", com::Variant::Real(2.5), "2.5", 2.5},
      {"numeric text", com::Variant::String(u" 17 "), " 17 ", 17.0},
      {"other text", com::Variant::String(u"abc"), "abc", 0.0},
      {"text with NUL ends there", com::Variant::String(std::u16string(u"ab\0cd", 5)), "ab", 0.0},
      {"character outside 936", com::Variant::String(u"a\u0E01"), "a?", 0.0},
      // Packed two to a unit, as the system does: U+4241, which code page
      // 936 lacks.
      {"bytes are packed into the text", com::Variant::ByteArray({0x41, 0x42}), "?", 0.0},
  };
  AutomationObject bag = NewBag();
  // Each value is checked four ways: a property read as text, a read as a number, a variant
  // converted directly, and a variant passed through Echo.
  for (const OutCase& c : cases) {
    SCOPED_TRACE(c.what);
    BagOf(bag).properties[u"value"] = c.value;
    EXPECT_EQ(S(ReadTextProperty(bag, "Value")), S(c.text));
    EXPECT_EQ(ReadNumberProperty(bag, "Value"), c.number);
    AutomationVariant variant;
    variant.Value() = c.value;
    EXPECT_EQ(S(VariantToText(variant)), S(c.text));
    EXPECT_EQ(S(CallTextMethod(bag, "Echo", {variant})), S(c.text));
  }
}

TEST_F(AutomationCallsTest, ArgumentsKeepTheirTypes) {
  AutomationObject bag = NewBag();
  AutomationVariant bytes;
  SetVariant(bytes, Bytes{0x00, 0xFF, 0x41});
  // One argument of each kind, in order, so each position can be checked for its variant type.
  CallMethod(bag, "Echo", {Text("t"), true, std::int32_t{7}, 2.5, bytes});
  const std::vector<com::Variant>& got = BagOf(bag).lastArguments;
  ASSERT_EQ(got.size(), 5u);
  EXPECT_EQ(got[0].type(), com::VT_BSTR);
  EXPECT_EQ(got[1].type(), com::VT_BOOL);
  EXPECT_TRUE(got[1].boolean());
  EXPECT_EQ(got[2].type(), com::VT_I4);
  EXPECT_EQ(got[2].i4(), 7);
  EXPECT_EQ(got[3].type(), com::VT_R8);
  EXPECT_EQ(got[4].type(), com::VT_ARRAY | com::VT_UI1);
  EXPECT_EQ(got[4].bytes(), (std::vector<std::uint8_t>{0x00, 0xFF, 0x41}));
  // The caller's variant is untouched by the call.
  EXPECT_EQ(bytes.Value().bytes().size(), 3u);
}

TEST_F(AutomationCallsTest, FailuresYieldEmptyValues) {
  AutomationObject empty;
  AutomationObject bag = NewBag();
  BagOf(bag).properties[u"number"] = com::Variant::Int(3);
  // The same calls run against an empty holder and against a live bag with missing or failing
  // members; both must give empty results.
  for (const AutomationObject* object : {&empty, &bag}) {
    EXPECT_EQ(S(ReadTextProperty(*object, "Missing")), S(""));
    EXPECT_EQ(ReadNumberProperty(*object, "Missing"), 0.0);
    EXPECT_TRUE(IsEmptyObject(ReadObjectProperty(*object, "Missing")));
    EXPECT_TRUE(ReadVariantProperty(*object, "Missing").Value().IsEmpty());
    EXPECT_EQ(S(CallTextMethod(*object, "Fail")), S(""));
    EXPECT_TRUE(IsEmptyObject(CallObjectMethod(*object, "Fail")));
    CallMethod(*object, "Fail");
  }
  // A write to a Bag always succeeds, so only the empty holder shows a failed write.
  EXPECT_FALSE(WriteProperty(empty, "Anything", true));
  // A value that is not an object gives no object.
  EXPECT_TRUE(IsEmptyObject(ReadObjectProperty(bag, "Number")));
}

TEST_F(AutomationCallsTest, ReturnedObjectsAreOwnedByTheCaller) {
  const long before = com::LiveObjectCount();
  AutomationObject child;
  {
    AutomationObject bag = NewBag();
    BagOf(bag).properties[u"held"] = com::Variant::AdoptObject(new Bag);
    child = ReadObjectProperty(bag, "Held");
    ASSERT_FALSE(IsEmptyObject(child));
    AutomationObject made = CallObjectMethod(bag, "Child");
    ASSERT_FALSE(IsEmptyObject(made));
    // The three are the bag, the held child and the child made by the method.
    EXPECT_EQ(com::LiveObjectCount(), before + 3);
  }
  // The bag and the made child are gone; the held one lives on in `child`.
  EXPECT_EQ(com::LiveObjectCount(), before + 1);
  AutomationObject moved = std::move(child);
  EXPECT_TRUE(IsEmptyObject(child));  // NOLINT(bugprone-use-after-move)
  ReleaseAutomationObject(moved);
  // Releasing an empty holder is a no-op, so the count returns exactly to `before`.
  ReleaseAutomationObject(moved);  // a second release of an empty holder does nothing
  EXPECT_EQ(com::LiveObjectCount(), before);
}

TEST_F(AutomationCallsTest, VariantsOwnWhatTheyHold) {
  const long before = com::LiveObjectCount();
  AutomationObject bag = NewBag();
  BagOf(bag).properties[u"held"] = com::Variant::AdoptObject(new Bag);
  // The variant keeps its own reference to the held bag after the bag holding it is released.
  AutomationVariant value = ReadVariantProperty(bag, "Held");
  ReleaseAutomationObject(bag);
  EXPECT_EQ(com::LiveObjectCount(), before + 1);  // the variant keeps the held bag
  AutomationVariant other = std::move(value);
  EXPECT_TRUE(value.Value().IsEmpty());  // NOLINT(bugprone-use-after-move): usable and empty
  SetVariant(value, Text("still usable"));
  EXPECT_EQ(S(VariantToText(value)), S("still usable"));
  // Replacing an object value releases that object, so the count drops back to `before`.
  SetVariant(other, std::int32_t{5});  // replacing the object releases it
  EXPECT_EQ(com::LiveObjectCount(), before);
  SetVariant(other, other);  // storing a variant into itself keeps the value
  EXPECT_EQ(S(VariantToText(other)), S("5"));
  ClearVariant(other);
  EXPECT_TRUE(other.Value().IsEmpty());
  EXPECT_EQ(S(VariantToText(other)), S(""));
}

TEST_F(AutomationCallsTest, CreationReplacesTheHolderOnlyOnSuccess) {
  const long before = com::LiveObjectCount();
  AutomationObject holder = NewBag();
  com::Dispatch* first = holder.Get();
  // Failure to resolve a ProgID leaves the holder's object in place.
  EXPECT_FALSE(CreateAutomationObject(holder, "No.Such.Object"));
  EXPECT_EQ(holder.Get(), first);
  {
    // The override is scoped, so the Bag factory is restored for the successful creation below.
    com::ScopedClassOverride failing(kBagProgId, testing_support::FailingFactory());
    EXPECT_FALSE(CreateAutomationObject(holder, "Test.Bag"));
    EXPECT_EQ(holder.Get(), first);
  }
  ASSERT_TRUE(CreateAutomationObject(holder, "Test.Bag"));
  EXPECT_NE(holder.Get(), first);
  // Only one object remains: the new one replaced the first, which was released.
  EXPECT_EQ(com::LiveObjectCount(), before + 1);  // the first one was released
}

TEST_F(AutomationCallsTest, CreationRetriesWithNarrowerContexts) {
  refuseAllContexts_ = true;
  AutomationObject holder;
  ASSERT_TRUE(CreateAutomationObject(holder, "Test.Bag"));
  EXPECT_EQ(contexts_, (std::vector<std::uint32_t>{com::kClsctxAll, com::kClsctxInprocServer |
                                                                        com::kClsctxInprocHandler |
                                                                        com::kClsctxLocalServer}));
}

TEST_F(AutomationCallsTest, CreationNeedsComOnTheThread) {
  // COM is re-initialised at the end so that TearDown's CoUninitialize stays paired.
  CoUninitialize();
  AutomationObject holder;
  EXPECT_FALSE(CreateAutomationObject(holder, "Test.Bag"));
  EXPECT_TRUE(IsEmptyObject(holder));
  CoInitialize();
}

TEST_F(AutomationCallsTest, RealObjectsAnswerByName) {
  AutomationObject regexp;
  // Needs the system's VBScript.RegExp class; property writes reach it by name in any case, and an
  // unknown property write fails.
  ASSERT_TRUE(CreateAutomationObject(regexp, "VBScript.RegExp"));
  EXPECT_TRUE(WriteProperty(regexp, "pattern", "b+"));
  EXPECT_TRUE(WriteProperty(regexp, "GLOBAL", true));
  EXPECT_FALSE(WriteProperty(regexp, "Singleline", true));
  AutomationObject matches = CallObjectMethod(regexp, "Execute", {"abbcb"});
  EXPECT_EQ(ReadNumberProperty(matches, "Count"), 2.0);
  // Item 1 is the second match: in "abbcb" the matches are "bb" at index 1 and "b" at index 4.
  AutomationObject match = ReadObjectProperty(matches, "Item", {std::int32_t{1}});
  EXPECT_EQ(S(ReadTextProperty(match, "Value")), S("b"));
  EXPECT_EQ(ReadNumberProperty(match, "FirstIndex"), 4.0);
  EXPECT_EQ(S(CallTextMethod(regexp, "Replace", {"abbcb", "-"})), S("a-c-"));
}

}  // namespace

}  // namespace dalvex
