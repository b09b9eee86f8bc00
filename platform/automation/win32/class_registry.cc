// Creation by ProgID on the system's COM: CLSIDFromProgID, CoCreateInstance
// asking for IDispatch, OleRun. Tests may put a factory of their own in place
// of a ProgID for a scope; such a ProgID never reaches the system.

#include <objbase.h>
#include <ole2.h>
#include <windows.h>

#include <mutex>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "platform/automation/apartment.h"
#include "platform/automation/class_registry.h"
#include "platform/automation/win32/system_dispatch.h"

namespace dalvex::platform::com {
namespace {

// Class ids with this bit are overrides (index + 1 below it); the others are
// system classes (index + 1 into the list of CLSIDs seen).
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

struct Registry {
  std::mutex mutex;
  std::vector<OverrideEntry> overrides;
  std::vector<CLSID> systemClasses;
  std::uint64_t nextToken = 1;

  OverrideEntry& EntryFor(std::u16string_view progId) {
    std::u16string lower = LowerAscii(progId);
    for (OverrideEntry& entry : overrides) {
      if (entry.progId == lower) return entry;
    }
    overrides.push_back(OverrideEntry{std::move(lower), {}});
    return overrides.back();
  }

  ClassId SystemClassId(const CLSID& clsid) {
    for (std::size_t i = 0; i < systemClasses.size(); ++i) {
      if (IsEqualCLSID(systemClasses[i], clsid)) return static_cast<ClassId>(i + 1);
    }
    systemClasses.push_back(clsid);
    return static_cast<ClassId>(systemClasses.size());
  }
};

Registry& TheRegistry() {
  static Registry registry;
  return registry;
}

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

}  // namespace

HResult ClassIdFromProgId(std::u16string_view progId, ClassId& classId) {
  try {
    Registry& registry = TheRegistry();
    {
      std::lock_guard lock(registry.mutex);
      const std::u16string lower = LowerAscii(progId);
      for (std::size_t i = 0; i < registry.overrides.size(); ++i) {
        const OverrideEntry& entry = registry.overrides[i];
        if (entry.progId != lower || entry.factories.empty()) continue;
        if (!entry.factories.back().second) return kInvalidClassString;
        classId = kOverrideBit | static_cast<ClassId>(i + 1);
        return kOk;
      }
    }
    const std::u16string terminated(progId);
    CLSID clsid;
    const HRESULT hr = ::CLSIDFromProgID(reinterpret_cast<LPCOLESTR>(terminated.c_str()), &clsid);
    if (FAILED(hr)) return hr;
    std::lock_guard lock(registry.mutex);
    classId = registry.SystemClassId(clsid);
    return kOk;
  } catch (const std::bad_alloc&) {
    return kOutOfMemory;
  }
}

HResult CoCreateInstance(ClassId classId, std::uint32_t context, Dispatch** object) {
  if (object == nullptr) return kPointer;
  *object = nullptr;
  Registry& registry = TheRegistry();
  if ((classId & kOverrideBit) != 0) {
    if (ApartmentInitCount() == 0) return kNotInitialized;
    ClassFactory factory;
    try {
      std::lock_guard lock(registry.mutex);
      const std::size_t index = (classId & ~kOverrideBit) - 1;
      if (index >= registry.overrides.size() || registry.overrides[index].factories.empty()) {
        return kClassNotRegistered;
      }
      factory = registry.overrides[index].factories.back().second;
    } catch (const std::bad_alloc&) {
      return kOutOfMemory;
    }
    if (!factory) return kClassNotRegistered;
    // Called outside the lock: a factory may create objects itself.
    return CreateByFactory(factory, context, object);
  }

  CLSID clsid;
  {
    std::lock_guard lock(registry.mutex);
    if (classId == 0 || classId > registry.systemClasses.size()) return kClassNotRegistered;
    clsid = registry.systemClasses[classId - 1];
  }
  IDispatch* created = nullptr;
  const HRESULT hr = ::CoCreateInstance(clsid, nullptr, context, IID_IDispatch,
                                        reinterpret_cast<void**>(&created));
  if (FAILED(hr)) return hr;
  if (created == nullptr) return kFail;
  auto* wrapper = new (std::nothrow) SystemDispatch(created);
  if (wrapper == nullptr) {
    created->Release();
    return kOutOfMemory;
  }
  *object = wrapper;
  return kOk;
}

HResult OleRun(Dispatch* object) {
  if (object == nullptr) return kInvalidArg;
  IDispatch* system = SystemObjectOf(object);
  // Our own objects run in process and already are running.
  return system != nullptr ? static_cast<HResult>(::OleRun(system)) : kOk;
}

ScopedClassOverride::ScopedClassOverride(std::u16string_view progId, ClassFactory factory)
    : progId_(progId) {
  Registry& registry = TheRegistry();
  std::lock_guard lock(registry.mutex);
  token_ = registry.nextToken++;
  registry.EntryFor(progId_).factories.emplace_back(token_, std::move(factory));
}

ScopedClassOverride::~ScopedClassOverride() {
  Registry& registry = TheRegistry();
  std::lock_guard lock(registry.mutex);
  auto& factories = registry.EntryFor(progId_).factories;
  for (auto it = factories.begin(); it != factories.end(); ++it) {
    if (it->first == token_) {
      factories.erase(it);
      break;
    }
  }
}

}  // namespace dalvex::platform::com
