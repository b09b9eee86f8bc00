/*
 * Checks the automation layer from the outside. It covers the per-thread apartment count, ProgID
 * lookup ignoring case, scoped factory overrides that nest and end in any order, self-deleting
 * reference counts, and how Invoke maps exceptions. The ApartmentTest fixture records the live
 * object count before each test and compares it after, so any object a test or factory failed to
 * release shows up as a TearDown failure.
 */
#include "platform/automation/dispatch.h"

#include <gtest/gtest.h>

#include <new>
#include <thread>
#include <vector>

#include "platform/automation/apartment.h"
#include "platform/automation/class_registry.h"
#include "testing/failing_factory.h"

namespace dalvex::platform::com {
namespace {

using testing_support::FailingFactory;

// Writes a result and then throws. This makes it a factory product whose members always fail, and
// a check that Invoke discards partial results.
class Thrower final : public Dispatch {
 protected:
  HResult InvokeMember(std::u16string_view, InvokeKind, std::span<const Variant>,
                       Variant& result) override {
    result = Variant::Int(1);
    throw std::bad_alloc();
  }
};

// Keeps the thread's apartment initialised for one test.
class ApartmentTest : public ::testing::Test {
 protected:
  // The baseline is taken before CoInitialize, so objects created after it, during the test, must
  // all be gone by TearDown.
  void SetUp() override {
    baseObjects_ = LiveObjectCount();
    CoInitialize();
  }
  void TearDown() override {
    CoUninitialize();
    EXPECT_EQ(LiveObjectCount(), baseObjects_) << "an object was not released";
  }

  // Creation runs only when the lookup succeeded, so `*result` tells which step failed:
  // kInvalidClassString from the lookup, or the factory's code from creation.
  static Dispatch* Create(std::u16string_view progId, HResult* result = nullptr) {
    ClassId id = 0;
    Dispatch* object = nullptr;
    HResult hr = ClassIdFromProgId(progId, id);
    if (Succeeded(hr)) hr = CoCreateInstance(id, kClsctxAll, &object);
    if (result != nullptr) *result = hr;
    return object;
  }

