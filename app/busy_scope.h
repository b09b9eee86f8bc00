#pragma once
// Counts a running query in a busy depth, and restores the depth when the
// query ends, however it ends. Both windows use it for the busy pointer,
// which stays until the outermost of nested queries has ended.

namespace dalvex {

class BusyScope {
 public:
  explicit BusyScope(int& depth) : depth_(depth) { ++depth_; }
  ~BusyScope() { --depth_; }
  BusyScope(const BusyScope&) = delete;
  BusyScope& operator=(const BusyScope&) = delete;

 private:
  int& depth_;
};

}  // namespace dalvex
