/*
 * Exposes the matches of one regular-expression search as automation objects: a collection, each
 * match, and each match's groups. All three hold a shared pointer to the same SearchRecord (the
 * subject text and its match positions). An object handed to a script therefore stays readable
 * after the collection that made it is released. Indexes from callers are 0-based. "Item" and the
 * empty (default) name are the same member, and every member is a read-only property.
 */
#include "platform/automation/match_collection.h"

#include <utility>

namespace dalvex::platform::com {
namespace {

using Record = std::shared_ptr<const SearchRecord>;

// Reads a 0-based index argument and checks it against `count`.
HResult IndexArgument(std::span<const Variant> arguments, std::size_t count, std::size_t& index) {
  // Exactly one argument is accepted; none or two give kBadParamCount before any conversion.
  if (arguments.size() != 1) return kBadParamCount;
  std::int32_t value = 0;
  const HResult hr = ArgumentAsInt(arguments, 0, value);
  if (Failed(hr)) return hr;
  // The valid range is [0, count): with 3 matches, -1 and 3 both give kInvalidArg. With a count of
  // zero every index fails.
  if (value < 0 || static_cast<std::size_t>(value) >= count) return kInvalidArg;
  index = static_cast<std::size_t>(value);
  return kOk;
}

bool IsGet(InvokeKind kind) { return kind == InvokeKind::kPropertyGet; }

class SubMatches final : public Dispatch {
 public:
  SubMatches(Record record, std::size_t match) : record_(std::move(record)), match_(match) {}

 protected:
  HResult InvokeMember(std::u16string_view name, InvokeKind kind,
                       std::span<const Variant> arguments, Variant& result) override {
    // Group 0 is the whole match and is not counted here: Count and Item cover the capture groups
    // only.
    const int groups = record_->matches.GroupCount();
    if (MemberIs(name, u"Count")) return PropertyGet(kind, arguments, result, Variant::Int(groups));
    if (MemberIs(name, u"Item") || name.empty()) {
      if (!IsGet(kind)) return kMemberNotFound;
      std::size_t index = 0;
      const HResult hr = IndexArgument(arguments, static_cast<std::size_t>(groups), index);
      if (Failed(hr)) return hr;
      // Shifts past the whole match: Item(0) reads group 1, and with 2 groups Item(1) reads group
      // 2.
      const int group = static_cast<int>(index) + 1;
      // A group that did not take part in the match leaves `result` empty and still succeeds.
      if (record_->matches.IsSet(match_, group)) {
        const std::size_t start = record_->matches.Start(match_, group);
        result = Variant::String(
            record_->subject.substr(start, record_->matches.End(match_, group) - start));
      }
      return kOk;
    }
    return kUnknownName;
  }

 private:
  Record record_;
  std::size_t match_;
};

class Match final : public Dispatch {
 public:
  Match(Record record, std::size_t match) : record_(std::move(record)), match_(match) {}

 protected:
  HResult InvokeMember(std::u16string_view name, InvokeKind kind,
                       std::span<const Variant> arguments, Variant& result) override {
    // The span of the whole match is computed before the name is checked, for every member.
    const std::size_t start = record_->matches.Start(match_, 0);
    const std::size_t length = record_->matches.End(match_, 0) - start;
    // The empty name is the default member, so reading the object itself gives its matched text.
    const bool isValue = MemberIs(name, u"Value") || name.empty();
    if (!isValue && !MemberIs(name, u"FirstIndex") && !MemberIs(name, u"Length") &&
        !MemberIs(name, u"SubMatches")) {
      return kUnknownName;
    }
    // The name is checked before the kind, so an unknown name gives kUnknownName for any kind, and
    // a known one written or called gives kMemberNotFound.
    if (!IsGet(kind)) return kMemberNotFound;
    if (!arguments.empty()) return kBadParamCount;
    if (isValue) {
      result = Variant::String(record_->subject.substr(start, length));
    } else if (MemberIs(name, u"FirstIndex")) {
      // The offset of the match within the subject, 0-based.
      result = Variant::Int(static_cast<std::int32_t>(start));
    } else if (MemberIs(name, u"Length")) {
      result = Variant::Int(static_cast<std::int32_t>(length));
    } else {
      // A new SubMatches is made on each read, sharing this match's record and index.
      result = Variant::AdoptObject(new SubMatches(record_, match_));
    }
    return kOk;
  }

 private:
  Record record_;
  std::size_t match_;
};

class MatchCollection final : public Dispatch {
 public:
  explicit MatchCollection(Record record) : record_(std::move(record)) {}

 protected:
  HResult InvokeMember(std::u16string_view name, InvokeKind kind,
                       std::span<const Variant> arguments, Variant& result) override {
    const std::size_t count = record_->matches.Count();
    if (MemberIs(name, u"Count"))
      return PropertyGet(kind, arguments, result, Variant::Int(static_cast<std::int32_t>(count)));
    if (MemberIs(name, u"Item") || name.empty()) {
      if (!IsGet(kind)) return kMemberNotFound;
      std::size_t index = 0;
      const HResult hr = IndexArgument(arguments, count, index);
      if (Failed(hr)) return hr;
      // Each read of an item makes a new Match object for that index; two reads of one index give
      // two objects.
      result = Variant::AdoptObject(new Match(record_, index));
      return kOk;
    }
    return kUnknownName;
  }

 private:
  Record record_;
};

}  // namespace

// The caller receives the object's single initial reference and must release it.
Dispatch* NewMatchCollection(std::shared_ptr<const SearchRecord> record) {
  return new MatchCollection(std::move(record));
}

}  // namespace dalvex::platform::com
