/*
 * Implements the scriptable regular-expression object: four properties stored as plain fields and
 * three methods that use the current pattern. InvokeMember routes each name either to a property
 * helper or to a method. Each method checks the call kind and the argument count, converts its
 * string arguments, then asks Compiled for the cached compiled pattern before calling the engine.
 * Execute moves its subject and matches into a shared SearchRecord that the returned collection
 * keeps, so the collection stays usable after this object is released.
 */
#include "platform/automation/regexp_object.h"

#include <memory>
#include <string>
#include <utility>

#include "platform/automation/match_collection.h"
#include "platform/automation/regexp_engine.h"

namespace dalvex::platform::com {
namespace {

class RegExpObject final : public Dispatch {
 protected:
  HResult InvokeMember(std::u16string_view name, InvokeKind kind,
                       std::span<const Variant> arguments, Variant& result) override {
    // The tests bind "PATTERN" and "gLoBaL", so MemberIs ignores case. An unknown name,
    // "Singleline" among them, gives kUnknownName. A known name called the wrong way gives
    // kMemberNotFound from its helper.
    if (MemberIs(name, u"Pattern")) return StringProperty(pattern_, kind, arguments, result);
    if (MemberIs(name, u"IgnoreCase")) return BoolProperty(ignoreCase_, kind, arguments, result);
    if (MemberIs(name, u"Global")) return BoolProperty(global_, kind, arguments, result);
    if (MemberIs(name, u"Multiline")) return BoolProperty(multiline_, kind, arguments, result);
    if (MemberIs(name, u"Execute")) return Execute(kind, arguments, result);
    if (MemberIs(name, u"Test")) return Test(kind, arguments, result);
    if (MemberIs(name, u"Replace")) return Replace(kind, arguments, result);
    return kUnknownName;
  }

 private:
  static HResult BoolProperty(bool& field, InvokeKind kind, std::span<const Variant> arguments,
                              Variant& result) {
    if (kind == InvokeKind::kPropertyGet) {
      return PropertyGet(kind, arguments, result, Variant::Bool(field));
    }
    // A put takes exactly one argument. ArgumentAsBool converts it: in the tests the string "True"
    // sets the field, and "perhaps" fails with kTypeMismatch.
    if (kind != InvokeKind::kPropertyPut) return kMemberNotFound;
    if (arguments.size() != 1) return kBadParamCount;
    return ArgumentAsBool(arguments, 0, field);
  }

  static HResult StringProperty(std::u16string& field, InvokeKind kind,
                                std::span<const Variant> arguments, Variant& result) {
    if (kind == InvokeKind::kPropertyGet) {
      return PropertyGet(kind, arguments, result, Variant::String(field));
    }
    if (kind != InvokeKind::kPropertyPut) return kMemberNotFound;
    if (arguments.size() != 1) return kBadParamCount;
    return ArgumentAsString(arguments, 0, field);
  }

  // The compiled form of the current pattern and options, kept while they
  // stay the same. Null when the pattern does not compile.
  std::shared_ptr<const regexp::CompiledPattern> Compiled() {
    const regexp::Options options{ignoreCase_, multiline_};
    // Global is not part of the key because it is passed to each Find instead. A failed compile
    // stores null, and !compiled_ treats null as no cache, so a bad pattern is compiled again on
    // each call until it changes.
    if (!compiled_ || compiledPattern_ != pattern_ || !(compiledOptions_ == options)) {
      compiled_ = regexp::CompiledPattern::Compile(pattern_, options);
      compiledPattern_ = pattern_;
      compiledOptions_ = options;
    }
    return compiled_;
  }

  HResult Execute(InvokeKind kind, std::span<const Variant> arguments, Variant& result) {
    if (kind != InvokeKind::kMethod) return kMemberNotFound;
    if (arguments.size() != 1) return kBadParamCount;
    // The subject is converted straight into the shared record that the collection will keep, and
    // Find reads it there through a view.
    auto record = std::make_shared<SearchRecord>();
    HResult hr = ArgumentAsString(arguments, 0, record->subject);
    if (Failed(hr)) return hr;
    const auto compiled = Compiled();
    // A pattern that does not compile is reported here, when it is used, not when Pattern is set.
    if (!compiled) return kRegExpSyntax;
    // kFail means the match itself failed inside the engine, which is not the same as finding no
    // match.
    if (!compiled->Find(record->subject, global_, record->matches)) return kFail;
    result = Variant::AdoptObject(NewMatchCollection(std::move(record)));
    return kOk;
  }

  HResult Test(InvokeKind kind, std::span<const Variant> arguments, Variant& result) {
    if (kind != InvokeKind::kMethod) return kMemberNotFound;
    if (arguments.size() != 1) return kBadParamCount;
    std::u16string subject;
    HResult hr = ArgumentAsString(arguments, 0, subject);
    if (Failed(hr)) return hr;
    const auto compiled = Compiled();
    if (!compiled) return kRegExpSyntax;
    regexp::MatchList matches;
    // Global is ignored here: the first match is enough to answer.
    if (!compiled->Find(subject, false, matches)) return kFail;
    result = Variant::Bool(matches.Count() > 0);
    return kOk;
  }

  HResult Replace(InvokeKind kind, std::span<const Variant> arguments, Variant& result) {
    if (kind != InvokeKind::kMethod) return kMemberNotFound;
    if (arguments.size() != 2) return kBadParamCount;
    std::u16string subject;
    std::u16string replacement;
    HResult hr = ArgumentAsString(arguments, 0, subject);
    // The second argument is converted only if the first one converted.
    if (Succeeded(hr)) hr = ArgumentAsString(arguments, 1, replacement);
    if (Failed(hr)) return hr;
    const auto compiled = Compiled();
    if (!compiled) return kRegExpSyntax;
    std::u16string replaced;
    // result is set only on success. On failure the method returns before touching it.
    if (!compiled->Replace(subject, replacement, global_, replaced)) return kFail;
    result = Variant::String(std::move(replaced));
    return kOk;
  }

  std::u16string pattern_;
  bool ignoreCase_ = false;
  bool global_ = false;
  bool multiline_ = false;

  std::shared_ptr<const regexp::CompiledPattern> compiled_;
  std::u16string compiledPattern_;
  regexp::Options compiledOptions_;
};

}  // namespace

// The context argument is not read. The new object goes to the caller, who releases it, as the
// tests do.
HResult CreateRegExpObject(std::uint32_t /*context*/, Dispatch** object) {
  if (object == nullptr) return kPointer;
  *object = new RegExpObject;
  return kOk;
}

}  // namespace dalvex::platform::com
