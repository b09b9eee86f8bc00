#include "text/text_array_ops.h"

#include <algorithm>
#include <climits>

namespace dalvex {

int ArraySize(const TextArray& array) { return array.Size(); }

void ArrayAppend(TextArray& array, const Text& item) { array.Append(Text(item)); }

void ArrayAppend(TextArray& array, const TextArray& items) {
  // Count first and copy by index, so that appending an array to itself adds
  // each original element once and never touches a moved element.
  const int count = items.Size();
  // Room grows at least twofold, so a run of appends moves each element a
  // bounded number of times in all instead of once per append.
  const long long needed = static_cast<long long>(array.Size()) + count;
  if (needed > array.Capacity()) {
    const long long doubled = 2LL * array.Capacity();
    array.Reserve(static_cast<int>(std::min<long long>(std::max(needed, doubled), INT_MAX)));
  }
  for (int i = 1; i <= count; ++i) array.Append(Text(items.At(i)));
}

void ArrayClear(TextArray& array) { array.Clear(); }

}  // namespace dalvex