 private:
  long baseObjects_ = 0;
};

TEST(ApartmentCountTest, CountsNestedInitialisationsPerThread) {
  const int before = ApartmentInitCount();
  ASSERT_EQ(before, 0);
  EXPECT_EQ(CoInitialize(), kOk);
  EXPECT_EQ(CoInitialize(), kFalse);
  EXPECT_EQ(ApartmentInitCount(), 2);
  int otherThread = -1;
  // The count is thread_local, so a new thread starts at zero even while this one holds two
  // initialisations.
  std::thread([&] { otherThread = ApartmentInitCount(); }).join();
  EXPECT_EQ(otherThread, 0);
  CoUninitialize();
  CoUninitialize();
  EXPECT_EQ(ApartmentInitCount(), 0);
  const int unbalanced = UnbalancedUninitializeCount();
  CoUninitialize();  // one too many: ignored, but noted
  EXPECT_EQ(ApartmentInitCount(), 0);
  EXPECT_EQ(UnbalancedUninitializeCount(), unbalanced + 1);
}

// The ProgID lookup succeeds without an apartment; only the creation is refused, and the output
// pointer is left null.
TEST(ApartmentCountTest, CreationNeedsAnInitialisedThread) {
  ClassId id = 0;
  ASSERT_EQ(ClassIdFromProgId(u"VBScript.RegExp", id), kOk);
  Dispatch* object = nullptr;
  EXPECT_EQ(CoCreateInstance(id, kClsctxAll, &object), kNotInitialized);
  EXPECT_EQ(object, nullptr);
}

TEST_F(ApartmentTest, ProgIdsIgnoreCase) {
  for (std::u16string_view progId :
       {u"VBScript.RegExp", u"vbscript.regexp", u"Adodb.Stream", u"ADODB.STREAM"}) {
    HResult hr = kFail;
    Dispatch* object = Create(progId, &hr);
    EXPECT_EQ(hr, kOk);
    ASSERT_NE(object, nullptr);
    object->Release();
  }
  HResult hr = kOk;
  EXPECT_EQ(Create(u"No.Such.Object", &hr), nullptr);
  EXPECT_EQ(hr, kInvalidClassString);
}

TEST_F(ApartmentTest, OverridesReplaceAndRestoreFactories) {
  {
    // The override is found despite its different case. Its factory fails, so the ProgID still
    // resolves and the failure comes from creation.
    ScopedClassOverride failing(u"vbscript.REGEXP", FailingFactory(kClassNotRegistered));
    HResult hr = kOk;
    EXPECT_EQ(Create(u"VBScript.RegExp", &hr), nullptr);
    EXPECT_EQ(hr, kClassNotRegistered);
    {
      // Nests over `failing`: the newest factory is in force until this scope ends.
      ScopedClassOverride working(u"VBScript.RegExp", [](std::uint32_t, Dispatch** object) {
        *object = new Thrower;
        return kOk;
      });
      Dispatch* object = Create(u"VBScript.RegExp");
      ASSERT_NE(object, nullptr);
      object->Release();
    }
    // With `working` gone, `failing` is the last factory again, so creation fails once more.
    EXPECT_EQ(Create(u"VBScript.RegExp"), nullptr);
    {
      // An empty factory makes the lookup itself fail, as if the ProgID were never registered.
      ScopedClassOverride removed(u"VBScript.RegExp", nullptr);
      EXPECT_EQ(Create(u"VBScript.RegExp", &hr), nullptr);
      EXPECT_EQ(hr, kInvalidClassString);
    }
  }
  // All overrides have ended, so the built-in class answers again.
  Dispatch* object = Create(u"VBScript.RegExp");
  ASSERT_NE(object, nullptr);
  object->Release();
}

TEST_F(ApartmentTest, OverridesEndingOutOfOrderLeaveTheLastOneInForce) {
  // Both overrides are heap-allocated so the first can be destroyed before the second, which no
  // nesting of scopes allows.
  auto* first = new ScopedClassOverride(u"Test.Object", FailingFactory(kFail));
  auto* second = new ScopedClassOverride(u"Test.Object", [](std::uint32_t, Dispatch** object) {
    *object = new Thrower;
    return kOk;
  });
  // Removing `first` erases only its own token; `second` stays last and keeps working.
  delete first;
  Dispatch* object = Create(u"Test.Object");
  ASSERT_NE(object, nullptr);
  object->Release();
  delete second;
  // With no factory left for the entry, lookup passes to the side's own classes, which give no
  // object for this ProgID.
  EXPECT_EQ(Create(u"Test.Object"), nullptr);
}

TEST_F(ApartmentTest, AFactoryThatFailsAfterMakingAnObjectDoesNotLeakIt) {
  // The factory creates an object but reports failure; CreateByFactory must release it, or
  // TearDown's live count would be one too high.
  ScopedClassOverride leaky(u"Test.Leaky", [](std::uint32_t, Dispatch** object) {
    *object = new Thrower;
    return kFail;
  });
  HResult hr = kOk;
  EXPECT_EQ(Create(u"Test.Leaky", &hr), nullptr);
  EXPECT_EQ(hr, kFail);
  // TearDown checks that the object was released.
}

TEST_F(ApartmentTest, ObjectsDeleteThemselvesAtTheLastRelease) {
  const long before = LiveObjectCount();
  Dispatch* object = Create(u"Adodb.Stream");
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(LiveObjectCount(), before + 1);
  // An object starts with one reference, so the first AddRef returns 2 and only the second Release
  // deletes it.
  EXPECT_EQ(object->AddRef(), 2u);
  EXPECT_EQ(object->Release(), 1u);
  EXPECT_EQ(LiveObjectCount(), before + 1);
  EXPECT_EQ(object->Release(), 0u);
  EXPECT_EQ(LiveObjectCount(), before);
}

TEST_F(ApartmentTest, InvokeTurnsExceptionsIntoFailures) {
  Dispatch* object = new Thrower;
  Variant result = Variant::Int(5);
  // Thrower sets 1 and throws std::bad_alloc: Invoke returns kOutOfMemory and clears the caller's
  // 5 instead of passing on the 1.
  EXPECT_EQ(object->Invoke(u"Anything", InvokeKind::kMethod, {}, &result), kOutOfMemory);
  EXPECT_TRUE(result.IsEmpty());
  object->Release();
}

TEST(MemberIsTest, IgnoresAsciiCaseOnly) {
  EXPECT_TRUE(MemberIs(u"ignorecase", u"IgnoreCase"));
  EXPECT_TRUE(MemberIs(u"IGNORECASE", u"IgnoreCase"));
  EXPECT_FALSE(MemberIs(u"IgnoreCas", u"IgnoreCase"));
  EXPECT_FALSE(MemberIs(u"Singleline", u"Multiline"));
  // Only A-Z fold: the full-width letter is another name.
  EXPECT_FALSE(MemberIs(u"\uFF29gnoreCase", u"IgnoreCase"));
}

}  // namespace
}  // namespace dalvex::platform::com
