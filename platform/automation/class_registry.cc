// Creation by ProgID on both sides: the ProgIDs whose factory a
// ScopedClassOverride put in place are answered here and never reach the
// side; every other ProgID is the side's own (the stand-ins' built-in
// classes on Linux, the system's classes on Windows).

#include "platform/automation/class_registry.h"

#include <mutex>
#include <new>
#include <utility>
#include <vector>

#include "platform/automation/apartment.h"
#include "platform/automation/system_side.h"

namespace dalvex::platform::com {
namespace {

// Class ids with this bit are overrides (index + 1 below it); the others
// are the side's own.
constexpr ClassId kOverrideBit = 0x80000000u;

std::u16string LowerAscii(std::u16string_view text) {
  std::u16string lower(text);
  for (char16_t& c : lower) {
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + (u'a' - u'A'));
  }
  return lower;
}

struct OverrideEntry {
  std::u16string progId;  // lower case
  // The factory in force is the last; earlier ones are what later ones hide.
  std::vector<std::pair<std::uint64_t, ClassFactory>> factories;
};

struct Overrides {
  std::mutex mutex;
  std::vector<OverrideEntry> entries;  // an entry is never removed: its index is a class id
  std::uint64_t nextToken = 1;

  OverrideEntry& EntryFor(std::u16string_view progId) {
    std::u16string lower = LowerAscii(progId);
    for (OverrideEntry& entry : entries) {
      if (entry.progId == lower) return entry;
    }
    entries.push_back(OverrideEntry{std::move(lower), {}});
    return entries.back();
  }
};

Overrides& TheOverrides() {
  static Overrides overrides;
  return overrides;
}

}  // namespace

HResult CreateByFactory(const ClassFactory& factory, std::uint32_t context, Dispatch** object) {
  HResult hr;
  try {
    hr = factory(context, object);
  } catch (const std::bad_alloc&) {
    hr = kOutOfMemory;
  } catch (...) {
    hr = kFail;
  }
  if (Failed(hr) && *object != nullptr) {
    (*object)->Release();
    *object = nullptr;
  }
  if (Succeeded(hr) && *object == nullptr) hr = kFail;
  return hr;
}

HResult ClassIdFromProgId(std::u16string_view progId, ClassId& classId) {
  try {
    Overrides& overrides = TheOverrides();
    {
      std::lock_guard lock(overrides.mutex);
      const std::u16string lower = LowerAscii(progId);
      for (std::size_t i = 0; i < overrides.entries.size(); ++i) {
        const OverrideEntry& entry = overrides.entries[i];
        if (entry.progId != lower || entry.factories.empty()) continue;
        // An empty factory makes the ProgID unknown.
        if (!entry.factories.back().second) return kInvalidClassString;
        classId = kOverrideBit | static_cast<ClassId>(i + 1);
        return kOk;
      }
    }
    return side::ClassIdFromProgId(progId, classId);
  } catch (const std::bad_alloc&) {
    return kOutOfMemory;
  }
}

HResult CoCreateInstance(ClassId classId, std::uint32_t context, Dispatch** object) {
  if (object == nullptr) return kPointer;
  *object = nullptr;
  if ((classId & kOverrideBit) == 0) return side::CreateInstance(classId, context, object);
  if (ApartmentInitCount() == 0) return kNotInitialized;
  ClassFactory factory;
  try {
    Overrides& overrides = TheOverrides();
    std::lock_guard lock(overrides.mutex);
    const std::size_t index = (classId & ~kOverrideBit) - 1;
    if (index >= overrides.entries.size() || overrides.entries[index].factories.empty()) {
      return kClassNotRegistered;
    }
    factory = overrides.entries[index].factories.back().second;
  } catch (const std::bad_alloc&) {
    return kOutOfMemory;
  }
  if (!factory) return kClassNotRegistered;
  // Called outside the lock: a factory may create objects itself.
  return CreateByFactory(factory, context, object);
}

ScopedClassOverride::ScopedClassOverride(std::u16string_view progId, ClassFactory factory)
    : progId_(progId) {
  Overrides& overrides = TheOverrides();
  std::lock_guard lock(overrides.mutex);
  token_ = overrides.nextToken++;
  overrides.EntryFor(progId_).factories.emplace_back(token_, std::move(factory));
}

ScopedClassOverride::~ScopedClassOverride() {
  Overrides& overrides = TheOverrides();
  std::lock_guard lock(overrides.mutex);
  auto& factories = overrides.EntryFor(progId_).factories;
  for (auto it = factories.begin(); it != factories.end(); ++it) {
    if (it->first == token_) {
      factories.erase(it);
      break;
    }
  }
}

}  // namespace dalvex::platform::com
