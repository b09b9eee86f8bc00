// The Windows side of creation by ProgID: the system's CLSIDFromProgID,
// CoCreateInstance asking for IDispatch, and OleRun. The overrides tests put
// in place are answered in ../class_registry.cc and never reach the system.

#include <objbase.h>
#include <ole2.h>
#include <windows.h>

#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "platform/automation/class_registry.h"
#include "platform/automation/system_side.h"
#include "platform/automation/win32/system_dispatch.h"

namespace dalvex::platform::com {
namespace {

// The system classes seen so far; a class id is index + 1 into it.
struct SystemClasses {
  std::mutex mutex;
  std::vector<CLSID> seen;

  ClassId IdOf(const CLSID& clsid) {
    for (std::size_t i = 0; i < seen.size(); ++i) {
      if (IsEqualCLSID(seen[i], clsid)) return static_cast<ClassId>(i + 1);
    }
    seen.push_back(clsid);
    return static_cast<ClassId>(seen.size());
  }
};

SystemClasses& TheSystemClasses() {
  static SystemClasses classes;
  return classes;
}

}  // namespace

namespace side {

HResult ClassIdFromProgId(std::u16string_view progId, ClassId& classId) {
  const std::u16string terminated(progId);
  CLSID clsid;
  const HRESULT hr = ::CLSIDFromProgID(reinterpret_cast<LPCOLESTR>(terminated.c_str()), &clsid);
  if (FAILED(hr)) return hr;
  SystemClasses& classes = TheSystemClasses();
  std::lock_guard lock(classes.mutex);
  classId = classes.IdOf(clsid);
  return kOk;
}

HResult CreateInstance(ClassId classId, std::uint32_t context, Dispatch** object) {
  CLSID clsid;
  {
    SystemClasses& classes = TheSystemClasses();
    std::lock_guard lock(classes.mutex);
    if (classId == 0 || classId > classes.seen.size()) return kClassNotRegistered;
    clsid = classes.seen[classId - 1];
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

}  // namespace side

HResult OleRun(Dispatch* object) {
  if (object == nullptr) return kInvalidArg;
  IDispatch* system = SystemObjectOf(object);
  // Our own objects run in process and already are running.
  return system != nullptr ? static_cast<HResult>(::OleRun(system)) : kOk;
}

}  // namespace dalvex::platform::com
